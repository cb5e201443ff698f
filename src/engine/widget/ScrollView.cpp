/*
 * Moves a group of children up and down behind a clipping container, driven by a finger, by the
 * speed a fling leaves, or by a timed glide. The offset is content_->y: 0 at the top, negative
 * once scrolled down, limited by bottomLimit(). onTouch sets it directly during a drag; on lift it
 * leaves either a glide back from past a limit or a velocity, which tick() then plays out frame by
 * frame. All of these go through setOffset, which keeps the scroll bar in step. The frame callback
 * is added by ensureTicking when a motion starts and removed by tick once nothing moves.
 */
#include "engine/widget/ScrollView.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Engine.hpp"
#include "engine/semantics/Describe.hpp"

namespace engine::widget {
namespace {
// A finger that moves further than this from where it pressed is scrolling, not tapping.
constexpr float dragSlop = 5;
// A fling slower than this (units per ms) has stopped.
constexpr float restSpeed = 0.02f;
// Past a limit the content follows the finger at this rate, and springs back over this time.
constexpr float pastLimitRate = 0.5f;
constexpr double springMs = 200;
// Speed is taken over the last part of a drag.
constexpr double sampleWindowMs = 100;
// The friction factor is per frame of this length; tick scales it to the time that really passed.
constexpr double frameMs = 1000.0 / 60.0;
}  // namespace

ScrollView::ScrollView(const ScrollViewDef& def)
    : display::Container(def.width, def.height),
      listener_(def.listener),
      bottomPadding_(def.bottomPadding),
      friction_(std::clamp(def.friction, 0.0f, 1.0f)),
      hideScrollBar_(def.hideScrollBar) {
    anchorX = anchorY = 0;
    x = def.left;
    y = def.top;
    background_ = std::make_shared<display::Rect>(def.width, def.height);
    background_->anchorX = background_->anchorY = 0;
    background_->fill = def.backgroundColor;
    background_->isVisible = !def.hideBackground;
    // The qualified call matters: this class's own insert puts children into content_, which is
    // still null here and would scroll the background along. The order background, content, bar is
    // also the stacking order.
    Group::insert(background_);
    content_ = std::make_shared<display::Group>();
    Group::insert(content_);
    bar_ = std::make_shared<display::Rect>(3, 10);
    bar_->anchorX = bar_->anchorY = 0;
    bar_->fill = {0.3f, 0.3f, 0.3f, 0.45f};
    bar_->isVisible = false;
    Group::insert(bar_);
}

ScrollView::~ScrollView() {
    frame_.remove();
}

// Clearing the listener releases what it captured and silences emit, even if the view object
// itself lives on.
void ScrollView::onRemoved() {
    frame_.remove();
    listener_ = nullptr;
}

void ScrollView::insert(const display::ObjectPtr& child) {
    content_->insert(child);
    updateBar();
}

// Bounds are measured on screen, so the content's own screen origin is subtracted and the scroll
// position cancels out: with the origin at -200 and a child ending at 400, the bottom is 600. With
// no children the result is the padding alone.
float ScrollView::scrollHeight() const {
    float bottom = 0;
    for (auto& child : content_->children()) {
        auto b = child->contentBounds();
        auto origin = content_->worldTransform().apply(0, 0);
        bottom = std::max(bottom, b.yMax - origin[1]);
    }
    return bottom + bottomPadding_;
}

void ScrollView::reveal(const display::Bounds& b) {
    constexpr float margin = 8;
    display::Bounds sight = contentBounds();
    float offset = content_->y;
    // In a sight of 100 to 500, bounds ending at 530 move the content up by 30 + 8 = 38. The clamp
    // below may take back part of the margin near an end of the content.
    if (b.yMax > sight.yMax) offset -= b.yMax - sight.yMax + margin;
    if (b.yMin < sight.yMin) offset += sight.yMin - b.yMin + margin;
    offset = std::clamp(offset, bottomLimit(), 0.0f);
    if (offset != content_->y) scrollToPosition(offset, 0);
}

// With a height of 480 and content of 800 this is -320. Content shorter than the view gives 0, so
// both limits coincide; the result is never above 0, which the clamp in reveal relies on.
float ScrollView::bottomLimit() const {
    return std::min(0.0f, height() - scrollHeight());
}

void ScrollView::emit(ScrollPhase phase, ScrollLimit limit, float fx, float fy) {
    if (!listener_ || isRemoved()) return;
    ScrollEvent e{phase, limit, this, fx, fy};
    // The listener may drop the view or replace listener_ while it runs. The extra reference and
    // the copied function keep both alive until the call returns.
    auto keep = shared_from_this();
    auto fn = listener_;
    fn(e);
}

void ScrollView::setOffset(float offset) {
    if (content_->y == offset) return;
    content_->y = offset;
    updateBar();
    display::markDirty();
}

void ScrollView::updateBar() {
    float total = scrollHeight(), h = height();
    // The half unit of slack hides the bar for rounding differences and keeps range, the divisor
    // below, above zero.
    bool show = !hideScrollBar_ && total > h + 0.5f;
    bar_->isVisible = show;
    if (!show) return;
    // The bar takes the share of the view that the view takes of the content: 480 of 960 gives
    // 240, and at offset -240 it stands at 120. The clamp on p holds it at its end while the
    // content is pulled past a limit.
    float barH = std::max(12.0f, h * h / total);
    float range = total - h;
    float p = std::clamp(-content_->y / range, 0.0f, 1.0f);
    bar_->setSize(3, barH);
    bar_->x = width() - 4;
    bar_->y = p * (h - barH);
}

void ScrollView::stopMotion() {
    velocity_ = 0;
    glide_.reset();
}

void ScrollView::ensureTicking() {
    if (frame_.isValid() || !Engine::exists()) return;
    // Without this the first step would count the whole time since the last motion ended, and the
    // content would jump.
    lastTick_ = Engine::current().now();
    auto self = std::static_pointer_cast<ScrollView>(shared_from_this());
    // A strong reference in the frame callback would keep the view alive for as long as it ticks.
    std::weak_ptr<ScrollView> weak = self;
    frame_ = Engine::current().frames.add([weak](double now) {
        if (auto s = weak.lock(); s && !s->isRemoved()) s->tick(now);
    });
}

// The target is not clamped to the limits. A move without time calls onComplete before returning;
// a glide that is replaced or stopped by a touch is dropped without calling its own.
void ScrollView::scrollToPosition(float target, double timeMs, std::function<void()> onComplete) {
    velocity_ = 0;
    if (timeMs <= 0 || !Engine::exists()) {
        glide_.reset();
        setOffset(target);
        if (onComplete) onComplete();
        return;
    }
    glide_ = Glide{content_->y, target, Engine::current().now(), timeMs, std::move(onComplete)};
    ensureTicking();
}

void ScrollView::tick(double now) {
    double dt = std::max(0.0, now - lastTick_);
    lastTick_ = now;
    if (touching_) return;
    if (glide_) {
        double p = glide_->time > 0 ? (now - glide_->start) / glide_->time : 1;
        if (p >= 1) {
            // The glide is taken out before its callback runs, since the callback may start
            // another one through scrollToPosition, and a later reset would wipe that out.
            Glide g = std::move(*glide_);
            glide_.reset();
            setOffset(g.to);
            if (g.done) g.done();
        } else {
            // Halfway through 200 ms the ease-out has covered three quarters of the way, so a
            // spring back from 60 to 0 stands at 15.
            setOffset(glide_->from +
                      (glide_->to - glide_->from) * static_cast<float>(anim::easeOutQuad(p)));
        }
        return;
    }
    if (velocity_ != 0) {
        float offset = content_->y + velocity_ * static_cast<float>(dt);
        // Raising friction to the elapsed frames makes the slowdown independent of the frame rate:
        // at 0.972, a step of 33.3 ms multiplies the speed by about 0.945.
        velocity_ *= static_cast<float>(std::pow(friction_, dt / frameMs));
        float low = bottomLimit();
        if (offset >= 0 || offset <= low) {
            // The fling ran into a limit: it stops there.
            bool top = offset >= 0;
            setOffset(top ? 0 : low);
            velocity_ = 0;
            emit(ScrollPhase::limitReached, top ? ScrollLimit::top : ScrollLimit::bottom);
        } else {
            setOffset(offset);
            if (std::fabs(velocity_) < restSpeed) velocity_ = 0;
        }
        return;
    }
    frame_.remove();
}

void ScrollView::startDrag(const input::TouchEvent& e) {
    dragging_ = true;
    // The drag counts from where the finger is now, not from where it pressed, so the content
    // doesn't jump by the slop already travelled.
    dragOriginY_ = e.y;
    dragStartOffset_ = content_->y;
    samples_.clear();
    samples_.push_back({e.time, content_->y});
}

void ScrollView::takeFocus(const input::TouchEvent& e) {
    if (!Engine::exists() || isRemoved()) return;
    Engine::current().input.takeTouch(this, e.id);
    stopMotion();
    touching_ = true;
    reportedTop_ = reportedBottom_ = false;
    emit(ScrollPhase::began, ScrollLimit::none, e.x, e.y);
    // Starting the drag here skips the slop test in onTouch, so the next move scrolls at once.
    startDrag(e);
}

bool ScrollView::onTouch(const input::TouchEvent& e) {
    auto keep = shared_from_this();
    auto& in = Engine::current().input;
    switch (e.phase) {
        case input::Phase::began:
            in.setFocus(this, e.id);
            stopMotion();
            touching_ = true;
            dragging_ = false;
            reportedTop_ = reportedBottom_ = false;
            emit(ScrollPhase::began, ScrollLimit::none, e.x, e.y);
            return true;
        case input::Phase::moved: {
            if (!touching_) return true;
            if (!dragging_) {
                if (std::fabs(e.y - e.yStart) <= dragSlop) return true;
                // From here the touch is a scroll: no tap for the child under the finger.
                in.takeTouch(this, e.id);
                startDrag(e);
            }
            float offset = dragStartOffset_ + (e.y - dragOriginY_);
            float low = bottomLimit();
            if (offset > 0) {
                // Pulling 40 units past the top shows as 20. The reported flags send limitReached
                // once per limit and touch; they are cleared when a touch begins.
                offset *= pastLimitRate;
                if (!reportedTop_) {
                    reportedTop_ = true;
                    emit(ScrollPhase::limitReached, ScrollLimit::top);
                }
            } else if (offset < low) {
                offset = low + (offset - low) * pastLimitRate;
                if (!reportedBottom_) {
                    reportedBottom_ = true;
                    emit(ScrollPhase::limitReached, ScrollLimit::bottom);
                }
            }
            setOffset(offset);
            samples_.push_back({e.time, offset});
            std::erase_if(samples_, [&](const Sample& s) { return s.t < e.time - sampleWindowMs; });
            emit(ScrollPhase::moved, ScrollLimit::none, e.x, e.y);
            return true;
        }
        case input::Phase::ended:
        case input::Phase::cancelled: {
            if (!touching_) return true;
            // tick leaves the content alone while this is set, so it must be cleared for the
            // spring or the fling to run.
            touching_ = false;
            in.setFocus(nullptr, e.id);
            velocity_ = 0;
            float offset = content_->y, low = bottomLimit();
            if (offset > 0 || offset < low) {
                // The glide starts at the event's time and tick measures it against the frame
                // time, so both must come from the same clock. A cancelled touch springs back too,
                // but never flings.
                glide_ = Glide{offset, offset > 0 ? 0 : low, e.time, springMs, {}};
                ensureTicking();
            } else if (dragging_ && e.phase == input::Phase::ended) {
                // A finger that rested before lifting flings nothing.
                std::erase_if(samples_,
                              [&](const Sample& s) { return s.t < e.time - sampleWindowMs; });
                double span = samples_.empty() ? 0 : e.time - samples_.front().t;
                // From -10 to -50 over 80 ms gives -0.5 units per ms, upwards. A zero span, or no
                // samples left, keeps the speed at 0.
                if (span > 0) velocity_ = static_cast<float>((offset - samples_.front().y) / span);
                if (std::fabs(velocity_) < restSpeed) velocity_ = 0;
                if (velocity_ != 0) ensureTicking();
            }
            dragging_ = false;
            emit(ScrollPhase::ended, ScrollLimit::none, e.x, e.y);
            return true;
        }
    }
    return true;
}

std::shared_ptr<ScrollView> newScrollView(display::Group* parent, const ScrollViewDef& def) {
    auto view = std::make_shared<ScrollView>(def);
    std::weak_ptr<ScrollView> weak = view;
    // Weak references here and in reveal keep the view from owning itself through its own
    // handlers.
    input::addTouchListener(*view, [weak](const input::TouchEvent& e) {
        auto v = weak.lock();
        return v && !v->isRemoved() && Engine::exists() ? v->onTouch(e) : false;
    });
    // All it holds is in the accessibility tree, out of sight or not; a control the keyboard
    // moves to is scrolled into sight.
    semantics::describe(*view, {.reveal = [weak](const display::Bounds& b) {
        auto v = weak.lock();
        if (!v || v->isRemoved()) return;
        v->reveal(b);
    }});
    if (parent) parent->insert(view);
    return view;
}

}  // namespace engine::widget

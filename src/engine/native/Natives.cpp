#include "engine/native/Natives.hpp"

#include <SDL.h>

#include <algorithm>

#include "engine/Engine.hpp"

namespace engine::native {

// Tells SDL whether text input is wanted, so an input method opens only over a focused input.
void showKeyboard(bool shown) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (shown)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

namespace {

std::string& processClipboard() {
    static std::string text;
    return text;
}

}  // namespace

Natives::Natives(Engine& engine) : engine_(engine) {
    inputs_ = display::newGroup(&engine.overlay);
    alerts_ = display::newGroup(&engine.overlay);
}

Natives::~Natives() {
    step_.remove();
    // The engine is going: views the app still holds go inert, and a web view's network
    // thread stops before the queue it posts into is gone.
    for (auto& w : objects_)
        if (auto o = w.lock()) o->removeSelf();
}

std::shared_ptr<Natives> Natives::of(Engine& engine) {
    if (engine.natives) return engine.natives;
    auto n = std::make_shared<Natives>(engine);
    std::weak_ptr<Natives> weak = n;
    engine.hostEventHandlers.push_back([weak](const input::HostEvent& e) {
        auto s = weak.lock();
        return s && s->handle(e);
    });
    n->step_ = engine.addStep(Engine::Phase::services, [weak](double) {
        if (auto s = weak.lock()) s->step();
    });
    engine.natives = n;
    return n;
}

std::shared_ptr<Natives> Natives::current() {
    if (!Engine::exists()) return nullptr;
    return of(Engine::current());
}

void Natives::add(const std::shared_ptr<NativeObject>& object) {
    objects_.push_back(object);
}

void Natives::forget(const NativeObject* object) {
    std::erase_if(objects_, [&](const std::weak_ptr<NativeObject>& w) {
        auto o = w.lock();
        return !o || o.get() == object;
    });
    if (auto f = focus_.lock(); !f || f.get() == object) {
        if (f) showKeyboard(false);
        focus_.reset();
    }
}

std::vector<std::shared_ptr<NativeObject>> Natives::objects() const {
    std::vector<std::shared_ptr<NativeObject>> out;
    for (auto& w : objects_)
        if (auto o = w.lock(); o && !o->isRemoved()) out.push_back(o);
    return out;
}

void Natives::step() {
    for (auto& o : objects()) o->sync();
}

NativeObject::NativeObject(NativeKind kind, float x, float y, float w, float h)
    : view_(std::make_shared<display::Group>()), kind_(kind), x_(x), y_(y), width_(w), height_(h) {}

NativeObject::~NativeObject() {
    // The last handle went: take the view away (removeSelf cannot run here, the object is
    // already past shared_from_this).
    if (!removed_) {
        removed_ = true;
        view_->removeSelf();
        if (auto n = natives_.lock()) n->forget(this);
    }
}

void NativeObject::attach() {
    auto n = Natives::current();
    if (!n) return;
    natives_ = n;
    n->inputs().insert(view_);
    n->add(shared_from_this());
    sync();
}

void NativeObject::setPosition(float x, float y) {
    x_ = x;
    y_ = y;
    sync();
}

void NativeObject::setSize(float w, float h) {
    width_ = w;
    height_ = h;
    layout();
    sync();
}

void NativeObject::setVisible(bool visible) {
    visible_ = visible;
    sync();
}

void NativeObject::follow(const std::shared_ptr<display::Group>& group) {
    followed_ = group;
    following_ = group != nullptr;
    sync();
}

namespace {

// Whether the box (left, top, w, h) on screen reaches outside a clipping container that
// `group` stands in, such as a scroll view: a native view draws over everything, so it hides
// until it is wholly in sight again rather than lie over the bars around the container.
bool clippedAway(const display::Group& group, float left, float top, float w, float h) {
    constexpr float slack = 0.5f;
    for (const display::Group* p = &group; p; p = p->parent()) {
        if (!dynamic_cast<const display::Container*>(p)) continue;
        const display::Bounds c = p->contentBounds();
        if (left < c.xMin - slack || top < c.yMin - slack || left + w > c.xMax + slack ||
            top + h > c.yMax + slack)
            return true;
    }
    return false;
}

}  // namespace

bool NativeObject::isShown() const {
    if (removed_ || !visible_) return false;
    if (!following_) return true;
    auto g = followed_.lock();
    if (!g || !g->isShown()) return false;
    auto p = g->worldTransform().apply(x_, y_);
    return !clippedAway(*g, p[0] - width_ / 2, p[1] - height_ / 2, width_, height_);
}

bool NativeObject::isScrolledAway() const {
    if (removed_ || !visible_ || !following_) return false;
    auto g = followed_.lock();
    return g && g->isShown() && !isShown();
}

display::Bounds NativeObject::placeOnScreen() const {
    auto g = following_ ? followed_.lock() : nullptr;
    if (!g) return {x_ - width_ / 2, y_ - height_ / 2, x_ + width_ / 2, y_ + height_ / 2};
    auto p = g->worldTransform().apply(x_, y_);
    return {p[0] - width_ / 2, p[1] - height_ / 2, p[0] + width_ / 2, p[1] + height_ / 2};
}

void NativeObject::removeSelf() {
    if (removed_) return;
    auto keep = shared_from_this();
    removed_ = true;
    onRemove();
    view_->removeSelf();
    if (auto n = natives_.lock()) n->forget(this);
}

display::Bounds NativeObject::bounds() const {
    return {view_->x, view_->y, view_->x + width_, view_->y + height_};
}

void NativeObject::sync() {
    if (removed_) return;
    float cx = x_, cy = y_;
    if (following_) {
        auto g = followed_.lock();
        if (!g || g->isRemoved()) {
            removeSelf();
            return;
        }
        auto p = g->worldTransform().apply(x_, y_);
        cx = p[0];
        cy = p[1];
    }
    float left = cx - width_ / 2, top = cy - height_ / 2;
    bool shown = isShown();
    if (view_->x != left || view_->y != top || view_->isVisible != shown) {
        view_->x = left;
        view_->y = top;
        view_->isVisible = shown;
        display::markDirty();
    }
}

std::vector<std::shared_ptr<NativeObject>> nativeObjects(Engine& engine) {
    return Natives::of(engine)->objects();
}

display::Group& alertLayerGroup(Engine& engine) {
    return Natives::of(engine)->alerts();
}

void setClipboardText(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(text.c_str()) == 0) return;
    processClipboard() = text;
}

std::string clipboardText() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (char* t = SDL_GetClipboardText()) {
            std::string out = t;
            SDL_free(t);
            return out;
        }
    }
    return processClipboard();
}

}  // namespace engine::native

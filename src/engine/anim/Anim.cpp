#include "engine/anim/Anim.hpp"

#include <algorithm>
#include <limits>

namespace engine::anim {

struct TweenState {
    std::weak_ptr<display::Object> object;
    TweenDef def;
    double createdAt = 0;
    bool started = false;
    bool done = false;
    float fromX = 0, fromY = 0, fromAlpha = 0, fromRotation = 0, fromXScale = 0, fromYScale = 0;
};

bool TweenHandle::isValid() const {
    auto s = state_.lock();
    if (!s || s->done) return false;
    auto o = s->object.lock();
    return o && !o->isRemoved();
}

void TweenHandle::cancel() {
    if (auto s = state_.lock()) {
        s->done = true;
        s->def.onComplete = nullptr;
    }
}

TweenHandle Tweens::to(const display::ObjectPtr& object, TweenDef def) {
    auto s = std::make_shared<TweenState>();
    s->object = object;
    s->def = std::move(def);
    s->createdAt = now_;
    tweens_.push_back(s);
    return TweenHandle(s);
}

void Tweens::cancel(const display::Object* object) {
    for (auto& t : tweens_) {
        auto o = t->object.lock();
        if (o.get() == object) {
            t->done = true;
            t->def.onComplete = nullptr;
        }
    }
}

void Tweens::cancelAll() {
    for (auto& t : tweens_) {
        t->done = true;
        t->def.onComplete = nullptr;
    }
    tweens_.clear();
}

size_t Tweens::active() const {
    return std::count_if(tweens_.begin(), tweens_.end(), [](auto& t) { return !t->done; });
}

void Tweens::update(double nowMs) {
    now_ = nowMs;
    // Tweens started by a completion begin with the next frame.
    auto batch = tweens_;
    for (auto& t : batch) {
        if (t->done) continue;
        auto object = t->object.lock();
        if (!object || object->isRemoved()) {
            t->done = true;
            continue;
        }
        double elapsed = nowMs - t->createdAt - t->def.delay;
        if (elapsed < 0) continue;
        if (!t->started) {
            t->started = true;
            t->fromX = object->x;
            t->fromY = object->y;
            t->fromAlpha = object->alpha;
            t->fromRotation = object->rotation;
            t->fromXScale = object->xScale;
            t->fromYScale = object->yScale;
        }
        const TweenDef& d = t->def;
        const bool moves = d.x || d.y || d.rotation || d.xScale || d.yScale;
        double p =
            d.time <= 0 || (moves && motion.reduced()) ? 1.0 : std::min(1.0, elapsed / d.time);
        double e = d.ease == Ease::outQuad ? easeOutQuad(p) : p;
        auto lerp = [&](float from, float to) {
            return p >= 1.0 ? to : static_cast<float>(from + (to - from) * e);
        };
        if (d.x) object->x = lerp(t->fromX, *d.x);
        if (d.y) object->y = lerp(t->fromY, *d.y);
        if (d.alpha) object->alpha = lerp(t->fromAlpha, *d.alpha);
        if (d.rotation) object->rotation = lerp(t->fromRotation, *d.rotation);
        if (d.xScale) object->xScale = lerp(t->fromXScale, *d.xScale);
        if (d.yScale) object->yScale = lerp(t->fromYScale, *d.yScale);
        display::markDirty();
        if (p >= 1.0) {
            t->done = true;
            auto done = std::move(t->def.onComplete);
            t->def.onComplete = nullptr;
            if (done) done();
        }
    }
    std::erase_if(tweens_, [](auto& t) { return t->done; });
}

struct TimerState {
    double delay = 0;
    double dueAt = 0;
    int iterations = 1;
    int count = 0;
    bool paused = false;
    double remaining = 0;
    bool done = false;
    std::function<void(const TimerEvent&)> fn;
    Timers* owner = nullptr;
};

bool TimerHandle::isValid() const {
    auto s = state_.lock();
    return s && !s->done;
}

void TimerHandle::cancel() {
    if (auto s = state_.lock()) {
        s->done = true;
        s->fn = nullptr;
    }
}

void TimerHandle::pause() {
    auto s = state_.lock();
    if (!s || s->done || s->paused) return;
    s->paused = true;
    s->remaining = std::max(0.0, s->dueAt - s->owner->nowForHandles());
}

void TimerHandle::resume() {
    auto s = state_.lock();
    if (!s || s->done || !s->paused) return;
    s->paused = false;
    s->dueAt = s->owner->nowForHandles() + s->remaining;
}

bool TimerHandle::isPaused() const {
    auto s = state_.lock();
    return s && !s->done && s->paused;
}

TimerHandle Timers::after(double delayMs, std::function<void(const TimerEvent&)> fn,
                          int iterations) {
    auto s = std::make_shared<TimerState>();
    s->delay = std::max(0.0, delayMs);
    s->dueAt = now_ + s->delay;
    s->iterations = iterations;
    s->fn = std::move(fn);
    s->owner = this;
    timers_.push_back(s);
    return TimerHandle(s);
}

void Timers::cancelAll() {
    for (auto& t : timers_) {
        t->done = true;
        t->fn = nullptr;
    }
    timers_.clear();
}

size_t Timers::active() const {
    return std::count_if(timers_.begin(), timers_.end(), [](auto& t) { return !t->done; });
}

double Timers::nextDueMs() const {
    double next = std::numeric_limits<double>::infinity();
    for (auto& t : timers_)
        if (!t->done && !t->paused) next = std::min(next, t->dueAt);
    return next;
}

void Timers::update(double nowMs) {
    now_ = nowMs;
    // Timers made by a callback wait at least until the next frame.
    auto batch = timers_;
    for (auto& t : batch) {
        if (t->done || t->paused || nowMs < t->dueAt) continue;
        ++t->count;
        bool last = t->iterations > 0 && t->count >= t->iterations;
        if (last) t->done = true;
        // A repeating timer keeps its rhythm from when it was due, not from the frame that ran it.
        t->dueAt = t->delay > 0 ? t->dueAt + t->delay : nowMs + 0.001;
        auto fn = t->fn;
        if (last) t->fn = nullptr;
        if (fn) fn(TimerEvent{t->count});
    }
    std::erase_if(timers_, [](auto& t) { return t->done; });
}

struct FrameState {
    std::function<void(double)> fn;
    bool removed = false;
};

bool FrameHandle::isValid() const {
    auto s = state_.lock();
    return s && !s->removed;
}

void FrameHandle::remove() {
    if (auto s = state_.lock()) {
        s->removed = true;
        s->fn = nullptr;
    }
}

FrameHandle FrameListeners::add(std::function<void(double)> fn) {
    auto s = std::make_shared<FrameState>();
    s->fn = std::move(fn);
    listeners_.push_back(s);
    return FrameHandle(s);
}

void FrameListeners::update(double nowMs) {
    auto batch = listeners_;
    for (auto& l : batch) {
        if (l->removed || !l->fn) continue;
        auto fn = l->fn;
        fn(nowMs);
    }
    std::erase_if(listeners_, [](auto& l) { return l->removed; });
}

size_t FrameListeners::active() const {
    return std::count_if(listeners_.begin(), listeners_.end(), [](auto& l) { return !l->removed; });
}

}  // namespace engine::anim

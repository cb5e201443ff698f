#include "engine/input/Input.hpp"

#include <algorithm>
#include <cmath>

#include "engine/semantics/Describe.hpp"

namespace engine::display {
struct Object::ListenerSlot {
    bool isTap = false;
    input::TouchFn touch;
    input::TapFn tap;
    core::Liveness live;
};
}  // namespace engine::display

namespace engine::input {
namespace {
using Slot = display::Object::ListenerSlot;

// The least touch area of anything pressable, each way, in content units (points).
constexpr float minimumTarget = 24;
// A release this close to where the touch began counts as a tap.
constexpr float tapSlop = 10;

void prune(display::Object& object) {
    auto& ls = object.listeners();
    std::erase_if(ls, [](const std::shared_ptr<Slot>& s) { return !s->live.alive(); });
}

bool eligible(const display::Object& object) {
    for (const display::Object* p = object.parent(); p; p = p->parent())
        if (!p->isVisible) return false;
    if (object.isRemoved()) return false;
    if (object.isHitTestable) return true;
    return object.isVisible && object.worldAlpha() > 0;
}

// Objects under the point go to `out`; those it reaches only through their grown touch area go
// to `near`, after every object it truly lies on, so a small button's margin never takes a
// touch from the neighbour it overlaps.
void collect(display::Object& object, float x, float y, bool taps,
             std::vector<display::Object*>& out, std::vector<display::Object*>& near) {
    if (object.isRemoved()) return;
    if (auto* group = dynamic_cast<display::Group*>(&object)) {
        if (!group->isVisible && !group->isHitTestable) return;
        if (group->kind() == display::Kind::container && !group->contentBounds().contains(x, y))
            return;
        auto kids = group->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) collect(**it, x, y, taps, out, near);
    }
    bool has = false;
    for (auto& s : object.listeners())
        if (s->live.alive() && s->isTap == taps) has = true;
    if (!has || !eligible(object)) return;
    if (object.contentBounds().contains(x, y))
        out.push_back(&object);
    else if (object.touchBounds().contains(x, y))
        near.push_back(&object);
}
}  // namespace

ListenerHandle::ListenerHandle(std::shared_ptr<Slot> slot)
    : core::Handle(slot->live.flag()), slot_(slot) {}

void ListenerHandle::remove() {
    if (auto s = slot_.lock()) {
        s->live.kill();
        s->touch = nullptr;
        s->tap = nullptr;
    }
}

ListenerHandle addTouchListener(display::Object& object, TouchFn fn) {
    prune(object);
    auto slot = std::make_shared<Slot>();
    slot->touch = std::move(fn);
    object.listeners().push_back(slot);
    return ListenerHandle(slot);
}

ListenerHandle addTapListener(display::Object& object, TapFn fn) {
    prune(object);
    auto slot = std::make_shared<Slot>();
    slot->isTap = true;
    slot->tap = std::move(fn);
    object.listeners().push_back(slot);
    return ListenerHandle(slot);
}

ListenerHandle onRelease(Input& input, display::Object& object, std::function<void()> action,
                         PressDef def) {
    // Whatever is pressed is a button to a screen reader, named by the texts it holds unless
    // the screen names it; it reads as dimmed while presses are refused.
    if (!object.semanticsInfo)
        semantics::describe(object, {.role = semantics::Role::button,
                                     .update = [enabled = def.enabled](semantics::Info& info) {
                                         info.disabled = enabled && !enabled();
                                     }});
    // Nothing pressable is smaller to a finger than this, however small it is drawn.
    object.touchMinimum = std::max(object.touchMinimum, minimumTarget);
    display::Object* o = &object;
    auto held = std::make_shared<bool>(false);
    auto restAlpha = std::make_shared<float>(object.alpha);
    return addTouchListener(object, [&input, o, held, restAlpha, action = std::move(action),
                                     def = std::move(def)](const TouchEvent& e) {
        switch (e.phase) {
            case Phase::began:
                if (def.enabled && !def.enabled()) break;
                input.setFocus(o, e.id);
                *held = true;
                *restAlpha = o->alpha;
                if (def.pressedAlpha != 1) {
                    o->alpha = def.pressedAlpha;
                    display::markDirty();
                }
                if (def.onHold) def.onHold(true);
                break;
            case Phase::moved:
                break;
            case Phase::ended:
            case Phase::cancelled: {
                if (!*held) break;
                input.setFocus(nullptr, e.id);
                *held = false;
                if (def.pressedAlpha != 1) {
                    o->alpha = *restAlpha;
                    display::markDirty();
                }
                if (def.onHold) def.onHold(false);
                if (e.phase == Phase::cancelled) break;
                if (def.enabled && !def.enabled()) break;
                if (!o->touchBounds().contains(e.x, e.y)) break;
                // A copy: the action may remove the object and with it this listener.
                auto run = action;
                if (run) run();
                break;
            }
        }
        return true;
    });
}

bool hasTouchListeners(const display::Object& object) {
    for (auto& s : object.listeners())
        if (s->live.alive()) return true;
    return false;
}

void Input::push(Phase phase, float x, float y, int id) {
    pending_.push_back({phase, x, y, id, {}, false});
}

void Input::pressObject(display::Object& object) {
    // A touch id no finger uses, so a real touch in progress goes on undisturbed.
    constexpr int pressId = -100;
    auto b = object.contentBounds();
    float x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
    pending_.push_back({Phase::began, x, y, pressId, object.weak_from_this(), true});
    pending_.push_back({Phase::ended, x, y, pressId, {}, false});
}

void Input::process(double nowMs) {
    // Touches queued by a listener wait for the next frame.
    std::deque<Raw> batch;
    batch.swap(pending_);
    for (auto& raw : batch) dispatch(raw, nowMs);
}

std::vector<display::Object*> Input::hitTest(float x, float y, bool taps) const {
    std::vector<display::Object*> out, near;
    // Native inputs and alerts sit above the app's screens and take touches first.
    if (overlay_) collect(*overlay_, x, y, taps, out, near);
    collect(stage_, x, y, taps, out, near);
    out.insert(out.end(), near.begin(), near.end());
    return out;
}

bool Input::deliver(display::Object& object, const TouchEvent& event) {
    // Copy: a listener may add or remove listeners.
    auto slots = object.listeners();
    for (auto& s : slots) {
        if (s->isTap || !s->live.alive() || !s->touch) continue;
        auto fn = s->touch;
        if (fn(event)) return true;
        if (object.isRemoved()) return true;
    }
    return false;
}

void Input::setFocus(display::Object* object, int id) {
    auto it = touches_.find(id);
    if (it == touches_.end()) {
        if (!object) return;
        it = touches_.emplace(id, Touch{}).first;
    }
    if (object) {
        it->second.focus = object->weak_from_this();
        it->second.hadFocus = true;
    } else {
        it->second.focus.reset();
    }
}

display::Object* Input::focus(int id) const {
    auto it = touches_.find(id);
    if (it == touches_.end()) return nullptr;
    auto f = it->second.focus.lock();
    return f && !f->isRemoved() ? f.get() : nullptr;
}

void Input::takeTouch(display::Object* newFocus, int id) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    it->second.noTap = true;
    if (auto old = it->second.focus.lock(); old && !old->isRemoved() && old.get() != newFocus) {
        TouchEvent e;
        e.phase = Phase::cancelled;
        e.xStart = e.x = it->second.xStart;
        e.yStart = e.y = it->second.yStart;
        e.id = id;
        e.target = old.get();
        it->second.focus.reset();
        deliver(*old, e);
    }
    setFocus(newFocus, id);
}

ListenerHandle Input::addScreenListener(TouchFn fn) {
    return addTouchListener(screenHolder_, std::move(fn));
}

size_t Input::screenListenerCount() const {
    const auto& slots = screenHolder_.listeners();
    return static_cast<size_t>(
        std::count_if(slots.begin(), slots.end(), [](auto& s) { return s->live.alive(); }));
}

void Input::dispatch(const Raw& raw, double nowMs) {
    if (raw.phase == Phase::began) {
        touches_[raw.id] = Touch{raw.x, raw.y, nowMs, {}, false, false};
        if (raw.targeted) {
            auto t = raw.target.lock();
            if (!t || t->isRemoved()) {
                touches_.erase(raw.id);
                return;
            }
            touches_[raw.id] = Touch{raw.x, raw.y, nowMs, t, true, true};
        }
    }
    auto it = touches_.find(raw.id);
    if (it == touches_.end()) return;  // a move or release without a press
    Touch& touch = it->second;
    TouchEvent event;
    event.phase = raw.phase;
    event.x = raw.x;
    event.y = raw.y;
    event.xStart = touch.xStart;
    event.yStart = touch.yStart;
    event.id = raw.id;
    event.time = nowMs;

    bool consumed = false;
    if (touch.hadFocus) {
        // A focused touch belongs to its object, wherever the finger goes; if that object is
        // gone, the rest of the touch goes nowhere.
        if (auto f = touch.focus.lock(); f && !f->isRemoved()) {
            event.target = f.get();
            deliver(*f, event);
        }
        consumed = true;
    } else {
        for (display::Object* object : hitTest(raw.x, raw.y)) {
            event.target = object;
            if (deliver(*object, event)) {
                consumed = true;
                break;
            }
            // A listener may have taken the focus for the rest of this touch.
            if (touches_.count(raw.id) && touches_[raw.id].hadFocus) {
                consumed = true;
                break;
            }
        }
    }
    if (!consumed) {
        event.target = nullptr;
        deliver(screenHolder_, event);
    }

    if (raw.phase == Phase::ended || raw.phase == Phase::cancelled) {
        auto found = touches_.find(raw.id);
        bool tap =
            found != touches_.end() && !found->second.noTap && raw.phase == Phase::ended &&
            std::hypot(raw.x - found->second.xStart, raw.y - found->second.yStart) <= tapSlop;
        touches_.erase(raw.id);
        if (tap) {
            TapEvent t{raw.x, raw.y, 1, nullptr};
            for (display::Object* object : hitTest(raw.x, raw.y, true)) {
                t.target = object;
                bool used = false;
                auto slots = object->listeners();
                for (auto& s : slots) {
                    if (!s->isTap || !s->live.alive() || !s->tap) continue;
                    auto fn = s->tap;
                    if (fn(t)) {
                        used = true;
                        break;
                    }
                }
                if (used) break;
            }
        }
    }
}

}  // namespace engine::input

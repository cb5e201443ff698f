#pragma once
// Touches: per-object listeners with the phases began, moved, ended and cancelled, dispatched
// from the top-most object down until one consumes the event; touch focus; taps; and one
// screen-wide listener for what no object consumed.
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "engine/core/Handle.hpp"
#include "engine/display/Display.hpp"

namespace engine::input {

enum class Phase { began, moved, ended, cancelled };

struct TouchEvent {
    Phase phase = Phase::began;
    float x = 0, y = 0;            ///< content units
    float xStart = 0, yStart = 0;  ///< where this touch began
    int id = 0;                    ///< the finger
    display::Object* target = nullptr;
    double time = 0;  ///< ms on the loop's clock
};

struct TapEvent {
    float x = 0, y = 0;
    int numTaps = 1;
    display::Object* target = nullptr;
};

/// Returns true when the listener consumed the event (objects beneath then never see it).
using TouchFn = std::function<bool(const TouchEvent&)>;
using TapFn = std::function<bool(const TapEvent&)>;

/// A listener registration; invalid once removed or once its object left the tree.
class ListenerHandle : public core::Handle {
  public:
    ListenerHandle() = default;
    explicit ListenerHandle(std::shared_ptr<display::Object::ListenerSlot> slot);
    void remove();

  private:
    std::weak_ptr<display::Object::ListenerSlot> slot_;
};

ListenerHandle addTouchListener(display::Object& object, TouchFn fn);
ListenerHandle addTapListener(display::Object& object, TapFn fn);

/// Does the object (or a listener on it) take touches at all.
bool hasTouchListeners(const display::Object& object);

class Input;

/// How a pressable object behaves under the one press rule.
struct PressDef {
    /// Opacity while held; 1 leaves the object as it is.
    float pressedAlpha = 0.6f;
    /// Asked when the touch begins and again at the release; false takes the touch and does
    /// nothing (an overlay covers the button, a save is running).
    std::function<bool()> enabled;
    /// Told true when the touch is taken and false when it is let go, for a button that shows
    /// its hold in a way of its own (an alert button lights its fill).
    std::function<void(bool held)> onHold;
};

/// The app's one press rule: takes the touch when it begins, dims `object` to
/// `def.pressedAlpha` while held, and calls `action` when the finger is released inside the
/// object's bounds (edges included). A cancelled touch (a scroll took it) does nothing.
/// The action may leave the screen; it runs after the object's state is restored.
ListenerHandle onRelease(Input& input, display::Object& object, std::function<void()> action,
                         PressDef def = {});

class Input {
  public:
    explicit Input(display::Stage& stage, display::Group* overlay = nullptr)
        : stage_(stage), overlay_(overlay) {}

    /// Queues a raw touch from the host; handled in the next frame's touch step.
    void push(Phase phase, float x, float y, int id = 0);
    /// Queues a press and release at the centre of `object`, given to it alone whatever lies
    /// above it (a screen reader's or the keyboard's press); handled in the next touch step.
    void pressObject(display::Object& object);
    /// The frame's touch step: dispatches what arrived since the last one.
    void process(double nowMs);

    /// Keeps the rest of touch `id` on `object` (nullptr gives it back to hit-testing).
    void setFocus(display::Object* object, int id = 0);
    display::Object* focus(int id = 0) const;
    /// Hands touch `id` to `newFocus`, sending the old focus a cancelled phase (and no tap).
    void takeTouch(display::Object* newFocus, int id = 0);

    /// The screen-wide listener: touches that no object consumed.
    ListenerHandle addScreenListener(TouchFn fn);
    /// Screen-wide listeners not yet removed (a screen that left must leave none).
    size_t screenListenerCount() const;

    /// Objects under a point that would receive a touch, top-most first.
    std::vector<display::Object*> hitTest(float x, float y, bool taps = false) const;

    /// Where the last event of each live touch was; used by widgets that need the finger.
    bool isTouching() const { return !touches_.empty(); }

  private:
    struct Raw {
        Phase phase;
        float x, y;
        int id;
        std::weak_ptr<display::Object> target;  ///< a press given to one object
        bool targeted = false;
    };
    struct Touch {
        float xStart = 0, yStart = 0;
        double startTime = 0;
        std::weak_ptr<display::Object> focus;
        bool hadFocus = false;
        bool noTap = false;
    };
    void dispatch(const Raw& raw, double nowMs);
    bool deliver(display::Object& object, const TouchEvent& event);

    display::Stage& stage_;
    display::Group* overlay_;
    std::deque<Raw> pending_;
    std::map<int, Touch> touches_;
    display::Group screenHolder_;
};

}  // namespace engine::input

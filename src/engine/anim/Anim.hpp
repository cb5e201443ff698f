#pragma once
// Tweens, timers and per-frame listeners, all stepped by the loop on the event thread.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/display/Display.hpp"

namespace engine::anim {

enum class Ease { linear, outQuad };

/// What a tween changes; only the fields given move. Times in ms.
struct TweenDef {
    double time = 500;
    double delay = 0;
    std::optional<float> x, y, alpha, rotation, xScale, yScale;
    Ease ease = Ease::linear;
    std::function<void()> onComplete;
};

struct TweenState;
/// A running tween; invalid once it completed, was cancelled or lost its object.
class TweenHandle {
  public:
    TweenHandle() = default;
    explicit TweenHandle(std::weak_ptr<TweenState> s) : state_(std::move(s)) {}
    bool isValid() const;
    void cancel();

  private:
    std::weak_ptr<TweenState> state_;
};

/// Whether motion is kept to a minimum, by the app's own setting or by the system's (a
/// desktop's or a browser's "reduce motion"); event thread.
struct Motion {
    bool reducedByApp = false;
    bool reducedBySystem = false;
    bool reduced() const { return reducedByApp || reducedBySystem; }
};

class Tweens {
  public:
    /// With motion reduced, a tween that moves, turns or scales its object lands on its end
    /// values at once when its delay ends (its completion runs then); fades run as given.
    Motion motion;
    /// Moves `object` to the values in `def`, starting from where it is when the delay ends.
    TweenHandle to(const display::ObjectPtr& object, TweenDef def);
    /// Cancels every tween of the object.
    void cancel(const display::Object* object);
    void cancelAll();
    /// The frame's tween step.
    void update(double nowMs);
    void setNow(double nowMs) { now_ = nowMs; }
    size_t active() const;

  private:
    std::vector<std::shared_ptr<TweenState>> tweens_;
    double now_ = 0;
};

struct TimerEvent {
    int count = 0;  ///< how many times this timer has fired, this time included
};

struct TimerState;
/// A timer; invalid once it ran its last time or was cancelled.
class TimerHandle {
  public:
    TimerHandle() = default;
    explicit TimerHandle(std::weak_ptr<TimerState> s) : state_(std::move(s)) {}
    bool isValid() const;
    void cancel();
    void pause();
    void resume();
    bool isPaused() const;

  private:
    std::weak_ptr<TimerState> state_;
};

class Timers {
  public:
    /// Calls `fn` after `delayMs`, `iterations` times (0 means forever), every `delayMs`.
    /// A delay shorter than a frame fires on the next frame.
    TimerHandle after(double delayMs, std::function<void(const TimerEvent&)> fn,
                      int iterations = 1);
    TimerHandle after(double delayMs, std::function<void()> fn) {
        return after(
            delayMs, [f = std::move(fn)](const TimerEvent&) { f(); }, 1);
    }
    void cancelAll();
    void update(double nowMs);
    void setNow(double nowMs) { now_ = nowMs; }
    size_t active() const;
    double nowForHandles() const { return now_; }
    /// When the next timer that is not paused falls due, in ms on the loop's clock; infinity
    /// when none is waiting.
    double nextDueMs() const;

  private:
    std::vector<std::shared_ptr<TimerState>> timers_;
    double now_ = 0;
};

struct FrameState;
class FrameHandle {
  public:
    FrameHandle() = default;
    explicit FrameHandle(std::weak_ptr<FrameState> s) : state_(std::move(s)) {}
    bool isValid() const;
    void remove();

  private:
    std::weak_ptr<FrameState> state_;
};

/// Listeners called once a frame with the loop's time in ms.
class FrameListeners {
  public:
    FrameHandle add(std::function<void(double nowMs)> fn);
    void update(double nowMs);
    size_t active() const;

  private:
    std::vector<std::shared_ptr<FrameState>> listeners_;
};

/// The quadratic ease-out curve: 0 at 0, 1 at 1, slowing towards the end.
inline double easeOutQuad(double t) {
    return t * (2 - t);
}

}  // namespace engine::anim

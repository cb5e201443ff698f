#pragma once
// One running app's platform: the modules every screen uses, stepped once a frame by a host.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/Anim.hpp"
#include "engine/core/Clock.hpp"
#include "engine/core/PostQueue.hpp"
#include "engine/display/Display.hpp"
#include "engine/input/HostEvents.hpp"
#include "engine/input/Input.hpp"
#include "engine/native/Alerts.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/system/System.hpp"

namespace engine::audio {
class Audio;
}
namespace engine::native {
class Natives;
}
namespace engine::net {
class Http;
class Reachability;
}  // namespace engine::net
namespace engine::semantics {
class State;
}
namespace engine::system {
class Notifications;
class NotificationBackend;
}  // namespace engine::system

namespace engine {

class Engine {
  public:
    /// Builds the platform for a device; it becomes `current()` until destroyed.
    Engine(const core::Clock& clock, system::DeviceProfile device);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The running platform; event thread.
    static Engine& current();
    static bool exists();

    /// One frame, in this order: touches, timers, local notifications that fell due, tweens,
    /// per-frame listeners, the physics step, completions posted by other threads, then the
    /// services' own steps (native views following their groups). The host draws after it.
    void frame();
    /// When the loop must run its next frame, in ms on the loop's clock: now while anything
    /// moves (a tween, a per-frame listener, the physics, a sliced job, queued completions or
    /// touches), else when the next timer or notification falls due; infinity when nothing is
    /// due. A host sleeps until then or until input or a posted completion wakes it.
    double nextFrameDueMs() const;
    /// The loop's time in ms.
    double now() const { return clock_.nowMs(); }

    /// A step that runs in a fixed place of every frame; returns a handle that removes it.
    enum class Phase { physics, services };
    /// A service step that does work of its own every frame (a job sliced across frames)
    /// passes `keepsAwake`, so the host keeps the frames coming while it lasts; the services'
    /// own followers (native views, alert cards) react to changes and let the loop sleep.
    anim::FrameHandle addStep(Phase phase, std::function<void(double)> step,
                              bool keepsAwake = false);
    /// Steps of a phase not yet removed (a physics world that ended leaves none).
    size_t stepCount(Phase phase) const;

    const core::Clock& clock_;
    core::PostQueue queue;
    display::Stage stage;
    /// What draws above the app's screens: native inputs, and alerts in the desktop host.
    display::Group overlay;
    input::Input input{stage, &overlay};
    anim::Timers timers;
    anim::Tweens tweens;
    anim::FrameListeners frames;
    system::System system;
    system::DisplayConfig display;
    native::Alerts alerts;
    scene::Manager scenes{*this, stage, tweens, timers, frames, input};

    // Services. The engine makes audio and HTTP; the host supplies the ones whose backends
    // differ (notifications with where they are kept, reachability with how it is probed).
    std::unique_ptr<audio::Audio> audio;
    std::unique_ptr<net::Http> http;
    std::unique_ptr<net::Reachability> reachability;
    std::unique_ptr<system::NotificationBackend> notificationBackend;
    std::unique_ptr<system::Notifications> notifications;

    /// Keyboard, text and focus events from the host, offered to each handler in turn until one
    /// returns true (native text inputs, alerts on screen); event thread.
    std::vector<std::function<bool(const input::HostEvent&)>> hostEventHandlers;
    /// Runs WORK on a thread of its own that may outlive the screen that started it (an export
    /// finishing after its screen was left), so leaving a screen never waits for it; the work
    /// only posts to `queue`, and the engine waits for it when it ends, before the queue goes.
    /// Where threads do not run beside the loop the work runs at once. Event thread.
    void runInBackground(std::function<void()> work);

    /// The keyboard's way through the screens (Tab, Enter, Escape, arrows), asked before the
    /// handlers above; set by the semantics module when a host attaches it. Event thread.
    std::function<bool(input::Key key, bool shift)> keyboard;
    /// Offers an event to the handlers above; true when one took it.
    bool offerHostEvent(const input::HostEvent& event);
    /// The native views' record (text inputs, web views, the keyboard focus), made by the
    /// native module on first use.
    std::shared_ptr<native::Natives> natives;
    /// The accessibility tree's record (the keyboard focus, the ring), made by the semantics
    /// module on first use.
    std::shared_ptr<semantics::State> semanticsState;

    /// What must always hold of the app's stored state, registered by the app at start-up: each
    /// check returns what is wrong, or "" when all holds. The headless soak runs them after every
    /// event; nothing else calls them. Event thread.
    std::vector<std::pair<std::string, std::function<std::string()>>> consistencyChecks;

    /// Run once when the engine ends, in the order added, after its screens have ended and
    /// before its services go: what outlives the engine (the app's shared state and its track
    /// player) lets go of it here, while its audio and timers are still there. Event thread.
    std::vector<std::function<void()>> onEnd;

  private:
    anim::FrameListeners physicsSteps_, serviceSteps_, busySteps_;
    struct Background;
    std::vector<std::unique_ptr<Background>> background_;
};

}  // namespace engine

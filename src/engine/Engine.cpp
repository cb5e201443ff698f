#include "engine/Engine.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <utility>

#include "engine/audio/Audio.hpp"
#include "engine/core/Thread.hpp"
#include "engine/display/Files.hpp"
#include "engine/net/Http.hpp"
#include "engine/net/Reachability.hpp"
#include "engine/system/Assets.hpp"
#include "engine/system/Notifications.hpp"

namespace engine {
namespace {
Engine* currentEngine = nullptr;
}

Engine::Engine(const core::Clock& clock, system::DeviceProfile device) : clock_(clock) {
    system.device = std::move(device);
    // The display is handed where the app's images and fonts are, rather than asking.
    display::setFiles(
        {.imageSize =
             [](const std::string& path) { return system::imageSize(system::assetPath(path)); },
         .fontPath = [](const std::string& font) { return system::fontPath(font); }});
    display = system::displayConfig(system.device.pixelWidth, system.device.pixelHeight);
    stage.contentWidth = display.contentWidth;
    stage.contentHeight = display.contentHeight;
    audio = std::make_unique<audio::Audio>(queue);
    http = std::make_unique<net::Http>(queue);
    timers.setNow(clock.nowMs());
    tweens.setNow(clock.nowMs());
    currentEngine = this;
}

struct Engine::Background {
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    core::JoiningThread thread;
};

void Engine::runInBackground(std::function<void()> work) {
    // Those that have ended are let go of here, so the list holds only what still runs.
    std::erase_if(background_, [](const auto& b) { return b->done->load(); });
    auto b = std::make_unique<Background>();
    b->thread = core::JoiningThread([work = std::move(work), done = b->done] {
        work();
        *done = true;
    });
    background_.push_back(std::move(b));
}

Engine::~Engine() {
    scenes.shutdown();
    // Taken first, so a callback that adds another does not grow the list being walked.
    for (auto& ended : std::exchange(onEnd, {}))
        if (ended) ended();
    timers.cancelAll();
    tweens.cancelAll();
    stage.clear();
    overlay.clear();
    // Native views the app still holds go inert, and a web view's network thread stops,
    // before the services and the queue they post into.
    natives.reset();
    // Work left running in the background ends before the queue it posts into.
    background_.clear();
    semanticsState.reset();
    // Services end before the queue their threads post into.
    notifications.reset();
    notificationBackend.reset();
    reachability.reset();
    http.reset();
    audio.reset();
    queue.drain();
    if (currentEngine == this) currentEngine = nullptr;
}

Engine& Engine::current() {
    assert(currentEngine && "no engine is running");
    return *currentEngine;
}

bool Engine::exists() {
    return currentEngine != nullptr;
}

anim::FrameHandle Engine::addStep(Phase phase, std::function<void(double)> step, bool keepsAwake) {
    if (phase == Phase::physics) return physicsSteps_.add(std::move(step));
    return (keepsAwake ? busySteps_ : serviceSteps_).add(std::move(step));
}

size_t Engine::stepCount(Phase phase) const {
    if (phase == Phase::physics) return physicsSteps_.active();
    return serviceSteps_.active() + busySteps_.active();
}

double Engine::nextFrameDueMs() const {
    double now = clock_.nowMs();
    if (tweens.active() > 0 || frames.active() > 0 || physicsSteps_.active() > 0 ||
        busySteps_.active() > 0 || !queue.empty() || input.hasPending())
        return now;
    double next = timers.nextDueMs();
    if (notifications) next = std::min(next, notifications->nextDueMs());
    return next;
}

bool Engine::offerHostEvent(const input::HostEvent& event) {
    // The keyboard's way through the screens comes first: Tab leaves a field, Escape closes an
    // alert; the keys a field edits with are passed on to it.
    if (auto* k = std::get_if<input::KeyInput>(&event))
        if (keyboard && keyboard(k->key, k->shift)) return true;
    auto handlers = hostEventHandlers;
    for (auto& h : handlers)
        if (h && h(event)) return true;
    return false;
}

void Engine::frame() {
    double t = clock_.nowMs();
    timers.setNow(t);
    tweens.setNow(t);
    input.process(t);
    timers.update(t);
    if (notifications) notifications->update();
    tweens.update(t);
    frames.update(t);
    physicsSteps_.update(t);
    queue.drain();
    busySteps_.update(t);
    serviceSteps_.update(t);
}

}  // namespace engine

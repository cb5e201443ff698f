#include "engine/Engine.hpp"

#include <cassert>

#include "engine/audio/Audio.hpp"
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

Engine::~Engine() {
    scenes.shutdown();
    timers.cancelAll();
    tweens.cancelAll();
    stage.clear();
    overlay.clear();
    // Native views the app still holds go inert, and a web view's network thread stops,
    // before the services and the queue they post into.
    natives.reset();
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

anim::FrameHandle Engine::addStep(Phase phase, std::function<void(double)> step) {
    return (phase == Phase::physics ? physicsSteps_ : serviceSteps_).add(std::move(step));
}

size_t Engine::stepCount(Phase phase) const {
    return (phase == Phase::physics ? physicsSteps_ : serviceSteps_).active();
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
    serviceSteps_.update(t);
}

}  // namespace engine

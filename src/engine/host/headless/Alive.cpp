/*
 * Takes a snapshot of nine engine counts and turns one into a single line of text, keeping no
 * state between calls.
 */
#include "engine/host/headless/Alive.hpp"

#include "engine/native/Natives.hpp"

namespace engine::host::headless {

// The values fill the fields of Alive by position. All nine are size_t, so a swapped pair would
// still compile; keep this order the same as the struct's.
Alive alive(Engine& e) {
    return {e.scenes.hiddenCount(),
            e.timers.active(),
            e.tweens.active(),
            e.frames.active(),
            e.input.screenListenerCount(),
            e.stepCount(Engine::Phase::physics),
            native::nativeObjects(e).size(),
            e.alerts.standing().size(),
            e.stage.numChildren()};
}

std::string describe(const Alive& a) {
    return "hidden " + std::to_string(a.hidden) + ", timers " + std::to_string(a.timers) +
           ", tweens " + std::to_string(a.tweens) + ", frame listeners " +
           std::to_string(a.frames) + ", screen listeners " + std::to_string(a.screenListeners) +
           ", physics steps " + std::to_string(a.physicsSteps) + ", native inputs " +
           std::to_string(a.natives) + ", alerts " + std::to_string(a.alerts) +
           ", stage children " + std::to_string(a.stage);
}

}  // namespace engine::host::headless

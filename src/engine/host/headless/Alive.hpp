#pragma once
// What a screen could leave running, counted on the engine: the soak and the all-screens test
// compare it with the count at rest to find a timer, tween, listener, step, native input,
// alert or object that outlived its screen.
#include <cstddef>
#include <string>

#include "engine/Engine.hpp"

namespace engine::host::headless {

struct Alive {
    size_t hidden, timers, tweens, frames, screenListeners, physicsSteps, natives, alerts, stage;
    bool operator==(const Alive&) const = default;
};

/// The counts now; event thread.
Alive alive(Engine& e);
/// "hidden 0, timers 2, ..." for a failure message.
std::string describe(const Alive& a);

}  // namespace engine::host::headless

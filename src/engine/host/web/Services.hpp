#pragma once
// The services whose back ends are the browser's: reachability, opening addresses, notifications,
// handing files to the person. One place wires them into the web host's engine.
#include "engine/Engine.hpp"

namespace engine::host::web {

/// Sets the engine's browser back ends; `notificationClock` is the clock notifications fall due
/// on (the epoch's, or the loop's where the page fixes the time). Event thread, once, before the
/// app starts.
void wireServices(Engine& engine, const core::Clock& notificationClock);

}  // namespace engine::host::web

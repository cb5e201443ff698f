#pragma once
// Brivolen's start-up, handed to whichever host runs the app.
#include "engine/host/AppStart.hpp"

namespace app {

/// Registers the screens and runs start-up on the given platform.
void start(engine::Engine& engine, const engine::host::Settings& settings);

}  // namespace app

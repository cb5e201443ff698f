#pragma once
// The desktop host: the app in a real window, the mouse as the finger, at 60 frames a second.
#include "engine/host/AppStart.hpp"

namespace engine::host::desktop {

/// Runs the app in a window with the process's arguments; returns the exit status.
int runDesktop(int argc, char** argv, const AppStart& start);

}  // namespace engine::host::desktop

#pragma once
// `brivolen --headless`: runs the app on the headless host and reads a script of touches,
// waits and looks, printing what happens one event a line.
#include <string>
#include <vector>

#include "engine/host/AppStart.hpp"
#include "engine/host/Script.hpp"

namespace engine::host::headless {

using host::readScriptLine;
using host::ScriptLine;

/// Runs the driver with the process's arguments; returns the exit status.
int runDriver(int argc, char** argv, const AppStart& start);

}  // namespace engine::host::headless

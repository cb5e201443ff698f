#pragma once
// `brivolen --headless`: runs the app on the headless host and reads a script of touches,
// waits and looks, printing what happens one event a line.
#include <string>
#include <vector>

#include "engine/host/AppStart.hpp"

namespace engine::host::headless {

/// One script line as the driver reads it: its words, each marked as quoted or not; a line it
/// cannot read (an unclosed quote) has its reason in `error` and no words.
struct ScriptLine {
    std::vector<std::string> words;
    std::vector<bool> quoted;
    std::string error;
};
ScriptLine readScriptLine(const std::string& line);

/// Runs the driver with the process's arguments; returns the exit status.
int runDriver(int argc, char** argv, const AppStart& start);

}  // namespace engine::host::headless

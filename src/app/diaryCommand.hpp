#pragma once
// `brivolen --export FILE.csv|FILE.pdf [--docs DIR]` and
// `brivolen --import FILE.csv [--docs DIR] [--skip-bad]`: the diary's export and merge on the
// desktop, without a window. The export writes the stored safety plan beside FILE
// (FILE-safety-plan.csv); the import takes a plan's file as well as a diary's, told apart by
// its first line. Start-up hands in the platform to run on, so that reminders an
// import adds go into the desktop's schedule of notifications in that documents folder, as the
// window's own saves do.
#include <functional>
#include <memory>
#include <string>

namespace engine {
class Engine;
}

namespace app {

/// Builds the platform for a documents folder (made when missing); it is current while held.
using CommandPlatform = std::function<std::shared_ptr<engine::Engine>(const std::string& docs)>;

/// Whether the command line asks for an export or an import.
bool isDiaryCommand(int argc, char** argv);
/// Runs it and returns the exit status: 0 done, 1 refused or failed, 2 a wrong command line.
/// Without `--docs` the folder is `defaultDocs`.
int runDiaryCommand(int argc, char** argv, const std::string& defaultDocs,
                    const CommandPlatform& platform);

}  // namespace app

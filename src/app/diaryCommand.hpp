#pragma once
// `brivolen --export FILE.csv|FILE.pdf [--docs DIR]` and
// `brivolen --import FILE.csv [--docs DIR] [--skip-bad]`: the diary's export and merge on the
// desktop, without a window. Reminders an import adds are kept in the desktop's schedule of
// notifications in the same documents folder, as the window's own saves are.

namespace app {

/// Whether the command line asks for an export or an import.
bool isDiaryCommand(int argc, char** argv);
/// Runs it and returns the exit status: 0 done, 1 refused or failed, 2 a wrong command line.
int runDiaryCommand(int argc, char** argv);

}  // namespace app

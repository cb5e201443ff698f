#pragma once
// What must always hold of the stored diary and settings, whatever the user did and wherever
// the app was stopped: one settings row, at most one mood entry a date, reminder groups that
// are whole and agree on their repeat and time, and a schedule of notifications that is
// exactly the reminders still to come. The soak checks these after every event, and the
// crash tests after every restart.
#include <string>

namespace engine {
class Engine;
}

namespace app::consistency {

/// What is wrong with appInfo.db3, "" when it holds exactly one row.
std::string settingsFault();
/// What is wrong with calendarInfo.db3's mood entries and reminder groups, "" when all holds.
std::string diaryFault();
/// How the scheduled notifications differ from the reminders still to come, "" when they agree.
std::string scheduleFault(engine::Engine& engine);

/// Registers the checks above with the engine, for the soak.
void registerChecks(engine::Engine& engine);

}  // namespace app::consistency

#pragma once
// Saving, deleting and re-scheduling reminders: the rows of a reminder group in
// calendarInfo.db3 and one local notification per occurrence. A save is one transaction under
// the diary's write lock, and the notifications are made again from the rows it leaves before
// the lock goes. Event thread only.
#include <ctime>
#include <optional>
#include <string>

#include "app/helpers/calendarModel.hpp"
#include "engine/system/Notifications.hpp"

namespace engine {
class Engine;
}

namespace app::calendar {

/// What the editor saves: the day it was opened for, the picked time, name, sound and repeat.
struct ReminderDraft {
    Date day;
    int hour = 6, minute = 30;
    std::string text = "Remind me to...";
    int sound = 1;                                  ///< 1-based in `reminderSounds`
    stores::Repeat repeat = stores::Repeat::never;  ///< also its place in `repeatTimes`
};

/// The sound file of a 1-based sound index; the first sound's for an index beyond the list.
std::string reminderSoundFile(int soundIndex);
/// What every occurrence's notification carries: the text, badge 1, the sound's file and
/// `msg` "Reminder".
engine::system::NotificationContent reminderContent(const std::string& text, int soundIndex);

/// Schedules every reminder of `entries` whose time is later than `now`; each past one writes
/// "TIME WAS IN THE PAST SO WE ARE NOT REMAKING THE NOTIFICATION." instead. Mood entries are
/// skipped. Run after the notifications were cancelled.
void reschedule(engine::Engine& engine, const EntryList& entries, std::time_t now);

/// Cancels every notification and schedules the stored reminders of today on again, then
/// waits until the schedule is kept. Run under the diary's write lock after a change to its
/// reminders, so the schedule always matches the rows. False (logged, schedule untouched) when
/// the diary cannot be read.
bool rebuildSchedule(engine::Engine& engine, std::time_t now);

/// Cancels every notification and schedules the stored reminders again (their texts shown or
/// hidden as the lock now says). False, with nothing changed, when the diary cannot be read.
bool rescheduleAll(engine::Engine& engine);

enum class SaveOutcome {
    saved,
    inPast,    ///< the first occurrence is not later than now: nothing written or scheduled
    notSaved,  ///< the transaction failed: the stored rows and the notifications are as before
};
struct SaveResult {
    SaveOutcome outcome = SaveOutcome::saved;
    int group = 0;  ///< the new group number when saved
};

/// Saves a reminder for the draft's day under the diary's write lock. With `editedGroup`, the
/// old group's rows are replaced in the same transaction. Then every notification is cancelled
/// and the stored reminders re-scheduled, the new occurrences last. The group number and the
/// re-scheduling come from the diary as stored under the lock: the reminders of today on are
/// gone through one by one, and those of earlier days, all past, write the past line once.
SaveResult saveReminder(engine::Engine& engine, const ReminderDraft& draft,
                        std::optional<int> editedGroup);

/// Deletes a whole reminder group (mood entries stay), then cancels every notification and
/// re-schedules the reminders left. Logs "TRYING TO DELETE THIS ITEM." first. False when the
/// deletion failed: then the notifications are left as they were.
bool deleteReminder(engine::Engine& engine, int group);

/// The group number of a stored reminder row, when it has a numeric one.
std::optional<int> groupOf(const Entry& entry);

}  // namespace app::calendar

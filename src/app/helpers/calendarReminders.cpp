#include "app/helpers/calendarReminders.hpp"

#include <cmath>

#include "app/helpers/passcode.hpp"
#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"

namespace app::calendar {

std::string reminderSoundFile(int soundIndex) {
    const auto& sounds = utilities::state().content.reminderSounds;
    if (sounds.empty()) return "";
    if (soundIndex < 1 || soundIndex > static_cast<int>(sounds.size())) soundIndex = 1;
    return sounds[static_cast<size_t>(soundIndex - 1)].file;
}

engine::system::NotificationContent reminderContent(const std::string& text, int soundIndex) {
    engine::system::NotificationContent content{.alert = passcode::reminderText(text),
                                                .badge = 1,
                                                .sound = reminderSoundFile(soundIndex),
                                                .custom = {{"msg", "Reminder"}}};
    // Where the lock hides the text from what the system shows, the app still knows it.
    if (content.alert != text) content.custom["text"] = text;
    return content;
}

std::optional<int> groupOf(const Entry& entry) {
    if (entry.isMood() || entry.reminder().repeatId == stores::notWhole) return std::nullopt;
    return entry.reminder().repeatId;
}

namespace {

engine::system::Notifications* notifications(engine::Engine& engine) {
    return engine.notifications.get();
}

const char* const pastLine = "TIME WAS IN THE PAST SO WE ARE NOT REMAKING THE NOTIFICATION.";

// The stored reminders that a re-scheduling goes through: those of today on, row by row, and
// whether there are any of earlier days (all past, so none is scheduled; they write the past
// line once between them rather than once each, so a diary of many years costs no more than
// one of a few days).
struct StoredReminders {
    EntryList fromToday;
    bool anyEarlier = false;
};

std::optional<StoredReminders> readStoredReminders(engine::Engine& engine, std::time_t now,
                                                   std::optional<int> leftOutGroup) {
    const auto date = engine.system.date(now);
    auto from = stores::readRemindersFrom(date.year, date.month, date.day, leftOutGroup);
    auto earlier = stores::anyReminderBefore(date.year, date.month, date.day, leftOutGroup);
    if (!from || !earlier) return std::nullopt;
    return StoredReminders{*std::move(from), *earlier};
}

void rescheduleStored(engine::Engine& engine, const StoredReminders& stored, std::time_t now) {
    if (stored.anyEarlier) engine::core::log(pastLine);
    reschedule(engine, stored.fromToday, now);
}

}  // namespace

bool rescheduleAll(engine::Engine& engine) {
    return rebuildSchedule(engine, engine.system.time());
}

void reschedule(engine::Engine& engine, const EntryList& entries, std::time_t now) {
    auto* n = notifications(engine);
    for (const Entry& entry : entries) {
        if (entry.isMood()) continue;
        const stores::Reminder& e = entry.reminder();
        auto clock = entryClock(e.time).value_or(std::pair<int, int>{0, 0});
        Date date{stores::wholeOr(e.year, 1970), stores::wholeOr(e.month, 1),
                  stores::wholeOr(e.day, 1)};
        double seconds = secondsUntil(date, clock.first, clock.second, now);
        if (seconds > 0) {
            if (n) n->schedule(seconds, reminderContent(e.text, stores::wholeOr(e.sound, 1)));
        } else {
            engine::core::log(pastLine);
        }
    }
}

bool rebuildSchedule(engine::Engine& engine, std::time_t now) {
    auto stored = readStoredReminders(engine, now, std::nullopt);
    if (!stored) {
        engine::core::log("calendar: the diary could not be read; notifications left as they were");
        return false;
    }
    auto* n = notifications(engine);
    if (n) n->cancelAll();
    rescheduleStored(engine, *stored, now);
    // Kept before the diary's lock goes, so a process that writes after this one starts from
    // this schedule's rows and none is lost.
    if (n) n->flush();
    return true;
}

SaveResult saveReminder(engine::Engine& engine, const ReminderDraft& draft,
                        std::optional<int> editedGroup) {
    auto& system = engine.system;
    std::time_t now = system.time();
    if (!isLater(draft.day, draft.hour, draft.minute, system.date(now)))
        return {SaveOutcome::inPast};

    // The group number and the schedule come from the diary as stored under its write lock,
    // not as the screen loaded it: a number taken from a stale read, or from before another
    // process's save, could join another reminder's group, and a schedule made from it could
    // drop other reminders' notifications. Without complete reads nothing is written.
    stores::WriteLock lock(stores::calendarFile);
    if (!lock.ok()) return {SaveOutcome::notSaved};
    auto nextGroup = stores::nextStoredReminderGroup(editedGroup);
    if (!nextGroup) return {SaveOutcome::notSaved};
    const int group = *nextGroup;

    const auto& repeats = utilities::state().content.repeatTimes;
    const size_t kind = stores::repeatIndex(draft.repeat);
    int amount = kind < repeats.size() ? repeats[kind].amount : 0;
    std::vector<Date> dates = occurrenceDates(draft.day, draft.repeat, amount);
    std::string time = twoDigits(draft.hour) + ":" + twoDigits(draft.minute);
    std::vector<stores::ReminderOccurrence> rows;
    rows.reserve(dates.size());
    for (const Date& d : dates)
        rows.push_back({.year = d.year,
                        .month = d.month,
                        .day = d.day,
                        .time = time,
                        .text = draft.text,
                        .sound = draft.sound,
                        .curRepeat = draft.repeat,
                        .repeatId = group});
    if (!stores::saveReminderGroup(rows, editedGroup)) return {SaveOutcome::notSaved};
    // The whole schedule again from the rows, the new ones last (they were stored last).
    if (!rebuildSchedule(engine, now)) return {SaveOutcome::notSaved};
    if (!lock.commit()) {
        // Rolled back after all: the schedule follows the rows that stayed.
        rebuildSchedule(engine, now);
        return {SaveOutcome::notSaved};
    }
    return {SaveOutcome::saved, group};
}

bool deleteReminder(engine::Engine& engine, int group) {
    engine::core::log("TRYING TO DELETE THIS ITEM.");
    stores::WriteLock lock(stores::calendarFile);
    if (!lock.ok() || !stores::deleteReminderGroup(group)) return false;
    // The other reminders' notifications are scheduled again from the stored rows; if those
    // cannot be read, the schedule is kept as it is rather than emptied.
    rebuildSchedule(engine, engine.system.time());
    return lock.commit();
}

}  // namespace app::calendar

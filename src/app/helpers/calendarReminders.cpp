#include "app/helpers/calendarReminders.hpp"

#include <cmath>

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
    return {.alert = text,
            .badge = 1,
            .sound = reminderSoundFile(soundIndex),
            .custom = {{"msg", "Reminder"}}};
}

std::optional<int> groupOf(const Entry& entry) {
    return stores::toWholeNumber(entry.repeatId);
}

namespace {

engine::system::Notifications* notifications() {
    return engine::Engine::exists() ? engine::Engine::current().notifications.get() : nullptr;
}

int wholeOr(const std::string& text, int fallback) {
    return stores::toWholeNumber(text).value_or(fallback);
}

}  // namespace

void reschedule(const EntryList& entries, std::time_t now) {
    auto* n = notifications();
    for (const Entry& e : entries) {
        if (e.isMood()) continue;
        auto clock = entryClock(e.time).value_or(std::pair<int, int>{0, 0});
        Date date{wholeOr(e.year, 1970), wholeOr(e.month, 1), wholeOr(e.day, 1)};
        double seconds = secondsUntil(date, clock.first, clock.second, now);
        if (seconds > 0) {
            if (n) n->schedule(seconds, reminderContent(e.text1, wholeOr(e.sound, 1)));
        } else {
            engine::core::log("TIME WAS IN THE PAST SO WE ARE NOT REMAKING THE NOTIFICATION.");
        }
    }
}

SaveResult saveReminder(const ReminderDraft& draft, std::optional<int> editedGroup) {
    auto& system = engine::Engine::current().system;
    std::time_t now = system.time();
    if (!isLater(draft.day, draft.hour, draft.minute, system.date(now)))
        return {SaveOutcome::inPast};

    // The diary as stored now, not as the screen loaded it: a group number taken from a stale
    // or failed read could join another reminder's group, and re-scheduling from it could drop
    // other reminders' notifications. Without a complete read nothing is written.
    auto read = stores::readCalendar();
    if (!read) return {SaveOutcome::notSaved};
    EntryList stored = *std::move(read);

    // The diary as it will be once the edited group is gone: its group number and, after the
    // commit, the reminders to schedule again.
    EntryList remaining;
    remaining.reserve(stored.size());
    for (const Entry& e : stored)
        if (!(editedGroup && e.type == "reminder" && groupOf(e) == editedGroup))
            remaining.push_back(e);
    int group = stores::nextReminderGroup(remaining);

    const auto& repeats = utilities::state().content.repeatTimes;
    int amount = draft.repeat >= 1 && draft.repeat <= static_cast<int>(repeats.size())
                     ? repeats[static_cast<size_t>(draft.repeat - 1)].amount
                     : 0;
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

    auto* n = notifications();
    if (editedGroup) {
        if (n) n->cancelAll();
        reschedule(remaining, now);
    }
    if (n)
        for (const Date& d : dates)
            n->schedule(secondsUntil(d, draft.hour, draft.minute, now),
                        reminderContent(draft.text, draft.sound));
    return {SaveOutcome::saved, group};
}

bool deleteReminder(int group) {
    engine::core::log("TRYING TO DELETE THIS ITEM.");
    if (!stores::deleteReminderGroup(group)) return false;
    // The other reminders' notifications are scheduled again from the stored rows; if those
    // cannot be read, the schedule is kept as it is rather than emptied.
    auto stored = stores::readCalendar();
    if (!stored) {
        engine::core::log("calendar: the diary could not be read; notifications left as they were");
        return true;
    }
    if (auto* n = notifications()) n->cancelAll();
    reschedule(*stored, engine::Engine::current().system.time());
    return true;
}

}  // namespace app::calendar

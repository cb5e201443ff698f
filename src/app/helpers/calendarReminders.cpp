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
    return stores::toWholeNumber(entry.repeatId);
}

namespace {

engine::system::Notifications* notifications() {
    return engine::Engine::exists() ? engine::Engine::current().notifications.get() : nullptr;
}

int wholeOr(const std::string& text, int fallback) {
    return stores::toWholeNumber(text).value_or(fallback);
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

std::optional<StoredReminders> readStoredReminders(std::time_t now,
                                                   std::optional<int> leftOutGroup) {
    const auto date = engine::Engine::current().system.date(now);
    auto from = stores::readRemindersFrom(date.year, date.month, date.day, leftOutGroup);
    auto earlier = stores::anyReminderBefore(date.year, date.month, date.day, leftOutGroup);
    if (!from || !earlier) return std::nullopt;
    return StoredReminders{*std::move(from), *earlier};
}

void rescheduleStored(const StoredReminders& stored, std::time_t now) {
    if (stored.anyEarlier) engine::core::log(pastLine);
    reschedule(stored.fromToday, now);
}

}  // namespace

bool rescheduleAll() {
    std::time_t now = engine::Engine::current().system.time();
    auto stored = readStoredReminders(now, std::nullopt);
    if (!stored) return false;
    if (auto* n = notifications()) n->cancelAll();
    rescheduleStored(*stored, now);
    return true;
}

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
            engine::core::log(pastLine);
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
    // other reminders' notifications. Without complete reads nothing is written. Both leave
    // out the edited group, as the diary will be once its rows are gone.
    auto nextGroup = stores::nextStoredReminderGroup(editedGroup);
    if (!nextGroup) return {SaveOutcome::notSaved};
    const int group = *nextGroup;
    std::optional<StoredReminders> others;
    if (editedGroup) {
        others = readStoredReminders(now, editedGroup);
        if (!others) return {SaveOutcome::notSaved};
    }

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
        rescheduleStored(*others, now);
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
    const std::time_t now = engine::Engine::current().system.time();
    auto stored = readStoredReminders(now, std::nullopt);
    if (!stored) {
        engine::core::log("calendar: the diary could not be read; notifications left as they were");
        return true;
    }
    if (auto* n = notifications()) n->cancelAll();
    rescheduleStored(*stored, now);
    return true;
}

}  // namespace app::calendar

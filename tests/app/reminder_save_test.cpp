// Saving, editing and deleting reminders: the rows written, the notifications scheduled, the
// past-time check, group numbers, re-scheduling, local time across a change of the clocks, and
// a save that fails as one transaction.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>

#include "app/helpers/calendarReminders.hpp"
#include "calendar_fixture.hpp"

namespace col = app::stores::col;

using namespace calendartest;
namespace stores = app::stores;
namespace cal = app::calendar;

namespace {

std::vector<stores::CalendarRow> reminders() {
    std::vector<stores::CalendarRow> out;
    for (auto& r : stores::readCalendar().valueOr({}))
        if (!r.isMood()) out.push_back(r);
    return out;
}

std::string dateOf(const stores::CalendarRow& r) {
    return r[col::year] + "-" + r[col::month] + "-" + r[col::day];
}

// Opens the editor of the first reminder shown in the day view of `day`.
void editFirstReminderOf(CalendarRun& run, int day) {
    run.tapDay(day);
    run.tap("View Day");
    ASSERT_TRUE(run.tap("Edit", 0));
    run.host->advance(200);
    ASSERT_TRUE(run.shows("Reminders"));
}

// Sets TZ for one test and puts the old zone back after it.
struct ZoneScope {
    std::optional<std::string> old;
    explicit ZoneScope(const char* zone) {
        if (const char* tz = std::getenv("TZ")) old = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (old)
            setenv("TZ", old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

}  // namespace

TEST(ReminderSave, PastTimeCheckThenOneRowAndOneNotification) {
    CalendarRun run(2025, 3, 14, 10, 0);
    run.openCalendar();
    run.tapDay(14);
    run.tapId("reminder");
    for (auto [h, m] : {std::pair{9, 59}, std::pair{10, 0}}) {
        run.pickTime(h, m);
        run.tapId("save");
        EXPECT_EQ(run.frontAlert(), "Alert | You cannot set a reminder for a time in the past")
            << h << ":" << m;
        run.pressAlert("OK");
        EXPECT_TRUE(run.shows("Reminders"));
    }
    EXPECT_TRUE(reminders().empty());
    EXPECT_TRUE(run.events.empty());

    run.pickTime(10, 1);
    run.tapId("save");
    auto rows = reminders();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(dateOf(rows[0]), "2025-3-14");
    EXPECT_EQ(rows[0][col::time], "10:01");
    EXPECT_EQ(rows[0][col::type], "reminder");
    EXPECT_EQ(rows[0][col::mood], "1");
    EXPECT_EQ(rows[0][col::text1], "Remind me to...");
    EXPECT_EQ(rows[0][col::text2], "");
    EXPECT_EQ(rows[0][col::sound], "1");
    EXPECT_EQ(rows[0][col::curRepeat], "1");
    EXPECT_EQ(rows[0][col::repeatId], "1");
    EXPECT_EQ(rows[0][col::notificationId], "1");
    // The schedule is made again from the rows: cancel all, then the one reminder.
    ASSERT_EQ(run.events.size(), 2u);
    EXPECT_EQ(run.events[0].seconds, -1);
    EXPECT_EQ(run.events[1].seconds, 60);
    const auto& c = run.events[1].content;
    EXPECT_EQ(c.alert, "Remind me to...");
    EXPECT_EQ(c.badge, 1);
    EXPECT_EQ(c.sound, "1dbday.caf");
    EXPECT_EQ(c.custom, (std::map<std::string, std::string>{{"msg", "Reminder"}}));
    // Saved: the editor closes, the selection is cleared, and the day has its reminder mark.
    EXPECT_FALSE(run.shows("Reminders"));
    EXPECT_EQ(run.monthCaption(), "March");
    EXPECT_EQ(run.host->findImage("images/wellbeing/dot5.png").size(), 1u);
}

TEST(ReminderSave, NamesAreStoredWholeAndShownShortened) {
    CalendarRun run(2025, 3, 14, 10, 0);
    run.openCalendar();
    const std::string longName = "Phone the surgery about the repeat prescription";
    for (const std::string& name : {std::string("Take Jo's \"blue\" pills"), longName}) {
        SCOPED_TRACE(name);
        run.tapDay(20);
        run.tapId("reminder");
        run.tapId("nameField");
        run.host->advance(250);
        ASSERT_TRUE(run.host->typeInput(name));
        ASSERT_TRUE(run.tap("Done"));
        EXPECT_FALSE(run.shows("Done"));
        if (name == longName) {
            EXPECT_FALSE(run.shows(name));
            bool shortened = false;
            for (auto& f : run.host->findId("nameField")) {
                for (auto& child : dynamic_cast<engine::display::Group*>(f.object)->children())
                    if (auto* t = dynamic_cast<engine::display::Text*>(child.get()))
                        shortened |=
                            t->text().size() > 3 &&
                            t->text().rfind("...") == t->text().size() - 3 &&
                            longName.rfind(t->text().substr(0, t->text().size() - 3), 0) == 0 &&
                            t->width() <= 200;
            }
            EXPECT_TRUE(shortened);
        } else {
            EXPECT_TRUE(run.shows(name));
        }
        run.tapId("save");
        EXPECT_EQ(reminders().back()[col::text1], name);
        EXPECT_EQ(run.events.back().content.alert, name);
    }
    run.tapDay(20);
    run.tap("View Day");
    EXPECT_TRUE(run.shows("Take Jo's \"blue\" pills"));
    EXPECT_TRUE(run.shows(longName));
}

TEST(ReminderSave, RepeatKindsWriteTheirOccurrences) {
    struct Case {
        const char* name;
        cal::Date first;
        stores::Repeat repeat;
        const char* stored;  ///< the repeat's text in the diary
        size_t count;
        const char* last;
    };
    const Case cases[] = {
        {"daily from 30 December", {2025, 12, 30}, stores::Repeat::daily, "2", 30, "2026-1-28"},
        {"weekly from 29 January", {2025, 1, 29}, stores::Repeat::weekly, "3", 12, "2025-4-16"},
        {"monthly from 31 January", {2025, 1, 31}, stores::Repeat::monthly, "4", 12, "2025-12-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarRun run(2025, 1, 2, 12, 0);
        auto result = cal::saveReminder(
            run.engine(),
            {.day = c.first, .hour = 7, .minute = 45, .text = "Stretch", .repeat = c.repeat},
            std::nullopt);
        EXPECT_EQ(result.outcome, cal::SaveOutcome::saved);
        auto rows = reminders();
        ASSERT_EQ(rows.size(), c.count);
        EXPECT_EQ(dateOf(rows.back()), c.last);
        for (auto& r : rows) {
            EXPECT_EQ(r[col::curRepeat], c.stored);
            EXPECT_EQ(r[col::repeatId], "1");
            EXPECT_EQ(r[col::time], "07:45");
        }
        auto scheduled = run.scheduledOnly();
        ASSERT_EQ(scheduled.size(), c.count);
        auto dates = cal::occurrenceDates(c.first, c.repeat, static_cast<int>(c.count) - 1);
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(scheduled[i].seconds,
                      cal::secondsUntil(dates[i], 7, 45, run.engine().system.time()))
                << i;
    }
}

TEST(ReminderSave, GroupNumbers) {
    struct Case {
        const char* name;
        std::vector<int> groups;
        int moods;
        int expected;
    };
    const Case cases[] = {
        {"groups 2 and 5 stored", {2, 5}, 1, 6},
        {"only mood entries", {}, 2, 2},
        {"an empty table", {}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarRun run(2025, 3, 14, 10, 0);
        for (int g : c.groups) stores::insertReminders({occurrence(2025, 3, 1, "09:00", "Old", g)});
        for (int i = 0; i < c.moods; ++i)
            stores::insertMoodEntry(2025, 3, 1 + i, stores::Mood::happy, "a", "b", "c");
        auto result = cal::saveReminder(run.engine(), {.day = {2025, 3, 20}}, std::nullopt);
        EXPECT_EQ(result.group, c.expected);
        EXPECT_EQ(reminders().back()[col::repeatId], std::to_string(c.expected));
    }
}

TEST(ReminderSave, DeleteRemovesTheWholeGroupAndReschedulesTheRest) {
    CalendarRun run(2025, 3, 14, 10, 0);
    stores::insertMoodEntry(2025, 3, 20, stores::Mood::soso, "a", "b",
                            "c");  // repeatId "1", like group 1
    stores::insertMoodEntry(2025, 3, 21, stores::Mood::happy, "a", "b", "c");
    std::vector<stores::ReminderOccurrence> daily;
    for (int d = 19; d <= 21; ++d)
        daily.push_back(occurrence(2025, 3, d, "08:00", "Daily walk", 1, stores::Repeat::daily));
    stores::insertReminders(daily);
    stores::insertReminders({occurrence(2025, 3, 25, "12:00", "Dentist", 2)});
    stores::insertReminders({occurrence(2025, 3, 2, "12:00", "Gone by", 3),
                             occurrence(2025, 3, 14, "10:00", "Now", 4)});
    run.openCalendar();
    editFirstReminderOf(run, 19);
    ASSERT_TRUE(run.shows("Delete"));
    run.tapId("delete");

    EXPECT_EQ(run.logged("TRYING TO DELETE THIS ITEM."), 1);
    auto all = stores::readCalendar().valueOr({});
    ASSERT_EQ(all.size(), 5u);
    EXPECT_TRUE(all[0].isMood());
    EXPECT_TRUE(all[1].isMood());
    EXPECT_EQ(all[2][col::text1], "Dentist");
    EXPECT_EQ(all[3][col::text1], "Gone by");
    // Cancel all, then the one future reminder; the two past ones (the current minute counts)
    // each write the log line.
    ASSERT_EQ(run.events.size(), 2u);
    EXPECT_EQ(run.events[0].seconds, -1);
    EXPECT_EQ(run.events[1].content.alert, "Dentist");
    EXPECT_EQ(run.events[1].seconds, 11 * 86400 + 2 * 3600);
    EXPECT_EQ(run.logged("TIME WAS IN THE PAST SO WE ARE NOT REMAKING THE NOTIFICATION."), 2);
    // The mood marks stay; the 19th, left with nothing, loses its mark.
    EXPECT_FALSE(run.shows("Reminders"));
    EXPECT_EQ(run.host->findImage("images/wellbeing/dot2.png").size(), 1u);
    EXPECT_EQ(run.host->findImage("images/wellbeing/dot1.png").size(), 1u);
    EXPECT_EQ(run.host->findImage("images/wellbeing/dot5.png").size(), 3u);  // 2nd, 14th, 25th
}

TEST(ReminderSave, EditReplacesTheWholeGroupWithANewNumber) {
    CalendarRun run(2025, 3, 14, 10, 0);
    stores::insertReminders({occurrence(2025, 3, 1, "09:00", "Long past", 1)});
    std::vector<stores::ReminderOccurrence> daily;
    for (int i = 0; i < 30; ++i) {
        auto d =
            cal::occurrenceDates({2025, 3, 10}, stores::Repeat::daily, 29)[static_cast<size_t>(i)];
        daily.push_back(
            occurrence(d.year, d.month, d.day, "09:00", "Pills", 2, stores::Repeat::daily));
    }
    stores::insertReminders(daily);
    stores::insertReminders({occurrence(2025, 3, 25, "12:00", "Dentist", 3)});
    run.openCalendar();
    editFirstReminderOf(run, 19);  // the tenth day
    EXPECT_TRUE(run.shows("Pills"));
    EXPECT_TRUE(run.shows("Daily"));
    EXPECT_TRUE(run.shows("Delete"));
    auto* wheel =
        dynamic_cast<engine::widget::PickerWheel*>(run.host->findId("timePicker").front().object);
    auto start = wheel->selectedValues();
    EXPECT_EQ(start[0].value, "09");
    EXPECT_EQ(start[1].value, "00");
    run.pickTime(8, 15);
    run.tapId("save");

    auto rows = reminders();
    std::vector<stores::CalendarRow> pills;
    for (auto& r : rows) {
        EXPECT_NE(r[col::repeatId], "2");
        if (r[col::text1] == "Pills") pills.push_back(r);
    }
    ASSERT_EQ(pills.size(), 30u);
    EXPECT_EQ(dateOf(pills.front()), "2025-3-19");
    EXPECT_EQ(dateOf(pills.back()), "2025-4-17");
    EXPECT_EQ(pills.front()[col::repeatId], "4");
    EXPECT_EQ(pills.front()[col::time], "08:15");
    EXPECT_EQ(pills.front()[col::curRepeat], "2");
    // Cancel all, the other reminders again (the past one logs), then the 30 new ones.
    ASSERT_EQ(run.events.size(), 32u);
    EXPECT_EQ(run.events[0].seconds, -1);
    EXPECT_EQ(run.events[1].content.alert, "Dentist");
    EXPECT_EQ(run.events[2].content.alert, "Pills");
    EXPECT_EQ(run.events[2].seconds, 5 * 86400 - 3600 - 45 * 60);
    EXPECT_EQ(run.logged("TIME WAS IN THE PAST SO WE ARE NOT REMAKING THE NOTIFICATION."), 1);
}

TEST(ReminderSave, TheEditorKeepsItsDayWhenTheToggleClearsTheSelection) {
    CalendarRun run(2025, 3, 14, 10, 0);
    run.openCalendar();
    run.tapDay(20);
    run.tap("View Day");
    run.tapId("reminder");
    ASSERT_TRUE(run.shows("Reminders"));
    run.tap("View Month");  // the bottom bar stays live above the editor
    EXPECT_EQ(run.monthCaption(), "March");
    ASSERT_TRUE(run.shows("Reminders"));
    run.tapId("save");
    auto rows = reminders();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(dateOf(rows[0]), "2025-3-20");
    EXPECT_FALSE(run.shows("Reminders"));
}

TEST(ReminderSave, DailyAtHalfPastSixStaysThereWhenTheClocksGoForward) {
    ZoneScope zone("Europe/London");
    CalendarRun run(2025, 3, 28, 12, 0);
    cal::saveReminder(
        run.engine(),
        {.day = {2025, 3, 29}, .hour = 6, .minute = 30, .repeat = stores::Repeat::daily},
        std::nullopt);
    auto s = run.scheduledOnly();
    ASSERT_EQ(s.size(), 30u);
    EXPECT_EQ(s[0].seconds, 18 * 3600 + 30 * 60);
    EXPECT_EQ(s[1].seconds - s[0].seconds, 23 * 3600);  // 30 March has 23 hours
    EXPECT_EQ(s[2].seconds - s[1].seconds, 24 * 3600);
    std::time_t fires = run.engine().system.time() + static_cast<std::time_t>(s[1].seconds);
    EXPECT_EQ(run.engine().system.format("%H:%M %d", fires), "06:30 30");
}

TEST(ReminderSave, AFailedSaveShowsNotSavedAndChangesNothing) {
    // Either the file is locked by another connection, so nothing can be written, or the
    // third new occurrence fails after the old group's rows were already deleted.
    for (bool partWay : {false, true}) {
        SCOPED_TRACE(partWay ? "an insert failing part-way" : "a locked file");
        CalendarRun run(2025, 3, 14, 10, 0);
        stores::insertReminders({occurrence(2025, 3, 20, "09:00", "Yoga", 2),
                                 occurrence(2025, 3, 21, "09:00", "Yoga", 2)});
        std::string file = (run.docs.path / "calendarInfo.db3").string();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        if (partWay) {
            ASSERT_EQ(sqlite3_exec(db,
                                   "CREATE TRIGGER full BEFORE INSERT ON info WHEN NEW.day = '22' "
                                   "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
        run.openCalendar();
        editFirstReminderOf(run, 20);
        run.pickTime(11, 0);
        run.tapId("repeatField");  // Daily: 20, 21, 22, ...
        if (!partWay) {
            ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        run.tapId("save");
        if (!partWay) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);

        EXPECT_EQ(run.frontAlert(),
                  "Not Saved | Your reminder could not be saved. Please try again.");
        EXPECT_EQ(run.engine().alerts.standing().back()->buttons, std::vector<std::string>{"OK"});
        run.pressAlert("OK");
        EXPECT_TRUE(run.shows("Reminders"));  // the editor stays open
        EXPECT_TRUE(run.events.empty());      // nothing cancelled, nothing new scheduled
        auto rows = reminders();
        ASSERT_EQ(rows.size(), 2u);
        for (auto& r : rows) {
            EXPECT_EQ(r[col::repeatId], "2");
            EXPECT_EQ(r[col::time], "09:00");
        }

        // With the fault gone the same save goes through.
        sqlite3_exec(db, "DROP TRIGGER IF EXISTS full", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        run.tapId("save");
        rows = reminders();
        ASSERT_EQ(rows.size(), 30u);
        EXPECT_EQ(rows[0][col::time], "11:00");
        EXPECT_EQ(rows[0][col::repeatId], "1");  // taken with the old group gone
        EXPECT_EQ(run.scheduledOnly().size(), 30u);
    }
}

TEST(ReminderSave, WithoutACompleteReadOfTheDiaryNothingIsWrittenAndNoScheduleIsLost) {
    CalendarRun run(2025, 3, 14, 10, 0);
    stores::insertReminders({occurrence(2025, 3, 20, "09:00", "Yoga", 2)});
    stores::insertReminders({occurrence(2025, 3, 25, "12:00", "Dentist", 3)});
    // The table goes behind a view whose rows, but for the Yoga group's, cannot be read, while
    // deletes still go through.
    std::string file = (run.docs.path / "calendarInfo.db3").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "ALTER TABLE info RENAME TO kept;"
                     "CREATE VIEW info AS SELECT id, year, month, day, time, type, mood, text1, "
                     "text2, text3, sound, curRepeat, repeatId, CASE WHEN repeatId = '2' THEN "
                     "notificationId ELSE json('{') END AS notificationId FROM kept;"
                     "CREATE TRIGGER pass INSTEAD OF DELETE ON info BEGIN DELETE FROM kept WHERE "
                     "id = OLD.id; END",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    // A save would have to guess its group number: it writes nothing and schedules nothing.
    auto result = cal::saveReminder(run.engine(), {.day = {2025, 3, 21}, .hour = 9, .text = "Walk"},
                                    std::nullopt);
    EXPECT_EQ(result.outcome, cal::SaveOutcome::notSaved);
    EXPECT_TRUE(run.events.empty());

    // A delete goes through, but the other reminders cannot be read back to be scheduled again:
    // the schedule is kept rather than emptied.
    auto* notifications = run.engine().notifications.get();
    notifications->schedule(3600,
                            {.alert = "Dentist", .badge = 1, .sound = "1dbday.caf", .custom = {}});
    run.events.clear();
    EXPECT_TRUE(cal::deleteReminder(run.engine(), 2));
    EXPECT_TRUE(run.events.empty());
    EXPECT_EQ(notifications->pending().size(), 1u);
}

TEST(ReminderSave, AFailedDeleteShowsNotDeletedAndKeepsTheRowsAndTheirNotifications) {
    CalendarRun run(2025, 3, 14, 10, 0);
    stores::insertReminders(
        {occurrence(2025, 3, 20, "09:00", "Yoga", 2), occurrence(2025, 3, 21, "09:00", "Yoga", 2)});
    run.openCalendar();
    editFirstReminderOf(run, 20);
    // Another connection holds the file, so the delete cannot go through.
    std::string file = (run.docs.path / "calendarInfo.db3").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    run.tapId("delete");
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    EXPECT_EQ(run.frontAlert(),
              "Not Deleted | Your reminder could not be deleted. Please try again.");
    run.pressAlert("OK");
    EXPECT_TRUE(run.shows("Reminders"));  // the editor stays open
    EXPECT_TRUE(run.events.empty());      // nothing cancelled, nothing scheduled again
    EXPECT_EQ(reminders().size(), 2u);

    // With the file free again the same press deletes.
    run.tapId("delete");
    EXPECT_TRUE(reminders().empty());
    EXPECT_FALSE(run.shows("Reminders"));
}

// The Name field shows one line no wider than itself, whatever was typed: the first line of a
// name over several lines, a name of 20,000 characters cut with dots (the cut is found in one
// measured pass, not by dropping a letter at a time), both when the name is typed and when a
// stored reminder is opened for Edit; the name is stored whole.
TEST(ReminderSave, LongAndMultiLineNamesShowOneShortLineInTheNameField) {
    std::string huge;
    while (huge.size() < 20000) huge += "Phone the surgery ";
    const struct {
        std::string name, shown;
    } cases[] = {
        {"Buy milk\nand eggs", "Buy milk..."},
        {"Breathe \r\nslowly", "Breathe..."},
        {"\nhidden", "..."},
        {huge, ""},  // shortened: checked by width below
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 30));
        CalendarRun run(2025, 3, 14, 10, 0);
        run.openCalendar();
        // The field's value, beside its caption "Name".
        auto label = [&]() -> engine::display::Text* {
            engine::display::Text* value = nullptr;
            for (auto& f : run.host->findId("nameField"))
                for (auto& child : dynamic_cast<engine::display::Group*>(f.object)->children())
                    if (auto* t = dynamic_cast<engine::display::Text*>(child.get());
                        t && t->text() != "Name")
                        value = t;
            return value;
        };
        auto check = [&] {
            auto* t = label();
            ASSERT_TRUE(t);
            EXPECT_EQ(t->lines().size(), 1u) << t->text();
            EXPECT_LE(t->width(), 200);  // the field's width and its dots
            if (!c.shown.empty()) {
                EXPECT_EQ(t->text(), c.shown);
            }
            EXPECT_TRUE(t->text().ends_with("...")) << t->text();
        };
        run.tapDay(20);
        run.tapId("reminder");
        run.tapId("nameField");
        run.host->advance(250);
        ASSERT_TRUE(run.host->typeInput(c.name));
        ASSERT_TRUE(run.tap("Done"));
        check();
        run.tapId("save");
        ASSERT_FALSE(reminders().empty());
        EXPECT_EQ(reminders().back()[col::text1], c.name);
        editFirstReminderOf(run, 20);
        check();
    }
}

// Re-scheduling reads the reminders of today on; a diary's earlier days, all past, write the
// past line once between them, however many reminders they hold, and schedule nothing. One
// earlier today still writes its own.
TEST(ReminderSave, EarlierDaysWriteThePastLineOnceBetweenThem) {
    CalendarRun run(2025, 3, 14, 10, 0);
    std::vector<stores::ReminderOccurrence> old;
    for (int y = 2016; y <= 2025; ++y)
        for (int d = 1; d <= 13; ++d)
            old.push_back(occurrence(y, 3, d, "08:00", "Old", 2, stores::Repeat::daily));
    stores::saveReminderGroup(old, std::nullopt);
    stores::insertReminders({occurrence(2025, 3, 19, "08:00", "Walk", 3),
                             occurrence(2025, 3, 14, "08:00", "This morning", 4),
                             occurrence(2026, 2, 1, "08:00", "Next year", 5)});
    run.openCalendar();
    editFirstReminderOf(run, 19);
    run.tapId("delete");

    ASSERT_EQ(run.events.size(), 2u);
    EXPECT_EQ(run.events[0].seconds, -1);
    EXPECT_EQ(run.events[1].content.alert, "Next year");
    EXPECT_EQ(run.logged("TIME WAS IN THE PAST SO WE ARE NOT REMAKING THE NOTIFICATION."), 2);
    EXPECT_EQ(reminders().size(), old.size() + 2);
}

// The "calendar" screen on the headless phone: marks, today's emphasis, month navigation across
// years, selection and its caption, the day view's blocks, and the editor's opening rules.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/config.hpp"
#include "app/helpers/calendarModel.hpp"
#include "calendar_fixture.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/native/Natives.hpp"

using namespace calendartest;
namespace stores = app::stores;

namespace {

float alphaOf(CalendarRun& run, const std::string& text) {
    auto found = run.host->findText(text);
    return found.empty() ? -1 : found.back().object->worldAlpha();
}

size_t marks(CalendarRun& run, int mark) {
    return run.host->findImage("images/wellbeing/dot" + std::to_string(mark) + ".png").size();
}

}  // namespace

TEST(CalendarScreen, MarksTodayAndMonthsAcrossYears) {
    CalendarRun run(2025, 1, 14, 10, 0);
    stores::insertMoodEntry(2025, 1, 14, stores::Mood::happy, "a", "b", "c");
    stores::insertMoodEntry(2025, 1, 15, stores::Mood::sad, "a", "b", "c");
    stores::insertMoodEntry(2025, 1, 15, stores::Mood::soso, "a", "b",
                            "c");  // two moods: two marks in one place
    stores::insertReminders(
        {occurrence(2025, 1, 14, "09:00", "Pills", 2), occurrence(2025, 1, 20, "09:00", "Walk", 3),
         occurrence(2025, 1, 20, "18:00", "Call", 4), occurrence(2026, 1, 9, "09:00", "Later", 5)});
    run.openCalendar();
    ASSERT_EQ(run.engine().scenes.currentKey(), "calendar");
    EXPECT_EQ(run.monthCaption(), "January");
    EXPECT_EQ(run.yearCaption(), "2025");
    EXPECT_EQ(marks(run, 1), 1u);  // the 14th: its mood, no reminder mark
    EXPECT_EQ(marks(run, 2), 1u);
    EXPECT_EQ(marks(run, 3), 1u);
    EXPECT_EQ(marks(run, 5), 1u);  // the 20th: one mark for two reminders

    auto today = run.host->findText("14");
    ASSERT_EQ(today.size(), 1u);
    auto* number = dynamic_cast<engine::display::Text*>(today[0].object);
    EXPECT_EQ(number->size(), 16);
    EXPECT_EQ(number->font(), app::roman);
    // 18 January 2025 is a Saturday.
    auto* saturday = dynamic_cast<engine::display::Text*>(run.host->findText("18")[0].object);
    EXPECT_NEAR(saturday->fill.r, 0.39, 1e-6);
    EXPECT_EQ(dynamic_cast<engine::display::Text*>(run.host->findText("17")[0].object)->fill.r, 0);

    ASSERT_TRUE(run.tapId("previousMonth"));
    EXPECT_EQ(run.monthCaption(), "December");
    EXPECT_EQ(run.yearCaption(), "2024");
    EXPECT_EQ(marks(run, 5), 0u);
    for (int i = 0; i < 13; ++i) ASSERT_TRUE(run.tapId("nextMonth"));
    EXPECT_EQ(run.monthCaption(), "January");
    EXPECT_EQ(run.yearCaption(), "2026");
    EXPECT_EQ(marks(run, 5), 1u);  // the 9th
    EXPECT_EQ(marks(run, 1), 0u);
    // The same day a year on is not today.
    number = dynamic_cast<engine::display::Text*>(run.host->findText("14")[0].object);
    EXPECT_EQ(number->size(), 14);
    EXPECT_EQ(number->font(), app::thin);
}

TEST(CalendarScreen, SelectionCaptionToggleAndDeselection) {
    CalendarRun run(2025, 3, 14, 10, 0);
    run.openCalendar();
    EXPECT_NEAR(alphaOf(run, "View Day"), 0.4, 1e-6);
    run.tapId("toggleDay");  // dimmed: nothing opens
    EXPECT_FALSE(run.shows(app::calendar::emptyDayText));

    const std::pair<int, const char*> days[] = {
        {1, "1st March"}, {22, "22nd March"}, {23, "23rd March"}, {11, "11th March"}};
    for (const auto& [day, caption] : days) {
        ASSERT_TRUE(run.tapDay(day));
        EXPECT_EQ(run.monthCaption(), caption);
        EXPECT_NEAR(alphaOf(run, "View Day"), 1, 1e-6);
        EXPECT_EQ(run.host->findImage("images/wellbeing/dot4.png").size(), 1u);
        auto* n =
            dynamic_cast<engine::display::Text*>(run.host->findText(std::to_string(day))[0].object);
        EXPECT_EQ(n->fill.r, 1);  // white over the ring
    }
    // A release on the background deselects, and the number gets its colour back.
    run.host->tap(160, 470);
    run.host->advance(50);
    EXPECT_EQ(run.monthCaption(), "March");
    EXPECT_NEAR(alphaOf(run, "View Day"), 0.4, 1e-6);
    EXPECT_TRUE(run.host->findImage("images/wellbeing/dot4.png").empty());
    EXPECT_EQ(dynamic_cast<engine::display::Text*>(run.host->findText("11")[0].object)->fill.r, 0);

    // Touching the selected day again with its day view open closes the view, the day stays.
    run.tapDay(3);
    ASSERT_TRUE(run.tap("View Day"));
    EXPECT_TRUE(run.shows(app::calendar::emptyDayText));
    EXPECT_TRUE(run.shows("View Month"));
    run.tapDay(3);
    EXPECT_FALSE(run.shows(app::calendar::emptyDayText));
    EXPECT_EQ(run.monthCaption(), "3rd March");
    EXPECT_TRUE(run.shows("View Day"));
    // "View Month" closes the view and the selection; navigating clears a selection too.
    run.tap("View Day");
    run.tap("View Month");
    EXPECT_EQ(run.monthCaption(), "March");
    run.tapDay(4);
    run.tapId("nextMonth");
    EXPECT_EQ(run.monthCaption(), "April");
    EXPECT_NEAR(alphaOf(run, "View Day"), 0.4, 1e-6);
}

TEST(CalendarScreen, DayViewBlocksInStoredOrder) {
    CalendarRun run(2025, 3, 14, 10, 5);
    stores::insertReminders({occurrence(2025, 3, 14, "18:00", "Call Mum", 2)});
    stores::insertMoodEntry(2025, 3, 14, stores::Mood::soso, "seeing Sam's new flat",
                            "Today I have achieved...", "sunshine");
    stores::insertReminders({occurrence(2025, 3, 14, "07:30", "Take Jo's \"blue\" tablets", 3)});
    stores::insertMoodEntry(2025, 3, 14, stores::Mood::happy, "I am looking forward to...",
                            "Today I have achieved...", "Today I am grateful for...");
    run.openCalendar();
    run.tapDay(14);
    run.tap("View Day");
    // Headings in stored order, not by time; a mood saved here has no time of its own.
    std::vector<std::string> headings;
    for (auto& f : run.host->shown())
        if (auto* t = dynamic_cast<engine::display::Text*>(f.object);
            t && (t->text().ends_with(" - Reminder") || t->text() == "Mood"))
            headings.push_back(t->text());
    EXPECT_EQ(headings,
              (std::vector<std::string>{"18:00 - Reminder", "Mood", "07:30 - Reminder", "Mood"}));
    EXPECT_TRUE(run.shows("Call Mum"));
    EXPECT_TRUE(run.shows("seeing Sam's new flat\n\nsunshine"));
    EXPECT_TRUE(run.shows("Take Jo's \"blue\" tablets"));
    auto* body = dynamic_cast<engine::display::Text*>(run.host->findText("Call Mum")[0].object);
    // A reminder's text is teal (a mood's is black).
    EXPECT_GT(body->fill.g, 0.4f);
    EXPECT_GT(body->fill.g, 5 * body->fill.r);
    EXPECT_EQ(run.host->findText("Edit").size(), 2u);
    EXPECT_EQ(run.host->findImage("images/wellbeing/dot2.png").size(), 2u);  // grid and heading
}

TEST(CalendarScreen, EditorOpensOnlyForASelectedDay) {
    CalendarRun run(2025, 3, 14, 10, 0);
    run.openCalendar();
    run.tapId("reminder");
    EXPECT_EQ(run.frontAlert(), "Alert | Please select a day before trying to add a reminder");
    EXPECT_FALSE(run.shows("Reminders"));
    run.pressAlert("OK");

    run.tapDay(20);
    run.tapId("reminder");
    run.host->advance(200);
    ASSERT_TRUE(run.shows("Reminders"));
    EXPECT_TRUE(run.shows("Remind me to..."));
    EXPECT_TRUE(run.shows("Birthday"));
    EXPECT_TRUE(run.shows("Never"));
    EXPECT_FALSE(run.shows("Delete"));
    // Under the cover the grid takes no touch; the reminder control closes the editor again.
    run.tapDay(21);
    EXPECT_EQ(run.monthCaption(), "20th March");
    run.tapId("reminder");
    EXPECT_FALSE(run.shows("Reminders"));
    EXPECT_EQ(run.monthCaption(), "20th March");
    // Back closes an open editor first and leaves the screen only after.
    run.tapId("reminder");
    run.tapId("back");
    EXPECT_FALSE(run.shows("Reminders"));
    EXPECT_EQ(run.engine().scenes.currentKey(), "calendar");
    run.tapId("back");
    run.host->advance(500);
    EXPECT_EQ(run.engine().scenes.currentKey(), "wellbeing");
}

TEST(CalendarScreen, SoundAndRepeatFieldsCycleAndPreviewOnChannelThree) {
    CalendarRun run(2025, 3, 14, 10, 0);
    run.openCalendar();
    run.tapDay(20);
    run.tapId("reminder");
    const char* sounds[] = {"Boing", "Ring", "Trumpet", "Woo Hoo!", "Birthday"};
    for (const char* s : sounds) {
        run.tapId("soundField");
        EXPECT_TRUE(run.shows(s)) << s;
        EXPECT_TRUE(run.engine().audio->isChannelActive(3)) << s;
    }
    const char* repeats[] = {"Daily", "Weekly", "Monthly", "Never"};
    for (const char* r : repeats) {
        run.tapId("repeatField");
        EXPECT_TRUE(run.shows(r)) << r;
    }
    // Leaving the screen stops the preview, the editor open or not.
    run.tapId("soundField");
    run.tapId("reminder");
    EXPECT_TRUE(run.engine().audio->isChannelActive(3));
    run.engine().scenes.gotoScene("home");
    run.host->advance(500);
    EXPECT_EQ(run.engine().scenes.currentKey(), "home");
    EXPECT_FALSE(run.engine().audio->isChannelActive(3));
}

TEST(CalendarScreen, LeavingWithTheNameEntryOpenLeavesNothingBehind) {
    for (const char* device : {"phone", "notch", "android"}) {
        SCOPED_TRACE(device);
        CalendarRun run(2025, 3, 14, 10, 0, device);
        run.openCalendar();
        run.tapDay(20);
        run.tapId("reminder");
        run.tapId("nameField");
        run.host->advance(250);
        ASSERT_NE(engine::native::keyboardFocus(), nullptr);
        EXPECT_TRUE(run.shows("Done"));
        run.engine().scenes.gotoScene("home");
        run.host->advance(500);
        EXPECT_EQ(run.engine().scenes.currentKey(), "home");
        EXPECT_EQ(engine::native::keyboardFocus(), nullptr);
        for (auto& n : engine::native::nativeObjects(run.engine())) EXPECT_TRUE(n->isRemoved());
        EXPECT_EQ(run.engine().scenes.hiddenCount(), 0u);
    }
}

TEST(CalendarScreen, ALongDayViewScrollsEvenFromAnEditButton) {
    CalendarRun run(2025, 3, 14, 10, 0);
    std::vector<stores::ReminderOccurrence> many;
    for (int i = 0; i < 8; ++i)
        many.push_back(occurrence(2025, 3, 20, "1" + std::to_string(i) + ":00", "Step", 2 + i));
    stores::insertReminders(many);
    run.openCalendar();
    run.tapDay(20);
    run.tap("View Day");
    auto edits = run.host->findText("Edit");
    ASSERT_EQ(edits.size(), 8u);
    run.host->drag(edits[1].centerX(), edits[1].centerY(), 0, -150, 300);
    run.host->advance(1000);
    EXPECT_FALSE(run.shows("Reminders"));
    EXPECT_LT(run.host->findText("Edit")[1].centerY(), edits[1].centerY() - 100);
    // A plain tap on one still in the panel opens the editor for its reminder.
    bool tapped = false;
    for (auto& f : run.host->findText("Edit"))
        if (!tapped && f.centerY() > 300 && f.centerY() < 500) {
            run.host->tap(f.centerX(), f.centerY());
            tapped = true;
        }
    ASSERT_TRUE(tapped);
    run.host->advance(200);
    EXPECT_TRUE(run.shows("Reminders"));
}

// A diary that cannot be read (garbage, a folder in its place, a table without its columns, a
// lock held by another program) is never shown as an empty one: the screen says so, offers no
// editor while it stays unreadable, and leaves the file as it was. Once it reads again, the
// screen works as before.
TEST(CalendarScreen, AnUnreadableDiaryIsSaidToBeUnavailableAndNothingIsWritten) {
    const char* faults[] = {"garbage", "folder", "columns", "locked"};
    for (std::string fault : faults) {
        SCOPED_TRACE(fault);
        CalendarRun run(2025, 3, 14, 10, 0);
        auto file = run.docs.path / "calendarInfo.db3";
        sqlite3* holder = nullptr;
        if (fault == "garbage") {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
        } else if (fault == "folder") {
            std::filesystem::remove(file);
            std::filesystem::create_directory(file);
        } else {
            ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
            const char* sql =
                fault == "columns"
                    ? "DROP TABLE info; CREATE TABLE info (id INTEGER PRIMARY KEY, year)"
                    : "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE";
            ASSERT_EQ(sqlite3_exec(holder, sql, nullptr, nullptr, nullptr), SQLITE_OK);
            if (fault == "columns") {
                sqlite3_close(holder);
                holder = nullptr;
            }
        }
        auto bytes = [&] {
            if (std::filesystem::is_directory(file)) return std::string("folder");
            std::ifstream in(file, std::ios::binary);
            std::stringstream all;
            all << in.rdbuf();
            return all.str();
        };
        std::string before = bytes();

        run.openCalendar();
        EXPECT_EQ(run.frontAlert(),
                  "Diary Unavailable | Your diary could not be read. Nothing has been changed.");
        run.pressAlert("OK");
        run.tapDay(20);
        run.tap("View Day");
        EXPECT_FALSE(run.shows("There are no reminders or moods entered for this day."));
        EXPECT_TRUE(run.shows("Your diary could not be read. Nothing has been changed."));
        run.tap("Hide Day");
        run.tapId("reminder");
        run.host->advance(200);
        EXPECT_FALSE(run.shows("Reminders"));
        EXPECT_EQ(run.frontAlert(),
                  "Diary Unavailable | Your diary could not be read. Nothing has been changed.");
        run.pressAlert("OK");
        EXPECT_EQ(bytes(), before);
        EXPECT_TRUE(run.events.empty());

        if (fault == "locked") {
            // The lock is let go: the editor opens.
            sqlite3_close(holder);
            run.tapId("reminder");
            run.host->advance(200);
            EXPECT_TRUE(run.shows("Reminders"));
            EXPECT_EQ(run.frontAlert(), "");
        }
    }
}

TEST(CalendarScreen, OnlyInABrowserTheEditorSaysRemindersNeedTheAppOpen) {
    // On the phone's editor and the tablet's, the line sits between the last field and the
    // buttons, inside the panel, and is shown nowhere but in a browser.
    struct Case {
        std::string device, screen, day;
    };
    for (const Case& c : {Case{"phone", "calendar", "14"}, Case{"tablet", "calendaripad", ""}}) {
        for (bool browser : {false, true}) {
            CalendarRun run(2026, 3, 14, 10, 0, c.device);
            if (browser) run.engine().system.device.platformName = engine::system::webPlatformName;
            engine::scene::GotoOptions o;
            o.params.set("sceneName", c.screen).set("sceneInfoIndex", 1);
            run.engine().scenes.gotoScene(c.screen, o);
            run.host->advance(100);
            ASSERT_TRUE(c.day.empty() ? run.tapId("day-2-5") : run.tap(c.day)) << c.device;
            ASSERT_TRUE(run.tapId("reminder")) << c.device;
            run.host->advance(600);
            auto note = run.host->findId("browserNote");
            if (!browser) {
                EXPECT_TRUE(note.empty()) << c.device;
                continue;
            }
            ASSERT_EQ(note.size(), 1u) << c.device;
            auto box = note[0].bounds;
            auto repeat = run.host->findId("repeatField");
            auto save = run.host->findId("save");
            ASSERT_FALSE(repeat.empty() || save.empty()) << c.device;
            EXPECT_GE(box.yMin, repeat[0].bounds.yMax) << c.device;
            EXPECT_LE(box.yMax, save[0].bounds.yMin) << c.device;
            EXPECT_GE(box.xMin, 0) << c.device;
            EXPECT_LE(box.xMax, run.engine().stage.contentWidth) << c.device;
        }
    }
}

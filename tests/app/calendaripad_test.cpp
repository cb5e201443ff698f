// The "calendaripad" screen on the headless tablet: nine months paged by three across years,
// selection without captions, the smaller day view closing the editor, the past-time check by
// the selected day's own date, and the editor's two time wheels (start rows, taps, coasting,
// the not-ready windows and delayed steps that outlive the editor or the screen).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>

#include "app/config.hpp"
#include "app/helpers/calendarModel.hpp"
#include "app/scenes/TimeWheels.hpp"
#include "calendar_fixture.hpp"
#include "engine/widget/ScrollView.hpp"

namespace col = app::stores::col;

using namespace calendartest;
namespace stores = app::stores;

namespace {

struct IpadRun : CalendarRun {
    IpadRun(int year, int month, int day, int hour, int minute)
        : CalendarRun(year, month, day, hour, minute, "tablet") {}

    void open() {
        engine::scene::GotoOptions o;
        o.params.set("sceneName", "calendaripad").set("sceneInfoIndex", 1);
        engine().scenes.gotoScene("calendaripad", o);
        host->advance(100);
    }
    /// "November 2025": grid n's month and year captions.
    std::string caption(int grid) const {
        auto n = std::to_string(grid);
        return textOf("monthCaption-" + n) + " " + textOf("yearCaption-" + n);
    }
    std::vector<std::string> captions() const {
        std::vector<std::string> out;
        for (int n = 1; n <= 9; ++n) out.push_back(caption(n));
        return out;
    }
    bool tapDay(int grid, int day) {
        return tapId("day-" + std::to_string(grid) + "-" + std::to_string(day));
    }
    engine::display::Text* dayNumber(int grid, int day) const {
        auto found = host->findId("day-" + std::to_string(grid) + "-" + std::to_string(day));
        return found.empty() ? nullptr : dynamic_cast<engine::display::Text*>(found[0].object);
    }
    /// Selects a day and opens the editor for it, then waits until the wheels are ready.
    void openEditor(int grid, int day, double wait = 600) {
        ASSERT_TRUE(tapDay(grid, day));
        ASSERT_TRUE(tapId("reminder"));
        host->advance(wait);
    }
    engine::widget::ScrollView* wheel(const std::string& id) const {
        auto found = host->findId(id);
        return found.empty() ? nullptr : dynamic_cast<engine::widget::ScrollView*>(found[0].object);
    }
    engine::display::Bounds wheelBox(const std::string& id) const {
        auto found = host->findId(id);
        return found.empty() ? engine::display::Bounds{} : found[0].bounds;
    }
    float offset(const std::string& id) const { return wheel(id)->contentPosition().second; }
    /// Taps a wheel's row label where it shows inside the wheel.
    bool tapRow(const std::string& id, const std::string& label) {
        auto box = wheelBox(id);
        for (auto& f : host->findText(label))
            if (box.contains(f.centerX(), f.centerY())) {
                host->tap(f.centerX(), f.centerY());
                host->advance(50);
                return true;
            }
        return false;
    }
    /// The time of the stored reminder rows, when they all share one.
    std::string savedTime() {
        std::string time;
        for (auto& row : stores::readCalendar().valueOr({}))
            if (row[col::type] == "reminder") time = row[col::time];
        return time;
    }
};

}  // namespace

TEST(CalendarIpad, PagesByThreeMonthsAcrossYearsWithTodayOnlyInItsGrid) {
    IpadRun run(2025, 11, 20, 10, 0);
    run.open();
    ASSERT_EQ(run.current(), "calendaripad");
    EXPECT_EQ(run.captions(),
              (std::vector<std::string>{"November 2025", "December 2025", "January 2026",
                                        "February 2026", "March 2026", "April 2026", "May 2026",
                                        "June 2026", "July 2026"}));
    auto* today = run.dayNumber(1, 20);
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->font(), app::roman);
    EXPECT_EQ(today->size(), run.dayNumber(1, 21)->size());
    EXPECT_EQ(run.dayNumber(2, 20)->font(), app::thin);

    ASSERT_TRUE(run.tapId("up"));
    EXPECT_EQ(run.caption(1), "August 2025");
    EXPECT_EQ(run.caption(9), "April 2026");
    EXPECT_EQ(run.dayNumber(4, 20)->font(), app::roman);  // today's grid moved down a row
    EXPECT_EQ(run.dayNumber(1, 20)->font(), app::thin);
    ASSERT_TRUE(run.tapId("down"));
    ASSERT_TRUE(run.tapId("down"));
    EXPECT_EQ(run.caption(1), "February 2026");
    EXPECT_EQ(run.caption(9), "October 2026");
}

TEST(CalendarIpad, EveryMonthOfThePageShowsItsMarks) {
    IpadRun run(2025, 11, 20, 10, 0);
    // A mood on the 15th of each of the nine months from November to July.
    int year = 2025, month = 11;
    for (int n = 0; n < 9; ++n) {
        stores::insertMoodEntry(year, month, 15, stores::Mood::happy, "", "", "");
        if (++month > 12) month = 1, ++year;
    }
    run.open();
    auto marks = run.host->findImage(app::calendar::markImage(1));
    for (int grid = 1; grid <= 9; ++grid) {
        SCOPED_TRACE(grid);
        auto day = run.host->findId("day-" + std::to_string(grid) + "-15");
        ASSERT_EQ(day.size(), 1u);
        bool marked = std::any_of(marks.begin(), marks.end(), [&](const auto& m) {
            return std::abs(m.centerX() - day[0].centerX()) < 1 && m.centerY() > day[0].centerY() &&
                   m.centerY() < day[0].centerY() + 12;
        });
        EXPECT_TRUE(marked);
    }
}

TEST(CalendarIpad, OpensAtAChosenMonthWithItsDaySelected) {
    IpadRun run(2025, 11, 20, 10, 0);
    stores::insertMoodEntry(2024, 2, 29, stores::Mood::sad, "a", "b", "c");
    engine::scene::GotoOptions o;
    o.params.set("sceneName", "calendaripad").set("year", 2024).set("month", 2).set("day", 29);
    run.engine().scenes.gotoScene("calendaripad", o);
    run.host->advance(100);
    EXPECT_EQ(run.caption(1), "February 2024");
    ASSERT_TRUE(run.tap("View Day"));
    run.host->advance(100);
    EXPECT_TRUE(run.shows("View Month"));
    EXPECT_FALSE(run.shows(app::calendar::emptyDayText));
}

// The tablet page, like the phone's month, never shows an unreadable diary as an empty one, and
// opens the editor on the chosen day once the diary reads again.
TEST(CalendarIpad, AnUnreadableDiaryIsSaidToBeUnavailableUntilItReadsAgain) {
    IpadRun run(2025, 11, 20, 10, 0);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((run.docs.path / "calendarInfo.db3").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    run.open();
    EXPECT_EQ(run.frontAlert(),
              "Diary Unavailable | Your diary could not be read. Nothing has been changed.");
    run.pressAlert("OK");
    ASSERT_TRUE(run.tapDay(1, 24));
    ASSERT_TRUE(run.tap("View Day"));
    EXPECT_TRUE(run.shows("Your diary could not be read. Nothing has been changed."));
    EXPECT_FALSE(run.shows(app::calendar::emptyDayText));
    ASSERT_TRUE(run.tap("View Month"));
    ASSERT_TRUE(run.tapDay(1, 24));
    ASSERT_TRUE(run.tapId("reminder"));
    run.host->advance(300);
    EXPECT_FALSE(run.shows("Set Reminders"));
    EXPECT_EQ(run.frontAlert(),
              "Diary Unavailable | Your diary could not be read. Nothing has been changed.");
    run.pressAlert("OK");

    sqlite3_close(holder);
    ASSERT_TRUE(run.tapId("reminder"));
    run.host->advance(300);
    EXPECT_TRUE(run.shows("Set Reminders"));
    EXPECT_EQ(run.frontAlert(), "");
    // The fresh read rebuilt the page with the chosen day still chosen, for the editor.
    auto* chosen = run.dayNumber(1, 24);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->fill.r, 1.0f);
}

TEST(CalendarIpad, DayViewListsTheDayWithoutCaptionsAndClosesTheEditor) {
    IpadRun run(2025, 11, 20, 10, 0);
    stores::insertMoodEntry(2026, 3, 14, stores::Mood::happy, "Sunny", "Today I have achieved...",
                            "Friends");
    stores::insertReminders({occurrence(2026, 3, 14, "09:00", "Pills", 2)});
    run.open();
    auto before = run.captions();
    ASSERT_TRUE(run.tapDay(5, 14));  // grid 5 is March 2026
    EXPECT_EQ(run.captions(), before);
    ASSERT_TRUE(run.tapId("reminder"));
    run.host->advance(300);
    EXPECT_TRUE(run.shows("Set Reminders"));

    ASSERT_TRUE(run.tap("View Day"));
    run.host->advance(100);
    EXPECT_FALSE(run.shows("Set Reminders"));
    EXPECT_TRUE(run.shows("View Month"));
    EXPECT_TRUE(run.shows("09:00 - Reminder"));
    EXPECT_TRUE(run.shows("Pills"));
    EXPECT_TRUE(run.shows("Sunny\n\nFriends"));
    EXPECT_FALSE(run.shows(app::calendar::emptyDayText));
    // The first two rows of months keep their captions; the last row lies under the panel,
    // whose top line runs below every day of the rows above it.
    auto shown = run.captions();
    for (int n = 0; n < 6; ++n) EXPECT_EQ(shown[n], before[n]) << n;
    for (int n = 7; n <= 9; ++n)
        EXPECT_TRUE(run.host->findId("yearCaption-" + std::to_string(n)).empty()) << n;
    float panelTop = -1;
    for (auto& f : run.host->shown())
        if (f.object->kind() == engine::display::Kind::line &&
            f.bounds.width() >= app::contentWidth - 1 && f.bounds.yMin > 100 &&
            f.bounds.yMax < app::contentHeight - 60)
            panelTop = f.bounds.yMin;
    ASSERT_GT(panelTop, 0) << "the day view's top line";
    for (int grid = 4; grid <= 6; ++grid)
        for (int day = 28; day <= 31; ++day)
            if (auto* number = run.dayNumber(grid, day)) {
                EXPECT_LT(number->contentBounds().yMax, panelTop) << grid << " " << day;
            }

    // Another day's view: its own, empty, list.
    ASSERT_TRUE(run.tap("View Month"));
    ASSERT_TRUE(run.tapDay(5, 15));
    ASSERT_TRUE(run.tap("View Day"));
    EXPECT_TRUE(run.shows(app::calendar::emptyDayText));
}

TEST(CalendarIpad, PastTimeCheckUsesTheSelectedDaysOwnDate) {
    // Today is 20 November 2025 at 10:00; the wheels start at 08:30.
    struct Case {
        int grid, day;
        bool accepted;
    } cases[] = {
        {2, 5, true},    // 5 December: a smaller day number, in a later grid
        {1, 19, false},  // yesterday, in today's grid
        {1, 20, false},  // today at 08:30 has passed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grid " << c.grid << " day " << c.day);
        IpadRun run(2025, 11, 20, 10, 0);
        run.open();
        run.openEditor(c.grid, c.day);
        ASSERT_TRUE(run.tapId("save"));
        if (c.accepted) {
            EXPECT_EQ(run.frontAlert(), "");
            EXPECT_EQ(run.savedTime(), "08:30");
            EXPECT_EQ(run.scheduledOnly().size(), 1u);
            EXPECT_FALSE(run.shows("Set Reminders"));
        } else {
            EXPECT_EQ(run.frontAlert(), "Alert | You cannot set a reminder for a time in the past");
            EXPECT_EQ(run.savedTime(), "");
            EXPECT_TRUE(run.shows("Set Reminders"));
        }
    }
}

TEST(CalendarIpad, EditModeSavesTheStoredTimeUnlessAWheelIsTapped) {
    for (bool tapHour : {false, true}) {
        SCOPED_TRACE(tapHour ? "hour 19 tapped" : "wheels untouched");
        IpadRun run(2025, 11, 20, 10, 0);
        stores::insertReminders({occurrence(2026, 1, 9, "17:45", "Call", 2)});
        run.open();
        ASSERT_TRUE(run.tapDay(3, 9));
        ASSERT_TRUE(run.tap("View Day"));
        ASSERT_TRUE(run.tapId("edit-1"));
        run.host->advance(600);
        ASSERT_TRUE(run.shows("Delete"));
        if (tapHour) {
            ASSERT_TRUE(run.tapRow("hourWheel", "19"));
            run.host->advance(300);
        }
        ASSERT_TRUE(run.tapId("save"));
        EXPECT_EQ(run.savedTime(), tapHour ? "19:45" : "17:45");
    }
}

TEST(CalendarIpad, TappedRowBecomesTheWheelsValueOnceReady) {
    IpadRun run(2025, 11, 20, 10, 0);
    run.open();
    // Right after opening the wheels are not ready: a tap is ignored.
    run.openEditor(2, 5, 100);
    ASSERT_TRUE(run.tapRow("hourWheel", "10"));
    run.host->advance(600);
    EXPECT_FLOAT_EQ(run.offset("hourWheel"), app::scenes::wheelRestOffset(9));

    // Row "17" is brought into sight, then tapped.
    auto box = run.wheelBox("hourWheel");
    run.host->drag(box.xMin + 35, box.yMax - 10, 0, -150, 600);
    run.host->advance(1000);
    ASSERT_TRUE(run.tapRow("hourWheel", "17"));
    run.host->advance(300);
    EXPECT_FLOAT_EQ(run.offset("hourWheel"), app::scenes::wheelRestOffset(18));
    ASSERT_TRUE(run.tapId("save"));
    EXPECT_EQ(run.savedTime(), "17:30");
}

TEST(CalendarIpad, CoastingWheelComesToRestOnTheNearestRow) {
    IpadRun run(2025, 11, 20, 10, 0);
    run.open();
    run.openEditor(2, 5);
    auto box = run.wheelBox("minuteWheel");
    run.host->drag(box.xMin + 35, box.yMax - 10, 0, -70, 80);  // a flick
    auto* minutes = run.wheel("minuteWheel");
    ASSERT_NE(minutes->velocity(), 0);
    // Where the coast stops, the wheel snaps: its nearest row then rests just above the middle.
    float stoppedAt = 0;
    for (int i = 0; i < 200 && minutes->velocity() != 0; ++i) {
        run.host->step();
        stoppedAt = minutes->contentPosition().second;
    }
    int row = app::scenes::nearestWheelRow(stoppedAt, 60);
    EXPECT_GT(row, 31);
    run.host->advance(400);
    EXPECT_FLOAT_EQ(run.offset("minuteWheel"), app::scenes::wheelRestOffset(row));
    ASSERT_TRUE(run.tapId("save"));
    EXPECT_EQ(run.savedTime(), "08:" + app::calendar::twoDigits(row - 1));
}

TEST(CalendarIpad, TouchEndBeforeReadyLeavesTheWheelWhereTheFingerLeftIt) {
    IpadRun run(2025, 11, 20, 10, 0);
    run.open();
    run.openEditor(2, 5, 100);
    auto box = run.wheelBox("hourWheel");
    // Moved and held still before lifting, so nothing coasts; all before the wheels are ready.
    float x = box.xMin + 35, y = box.yMax - 10;
    run.host->press(x, y);
    for (int i = 1; i <= 10; ++i) run.host->move(x, y - 3.3f * static_cast<float>(i));
    run.host->advance(100);
    run.host->release(x, y - 33);
    float left = run.offset("hourWheel");
    run.host->advance(1000);
    EXPECT_FLOAT_EQ(run.offset("hourWheel"), left);
    EXPECT_LT(left, app::scenes::wheelRestOffset(9) - 20);
    EXPECT_NE(left, app::scenes::wheelRestOffset(app::scenes::nearestWheelRow(left, 24)));
    ASSERT_TRUE(run.tapId("save"));
    EXPECT_EQ(run.savedTime(), "08:30");
}

TEST(NearestWheelRow, NearestToTheMiddleAndTheLowerOfTwo) {
    using app::scenes::nearestWheelRow;
    using app::scenes::wheelRestOffset;
    struct Case {
        float offset;
        int row;
    } cases[] = {
        {wheelRestOffset(1), 1},
        {wheelRestOffset(9), 9},
        {wheelRestOffset(24), 24},
        {-7, 1},
        {-7.5f, 2},
        {-27.5f, 3},  // halfway: the lower
        {-8, 2},
        {40, 1},
        {-900, 24},  // beyond the rows
    };
    for (const Case& c : cases) EXPECT_EQ(nearestWheelRow(c.offset, 24), c.row) << c.offset;
}

TEST(CalendarIpad, PendingWheelStepsOutliveNeitherTheEditorNorTheScreen) {
    for (bool leaveScreen : {false, true}) {
        SCOPED_TRACE(leaveScreen ? "screen left" : "editor cancelled");
        IpadRun run(2025, 11, 20, 10, 0);
        run.open();
        run.openEditor(2, 5, 100);  // the ready step still pending
        auto box = run.wheelBox("hourWheel");
        // Pulled past the top: the snap after the limit is pending when the finger lifts.
        run.host->drag(box.xMin + 35, box.yMin + 10, 0, 300, 100);
        if (leaveScreen) {
            // Straight out with the editor open (Back would close the editor first).
            run.engine().scenes.gotoScene("wellbeing");
        } else {
            ASSERT_TRUE(run.tapId("cancel"));
        }
        run.host->advance(1500);
        EXPECT_EQ(run.current(), leaveScreen ? "wellbeing" : "calendaripad");
        EXPECT_EQ(run.wheel("hourWheel"), nullptr);
    }
}

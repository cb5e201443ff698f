// The "My Moods" screen and its rules: gaps in the 4-week chart, month shares, runs across a
// month, a year end and a leap day, the empty range, and taps that open the calendar there.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/helpers/diaryExport.hpp"
#include "app/helpers/moodTrends.hpp"
#include "calendar_fixture.hpp"

using namespace calendartest;
namespace stores = app::stores;
namespace col = app::stores::col;
namespace mt = app::moodTrends;
namespace dx = app::diaryExport;
using mt::Range;
using stores::Mood;

namespace {

std::vector<stores::MoodDay> days(std::initializer_list<std::tuple<int, int, int, int>> list) {
    std::vector<stores::MoodDay> out;
    // Moods by the numbers they are stored as, so a table can hold values that are no mood.
    for (auto [y, m, d, mood] : list) out.push_back({y, m, d, static_cast<stores::Mood>(mood)});
    return out;
}

// Taps the touch area `id` of a chart column; touch areas are never drawn, so they are found
// on the tree rather than among the shown objects.
bool tapArea(CalendarRun& run, const std::string& id) {
    engine::display::Object* area = nullptr;
    engine::display::walk(run.engine().stage, [&](engine::display::Object& o, int) {
        if (o.id == id) area = &o;
    });
    if (!area) return false;
    auto b = area->contentBounds();
    run.host->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    run.host->advance(400);
    return true;
}

}  // namespace

TEST(MoodTrendsModel, DayNumbersFollowTheCalendar) {
    // Walking day by day from 1999 to 2101 meets every month length the calendar gives,
    // leap days of 2000 and 2024 included and none in 2100.
    mt::Date d{1999, 1, 1};
    for (int n = mt::dayNumber(d); d.year < 2101; ++n) {
        ASSERT_EQ(mt::dayNumber(d), n);
        ASSERT_EQ(mt::dateOfDay(n), d);
        if (++d.day > app::calendar::daysInMonth(d.year, d.month)) {
            d.day = 1;
            if (++d.month > 12) d = {d.year + 1, 1, 1};
        }
    }
    EXPECT_EQ(mt::dayNumber({1970, 1, 1}), 0);
}

TEST(MoodTrendsModel, FourWeeksShowGapsAsGaps) {
    auto t = mt::build(Range::fourWeeks, {2026, 3, 14},
                       days({{2026, 2, 15, 3},
                             {2026, 2, 16, 1},
                             {2026, 3, 14, 2},
                             {2026, 2, 14, 1},     // the day before the range
                             {2026, 3, 15, 3}}));  // tomorrow
    ASSERT_EQ(t.columns.size(), 28u);
    EXPECT_EQ(t.columns.front().date, (mt::Date{2026, 2, 15}));
    EXPECT_EQ(t.columns.back().date, (mt::Date{2026, 3, 14}));
    EXPECT_EQ(t.columns[0].mood, Mood::happy);
    EXPECT_EQ(t.columns[1].mood, Mood::sad);
    for (size_t i = 2; i < 27; ++i) EXPECT_FALSE(t.columns[i].mood) << i;
    EXPECT_EQ(t.columns[27].mood, Mood::soso);
    EXPECT_EQ(t.recorded, 3);
    EXPECT_EQ(t.happy + t.soso + t.sad, 3);
}

TEST(MoodTrendsModel, MonthSharesAndBarsOfTwelveMonths) {
    std::vector<stores::MoodDay> list;
    for (int d = 1; d <= 10; ++d) list.push_back({2026, 1, d, Mood::happy});
    for (int d = 11; d <= 15; ++d) list.push_back({2026, 1, d, Mood::soso});
    list.push_back({2025, 3, 31, Mood::sad});  // a month before the range
    auto t = mt::build(Range::twelveMonths, {2026, 3, 14}, list);
    ASSERT_EQ(t.bars.size(), 12u);
    EXPECT_EQ(t.bars.front().month, (mt::YearMonth{2025, 4}));
    const auto& jan = t.bars[9];
    ASSERT_EQ(jan.month, (mt::YearMonth{2026, 1}));
    EXPECT_DOUBLE_EQ(jan.share(Mood::happy), 2.0 / 3);
    EXPECT_DOUBLE_EQ(jan.share(Mood::soso), 1.0 / 3);
    EXPECT_DOUBLE_EQ(jan.share(Mood::sad), 0);
    EXPECT_DOUBLE_EQ(t.bars[10].share(Mood::happy), 0);  // an empty month is a gap, not a mood
    EXPECT_EQ(t.recorded, 15);
    EXPECT_EQ(mt::yearsFor(Range::twelveMonths, {2026, 3, 14}), (std::vector<int>{2025, 2026}));
    EXPECT_EQ(mt::yearsFor(Range::fourWeeks, {2026, 1, 10}), (std::vector<int>{2025, 2026}));
}

TEST(MoodTrendsModel, RunsAcrossYearEndMonthEndAndLeapDay) {
    auto list = days({{2023, 12, 30, 1},
                      {2023, 12, 31, 2},
                      {2024, 1, 1, 3},
                      {2024, 1, 2, 3},
                      {2024, 1, 3, 3},  // five days over the year end
                      {2024, 2, 27, 2},
                      {2024, 2, 28, 2},
                      {2024, 2, 29, 2},
                      {2024, 3, 1, 1}});  // four over the leap day and the month end
    struct Case {
        mt::Date today;
        int current;
    } cases[] = {
        {{2024, 3, 1}, 4},  // recorded today
        {{2024, 3, 2}, 4},  // today not yet recorded: the run ends yesterday
        {{2024, 3, 3}, 0},  // a day missed
    };
    for (const auto& c : cases) {
        auto t = mt::build(Range::allTime, c.today, list);
        EXPECT_EQ(t.longestRun, 5) << c.today.day;
        EXPECT_EQ(t.currentRun, c.current) << c.today.day;
        EXPECT_EQ(t.bars.front().month, (mt::YearMonth{2023, 12}));
        EXPECT_EQ(t.bars.size(), 4u);
    }
    // Without the leap day the late-February run breaks in two.
    list.erase(list.begin() + 7);
    auto t = mt::build(Range::allTime, {2024, 3, 1}, list);
    EXPECT_EQ(t.currentRun, 1);
}

TEST(MoodTrendsModel, AllTimeFromTheKeptYearTotalsMatchesTheEntriesAfterEverySave) {
    // Runs over year ends (2022 into a whole 2023 into 2024, and 2025 into this year), a year
    // left out (2020), and entries stored twice for a date.
    CalendarRun run(2026, 1, 3, 10, 0);
    // Runs of days go in as one import each; single days as the wellbeing screen saves them.
    auto addRun = [](mt::Date from, mt::Date to, int mood) {
        std::vector<stores::CalendarRow> rows;
        for (int n = mt::dayNumber(from); n <= mt::dayNumber(to); ++n) {
            mt::Date d = mt::dateOfDay(n);
            rows.push_back(
                stores::CalendarRow::with({{col::year, std::to_string(d.year)},
                                           {col::month, std::to_string(d.month)},
                                           {col::day, std::to_string(d.day)},
                                           {col::time, "0"},
                                           {col::type, "mood"},
                                           {col::mood, std::to_string(mood > 0 ? mood : 1 + n % 3)},
                                           {col::repeatId, "1"},
                                           {col::notificationId, "1"}}));
        }
        ASSERT_TRUE(stores::insertRows(rows));
    };
    auto add = [](mt::Date d, Mood mood) {
        stores::insertMoodEntry(d.year, d.month, d.day, mood, "a", "b", "c");
    };
    addRun({2022, 12, 20}, {2024, 1, 9}, 0);
    addRun({2025, 12, 29}, {2026, 1, 2}, 3);
    add({2019, 5, 1}, Mood::soso);
    add({2021, 7, 4}, Mood::sad);
    add({2021, 7, 4}, Mood::happy);
    const mt::Date today{2026, 1, 3};
    auto same = [&](const char* when) -> int {
        SCOPED_TRACE(when);
        auto kept = mt::load(Range::allTime, today);
        auto whole = mt::build(Range::allTime, today, stores::readMoodDays({}).valueOr({}));
        EXPECT_TRUE(kept);
        if (!kept) return -1;
        EXPECT_EQ(kept->recorded, whole.recorded);
        EXPECT_EQ(kept->happy, whole.happy);
        EXPECT_EQ(kept->soso, whole.soso);
        EXPECT_EQ(kept->sad, whole.sad);
        EXPECT_EQ(kept->longestRun, whole.longestRun);
        EXPECT_EQ(kept->currentRun, whole.currentRun);
        EXPECT_EQ(kept->first, whole.first);
        EXPECT_EQ(kept->bars.size(), whole.bars.size());
        for (size_t i = 0; i < std::min(whole.bars.size(), kept->bars.size()); ++i) {
            EXPECT_EQ(kept->bars[i].happy, whole.bars[i].happy) << i;
            EXPECT_EQ(kept->bars[i].sad, whole.bars[i].sad) << i;
        }
        return kept->longestRun;
    };
    EXPECT_EQ(same("first reading"), 386);
    EXPECT_EQ(same("from the kept totals"), 386);
    // A past day that joins two runs, and a changed mood, show at once.
    addRun({2024, 1, 10}, {2025, 12, 28}, 2);
    EXPECT_EQ(same("after a save in past years"),
              mt::dayNumber(today) - mt::dayNumber({2022, 12, 20}));
    auto rows = stores::readCalendarMonthOf(2019, 5).valueOr({});
    ASSERT_EQ(rows.size(), 1u);
    stores::updateMoodEntry(rows[0].id, Mood::happy, "a", "b", "c");
    same("after an edit");

    // A diary kept before the totals existed has each of its years worked out once.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((run.docs.path / "calendarInfo.db3").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "DROP TRIGGER moodYearsOnInsert; DROP TRIGGER moodYearsOnUpdate; "
                               "DROP TRIGGER moodYearsOnDelete; DROP TABLE moodYears;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    stores::createAll();
    same("after the totals were made for an older diary");
}

TEST(MoodTrendsScreen, OpensFromTheDiaryAndTapsOpenTheCalendarThere) {
    CalendarRun run(2026, 3, 14, 10, 0);
    stores::setTutorialShown();
    stores::insertMoodEntry(2026, 2, 18, stores::Mood::sad, "a", "b", "c");
    stores::insertMoodEntry(2026, 3, 2, stores::Mood::happy, "a", "b", "c");
    stores::insertMoodEntry(2026, 3, 2, stores::Mood::soso, "a", "b",
                            "c");  // the later entry of a date counts
    engine::scene::GotoOptions o;
    run.engine().scenes.gotoScene("wellbeing", o);
    run.host->advance(100);
    ASSERT_TRUE(run.tapId("myMoods"));
    run.host->advance(400);
    ASSERT_EQ(run.engine().scenes.currentKey(), "moodTrends");
    EXPECT_TRUE(run.shows("2 days recorded"));
    EXPECT_TRUE(run.shows("So-so 1"));
    EXPECT_TRUE(run.shows("Happy 0"));

    // Day 4 of the 4 weeks from 15 February is the 18th.
    ASSERT_TRUE(tapArea(run, "day4"));
    ASSERT_EQ(run.engine().scenes.currentKey(), "calendar");
    EXPECT_EQ(run.monthCaption(), "18th February");
    EXPECT_EQ(run.yearCaption(), "2026");

    run.openMoodTrends();
    ASSERT_EQ(run.engine().scenes.currentKey(), "moodTrends");
    ASSERT_TRUE(run.tap("12 Months"));
    ASSERT_TRUE(tapArea(run, "month11"));  // from April 2025: the 11th is February 2026
    ASSERT_EQ(run.engine().scenes.currentKey(), "calendar");
    EXPECT_EQ(run.monthCaption(), "February");

    run.openMoodTrends();
    run.host->tap(30, run.host->engine().display.contentHeight - 20);  // Back
    run.host->advance(400);
    EXPECT_EQ(run.engine().scenes.currentKey(), "wellbeing");
}

TEST(MoodTrendsScreen, EmptyRangeShowsAxesAndLeadsToTheDiary) {
    CalendarRun run(2026, 3, 14, 10, 0);
    stores::setTutorialShown();
    stores::insertMoodEntry(2025, 6, 1, stores::Mood::happy, "a", "b", "c");  // outside the 4 weeks
    run.openMoodTrends();
    EXPECT_TRUE(run.shows("No moods recorded yet"));
    EXPECT_FALSE(run.shows("0 days recorded"));
    ASSERT_TRUE(run.tap("All Time"));
    EXPECT_FALSE(run.shows("No moods recorded yet"));
    EXPECT_TRUE(run.shows("1 day recorded"));
    ASSERT_TRUE(run.tap("4 Weeks"));
    ASSERT_TRUE(run.tapId("recordMood"));
    run.host->advance(400);
    EXPECT_EQ(run.engine().scenes.currentKey(), "wellbeing");
}

TEST(MoodTrendsScreen, TheChartNamesItsLevelsAndTheDatesEachRangeNeeds) {
    CalendarRun run(2026, 3, 14, 10, 0);
    stores::setTutorialShown();
    stores::insertMoodEntry(2025, 11, 20, stores::Mood::soso, "a", "b", "c");
    stores::insertMoodEntry(2026, 3, 2, stores::Mood::happy, "a", "b", "c");
    run.openMoodTrends();
    struct Case {
        const char* range;
        std::vector<std::string> shown, notShown;
    } cases[] = {
        // 15 February 2026, the first of the 4 weeks, was a Sunday.
        {"4 Weeks", {"Happy", "So-so", "Sad", "S", "M", "W", "15", "22"}, {"Feb", "2026"}},
        {"12 Months", {"100%", "50%", "Apr", "Nov", "Mar"}, {"Happy", "A", "2025"}},
        {"All Time", {"100%", "2025", "2026"}, {"Nov", "N"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        ASSERT_TRUE(run.tap(c.range));
        for (const auto& t : c.shown) EXPECT_TRUE(run.shows(t)) << t;
        for (const auto& t : c.notShown) EXPECT_FALSE(run.shows(t)) << t;
    }
}

TEST(MoodTrendsScreen, AnEmptyDiaryHasNothingToExport) {
    CalendarRun run(2026, 3, 14, 10, 0);
    run.openMoodTrends();
    EXPECT_TRUE(run.shows("No moods recorded yet"));
    ASSERT_TRUE(run.tapId("export"));
    run.host->advance(100);
    EXPECT_EQ(run.frontAlert(), "Nothing to Export | There is nothing to export yet.");
    EXPECT_FALSE(std::filesystem::exists(run.docs.path / "brivolen-diary-2026-03-14.csv"));
    EXPECT_FALSE(std::filesystem::exists(run.docs.path / "brivolen-diary-2026-03-14.pdf"));
}

TEST(MoodTrendsScreen, ExportWritesBothFilesOffTheLoopAndSaysSo) {
    CalendarRun run(2026, 3, 14, 10, 0);
    stores::insertMoodEntry(2026, 3, 10, stores::Mood::happy, "a", "b", "c");
    run.openMoodTrends();
    ASSERT_TRUE(run.tapId("export"));
    ASSERT_TRUE(run.tapId("exportReport"));
    // The files are written on their own thread: frames go on while it works.
    run.waitForAlert();
    EXPECT_EQ(run.frontAlert(),
              "Exported | brivolen-diary-2026-03-14.csv\nbrivolen-diary-2026-03-14.pdf");
    EXPECT_TRUE(std::filesystem::exists(run.docs.path / "brivolen-diary-2026-03-14.csv"));
    EXPECT_TRUE(std::filesystem::exists(run.docs.path / "brivolen-diary-2026-03-14.pdf"));
    run.pressAlert("OK");

    // Leaving while the files are written: the screen goes at once, without waiting for the
    // export, which finishes in the background; its answer goes with the screen.
    std::filesystem::remove(run.docs.path / "brivolen-diary-2026-03-14.csv");
    std::filesystem::remove(run.docs.path / "brivolen-diary-2026-03-14.pdf");
    std::timed_mutex gate;
    std::unique_lock held(gate);
    dx::beforeWriting = [&gate] {
        // Held until the screen has gone; let go after 10 s, so a fault cannot hang the test.
        std::unique_lock wait(gate, std::defer_lock);
        (void)wait.try_lock_for(std::chrono::seconds(10));
    };
    ASSERT_TRUE(run.tapId("export"));
    ASSERT_TRUE(run.tapId("exportReport"));
    run.engine().scenes.gotoScene("wellbeing");
    run.host->advance(100);
    EXPECT_EQ(run.engine().scenes.currentKey(), "wellbeing");
    const bool leftWhileWriting =
        !std::filesystem::exists(run.docs.path / "brivolen-diary-2026-03-14.pdf");
    held.unlock();
    EXPECT_TRUE(leftWhileWriting);
    for (int i = 0;
         i < 400 && !std::filesystem::exists(run.docs.path / "brivolen-diary-2026-03-14.pdf");
         ++i) {
        run.host->advance(20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    dx::beforeWriting = nullptr;
    EXPECT_TRUE(std::filesystem::exists(run.docs.path / "brivolen-diary-2026-03-14.csv"));
    EXPECT_EQ(run.frontAlert(), "");
}

TEST(MoodTrendsScreen, WrittenFilesAreHandedOverAndARefusalFailsTheExport) {
    // Where the system hands files over (a browser's downloads), both go, CSV first; one it
    // refuses makes the same alert as a failed write.
    struct Case {
        bool refusePdf;
        std::string alert;
    };
    const std::vector<Case> cases = {
        {false, "Exported | brivolen-diary-2026-03-14.csv\nbrivolen-diary-2026-03-14.pdf"},
        {true,
         "Not Exported | The files could not be written. Please check there is space and try "
         "again."},
    };
    for (const auto& c : cases) {
        CalendarRun run(2026, 3, 14, 10, 0);
        stores::insertMoodEntry(2026, 3, 10, stores::Mood::happy, "a", "b", "c");
        std::vector<std::string> offered;
        run.engine().system.fileOfferer = [&](const std::string& path) {
            offered.push_back(std::filesystem::path(path).filename().string());
            return !(c.refusePdf && path.ends_with(".pdf"));
        };
        run.openMoodTrends();
        ASSERT_TRUE(run.tapId("export"));
        ASSERT_TRUE(run.tapId("exportReport"));
        run.waitForAlert();
        EXPECT_EQ(run.frontAlert(), c.alert);
        EXPECT_EQ(offered, (std::vector<std::string>{"brivolen-diary-2026-03-14.csv",
                                                     "brivolen-diary-2026-03-14.pdf"}));
    }
}

TEST(MoodTrendsScreen, ADiaryThatCannotBeReadIsNotShownAsEmpty) {
    CalendarRun run(2026, 3, 14, 10, 0);
    std::ofstream(run.docs.path / "calendarInfo.db3", std::ios::trunc) << "not a database";
    run.openMoodTrends();
    EXPECT_TRUE(run.shows("The diary cannot be read just now"));
    EXPECT_FALSE(run.shows("No moods recorded yet"));
}

TEST(MoodTrendsModel, StoredYearsNoScreenWroteNeitherOverflowNorStretchTheChart) {
    // A year beyond an int is no year at all; a year long before the app existed would give
    // the all-time chart a bar for every month since then.
    CalendarRun run(2026, 3, 14, 10, 0);
    for (const char* year : {"99999999999", "-99999999999", "1e12", "-999999999", "1"})
        stores::insertRows({stores::CalendarRow::with({{col::year, year},
                                                       {col::month, "3"},
                                                       {col::day, "1"},
                                                       {col::time, "0"},
                                                       {col::type, "mood"},
                                                       {col::mood, "2"},
                                                       {col::repeatId, "1"},
                                                       {col::notificationId, "1"}})});
    stores::insertMoodEntry(2026, 3, 1, stores::Mood::happy, "", "", "");
    auto read = stores::readMoodDays({});
    ASSERT_TRUE(read.ok());
    for (const auto& d : *read) EXPECT_LE(std::abs(d.year), 1'000'000'000) << d.year;
    auto t = mt::build(Range::allTime, {2026, 3, 14}, *read);
    EXPECT_EQ(t.bars.size(), 1u);
    EXPECT_EQ(t.recorded, 1);
}

// The calendar's plain rules: grid shapes, leap years, month steps, marks, captions, the day
// view's texts, the past-time check and the occurrence dates of each repeat kind.
#include <gtest/gtest.h>

#include "app/helpers/calendarModel.hpp"
#include "engine/display/TextFit.hpp"

namespace col = app::stores::col;

using namespace app::calendar;
using app::stores::Repeat;

namespace {

// Entries as the diary reads them from stored texts.
Entry mood(const char* y, const char* m, const char* d, const char* value,
           const char* t1 = "I am looking forward to...",
           const char* t2 = "Today I have achieved...",
           const char* t3 = "Today I am grateful for...") {
    // The row holds text in each column, so values such as month "03" or year "x" reach the tests
    // through diaryEntry's conversion instead of being set on an Entry directly.
    app::stores::CalendarRow e;
    e[col::year] = y;
    e[col::month] = m;
    e[col::day] = d;
    // "0" is not a clock time: entryClock("0") gives nullopt, and the day view then heads such a
    // mood with the word alone.
    e[col::time] = "0";
    e[col::type] = "mood";
    e[col::mood] = value;
    e[col::text1] = t1;
    e[col::text2] = t2;
    e[col::text3] = t3;
    e[col::repeatId] = "1";
    return app::stores::diaryEntry(e);
}

// Builds a reminder row. Its mood column holds "1" as well, so only the type keeps it from
// counting as a mood: read as one, it would draw mark 3 instead of reminderMark.
Entry reminder(const char* y, const char* m, const char* d, const char* time, const char* text,
               const char* group) {
    app::stores::CalendarRow e;
    e[col::year] = y;
    e[col::month] = m;
    e[col::day] = d;
    e[col::time] = time;
    e[col::type] = "reminder";
    e[col::mood] = "1";
    e[col::text1] = text;
    e[col::sound] = "1";
    e[col::curRepeat] = "1";
    e[col::repeatId] = group;
    return app::stores::diaryEntry(e);
}

}  // namespace

TEST(CalendarGrid, ShapesFollowTheFirstWeekdayAndMonthLength) {
    struct Case {
        int year, month;
        // Weeks start on Monday, so blanks is the number of cells before the 1st. Blanks plus
        // days, divided by 7 and rounded up, gives the rows needed, but rows is never below 5 in
        // these cases.
        int blanks, rows, days;
    };
    const Case cases[] = {
        {2024, 1, 0, 5, 31},   // the 1st on a Monday: no blanks
        {2024, 9, 6, 6, 30},   // the 1st on a Sunday: six blanks, 36 cells
        {2025, 3, 5, 6, 31},   // Saturday, 31 days: 37 cells
        {2023, 9, 4, 5, 30},   // Friday, 30 days: 34 cells
        {2024, 11, 4, 5, 30},  // Friday
        {2025, 11, 5, 5, 30},  // Saturday, 30 days: exactly 35 cells
        {2021, 2, 0, 5, 28},   // 28-day February from a Monday still has five rows
        {2000, 2, 1, 5, 29},  {2023, 2, 2, 5, 28}, {2024, 2, 3, 5, 29}, {2100, 2, 0, 5, 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
        // No entries and a today in 1999, outside all the cases, so only the shape of the month is
        // at play.
        MonthGrid g = buildMonthGrid({c.year, c.month}, {}, DayIndex{}, {1999, 1, 1});
        EXPECT_EQ(g.leadingBlanks, c.blanks);
        EXPECT_EQ(g.rows, c.rows);
        // An assertion, because front() and back() below need a list that is not empty.
        ASSERT_EQ(static_cast<int>(g.days.size()), c.days);
        EXPECT_EQ(g.days.front().column, c.blanks + 1);
        // The last day's zero-based cell is blanks + days - 1. For September 2024 that is 6 + 30 -
        // 1 = 35, and 35 / 7 + 1 puts the 30th in row 6.
        EXPECT_EQ(g.days.back().row, (c.blanks + c.days - 1) / 7 + 1);
        // Not an equality: February 2021 ends in row 27 / 7 + 1 = 4, while its grid still has 5
        // rows.
        EXPECT_LE(g.days.back().row, g.rows);
    }
}

TEST(CalendarGrid, LeapYearsAndMonthSteps) {
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(2023, 2), 28);
    // A century year is a leap year only when 400 divides it, so 2100 has 28 days where 2000 has
    // 29.
    EXPECT_EQ(daysInMonth(2100, 2), 28);
    EXPECT_EQ(previousMonth({2025, 1}), (YearMonth{2024, 12}));
    EXPECT_EQ(nextMonth({2025, 12}), (YearMonth{2026, 1}));
    EXPECT_EQ(nextMonth({2025, 6}), (YearMonth{2025, 7}));
}

TEST(CalendarGrid, TodayOnlyInItsOwnYearAndWeekendsGrey) {
    MonthGrid now = buildMonthGrid({2025, 3}, {}, DayIndex{}, {2025, 3, 14});
    // Same month and day number as today but a year on, so a check that left out the year would
    // mark the 14th here too.
    MonthGrid later = buildMonthGrid({2026, 3}, {}, DayIndex{}, {2025, 3, 14});
    for (const auto& d : now.days) EXPECT_EQ(d.isToday, d.day == 14) << d.day;
    for (const auto& d : later.days) EXPECT_FALSE(d.isToday) << d.day;
    // 1 March 2025 is a Saturday, 2 March a Sunday, 3 March a Monday.
    EXPECT_TRUE(now.days[0].isWeekend());
    EXPECT_TRUE(now.days[1].isWeekend());
    EXPECT_FALSE(now.days[2].isWeekend());
}

TEST(CalendarGrid, EntriesAndMarksByDayInStoredOrder) {
    EntryList entries = {
        reminder("2025", "3", "14", "09:00", "Pills", "2"),  // 1
        mood("2025", "3", "14", "3"),                        // 2
        reminder("2025", "3", "15", "07:30", "Walk", "3"),   // 3
        reminder("2025", "3", "15", "08:00", "Call", "4"),   // 4
        mood("2025", "03", "16", "1"),                       // 5: read as numbers
        mood("2025", "3", "16", "2"),                        // 6: two moods, two marks
        mood("2025", "3", "17", "7"),                        // 7: unknown mood value
        mood("2024", "3", "14", "2"),                        // 8: another year
        reminder("2025", "4", "14", "09:00", "April", "5"),  // 9: another month
        mood("x", "3", "18", "2"),                           // 10: no date
    };
    // Positions are 1-based places in this list, as the numbers beside the entries show. The list
    // order therefore decides the order of both entries and marks.
    DayIndex index(entries);
    MonthGrid g = buildMonthGrid({2025, 3}, entries, index, {2025, 3, 14});
    // Days are stored from index 0, so day d sits at d - 1. The index is unchecked: d must lie
    // within 1 to 31 for this month.
    auto day = [&](int d) { return g.days[static_cast<size_t>(d - 1)]; };
    // Entries 8 and 9 also fall on a 14th, but in another year and another month, so neither may
    // appear here.
    EXPECT_EQ(day(14).entries, (std::vector<int>{1, 2}));
    EXPECT_EQ(day(14).marks, (std::vector<int>{1}));  // a mood hides the reminder mark
    EXPECT_EQ(day(15).entries, (std::vector<int>{3, 4}));
    EXPECT_EQ(day(15).marks, (std::vector<int>{reminderMark}));  // one mark for reminders only
    // Stored moods and mark numbers run in opposite directions: 1 gives mark 3, 2 gives mark 2 and
    // 3 gives mark 1. The month stored as "03" still matches March.
    EXPECT_EQ(day(16).marks, (std::vector<int>{3, 2}));
    // A stored mood outside 1 to 3 falls back to mark 1 and does not lose its mark.
    EXPECT_EQ(day(17).marks, (std::vector<int>{1}));
    EXPECT_TRUE(day(18).entries.empty());
    EXPECT_TRUE(day(18).marks.empty());
    EXPECT_EQ(markImage(reminderMark), "images/wellbeing/dot5.png");
}

TEST(CalendarCaption, OrdinalSuffixes) {
    // 11, 12 and 13 take "th" although they end in 1, 2 and 3, so the last digit alone cannot
    // choose the suffix; 21, 22 and 23 go back to "st", "nd" and "rd".
    const std::pair<int, const char*> cases[] = {
        {1, "1st March"},   {2, "2nd March"},   {3, "3rd March"},   {4, "4th March"},
        {11, "11th March"}, {12, "12th March"}, {13, "13th March"}, {21, "21st March"},
        {22, "22nd March"}, {23, "23rd March"}, {24, "24th March"}, {31, "31st March"},
    };
    for (const auto& [day, text] : cases) EXPECT_EQ(selectedCaption(day, 3), text);
    EXPECT_EQ(selectedCaption(30, 12), "30th December");
}

TEST(CalendarDayView, HeadingsAndBodies) {
    EntryList entries = {
        mood("2025", "3", "14", "2", "a holiday", "Today I have achieved...", "my friends"),
        reminder("2025", "3", "14", "07:30", "Take Jo's pills", "2"),
        mood("2025", "3", "14", "3"),
        mood("2025", "3", "14", "1", "I am looking forward to...", "a run",
             "Today I am grateful for..."),
    };
    // A mood without a clock time is headed by the word alone; one whose row holds the time
    // it was saved shows that time.
    entries.push_back(mood("2025", "3", "14", "2"));
    // Set after the conversion, because mood() writes "0" as the time in each row it builds.
    entries.back().storedTime = "09:15";
    // The positions are 1-based, as a day's entries list holds them: 1 is entries[0].
    auto blocks = dayBlocks({1, 2, 3, 4, 5}, entries);
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[0].heading, "Mood");
    EXPECT_EQ(blocks[2].heading, "Mood");
    EXPECT_EQ(blocks[4].heading, "09:15 - Mood");
    // The second text still equals its prompt, so it is left out, and the remaining two are joined
    // by one blank line with no gap for the missing one.
    EXPECT_EQ(blocks[0].body, "a holiday\n\nmy friends");
    EXPECT_EQ(blocks[0].mark, 2);
    EXPECT_FALSE(blocks[0].isReminder);
    EXPECT_EQ(blocks[1].heading, "07:30 - Reminder");
    EXPECT_EQ(blocks[1].body, "Take Jo's pills");
    EXPECT_TRUE(blocks[1].isReminder);
    // The block keeps the entry's 1-based position in the whole list, not its zero-based index
    // among the blocks.
    EXPECT_EQ(blocks[1].position, 2);
    EXPECT_EQ(blocks[2].body, "");  // every prompt untouched
    EXPECT_EQ(blocks[2].mark, 1);
    EXPECT_EQ(blocks[3].body, "a run");
    EXPECT_EQ(blocks[3].mark, 3);
}

TEST(ReminderRules, PastTimeIsCheckedToTheMinute) {
    engine::system::DateTime now;
    now.year = 2025;
    now.month = 3;
    now.day = 14;
    now.hour = 10;
    now.min = 0;
    // Seconds play no part: at 10:00:59 the time 10:00 is already past and 10:01 is still to come.
    now.sec = 59;
    EXPECT_FALSE(isLater({2025, 3, 14}, 10, 0, now));  // the current minute is past
    EXPECT_FALSE(isLater({2025, 3, 14}, 9, 59, now));
    EXPECT_TRUE(isLater({2025, 3, 14}, 10, 1, now));
    EXPECT_TRUE(isLater({2025, 3, 15}, 0, 0, now));
    EXPECT_FALSE(isLater({2025, 3, 13}, 23, 59, now));
    // The year outranks month and day. 1 January 2026 is later despite its smaller month and day,
    // and 31 December 2024 below is earlier despite its larger ones.
    EXPECT_TRUE(isLater({2026, 1, 1}, 0, 0, now));
    EXPECT_FALSE(isLater({2024, 12, 31}, 23, 59, now));
}

TEST(ReminderRules, OccurrenceDates) {
    struct Case {
        const char* name;
        Date first;
        Repeat repeat;
        // How many occurrences follow the first, so the expected count is amount + 1: 29 gives 30
        // dates, and 0 gives the first date alone.
        int amount;
        size_t count;
        // Only chosen dates are listed, mostly those around month and year ends. The index is
        // zero-based, with 0 the first date; weekly from 29 January, index 4 is 28 days on, 26
        // February. Monthly dates keep the first date's day and shorten it only where the month is
        // too short: from 31 January 2025 come 28 February and then 31 March. Stepping from the
        // previous date instead would stay on the 28th.
        std::vector<std::pair<size_t, Date>> expect;  // index -> date
    };
    const Case cases[] = {
        {"never", {2025, 3, 14}, Repeat::never, 0, 1, {{0, {2025, 3, 14}}}},
        {"daily from 31 January, common year",
         {2025, 1, 31},
         Repeat::daily,
         29,
         30,
         {{1, {2025, 2, 1}}, {28, {2025, 2, 28}}, {29, {2025, 3, 1}}}},
        {"daily from 31 January, leap year",
         {2024, 1, 31},
         Repeat::daily,
         29,
         30,
         {{29, {2024, 2, 29}}}},
        {"daily from 30 December",
         {2025, 12, 30},
         Repeat::daily,
         29,
         30,
         {{1, {2025, 12, 31}}, {2, {2026, 1, 1}}, {29, {2026, 1, 28}}}},
        {"weekly from 29 January",
         {2025, 1, 29},
         Repeat::weekly,
         11,
         12,
         {{1, {2025, 2, 5}}, {4, {2025, 2, 26}}, {5, {2025, 3, 5}}, {11, {2025, 4, 16}}}},
        {"monthly from 31 January, common year",
         {2025, 1, 31},
         Repeat::monthly,
         11,
         12,
         {{1, {2025, 2, 28}},
          {2, {2025, 3, 31}},
          {3, {2025, 4, 30}},
          {4, {2025, 5, 31}},
          {5, {2025, 6, 30}},
          {6, {2025, 7, 31}},
          {7, {2025, 8, 31}},
          {8, {2025, 9, 30}},
          {11, {2025, 12, 31}}}},
        {"monthly from 31 January, leap year",
         {2024, 1, 31},
         Repeat::monthly,
         11,
         12,
         {{1, {2024, 2, 29}}, {2, {2024, 3, 31}}}},
        {"monthly from 15 November",
         {2025, 11, 15},
         Repeat::monthly,
         11,
         12,
         {{1, {2025, 12, 15}}, {2, {2026, 1, 15}}, {11, {2026, 10, 15}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dates = occurrenceDates(c.first, c.repeat, c.amount);
        // Stops this test on a wrong count, since dates[i] below is read without a bounds check.
        ASSERT_EQ(dates.size(), c.count);
        EXPECT_EQ(dates[0], c.first);
        for (const auto& [i, d] : c.expect) EXPECT_EQ(dates[i], d) << "occurrence " << i;
    }
}

TEST(ReminderRules, LabelsAreShortenedByWholeCharacters) {
    // Width is measured in bytes here, so each limit divided by 10 is the number of bytes that
    // fit, and "é" counts as 20.
    auto width = [](const std::string& s) {
        return static_cast<float>(s.size()) * 10;
    };  // 10 a byte
    using engine::display::shortenToWidth;
    EXPECT_EQ(shortenToWidth("Remind me to...", 180, width), "Remind me to...");
    // The limit applies to the kept text without the dots: "Take the tablets a" is 18 bytes,
    // exactly 180, and the dots come on top. A text that fits whole, like the 150 wide one above,
    // gets no dots added.
    EXPECT_EQ(shortenToWidth("Take the tablets after lunch", 180, width), "Take the tablets a...");
    // "é" is two bytes: it goes whole, never half.
    EXPECT_EQ(shortenToWidth("abcdefghijklmnopqé", 170, width), "abcdefghijklmnopq...");
    EXPECT_EQ(shortenToWidth("", 180, width), "");
    // The cut falls after a space: the dots follow the last word, not the space.
    EXPECT_EQ(shortenToWidth("Take my medication and then rest", 230, width),
              "Take my medication and...");
    // Six bytes fit, "Take" and two spaces. The whole run of spaces at the cut is dropped, not
    // just one, and the next case shows the same for tabs.
    EXPECT_EQ(shortenToWidth("Take   it", 60, width), "Take...");
    EXPECT_EQ(shortenToWidth("Take\t\tit", 60, width), "Take...");
    EXPECT_EQ(entryClock("07:30"), (std::pair<int, int>{7, 30}));
    EXPECT_EQ(entryClock("0"), std::nullopt);
}

#pragma once
// What the "My Moods" screen shows, as plain values: the range's day columns or month bars,
// the count of each mood, and the runs of days in a row with an entry. Built from the mood
// days the stores read for the range, so the screen, the tests and the benchmark share it.
#include <optional>
#include <string>
#include <vector>

#include "app/helpers/calendarModel.hpp"
#include "app/helpers/stores.hpp"

namespace app::moodTrends {

using calendar::Date;
using calendar::YearMonth;

enum class Range { fourWeeks, twelveMonths, allTime };

/// Days of the 4-week chart, ending today.
inline constexpr int weekDays = 28;

/// Days since 1970-01-01 of a date (proleptic Gregorian), and back.
int dayNumber(Date date);
Date dateOfDay(int dayNumber);

/// The mood a stored value stands for, the way the calendar colours it: sad, so-so, and happy
/// for happy and anything else.
stores::Mood moodOf(const std::string& stored);
/// As above, of a mood as read.
stores::Mood moodOf(stores::Mood mood);

/// The years whose entries a range needs, for the stores' read; empty means every year.
std::vector<int> yearsFor(Range range, Date today);

/// One day of the 4-week chart; no mood is a gap.
struct DayColumn {
    Date date;
    std::optional<stores::Mood> mood;
};

/// One month of the 12-month and all-time charts.
struct MonthBar {
    YearMonth month;
    int happy = 0, soso = 0, sad = 0;
    int total() const { return happy + soso + sad; }
    /// The share of days of a mood among the month's recorded days; 0 for an empty month.
    double share(stores::Mood mood) const;
};

struct Trends {
    Range range = Range::fourWeeks;
    Date first, last;                ///< the days the range covers
    std::vector<DayColumn> columns;  ///< 4 weeks: one a day, oldest first
    std::vector<MonthBar> bars;      ///< otherwise: one a month, oldest first
    int recorded = 0, happy = 0, soso = 0, sad = 0;
    /// The most days in a row with an entry within the range.
    int longestRun = 0;
    /// The days in a row with an entry up to today; a day not yet recorded today does not
    /// break it, so it ends yesterday then.
    int currentRun = 0;
    bool empty() const { return recorded == 0; }
};

/// Builds a range's view from the mood days read for it (any order; days outside the range and
/// impossible dates are left out). All time starts at the month of the first recorded day, or
/// at today's month when there is none.
Trends build(Range range, Date today, const std::vector<stores::MoodDay>& days);

/// Reads the range from the diary and builds it; unreadable when the diary cannot be read.
stores::Read<Trends> load(Range range, Date today);

/// "J", "F", "M", ... for months 1 to 12.
std::string monthInitial(int month);
/// "Jan", "Feb", ... for months 1 to 12.
std::string monthShortName(int month);
/// "M", "T", "W", "T", "F", "S", "S" for the day of the week a date falls on.
std::string weekdayInitial(Date date);
/// The summary lines beneath the chart: "21 days recorded", "Longest run: 12 days", ...
std::string recordedText(int days);
std::string runText(const std::string& label, int days);

}  // namespace app::moodTrends

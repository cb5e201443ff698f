#pragma once
// What the calendar shows and what a reminder becomes, as plain values: month grids (Monday
// first), the diary indexed by date, marks, captions, the day view's texts, the occurrence
// dates of a repeat kind and the seconds until each one. No display objects here, so screens,
// tests and benchmarks share it.
#include <array>
#include <compare>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/helpers/stores.hpp"
#include "engine/system/System.hpp"

namespace app::calendar {

/// One diary row (mood entry or reminder occurrence), read into its typed entry.
using Entry = stores::DiaryEntry;
/// Every row in stored order; a day refers to its entries by 1-based positions in it.
using EntryList = std::vector<Entry>;

inline constexpr std::array<const char*, 12> monthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
/// Weekday header letters, Monday first.
inline constexpr std::array<const char*, 7> weekdayLetters = {"m", "t", "w", "t", "f", "s", "s"};

bool isLeapYear(int year);
/// 28 to 31; month 1..12.
int daysInMonth(int year, int month);

struct Date {
    int year = 1970, month = 1, day = 1;
    auto operator<=>(const Date&) const = default;
};

struct YearMonth {
    int year = 1970, month = 1;
    auto operator<=>(const YearMonth&) const = default;
};
YearMonth previousMonth(YearMonth m);
YearMonth nextMonth(YearMonth m);

/// The column of a date in a Monday-first week: 1 Monday .. 7 Sunday, from the date library.
int mondayColumn(int year, int month, int day);

/// The diary's entry positions by date, built once per load so that a grid never scans the
/// whole list for each of its days. Positions are 1-based and in list order.
class DayIndex {
  public:
    DayIndex() = default;
    explicit DayIndex(const EntryList& entries);
    /// The positions of the entries whose year, month and day equal `date`.
    const std::vector<int>& positions(Date date) const;

  private:
    std::unordered_map<std::int64_t, std::vector<int>> byDate_;
};

/// Mark images: "images/wellbeing/dot" + number + ".png".
std::string markImage(int mark);
/// A mood's mark: 1 happy, 2 so-so, 3 sad, 1 for any other value.
int moodMark(stores::Mood mood);
/// A mood entry's mark, by its mood.
int moodMark(const Entry& entry);
/// The reminder mark, for a day with entries but no mood entry.
inline constexpr int reminderMark = 5;
/// The ring behind the selected day's number.
inline constexpr int selectionMark = 4;
/// One mark per mood entry (drawn in the same place), or one reminder mark when the day has
/// entries but no mood entry, or none.
std::vector<int> dayMarks(const std::vector<int>& positions, const EntryList& entries);

/// One day of a month grid.
struct DayCell {
    int day = 1, month = 1, year = 1970;
    int column = 1;  ///< 1 Monday .. 7 Sunday
    int row = 1;     ///< 1-based
    std::vector<int> entries;
    std::vector<int> marks;
    bool isToday = false;
    /// Saturday and Sunday columns: the number is grey.
    bool isWeekend() const { return column >= 6; }
    Date date() const { return {year, month, day}; }
};

struct MonthGrid {
    YearMonth month;
    int leadingBlanks = 0;      ///< 0..6, the column of the 1st less one
    int rows = 5;               ///< 5, or 6 when blanks and days pass 35 cells
    std::vector<DayCell> days;  ///< day i is element i - 1
};
MonthGrid buildMonthGrid(YearMonth shown, const EntryList& entries, const DayIndex& index,
                         Date today);

/// "st", "nd", "rd" or "th".
std::string ordinalSuffix(int day);
/// The month caption of a selected day: "21st March".
std::string selectedCaption(int day, int month);

inline constexpr const char* emptyDayText = "There are no reminders or moods entered for this day.";

/// One block of the day view.
struct DayBlock {
    int position = 0;  ///< in the entry list
    bool isReminder = false;
    std::string heading;  ///< "07:30 - Reminder", or for a mood "HH:MM - " of now
    std::string body;
    int mark = 0;  ///< a mood's mark after its heading; 0 for reminders
};
/// The blocks of a day in entry-list order. A mood is headed "Mood", or "HH:MM - Mood" when its
/// row holds the time it was saved.
std::vector<DayBlock> dayBlocks(const std::vector<int>& positions, const EntryList& entries);
/// A mood entry's body: the answers that differ from their prompts, a blank line between them.
std::string moodBody(const stores::MoodEntry& entry);
/// As above, of a stored row's answers.
std::string moodBody(const stores::CalendarRow& row);

/// "00".."23" and "00".."59": the picker's labels.
std::string twoDigits(int n);
/// Hour and minute of a stored "HH:MM" (first two and fourth and fifth characters).
std::optional<std::pair<int, int>> entryClock(const std::string& time);

/// Whether the first occurrence (a day at H:M) is later than `now`, compared field by field
/// down to the minute; the current minute counts as past.
bool isLater(Date day, int hour, int minute, const engine::system::DateTime& now);

/// The occurrence dates: the first, then `amount` more, each from the one before (monthly
/// keeps the first one's day, limited to each month's length); only the first for `never` and
/// any value that is no repeat kind.
std::vector<Date> occurrenceDates(Date first, stores::Repeat kind, int amount);

/// Seconds from `now` to the local wall-clock time H:M:00 of `date`; the daylight-saving flag
/// is left to the C library, so 06:30 stays 06:30 across a change of the clocks.
double secondsUntil(Date date, int hour, int minute, std::time_t now);

}  // namespace app::calendar

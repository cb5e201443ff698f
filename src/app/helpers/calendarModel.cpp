/*
 * Turns the flat list of diary entries into what a month grid and a day view show, and a repeat
 * kind into dates. A DayIndex is built from the list first; buildMonthGrid looks up each day in
 * it, and dayMarks and dayBlocks follow the positions found back into the list. The index stores
 * positions, not entries, so it belongs to exactly the list it was built from and must be rebuilt
 * when entries are added, removed or reordered.
 */
#include "app/helpers/calendarModel.hpp"

#include <charconv>
#include <cmath>

namespace app::calendar {

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps a month outside 1 to 12 from indexing past the table.
    if (month < 1 || month > 12) return 31;
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

YearMonth previousMonth(YearMonth m) {
    return m.month == 1 ? YearMonth{m.year - 1, 12} : YearMonth{m.year, m.month - 1};
}

YearMonth nextMonth(YearMonth m) {
    return m.month == 12 ? YearMonth{m.year + 1, 1} : YearMonth{m.year, m.month + 1};
}

int mondayColumn(int year, int month, int day) {
    // The library counts Sunday as 1; Sunday becomes the seventh column.
    int wday = engine::system::System::weekday(year, month, day) - 1;
    return wday == 0 ? 7 : wday;
}

namespace {

// Gives month and day two decimal digits each, so 21 March 2024 becomes 20240321. Two dates share
// a key only if a month or day leaves that range.
std::int64_t dateKey(std::int64_t year, std::int64_t month, std::int64_t day) {
    return (year * 100 + month) * 100 + day;
}

}  // namespace

DayIndex::DayIndex(const EntryList& entries) {
    // A starting size of about one date per four entries, which only saves rehashing; more dates
    // still fit.
    byDate_.reserve(entries.size() / 4 + 16);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const int y = e.year(), m = e.month(), d = e.day();
        // A month or day out of range can never equal a shown day; keys stay unambiguous.
        if (y == stores::notWhole || m < 1 || m > 12 || d < 1 || d > 31) continue;
        byDate_[dateKey(y, m, d)].push_back(static_cast<int>(i + 1));
    }
}

const std::vector<int>& DayIndex::positions(Date date) const {
    // The empty result must outlive the call because a reference is returned. A reference to a
    // found list is good only while the index lives.
    static const std::vector<int> none;
    auto it = byDate_.find(dateKey(date.year, date.month, date.day));
    return it == byDate_.end() ? none : it->second;
}

std::string markImage(int mark) {
    return "images/wellbeing/dot" + std::to_string(mark) + ".png";
}

int moodMark(stores::Mood mood) {
    if (mood == stores::Mood::soso) return 2;
    if (mood == stores::Mood::sad) return 3;
    return 1;
}

int moodMark(const Entry& entry) {
    return moodMark(entry.mood().mood);
}

// Positions count from 1 and must lie within `entries`, since they are not checked before the
// lookup.
std::vector<int> dayMarks(const std::vector<int>& positions, const EntryList& entries) {
    std::vector<int> marks;
    for (int p : positions) {
        const Entry& e = entries[static_cast<size_t>(p - 1)];
        if (e.isMood()) marks.push_back(moodMark(e));
    }
    if (marks.empty() && !positions.empty()) marks.push_back(reminderMark);
    return marks;
}

MonthGrid buildMonthGrid(YearMonth shown, const EntryList& entries, const DayIndex& index,
                         Date today) {
    MonthGrid grid;
    grid.month = shown;
    int first = mondayColumn(shown.year, shown.month, 1);
    int length = daysInMonth(shown.year, shown.month);
    grid.leadingBlanks = first - 1;
    // A 31-day month starting on Saturday has 5 blanks, 36 cells and so 6 rows; starting on Friday
    // it has exactly 35 and keeps 5. A 28-day February starting on Monday still gets 5.
    grid.rows = grid.leadingBlanks + length > 35 ? 6 : 5;
    grid.days.reserve(static_cast<size_t>(length));
    for (int day = 1; day <= length; ++day) {
        int cell = grid.leadingBlanks + day - 1;  // 0-based in reading order
        DayCell c;
        c.day = day;
        c.month = shown.month;
        c.year = shown.year;
        // With 5 leading blanks, day 3 is cell 7, which gives column 1 of row 2.
        c.column = cell % 7 + 1;
        c.row = cell / 7 + 1;
        c.entries = index.positions(c.date());
        c.marks = dayMarks(c.entries, entries);
        c.isToday = c.date() == today;
        grid.days.push_back(std::move(c));
    }
    return grid;
}

std::string ordinalSuffix(int day) {
    // 11, 12 and 13 fall to the default, so they read "11th", "12th" and "13th".
    switch (day) {
        case 1:
        case 21:
        case 31:
            return "st";
        case 2:
        case 22:
            return "nd";
        case 3:
        case 23:
            return "rd";
        default:
            return "th";
    }
}

std::string selectedCaption(int day, int month) {
    return std::to_string(day) + ordinalSuffix(day) + " " +
           monthNames[static_cast<size_t>((month - 1) % 12)];
}

std::string moodBody(const stores::MoodEntry& entry) {
    std::string body;
    // An answer counts as not given only when it equals its prompt letter for letter, so these
    // prompts must match the ones stored with an entry. The separator is added only once the body
    // has text.
    auto append = [&body](const std::string& answer, const char* prompt) {
        if (answer == prompt) return;
        if (!body.empty()) body += "\n\n";
        body += answer;
    };
    append(entry.lookingForward, "I am looking forward to...");
    append(entry.achieved, "Today I have achieved...");
    append(entry.grateful, "Today I am grateful for...");
    return body;
}

std::string moodBody(const stores::CalendarRow& row) {
    return moodBody(stores::moodEntryOf(row));
}

std::vector<DayBlock> dayBlocks(const std::vector<int>& positions, const EntryList& entries) {
    std::vector<DayBlock> blocks;
    for (int p : positions) {
        const Entry& e = entries[static_cast<size_t>(p - 1)];
        DayBlock b;
        b.position = p;
        if (e.isMood()) {
            // A mood saved by the app stores "0" as its time and is headed "Mood" alone; a
            // row that holds a clock time (one brought in by an import) shows it.
            b.heading = entryClock(e.storedTime) ? e.storedTime.substr(0, 5) + " - Mood" : "Mood";
            b.body = moodBody(e.mood());
            b.mark = moodMark(e);
        } else {
            b.isReminder = true;
            b.heading = e.reminder().time + " - Reminder";
            b.body = e.reminder().text;
        }
        blocks.push_back(std::move(b));
    }
    return blocks;
}

std::string twoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// "07:30:00" gives 7 and 30, as anything after the fifth character is ignored. The "0" of a mood
// saved without a time is too short and gives nothing, which is how dayBlocks chooses the plain
// heading.
std::optional<std::pair<int, int>> entryClock(const std::string& time) {
    if (time.size() < 5) return std::nullopt;
    auto h = stores::toWholeNumber(time.substr(0, 2)), m = stores::toWholeNumber(time.substr(3, 2));
    if (!h || !m) return std::nullopt;
    return std::pair<int, int>{static_cast<int>(*h), static_cast<int>(*m)};
}

bool isLater(Date day, int hour, int minute, const engine::system::DateTime& now) {
    const int a[] = {day.year, day.month, day.day, hour, minute};
    const int b[] = {now.year, now.month, now.day, now.hour, now.min};
    // The first differing field decides, so the order from year to minute matters: 00:05 on 1
    // January 2025 is later than 23:59 on 31 December 2024 by the year alone.
    for (int i = 0; i < 5; ++i)
        if (a[i] != b[i]) return a[i] > b[i];
    return false;
}

std::vector<Date> occurrenceDates(Date first, stores::Repeat kind, int amount) {
    using stores::Repeat;
    std::vector<Date> dates{first};
    if (kind != Repeat::daily && kind != Repeat::weekly && kind != Repeat::monthly) return dates;
    Date d = first;
    for (int i = 0; i < amount; ++i) {
        if (kind == Repeat::monthly) {
            YearMonth next = nextMonth({d.year, d.month});
            // The day is taken from `first`, not from the previous date, so a short month does not
            // shorten those after it: 31 January 2023 is followed by 28 February and then 31
            // March.
            d = {next.year, next.month, std::min(first.day, daysInMonth(next.year, next.month))};
        } else {
            d.day += kind == Repeat::daily ? 1 : 7;
            int length = daysInMonth(d.year, d.month);
            // A step is at most 7 days, shorter than any month, so one carry is enough: 29 January
            // plus 7 is 36, less 31 is 5 February.
            if (d.day > length) {
                d.day -= length;
                YearMonth next = nextMonth({d.year, d.month});
                d.year = next.year;
                d.month = next.month;
            }
        }
        dates.push_back(d);
    }
    return dates;
}

// The result is negative when the moment has already passed.
double secondsUntil(Date date, int hour, int minute, std::time_t now) {
    engine::system::DateTime fields;
    fields.year = date.year;
    fields.month = date.month;
    fields.day = date.day;
    fields.hour = hour;
    fields.min = minute;
    fields.sec = 0;
    return std::difftime(engine::system::System::timeOf(fields), now);
}

}  // namespace app::calendar

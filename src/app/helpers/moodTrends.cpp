#include "app/helpers/moodTrends.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <sstream>

namespace app::moodTrends {

using stores::Mood;

int dayNumber(Date date) {
    // Days from civil: March-based years put the leap day at the end of the year.
    int y = date.year - (date.month <= 2 ? 1 : 0);
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    int mp = (date.month + 9) % 12;
    int doy = (153 * mp + 2) / 5 + date.day - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Date dateOfDay(int n) {
    n += 719468;
    int era = (n >= 0 ? n : n - 146096) / 146097;
    int doe = n - era * 146097;
    int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int mp = (5 * doy + 2) / 153;
    int day = doy - (153 * mp + 2) / 5 + 1;
    int month = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

Mood moodOf(Mood mood) {
    return mood == Mood::sad || mood == Mood::soso ? mood : Mood::happy;
}

Mood moodOf(const std::string& stored) {
    return moodOf(stores::storedMood(stored));
}

namespace {

// The count of a mood's days among a month's or a range's (what `moodOf` gives: one of three).
template <class Counts>
auto& countOf(Counts& counts, Mood mood) {
    return mood == Mood::sad ? counts.sad : mood == Mood::soso ? counts.soso : counts.happy;
}

YearMonth monthsBefore(YearMonth m, int count) {
    for (int i = 0; i < count; ++i) m = calendar::previousMonth(m);
    return m;
}

// A date a diary can hold: no screen writes a year before 1900, and the all-time chart draws a
// bar for every month from the first date on.
bool validDate(const stores::MoodDay& d) {
    return d.year >= 1900 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= calendar::daysInMonth(d.year, d.month);
}

}  // namespace

std::vector<int> yearsFor(Range range, Date today) {
    if (range == Range::allTime) return {};
    Date first = range == Range::fourWeeks
                     ? dateOfDay(dayNumber(today) - (weekDays - 1))
                     : Date{monthsBefore({today.year, today.month}, 11).year, 1, 1};
    std::vector<int> years;
    for (int y = first.year; y <= today.year; ++y) years.push_back(y);
    return years;
}

double MonthBar::share(Mood mood) const {
    if (total() == 0) return 0;
    return static_cast<double>(countOf(*this, moodOf(mood))) / total();
}

namespace {

// The mood of each day from day number `first` to `last` that has an entry, oldest first and
// one a day. The stores give one row a date, but "3" and "03" are two texts of one month: the
// later row in the list stands, as the stores keep the entry stored last.
std::vector<std::pair<int, Mood>> moodsByDay(const std::vector<stores::MoodDay>& days, int first,
                                             int last) {
    std::vector<std::pair<int, Mood>> byDay;
    byDay.reserve(days.size());
    for (const auto& d : days) {
        if (!validDate(d)) continue;
        int n = dayNumber({d.year, d.month, d.day});
        if (n < first || n > last) continue;
        byDay.emplace_back(n, moodOf(d.mood));
    }
    std::stable_sort(byDay.begin(), byDay.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<int, Mood>> unique;
    unique.reserve(byDay.size());
    for (const auto& p : byDay) {
        if (!unique.empty() && unique.back().first == p.first)
            unique.back() = p;
        else
            unique.push_back(p);
    }
    return unique;
}

}  // namespace

Trends build(Range range, Date today, const std::vector<stores::MoodDay>& days) {
    Trends t;
    t.range = range;
    t.last = today;
    const int last = dayNumber(today);

    auto byDay = moodsByDay(days, std::numeric_limits<int>::min(), last);
    const int firstRecorded = byDay.empty() ? last + 1 : byDay.front().first;

    if (range == Range::fourWeeks) {
        t.first = dateOfDay(last - (weekDays - 1));
    } else if (range == Range::twelveMonths) {
        YearMonth m = monthsBefore({today.year, today.month}, 11);
        t.first = {m.year, m.month, 1};
    } else {
        Date f = firstRecorded <= last ? dateOfDay(firstRecorded) : today;
        t.first = {f.year, f.month, 1};
    }
    const int first = dayNumber(t.first);
    std::erase_if(byDay, [&](const auto& p) { return p.first < first; });

    for (const auto& [n, mood] : byDay) {
        ++t.recorded;
        ++countOf(t, mood);
    }

    // Runs: consecutive day numbers.
    int run = 0, previous = first - 2;
    for (const auto& [n, mood] : byDay) {
        run = n == previous + 1 ? run + 1 : 1;
        previous = n;
        t.longestRun = std::max(t.longestRun, run);
    }
    if (!byDay.empty() && byDay.back().first >= last - 1) t.currentRun = run;

    if (range == Range::fourWeeks) {
        t.columns.reserve(weekDays);
        size_t i = 0;
        for (int n = first; n <= last; ++n) {
            DayColumn c{dateOfDay(n), std::nullopt};
            if (i < byDay.size() && byDay[i].first == n) c.mood = byDay[i++].second;
            t.columns.push_back(c);
        }
        return t;
    }

    for (YearMonth m{t.first.year, t.first.month};; m = calendar::nextMonth(m)) {
        t.bars.push_back({m});
        if (m == YearMonth{today.year, today.month}) break;
    }
    for (const auto& [n, mood] : byDay) {
        Date d = dateOfDay(n);
        size_t index = static_cast<size_t>((d.year - t.first.year) * 12 + d.month - t.first.month);
        MonthBar& bar = t.bars[index];
        ++countOf(bar, mood);
    }
    return t;
}

namespace {

int daysInYear(int year) {
    return dayNumber({year + 1, 1, 1}) - dayNumber({year, 1, 1});
}

// One past year's part of the all-time view, as the stores keep it between starts.
struct YearTotals {
    int year = 0;
    int first = 0;  ///< the day number of its first recorded day
    /// Its longest run, and the runs that start on 1 January and end on 31 December.
    int longest = 0, leading = 0, trailing = 0;
    std::array<std::array<int, 3>, 12> months{};  ///< each month's sad, so-so and happy days
};

YearTotals totalsOf(int year, const std::vector<std::pair<int, Mood>>& byDay) {
    YearTotals y;
    y.year = year;
    y.first = byDay.front().first;
    const int jan1 = dayNumber({year, 1, 1}), dec31 = dayNumber({year, 12, 31});
    int run = 0, previous = jan1 - 2;
    for (const auto& [n, mood] : byDay) {
        run = n == previous + 1 ? run + 1 : 1;
        previous = n;
        y.longest = std::max(y.longest, run);
        if (n - run + 1 == jan1) y.leading = run;
        y.months[static_cast<size_t>(dateOfDay(n).month - 1)][stores::moodIndex(mood)]++;
    }
    if (previous == dec31) y.trailing = run;
    return y;
}

std::string encode(const YearTotals& y) {
    std::ostringstream out;
    out << y.first << ' ' << y.longest << ' ' << y.leading << ' ' << y.trailing;
    for (const auto& m : y.months) out << ' ' << m[0] << ' ' << m[1] << ' ' << m[2];
    return out.str();
}

// Nothing when the text is not one `encode` wrote for that year. Read with from_chars: the
// all-time view reads one of these a year on every opening.
std::optional<YearTotals> decode(int year, const std::string& text) {
    const char* at = text.data();
    const char* end = at + text.size();
    bool ok = true;
    auto next = [&](int& out) {
        while (at < end && *at == ' ') ++at;
        auto [stop, ec] = std::from_chars(at, end, out);
        ok = ok && ec == std::errc();
        at = stop;
    };
    YearTotals y;
    y.year = year;
    next(y.first);
    next(y.longest);
    next(y.leading);
    next(y.trailing);
    for (auto& m : y.months)
        for (int& n : m) next(n);
    if (!ok || at != end || dateOfDay(y.first).year != year) return std::nullopt;
    return y;
}

// The all-time view from the past years' totals and this year's days.
Trends allTimeOf(Date today, const std::vector<YearTotals>& past,
                 const std::vector<std::pair<int, Mood>>& thisYear) {
    Trends t;
    t.range = Range::allTime;
    t.last = today;
    const int last = dayNumber(today);
    Date f = !past.empty()       ? dateOfDay(past.front().first)
             : !thisYear.empty() ? dateOfDay(thisYear.front().first)
                                 : today;
    t.first = {f.year, f.month, 1};

    for (YearMonth m{t.first.year, t.first.month};; m = calendar::nextMonth(m)) {
        t.bars.push_back({m});
        if (m == YearMonth{today.year, today.month}) break;
    }
    auto barOf = [&](int year, int month) -> MonthBar& {
        return t.bars[static_cast<size_t>((year - t.first.year) * 12 + month - t.first.month)];
    };
    for (const YearTotals& y : past)
        for (int month = 1; month <= 12; ++month) {
            const auto& c = y.months[static_cast<size_t>(month - 1)];
            if (c[0] + c[1] + c[2] == 0) continue;
            MonthBar& bar = barOf(y.year, month);
            bar.sad += c[0];
            bar.soso += c[1];
            bar.happy += c[2];
        }
    for (const auto& [n, mood] : thisYear) {
        Date d = dateOfDay(n);
        MonthBar& bar = barOf(d.year, d.month);
        ++countOf(bar, mood);
    }
    for (const MonthBar& bar : t.bars) {
        t.happy += bar.happy;
        t.soso += bar.soso;
        t.sad += bar.sad;
    }
    t.recorded = t.happy + t.soso + t.sad;

    // Runs: `carry` is the run that ends on the 31 December before the year at hand.
    int carry = 0, previousYear = std::numeric_limits<int>::min();
    for (const YearTotals& y : past) {
        if (y.year != previousYear + 1) carry = 0;
        const int days = daysInYear(y.year);
        if (y.leading == days) {
            carry += days;
            t.longestRun = std::max(t.longestRun, carry);
        } else {
            t.longestRun = std::max({t.longestRun, carry + y.leading, y.longest});
            carry = y.trailing;
        }
        previousYear = y.year;
    }
    if (previousYear != today.year - 1) carry = 0;
    const int dec31 = dayNumber({today.year, 1, 1}) - 1;
    int run = carry, previous = carry > 0 ? dec31 : std::numeric_limits<int>::min() / 2;
    for (const auto& [n, mood] : thisYear) {
        run = n == previous + 1 ? run + 1 : 1;
        previous = n;
        t.longestRun = std::max(t.longestRun, run);
    }
    if (previous >= last - 1) t.currentRun = run;
    return t;
}

// All time from each past year's stored totals, working out again only the years whose
// entries changed since, and this year's days read as they stand: a long diary costs no more
// than a short one.
stores::Read<Trends> loadAllTime(Date today) {
    auto years = stores::readMoodYears();
    if (!years) {
        // A diary without its totals (a file that could not be given them) is read whole.
        auto days = stores::readMoodDays({});
        if (!days) return stores::ReadFault::unreadable;
        return build(Range::allTime, today, *days);
    }
    std::vector<YearTotals> past;
    for (const stores::MoodYear& y : *years) {
        // No screen writes a year before 1900, and the days of this year and after are read
        // below.
        if (y.year < 1900 || y.year >= today.year) continue;
        std::optional<YearTotals> totals;
        if (!y.stale) totals = decode(y.year, y.summary);
        if (!totals) {
            auto days = stores::readMoodDays({y.year});
            if (!days) return stores::ReadFault::unreadable;
            auto byDay = moodsByDay(*days, dayNumber({y.year, 1, 1}), dayNumber({y.year, 12, 31}));
            if (byDay.empty()) {
                stores::storeMoodYear(y.year, "");
                continue;
            }
            totals = totalsOf(y.year, byDay);
            // A diary that cannot be written still shows its view; the year is worked out
            // again next time.
            stores::storeMoodYear(y.year, encode(*totals));
        }
        past.push_back(*totals);
    }
    auto current = stores::readMoodDays({today.year});
    if (!current) return stores::ReadFault::unreadable;
    return allTimeOf(today, past,
                     moodsByDay(*current, dayNumber({today.year, 1, 1}), dayNumber(today)));
}

}  // namespace

stores::Read<Trends> load(Range range, Date today) {
    if (range == Range::allTime) return loadAllTime(today);
    auto days = stores::readMoodDays(yearsFor(range, today));
    if (!days) return stores::ReadFault::unreadable;
    return build(range, today, *days);
}

std::string monthInitial(int month) {
    static const char* initials = "JFMAMJJASOND";
    if (month < 1 || month > 12) return "";
    return std::string(1, initials[month - 1]);
}

std::string monthShortName(int month) {
    static const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (month < 1 || month > 12) return "";
    return names[month - 1];
}

std::string weekdayInitial(Date date) {
    // 1 January 1970 was a Thursday; the week starts on Monday.
    static const char* initials = "MTWTFSS";
    int n = (dayNumber(date) + 3) % 7;
    if (n < 0) n += 7;
    return std::string(1, initials[n]);
}

std::string recordedText(int days) {
    return std::to_string(days) + (days == 1 ? " day recorded" : " days recorded");
}

std::string runText(const std::string& label, int days) {
    return label + ": " + std::to_string(days) + (days == 1 ? " day" : " days");
}

}  // namespace app::moodTrends

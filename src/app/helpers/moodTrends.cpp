#include "app/helpers/moodTrends.hpp"

#include <algorithm>
#include <unordered_map>

namespace app::moodTrends {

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

int moodOf(const std::string& stored) {
    auto n = stores::toNumber(stored);
    if (n && *n == 1) return 1;
    if (n && *n == 2) return 2;
    return 3;
}

namespace {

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

double MonthBar::share(int mood) const {
    if (total() == 0) return 0;
    int n = mood == 1 ? sad : mood == 2 ? soso : happy;
    return static_cast<double>(n) / total();
}

Trends build(Range range, Date today, const std::vector<stores::MoodDay>& days) {
    Trends t;
    t.range = range;
    t.last = today;
    const int last = dayNumber(today);

    // One mood a day number, within the range; the stores already give one row a date.
    std::vector<std::pair<int, int>> byDay;
    byDay.reserve(days.size());
    int firstRecorded = last + 1;
    for (const auto& d : days) {
        if (!validDate(d)) continue;
        int n = dayNumber({d.year, d.month, d.day});
        if (n > last) continue;
        byDay.emplace_back(n, moodOf(d.mood));
        firstRecorded = std::min(firstRecorded, n);
    }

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
    std::stable_sort(byDay.begin(), byDay.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The stores give one row a date, but "3" and "03" are two texts of one month: the later
    // row in the list stands, as the stores keep the entry stored last.
    std::vector<std::pair<int, int>> unique;
    unique.reserve(byDay.size());
    for (const auto& p : byDay) {
        if (!unique.empty() && unique.back().first == p.first)
            unique.back() = p;
        else
            unique.push_back(p);
    }
    byDay.swap(unique);

    for (const auto& [n, mood] : byDay) {
        ++t.recorded;
        (mood == 1 ? t.sad : mood == 2 ? t.soso : t.happy)++;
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
        (mood == 1 ? bar.sad : mood == 2 ? bar.soso : bar.happy)++;
    }
    return t;
}

stores::Read<Trends> load(Range range, Date today) {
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

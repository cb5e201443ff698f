/*
 * Three checks look for broken rules in the stored settings, the diary and the notification
 * schedule, each returning the first fault it meets as a sentence, or "" when it finds none. The
 * diary check judges the stored rows alone, while the schedule check works out due times from
 * those rows and matches them with the engine's pending notifications. Each call reads afresh and
 * keeps nothing for the next, so the checks can run in any order. Registration hands them to the
 * engine under the name of what they examine.
 */
#include "app/helpers/consistency.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "app/helpers/calendarModel.hpp"
#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "engine/Engine.hpp"
#include "engine/system/Notifications.hpp"

namespace app::consistency {
namespace {

namespace col = stores::col;

int wholeOr(const std::string& text, int fallback) {
    return stores::toWholeNumber(text).value_or(fallback);
}

}  // namespace

std::string settingsFault() {
    auto rows = stores::countAppInfoRows();
    if (!rows) return "appInfo.db3 cannot be read";
    if (*rows != 1) return "appInfo.db3 holds " + std::to_string(*rows) + " rows";
    return "";
}

std::string diaryFault() {
    auto read = stores::readCalendar();
    if (!read) return "calendarInfo.db3 cannot be read";
    std::set<std::tuple<int, int, int>> moodDates;
    struct Group {
        std::string repeat, time;
        size_t rows = 0;
    };
    // Keyed by the repeatId as stored text, so two spellings of one number would count as separate
    // groups.
    std::map<std::string, Group> groups;
    for (const auto& row : *read) {
        if (row.isMood()) {
            // Parts that are not whole numbers become 0, so two mood rows with wholly unreadable
            // dates count as the same date.
            auto date = std::make_tuple(wholeOr(row[col::year], 0), wholeOr(row[col::month], 0),
                                        wholeOr(row[col::day], 0));
            if (!moodDates.insert(date).second)
                return "two mood entries on " + row[col::year] + "-" + row[col::month] + "-" +
                       row[col::day];
            continue;
        }
        // A group's first row sets the repeat and time its later rows must repeat, compared as
        // text: "8:30" would not match "08:30".
        auto [it, fresh] =
            groups.try_emplace(row[col::repeatId], Group{row[col::curRepeat], row[col::time]});
        Group& g = it->second;
        if (!fresh && (g.repeat != row[col::curRepeat] || g.time != row[col::time]))
            return "reminder group " + row[col::repeatId] + " mixes repeat " + g.repeat + " at " +
                   g.time + " with repeat " + row[col::curRepeat] + " at " + row[col::time];
        ++g.rows;
    }
    const auto& repeats = utilities::state().content.repeatTimes;
    for (const auto& [id, g] : groups) {
        const size_t kind = stores::repeatIndex(stores::storedRepeat(g.repeat));
        // A repeat outside the table has no amount to check the row count against.
        if (kind >= repeats.size()) continue;
        // The amount counts the occurrences after the first: with an amount of 6, a whole group
        // has 7 rows.
        size_t whole = static_cast<size_t>(repeats[kind].amount) + 1;
        if (g.rows != whole)
            return "reminder group " + id + " holds " + std::to_string(g.rows) + " of its " +
                   std::to_string(whole) + " rows";
    }
    return "";
}

std::string scheduleFault(engine::Engine& engine) {
    if (!engine.notifications) return "";
    auto read = stores::readCalendar();
    if (!read) return "";  // the diary's own check says so
    // Seconds from now, by alert text. The rows count from the whole second and the schedule
    // from the frame, so the two sides agree within a second; what falls due in the next few
    // seconds may be on one side only.
    constexpr double near = 4.5, slack = 1.5;
    std::time_t now = engine.system.time();
    std::map<std::string, std::vector<double>> rows, scheduled;
    for (const auto& row : *read) {
        if (row.isMood()) continue;
        // The same fallbacks as in calendar::reschedule, so an unreadable time or date gives the
        // same due moment here as when it was scheduled.
        auto clock = calendar::entryClock(row[col::time]).value_or(std::pair<int, int>{0, 0});
        calendar::Date date{wholeOr(row[col::year], 1970), wholeOr(row[col::month], 1),
                            wholeOr(row[col::day], 1)};
        double s = calendar::secondsUntil(date, clock.first, clock.second, now);
        if (s > 3) rows[row[col::text1]].push_back(s);
    }
    for (const auto& p : engine.notifications->pending()) {
        double s = (p.dueMs - engine.now()) / 1000.0;
        if (s > 3) scheduled[p.content.alert.value_or("")].push_back(s);
    }
    std::set<std::string> texts;
    for (auto& [t, v] : rows) texts.insert(t);
    for (auto& [t, v] : scheduled) texts.insert(t);
    for (const auto& text : texts) {
        // Indexing makes an empty list for a text found on one side only, so the walk below still
        // goes through the other side's entries.
        auto& a = rows[text];
        auto& b = scheduled[text];
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        size_t i = 0, j = 0;
        // Both lists are sorted and walked together, each entry pairing with at most one other, so
        // two equal reminders need two notifications. Of two that do not pair, the earlier has no
        // partner: with rows at 10 and 100 and a notification at 100.6, the row at 10 is the
        // fault.
        while (i < a.size() || j < b.size()) {
            if (i < a.size() && j < b.size() && std::fabs(a[i] - b[j]) <= slack) {
                ++i;
                ++j;
            } else if (j >= b.size() || (i < a.size() && a[i] < b[j])) {
                // An entry just over 3 s may have lost its partner to the 3 s cut above: a row at
                // 4.2 with its notification at 2.9 stands alone here, but is under 4.5 and passes.
                if (a[i] > near)
                    return "the reminder \"" + text + "\" in " + std::to_string(std::lround(a[i])) +
                           " s has no notification";
                ++i;
            } else {
                if (b[j] > near)
                    return "a notification \"" + text + "\" in " +
                           std::to_string(std::lround(b[j])) + " s has no reminder";
                ++j;
            }
        }
    }
    return "";
}

void registerChecks(engine::Engine& engine) {
    engine.consistencyChecks.emplace_back("appInfo.db3", settingsFault);
    engine.consistencyChecks.emplace_back("calendarInfo.db3", diaryFault);
    // The engine is captured by reference and holds this check itself, so the check must not be
    // copied out to outlive it.
    engine.consistencyChecks.emplace_back("notifications",
                                          [&engine] { return scheduleFault(engine); });
}

}  // namespace app::consistency

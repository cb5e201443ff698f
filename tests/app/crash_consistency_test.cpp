// The app killed outright (SIGKILL, as a phone kills an app that is swapped out, or as a
// battery dies) at random moments while it saves moods and saves and edits reminders, then
// started again on the same folder: every database opens, every reminder group is whole, no
// date has two moods, and everything the user was told was saved is there.
//
// BRIVOLEN_CRASH_ROUNDS sets the number of kills (20 by default).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <sstream>

#include "app/helpers/calendarReminders.hpp"
#include "app/helpers/consistency.hpp"
#include "kill_fixture.hpp"
#include "wellbeing_fixture.hpp"

namespace col = app::stores::col;

namespace stores = app::stores;
namespace cal = app::calendar;
using wellbeingtest::MoodRun;
namespace fs = std::filesystem;

namespace {

engine::system::DateTime dayOfRound(int round) {
    // A new date every few rounds, so that some saves update the day's entry and some insert.
    std::time_t epoch = engine::system::System::timeOf(shelltest::march14()) + (round / 3) * 86400;
    std::tm tm{};
    localtime_r(&epoch, &tm);
    auto t = shelltest::march14();
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    return t;
}

// The child: saves and edits as fast as it can, telling the parent what it tries and what the
// screens confirmed, until it is killed.
[[noreturn]] void saveUntilKilled(const fs::path& docs, int round, const killtest::Say& say) {
    MoodRun run(docs, "phone", true, dayOfRound(round));
    run.host->advance(100);
    say("ready");
    std::mt19937 rng(static_cast<uint32_t>(round));
    auto today = run.engine().system.date();
    std::string date = std::to_string(today.year) + "-" + std::to_string(today.month) + "-" +
                       std::to_string(today.day);
    for (int k = 0;; ++k) {
        std::string text = "r" + std::to_string(round) + "." + std::to_string(k);
        int kind = static_cast<int>(rng() % 3);
        if (kind == 0) {
            app::openNamedScreen(run.engine(), "home", engine::scene::Effect::none, 0, {}, 0);
            run.host->advance(50);
            run.open();
            run.answer(1, text.c_str());
            say("try mood " + date + " " + text);
            if (run.save() != "Not Saved") say("ok mood " + date + " " + text);
            continue;
        }
        cal::ReminderDraft draft;
        draft.day = {today.year, today.month, today.day};
        draft.hour = 23;
        draft.minute = static_cast<int>(rng() % 60);
        draft.text = text;
        draft.repeat = stores::repeatAt(rng() % 4);
        std::optional<int> edited;
        if (kind == 2) {
            std::vector<int> groups;
            for (auto& r : stores::readCalendar().valueOr({}))
                if (!r.isMood())
                    if (auto g = stores::toWholeNumber(r[col::repeatId])) groups.push_back(*g);
            if (!groups.empty()) edited = groups[rng() % groups.size()];
        }
        say(edited ? "try edit " + std::to_string(*edited) + " " + text : "try new " + text);
        auto result = cal::saveReminder(run.engine(), draft, edited);
        if (result.outcome == cal::SaveOutcome::saved)
            say((edited ? "ok edit " + std::to_string(*edited) + " " : "ok new ") +
                std::to_string(result.group) + " " + text);
    }
}

// What the user was told is stored, and the one save that may have been cut short.
struct Confirmed {
    std::map<std::string, std::string> moods;  // date -> text
    std::map<int, std::string> groups;         // repeatId -> text
    std::string lastTry;                       // the last line tried and not confirmed
};

void follow(Confirmed& c, const std::string& line) {
    std::istringstream in(line);
    std::string verb, what;
    in >> verb >> what;
    if (verb == "try") {
        c.lastTry = line;
        return;
    }
    if (verb != "ok") return;
    c.lastTry.clear();
    if (what == "mood") {
        std::string date, text;
        in >> date >> text;
        c.moods[date] = text;
    } else if (what == "new") {
        int group;
        std::string text;
        in >> group >> text;
        c.groups[group] = text;
    } else if (what == "edit") {
        int old, group;
        std::string text;
        in >> old >> group >> text;
        c.groups.erase(old);
        c.groups[group] = text;
    }
}

// The diary as stored, in the terms above.
Confirmed stored() {
    Confirmed c;
    for (auto& r : stores::readCalendar().valueOr({})) {
        if (r.isMood())
            c.moods[r[col::year] + "-" + r[col::month] + "-" + r[col::day]] = r[col::text1];
        else if (auto g = stores::toWholeNumber(r[col::repeatId]))
            c.groups[*g] = r[col::text1];
    }
    return c;
}

}  // namespace

TEST(CrashConsistency, KilledDuringSavesAndEditsItLosesNothingItConfirmed) {
    int rounds = 20;
    if (const char* v = std::getenv("BRIVOLEN_CRASH_ROUNDS")) rounds = std::max(1, std::atoi(v));
    shelltest::TempDir docs;
    std::mt19937 rng(22);
    Confirmed expected;
    int killedDuringSaves = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto killed = killtest::killDuring(
            [&](const killtest::Say& say) { saveUntilKilled(docs.path, round, say); },
            std::chrono::microseconds(rng() % 40000));
        ASSERT_TRUE(killed.byTheKill())
            << "the saving app ended on its own, status " << killed.status << "\n"
            << killed.output;

        Confirmed told = expected;
        int said = 0;
        for (const std::string& line : killed.lines) {
            follow(told, line);
            ++said;
        }
        killedDuringSaves += said > 1;

        // Started again on the same folder.
        MoodRun again(docs.path, "phone", true, dayOfRound(round));
        again.host->advance(100);
        EXPECT_EQ(app::consistency::settingsFault(), "");
        EXPECT_EQ(app::consistency::diaryFault(), "");
        EXPECT_TRUE(stores::readScores().ok());
        Confirmed now = stored();
        // What was cut short may or may not have gone in; everything confirmed before it did.
        // An edit that went in may have given its new rows the old group's number.
        std::istringstream cut(told.lastTry);
        std::string verb, what, a, b;
        cut >> verb >> what >> a >> b;
        for (auto& [date, text] : told.moods) {
            bool replacedByCut = what == "mood" && a == date && now.moods[date] == b;
            EXPECT_TRUE(now.moods[date] == text || replacedByCut)
                << "the mood of " << date << " confirmed as " << text << " reads "
                << now.moods[date];
        }
        for (auto& [group, text] : told.groups) {
            bool editedByCut = what == "edit" && std::to_string(group) == a &&
                               std::any_of(now.groups.begin(), now.groups.end(),
                                           [&](auto& g) { return g.second == b; });
            EXPECT_TRUE((now.groups.count(group) && now.groups[group] == text) || editedByCut)
                << "reminder group " << group << " \"" << text << "\" is missing";
        }
        expected = now;
    }
    // Most kills must land in the middle of the work, not before it.
    EXPECT_GT(killedDuringSaves, rounds / 2);
}

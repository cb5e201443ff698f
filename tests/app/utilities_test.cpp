// The small helpers of `utilities`, each as a table of cases.
#include "app/helpers/utilities.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "shell_fixture.hpp"

using namespace shelltest;
namespace u = app::utilities;

TEST(Utilities, CheckEmailFindsAnAddressAnywhereAndLogsOneLine) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"a@b.co", true},
        {"a@b.c", false},
        {"", false},
        {"write to me at a@b.co please", true},
        {"jo_smith@example.org", true},  // the part after the underscore still matches
        {"first.last+tag@mail.example.com", true},
        {"no at sign.com", false},
        {"a@b", false},
        {"@b.com", false},
        {"a@.com", false},
        {"a@..com", true},  // "." belongs to the set, so one dot can sit before the last
        {"a@b.c0m", true},
        {"a@b.toolong", true},
        {"a@b.c d", false},
        {"x@y z@w.uk", true},  // a later at sign can carry the match
        {"a@b.co@", true},
        {"a@b-.c1", true},  // unanchored: the first four letters after the dot are enough
    };
    TempDir docs;
    AppRun run(docs.path, "phone", true, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        run.log.clear();
        EXPECT_EQ(u::checkEmail(c.text), c.ok);
        ASSERT_EQ(run.log.size(), 1u);
        EXPECT_EQ(run.log[0], std::string(c.text) + (c.ok ? " IS formatted properly."
                                                          : " is NOT formatted properly."));
    }
}

TEST(Utilities, FormatTimeString) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {{0, "00:00"},   {65.7, "01:05"}, {3599, "59:59"}, {59.9, "00:59"},
                          {600, "10:00"}, {60, "01:00"},   {6000, "100:0"}};
    for (const auto& c : cases) EXPECT_EQ(u::formatTimeString(c.seconds), c.text) << c.seconds;
}

TEST(Utilities, SpairsOrdersByTheGivenFunction) {
    // Score rows as the high-score screen reads them: highest first.
    std::vector<int> scores{30, 120, 0, 50};
    auto byScore = [](const std::vector<int>& t, int a, int b) { return t[b - 1] < t[a - 1]; };
    std::vector<std::pair<int, int>> want{{2, 120}, {4, 50}, {1, 30}, {3, 0}};
    EXPECT_EQ(u::spairs(scores, byScore), want);

    std::map<std::string, int> keyed{{"b", 2}, {"a", 1}, {"c", 3}};
    auto descendingKey = [](const auto&, const std::string& a, const std::string& b) {
        return a > b;
    };
    auto sorted = u::spairs(keyed, descendingKey);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0], (std::pair<std::string, int>{"c", 3}));
    EXPECT_EQ(sorted[2].first, "a");
    // The keys were taken at the call: a later change of the table does not reach them.
    keyed["d"] = 4;
    EXPECT_EQ(sorted.size(), 3u);
    EXPECT_TRUE(u::spairs(std::vector<int>{}, byScore).empty());
}

TEST(Utilities, ShuffleKeepsTheElementsAndComplainsWithoutAList) {
    TempDir docs;
    AppRun run(docs.path, "phone", true, false);
    const std::vector<std::vector<int>> cases{{}, {7}, {1, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    for (const auto& original : cases) {
        auto list = original;
        EXPECT_TRUE(u::shuffle(run.engine().system, list));
        auto a = list, b = original;
        std::sort(a.begin(), a.end());
        EXPECT_EQ(a, b);
    }
    // Over many runs every element of three reaches every place.
    std::set<std::vector<int>> seen;
    for (int i = 0; i < 200; ++i) {
        std::vector<int> l{1, 2, 3};
        u::shuffle(run.engine().system, l);
        seen.insert(l);
    }
    EXPECT_EQ(seen.size(), 6u);
    run.log.clear();
    EXPECT_FALSE(u::shuffle(run.engine().system, static_cast<std::vector<int>*>(nullptr)));
    EXPECT_EQ(run.log, std::vector<std::string>{"table.shuffle() expected a table, got nil"});
}

TEST(Utilities, PrintRDumpsNestedTablesAndStopsAtCycles) {
    TempDir docs;
    AppRun run(docs.path, "phone", true, false);
    auto inner = std::make_shared<u::DumpTable>();
    inner->entries = {{"1", 10}, {"2", "ten"}};
    auto outer = std::make_shared<u::DumpTable>();
    outer->entries = {
        {"name", "Ann"}, {"ok", true}, {"half", 0.5}, {"list", inner}, {"self", outer}};
    const std::string o = u::identity(*outer);
    struct Case {
        u::DumpValue value;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {7, {"  7", ""}},
        {"text", {"  text", ""}},
        {u::DumpValue(), {"  nil", ""}},
        {outer,
         {o + " {", "  [name] => \"Ann\"", "  [ok] => true", "  [half] => 0.5",
          "  [list] => " + o + " {", "              [1] => 10", "              [2] => \"ten\"",
          "            }", "  [self] => " + o + " {", "              *" + o, "            }", "}",
          ""}},
    };
    for (const auto& c : cases) {
        run.log.clear();
        EXPECT_EQ(u::print_r(c.value), c.lines);
        EXPECT_EQ(run.log, c.lines);
    }
    outer->entries.clear();  // break the cycle so the test frees what it made
}

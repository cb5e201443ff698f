// The accessibility settings: kept across starts beside the volume, read safely from older and
// damaged files, and what reduce motion does to screen changes, the tour and the crisis card.
#include "app/helpers/accessibility.hpp"

#include <map>

#include "app/helpers/navigation.hpp"
#include "wellbeing_fixture.hpp"

using namespace wellbeingtest;
namespace ax = app::accessibility;
using apptest::plain;

namespace {

// Writes a file as an older build, or a damaged one, left it.
void write(const fs::path& file, const std::vector<std::string>& statements) {
    // Opening creates the file when it is missing, so a test can lay down a database before the
    // app first starts on it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    for (const auto& sql : statements)
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

std::vector<std::string> storedSettings(const fs::path& docs) {
    // Each row comes back as one string such as "textSize=160", sorted so that the order of
    // writing doesn't matter.
    return plain(docs / "appInfo.db3",
                 "SELECT setting || '=' || value FROM accessibility ORDER BY setting");
}

// Where every shown object stands on screen, by object.
std::map<const engine::display::Object*, std::pair<float, float>> places(MoodRun& run) {
    std::map<const engine::display::Object*, std::pair<float, float>> out;
    // Objects are keyed by address, so two snapshots can be compared object by object; just the
    // top left corner is kept, and a change of size alone doesn't count as a move.
    for (const Found& f : run.host->shown()) out[f.object] = {f.bounds.xMin, f.bounds.yMin};
    return out;
}

}  // namespace

TEST(Accessibility, SettingsAreStoredAtOnceAndHoldAfterARestart) {
    TempDir docs;
    {
        // The inner scope ends the first run before the second one starts on the same folder, so
        // what the second reads can have come from nowhere but the files.
        MoodRun run(docs.path);
        EXPECT_FALSE(ax::current().reduceMotion);
        EXPECT_EQ(ax::current().textSize, 100);
        ASSERT_TRUE(app::openScreen(run.engine(), app::scenes::accessibilityKey,
                                    engine::scene::Effect::none));
        run.host->advance(50);
        ASSERT_TRUE(run.tapText("Off"));
        run.host->advance(50);
        ASSERT_TRUE(run.tapText("160 %"));
        run.host->advance(50);
        EXPECT_TRUE(run.engine().tweens.motion.reduced());
        EXPECT_FLOAT_EQ(ax::textScale(), 1.6f);
        // Read from the file while the app is still running, which shows that the choices are
        // written when tapped and not on exit.
        EXPECT_EQ(storedSettings(docs.path),
                  (std::vector<std::string>{"reduceMotion=true", "textSize=160"}));
        // The screen shows what was chosen.
        EXPECT_FALSE(run.host->findText("On").empty());
    }
    {
        MoodRun run(docs.path);
        EXPECT_TRUE(ax::current().reduceMotion);
        EXPECT_EQ(ax::current().textSize, 160);
        EXPECT_TRUE(run.engine().tweens.motion.reducedByApp);
        // The settings row itself is as it was.
        EXPECT_EQ(plain(docs.path / "appInfo.db3", "SELECT id, tutorial, volume FROM info"),
                  std::vector<std::string>{"1|true|1"});
    }
}

TEST(Accessibility, OlderFilesGainTheTableAndStrayValuesReadAsTheDefaults) {
    struct Case {
        const char* name;
        std::vector<std::string> setup;  // run on a file that has only the settings row
        bool reduceMotion;
        int textSize;
    };
    // The settings row alone, with no accessibility table, as the first case needs it.
    const std::string row =
        "CREATE TABLE info (id INTEGER PRIMARY KEY AUTOINCREMENT, tutorial, rate, info, volume, "
        "song); INSERT INTO info VALUES (1, 'true', '0', '0', '0.5', '2')";
    // A stray value falls back by itself to its default: 'yes' is not 'true', and 150 is not a
    // size that setTextSize accepts either, so the second case reads as false and 100.
    const Case cases[] = {
        {"older file", {row}, false, 100},
        {"stray values",
         {row, "CREATE TABLE accessibility (setting TEXT PRIMARY KEY, value)",
          "INSERT INTO accessibility VALUES ('reduceMotion', 'yes'), ('textSize', '150')"},
         false,
         100},
        {"kept values",
         {row, "CREATE TABLE accessibility (setting TEXT PRIMARY KEY, value)",
          "INSERT INTO accessibility VALUES ('reduceMotion', 'true'), ('textSize', '200')"},
         true,
         200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir docs;
        // The file has to be in place before the run is made, since the app reads it as it starts.
        write(docs.path / "appInfo.db3", c.setup);
        MoodRun run(docs.path, "phone", false);
        EXPECT_EQ(ax::current().reduceMotion, c.reduceMotion);
        EXPECT_EQ(ax::current().textSize, c.textSize);
        // The row must come back value for value: adding the table may not touch the settings
        // already there.
        EXPECT_EQ(plain(docs.path / "appInfo.db3", "SELECT * FROM info"),
                  std::vector<std::string>{"1|true|0|0|0.5|2"});
        // This also proves that the table can be written in a file that came without it. The
        // refused 150 must leave the 130 before it standing.
        EXPECT_TRUE(ax::setTextSize(130));
        EXPECT_FALSE(ax::setTextSize(150));
        EXPECT_EQ(ax::current().textSize, 130);
        // Searching backwards from position 0 matches a prefix and nothing later in the line, so
        // this fails on log lines that begin with "stores:".
        for (auto& l : run.log) EXPECT_EQ(l.rfind("stores:", 0), std::string::npos) << l;
    }
}

TEST(Accessibility, WithMotionReducedAScreenChangeFadesAndNothingMoves) {
    struct Case {
        bool byApp, bySystem;
    };
    // The first case is the control: with both switches off the same change must slide and not
    // fade, which shows that the checks below can tell the two apart. Either switch alone is
    // enough to reduce motion.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        const bool reduced = c.byApp || c.bySystem;
        SCOPED_TRACE(std::string("app ") + (c.byApp ? "on" : "off") + ", system " +
                     (c.bySystem ? "on" : "off"));
        TempDir docs;
        MoodRun run(docs.path);
        // Time for the app to get through its start to the home screen, which the next line
        // insists on.
        run.host->advance(6000);
        ASSERT_EQ(run.current(), "home");
        if (c.byApp) ax::setReduceMotion(run.engine(), true);
        run.engine().tweens.motion.reducedBySystem = c.bySystem;

        // The views are held here: the leaving screen ends once the new one has come in.
        auto leaving = run.engine().scenes.current()->viewPtr();
        ASSERT_TRUE(
            app::openScreen(run.engine(), app::scenes::aboutKey, engine::scene::Effect::slideLeft));
        auto coming = run.engine().scenes.current()->viewPtr();
        auto before = places(run);
        bool moved = false, faded = false;
        int frames = 0;
        // The frame count ends the loop should a transition never finish.
        while (run.engine().scenes.isTransitioning() && frames < 60) {
            run.host->step();
            ++frames;
            auto now = places(run);
            // Objects missing from the previous frame are passed over, so one that has just
            // appeared doesn't count as moved.
            for (auto& [object, at] : now)
                if (auto it = before.find(object); it != before.end() && it->second != at)
                    moved = true;
            float a = coming->alpha;
            // Either sign is enough: the new view partly transparent, or the old one below full
            // strength.
            faded = faded || (a > 0 && a < 1) || leaving->alpha < 1;
            before = std::move(now);
        }
        EXPECT_EQ(run.current(), "about");
        EXPECT_EQ(moved, !reduced);
        EXPECT_EQ(faded, reduced);
        // The fade is short: no longer than a fifth of a second.
        if (reduced) {
            // A fifth of a second is 12 frames of 1/60 s; the bound leaves one more.
            EXPECT_LE(frames, 13);
        }
    }
}

TEST(Accessibility, WithMotionReducedTheTourTurnsItsPagesWithoutSliding) {
    TempDir docs;
    MoodRun run(docs.path, "phone", false);
    // Set before the tour is opened, so it is reduced from its first page on.
    ax::setReduceMotion(run.engine(), true);
    run.open();
    auto pageLeft = [&](int p) {
        auto* page = run.one("howtoPage" + std::to_string(p)).object;
        // A missing page gives a position no page can have, so the comparison fails instead of a
        // null pointer being followed.
        return page ? page->worldTransform().apply(0, 0)[0] : -1e9f;
    };
    ASSERT_FLOAT_EQ(pageLeft(1), 0);
    const float x = 200, y = 300;
    run.host->press(x, y);
    // The page must stay at 0 at each step of the swipe, not just after it: with motion reduced it
    // doesn't follow the finger.
    for (float dx = 10; dx <= 150; dx += 10) {
        run.host->move(x - dx, y);
        EXPECT_FLOAT_EQ(pageLeft(1), 0) << dx;
    }
    run.host->release(x - 150, y);
    // A single frame is run after the release, so a page that was still sliding would be caught
    // short of its place.
    run.host->step();
    // The next page stands in place at once, and a swipe back returns the same way.
    EXPECT_FLOAT_EQ(pageLeft(2), 0);
    run.host->drag(x, y, 150, 0, 100);
    run.host->step();
    EXPECT_FLOAT_EQ(pageLeft(1), 0);
}

TEST(Accessibility, WithMotionReducedTheCrisisCardTurnsItsPagesWithoutSliding) {
    TempDir docs;
    MoodRun run(docs.path);
    ax::setReduceMotion(run.engine(), true);
    ASSERT_TRUE(
        app::openScreen(run.engine(), app::scenes::crisiscardKey, engine::scene::Effect::none, 5));
    run.host->advance(50);
    // The pages sit side by side on this strip, so its x tells which one is in view: 0 for the
    // first, one content width to the left for the second.
    auto* strip = run.one("cardStrip").object;
    ASSERT_NE(strip, nullptr);
    const float y = app::contentHeight / 2, x = 250;
    run.host->press(x, y);
    for (float dx = 20; dx <= 160; dx += 20) {
        run.host->move(x - dx, y);
        EXPECT_FLOAT_EQ(strip->x, 0) << dx;
    }
    run.host->release(x - 160, y);
    run.host->step();
    // One frame after the release the strip already stands a whole page further, though the finger
    // moved just 160 units.
    EXPECT_FLOAT_EQ(strip->x, -app::contentWidth);
}

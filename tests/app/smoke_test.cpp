// Every registered screen on every device profile: it opens, runs a few seconds of frames, goes
// back, and nothing it made is still alive afterwards. The keys come from the screens' table, so
// a screen added later is covered without a change here.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/helpers/frame.hpp"
#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "engine/host/headless/Alive.hpp"
#include "shell_fixture.hpp"

using namespace shelltest;

namespace {

using engine::host::headless::alive;
using engine::host::headless::Alive;
using engine::host::headless::describe;

}  // namespace

TEST(Screens, TheTableRegistersEachScreenOnceAndFindsTheNamesContentGives) {
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    std::vector<std::string> table;
    for (const auto& screen : app::scenes::all()) table.push_back(screen.key.str());
    auto registered = run.engine().scenes.keys();
    std::sort(table.begin(), table.end());
    std::sort(registered.begin(), registered.end());
    EXPECT_EQ(std::adjacent_find(table.begin(), table.end()), table.end()) << "a key twice";
    EXPECT_EQ(registered, table);
    EXPECT_EQ(app::scenes::find("scenes.help_menu"), app::scenes::helpMenuKey);
    EXPECT_EQ(app::scenes::find("help.body"), app::scenes::helpBodyKey);
    EXPECT_EQ(app::scenes::find("scenes.nowhere"), std::nullopt);
    EXPECT_EQ(app::scenes::find(""), std::nullopt);
}

TEST(Smoke, EveryScreenOpensRunsAndLeavesNothingBehindOnEveryProfile) {
    for (const char* device : {"phone", "notch", "tablet", "android"}) {
        SCOPED_TRACE(device);
        TempDir docs;
        AppRun run(docs.path, device, true);
        run.host->advance(2500);
        ASSERT_EQ(run.current(), "home");
        // Home at rest is what every screen must come back to.
        const Alive rest = alive(run.engine());
        EXPECT_EQ(rest.hidden, 0u);
        EXPECT_EQ(rest.natives, 0u);
        EXPECT_EQ(rest.alerts, 0u);

        ASSERT_GE(app::scenes::all().size(), 6u);
        for (const auto& screen : app::scenes::all()) {
            const std::string key = screen.key.str();
            if (key == "home") continue;
            SCOPED_TRACE(key);
            app::openNamedScreen(run.engine(), key, engine::scene::Effect::none, topicIndexOf(key),
                                 {}, 0);
            run.host->advance(3000);
            EXPECT_FALSE(run.host->dump().empty());
            // Back where the screen has one (an overlay such as the tour may hold it still),
            // then home, the way the side menu goes.
            if (!run.host->findId("back").empty()) {
                run.tapId("back");
                run.host->advance(1000);
            }
            while (!run.engine().alerts.standing().empty()) run.engine().alerts.pressIndex(1);
            if (run.current() != "home") {
                app::openNamedScreen(run.engine(), "home", engine::scene::Effect::none, 0, {}, 0);
                run.host->advance(2500);
            }
            ASSERT_EQ(run.current(), "home");
            Alive after = alive(run.engine());
            EXPECT_EQ(after, rest)
                << "after " << key << ": " << describe(after) << "; at rest " << describe(rest);
        }
    }
}

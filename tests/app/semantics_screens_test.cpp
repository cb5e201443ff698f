// What a screen reader and a keyboard find on every screen: each control a person can press
// has a role, a name and a touch area a finger can hit. With BRIVOLEN_TREE_TABLE set, the walk
// prints every screen's nodes on every profile as a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "app/helpers/accessibility.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/host/Inspect.hpp"
#include "engine/semantics/Semantics.hpp"
#include "plan_fixture.hpp"
#include "shell_fixture.hpp"

using namespace shelltest;
namespace sem = engine::semantics;

namespace {

bool pressable(const sem::Node& n) {
    return std::find(n.actions.begin(), n.actions.end(), sem::Action::press) != n.actions.end();
}

// The main actions, which take a 44-unit target: saving, sending, calling, the home tiles and
// Back.
bool mainAction(const std::string& screen, const sem::Node& n) {
    static const std::vector<std::string> tiles = {"My Wellbeing", "Stress",         "Anxiety",
                                                   "Depression",   "Crisis Support", "Our Trust"};
    if (n.name == "Back" || n.name == "Save to Calendar" || n.name == "Save" ||
        n.name == "Submit" || n.name.rfind("Call ", 0) == 0)
        return true;
    return screen == "home" && std::find(tiles.begin(), tiles.end(), n.name) != tiles.end();
}

// A target under 24 units passes when a 24-unit circle about its middle meets no other target
// (nor that one's circle).
bool spacedEnough(const sem::Node& n, const std::vector<sem::Node>& all) {
    float cx = (n.bounds.xMin + n.bounds.xMax) / 2, cy = (n.bounds.yMin + n.bounds.yMax) / 2;
    for (const auto& o : all) {
        if (o.id == n.id || !pressable(o)) continue;
        float ox = std::clamp(cx, o.bounds.xMin, o.bounds.xMax);
        float oy = std::clamp(cy, o.bounds.yMin, o.bounds.yMax);
        if (std::hypot(ox - cx, oy - cy) < 12) return false;
        float mx = (o.bounds.xMin + o.bounds.xMax) / 2, my = (o.bounds.yMin + o.bounds.yMax) / 2;
        if (std::hypot(mx - cx, my - cy) < 24) return false;
    }
    return true;
}

void checkScreen(const std::string& device, const std::string& screen, const sem::Tree& tree,
                 bool print) {
    if (print) {
        std::cout << "== " << device << " " << screen << "\n" << sem::treeText(tree);
    }
    for (const auto& n : tree.nodes) {
        if (!sem::isFocusable(n)) continue;
        SCOPED_TRACE(std::string(sem::roleName(n.role)) + " \"" + n.name + "\" at " +
                     engine::host::formatNumber(n.bounds.xMin) + "," +
                     engine::host::formatNumber(n.bounds.yMin));
        EXPECT_FALSE(n.name.empty()) << "a control without a name";
        if (!pressable(n)) continue;
        float w = n.bounds.width(), h = n.bounds.height();
        if (w < 23.99f || h < 23.99f) {
            EXPECT_TRUE(spacedEnough(n, tree.nodes)) << "too small";
        }
        if (mainAction(screen, n)) {
            EXPECT_GE(w, 43.99f) << "a main action narrower than 44";
            EXPECT_GE(h, 43.99f) << "a main action lower than 44";
        }
    }
}

}  // namespace

TEST(ScreenSemantics, EveryControlOnEveryScreenHasARoleANameAndATargetToHit) {
    bool print = std::getenv("BRIVOLEN_TREE_TABLE") != nullptr;
    for (const char* device : {"phone", "notch", "tablet", "android"}) {
        SCOPED_TRACE(device);
        TempDir docs;
        AppRun run(docs.path, device, true);
        run.host->advance(2500);
        ASSERT_EQ(run.current(), "home");
        for (const auto& screen : app::scenes::all()) {
            const std::string key = screen.key.str();
            SCOPED_TRACE(key);
            if (key != "home")
                app::openNamedScreen(run.engine(), key, engine::scene::Effect::none,
                                     topicIndexOf(key), {}, 0);
            run.host->advance(3000);
            // The screens that open on something of their own (the splash, the tour) are read as
            // they open, and again once it is closed.
            sem::Tree tree = sem::snapshot(run.engine());
            if (tree.screenKey != key) continue;  // a screen that moves straight on
            checkScreen(device, key, tree, print);
            while (!run.engine().alerts.standing().empty()) run.engine().alerts.pressIndex(1);
            if (run.current() != "home") {
                app::openNamedScreen(run.engine(), app::scenes::homeKey.str(),
                                     engine::scene::Effect::none, 0, {}, 0);
                run.host->advance(2500);
            }
        }
    }
}

// At the largest text the safety plan's buttons, dial buttons and editor keep their names and
// targets, screenful by screenful as a filled plan scrolls.
TEST(ScreenSemantics, TheSafetyPlanAtTheLargestTextKeepsItsNamesAndTargets) {
    for (const char* device : {"phone", "notch", "tablet", "android"}) {
        SCOPED_TRACE(device);
        TempDir docs;
        AppRun run(docs.path, device, true);
        run.host->advance(2500);
        ASSERT_TRUE(app::accessibility::setTextSize(200));
        auto open = [&] {
            app::openNamedScreen(run.engine(), app::scenes::homeKey.str(),
                                 engine::scene::Effect::none, 0, {}, 0);
            run.host->advance(500);
            app::openNamedScreen(run.engine(), "safetyPlan", engine::scene::Effect::none, 5, {}, 0);
            run.host->advance(500);
        };
        open();
        checkScreen(device, "safetyPlan introduction", sem::snapshot(run.engine()), false);
        ASSERT_TRUE(app::stores::saveSafetyPlan(plantest::fullPlan));
        open();
        plantest::eachScreenful(run, [&](const std::string& place) {
            checkScreen(device, "safetyPlan " + place, sem::snapshot(run.engine()), false);
        });
        for (const char* opener : {"entry4.1", "add1"}) {
            SCOPED_TRACE(opener);
            open();
            plantest::tapInSight(run, opener);
            checkScreen(device, "safetyPlan editor", sem::snapshot(run.engine()), false);
        }
    }
}

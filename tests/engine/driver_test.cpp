// The headless driver end to end: a script against a small screen, read back from what the
// driver printed.
#include "engine/host/headless/Driver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/core/Log.hpp"
#include "support/testSupport.hpp"

using namespace engine;

namespace {

class Board : public scene::Scene {
  public:
    void create(const scene::Params& p) override {
        core::log("index " + p.get("sceneInfoIndex"));
        auto button = display::newRect(&view(), 160, 100, 120, 40);
        button->id = "go";
        display::newText(&view(), "Say \"hi\"", 160, 100, "HelveticaNeueLTStd-Roman.otf", 14);
        input::addTouchListener(*button, [](const input::TouchEvent& e) {
            if (e.phase == input::Phase::ended) core::log("tapped");
            return true;
        });
        auto strip = display::newRect(&view(), 160, 300, 300, 50);
        strip->id = "strip";
        input::addTouchListener(*strip, [](const input::TouchEvent& e) {
            if (e.phase == input::Phase::ended)
                core::log("dragged " + std::to_string(static_cast<int>(e.x - e.xStart)));
            return true;
        });
        timer(500, [] {
            Engine::current().alerts.show("Title", "Line one\nline two", {"OK", "Cancel"},
                                          [](int i) { core::log("button " + std::to_string(i)); });
        });
    }
};

using testsupport::DriverRun;

void startBoard(Engine& e, const host::Settings&) {
    e.scenes.registerScene("board", [] { return std::make_unique<Board>(); });
}

DriverRun runScript(const std::string& script, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--headless", "--device", "phone", "--seed", "7"};
    args.insert(args.end(), extra.begin(), extra.end());
    return testsupport::runDriver(args, startBoard, &script);
}

}  // namespace

TEST(Driver, RunsAScriptAndPrintsEventsAsTheyHappen) {
    DriverRun r = runScript(
        "# a comment\n"
        "goto board 3\n"
        "scene\n"
        "tap #go\n"
        "drag #strip 50 0 100\n"
        "wait 600\n"
        "alert \"Cancel\"\n"
        "dump\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("scene: board\nlog: index 3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("scene: board\nlog: tapped\nlog: dragged 50\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("alert: Title | Line one\\nline two | OK | Cancel\nlog: button 2\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("screen: 320 570\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  rect #go x=100 y=80 w=120 h=40 alpha=1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  text \"Say \\\"hi\\\"\""), std::string::npos) << r.out;
}

TEST(Driver, UnknownCommandsAndMissingTargetsStopWithStatusTwo) {
    for (const char* script : {"goto board\nfly away\n", "goto board\ntap \"Nothing here\"\n",
                               "goto board\ntap #go [2]\n"}) {
        DriverRun r = runScript(std::string(script) + "scene\n");
        EXPECT_EQ(r.status, 2) << script;
        EXPECT_EQ(r.out.find("scene: board\nscene: board"), std::string::npos) << script;
    }
}

TEST(Driver, AMalformedOptionValueStopsWithOneLineAndStatusTwo) {
    for (std::vector<std::string> bad : {std::vector<std::string>{"--seed", "abc"},
                                         {"--seed", "-1"},
                                         {"--seed", "4294967296"},
                                         {"--seed", ""},
                                         {"--monkey", "x"},
                                         {"--monkey", "5 events"},
                                         {"--monkey", "1e3"},
                                         {"--now", "2025-02-31 10:00"},
                                         {"--now", "2025-02-29 10:00"},
                                         {"--now", "-99999999999-01-01 10:00"},
                                         {"--now", "99999999999-01-01 10:00"},
                                         {"--now", "2025-01-01 24:00"},
                                         {"--now", "2025-01-01 10:00 "},
                                         {"--now", "2025-01-01"}}) {
        std::string what = bad[0] + " \"" + bad[1] + "\"";
        // Given after the script, so the malformed value is the one that counts.
        DriverRun r = runScript("goto board\n", bad);
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
        EXPECT_NE(r.err.find(bad[0]), std::string::npos) << r.err;
    }
}

// The help screens of a topic: the help menu and its tiles, the advice pages with their
// paging, links and guide, the body map with its tap regions and area pages, and the steps
// with their closing page, driven through the headless host.
#include <gtest/gtest.h>

#include <cmath>

#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/helpContent.hpp"
#include "app/helpers/utilities.hpp"
#include "shell_fixture.hpp"

using namespace shelltest;
using engine::scene::Params;

namespace {

// The documents folder comes first, so that it outlives the app that uses it.
struct HelpDocs {
    TempDir docs;
};

// The app on one profile; a test may change a topic's content before it opens a screen.
struct HelpRun : HelpDocs, AppRun {
    explicit HelpRun(const std::string& device = "phone") : AppRun(docs.path, device) {}

    app::content::Topic& topic(int index) {
        return app::utilities::state().content.menuInfo[static_cast<size_t>(index - 1)];
    }
    void open(const std::string& key, int topic, Params extra = {}) {
        // The shown screen is not opened again, so another topic's goes by way of home.
        if (current() == key) {
            engine().scenes.gotoScene("home");
            host->advance(50);
        }
        extra.set("sceneName", key).set("sceneInfoIndex", topic);
        engine().scenes.gotoScene(key, {.params = extra});
        host->advance(50);
    }
    bool shows(const std::string& text) const { return !host->findText(text).empty(); }
    bool tapShown(const std::string& text) {
        bool ok = tapText(text);
        host->advance(400);
        return ok;
    }
    // The page the strip shows, from where it stands.
    int page() {
        auto f = host->findId("pages");
        if (f.empty()) return 0;
        return static_cast<int>(std::lround(-f.back().object->x / app::contentWidth)) + 1;
    }
    // The x of every dot, left to right, and which of them is the current one (1-based).
    std::vector<float> dotsX() {
        std::vector<float> xs;
        for (auto* path : {"images/help/dot1.png", "images/help/dot2.png"})
            for (auto& f : host->findImage(path)) xs.push_back(f.centerX());
        std::sort(xs.begin(), xs.end());
        return xs;
    }
    int currentDot() {
        auto cur = host->findImage("images/help/dot2.png");
        if (cur.size() != 1) return 0;
        auto xs = dotsX();
        for (size_t i = 0; i < xs.size(); ++i)
            if (std::fabs(xs[i] - cur[0].centerX()) < 0.01f) return static_cast<int>(i) + 1;
        return 0;
    }
    // A sideways drag across the middle of the page area: negative dx goes to the next page.
    void swipe(float dx, double ms = 100) {
        host->drag(app::contentWidth / 2, app::contentHeight / 2, dx, 0, ms);
    }
};

// A stand-in for the relaxation screen where this build has none yet.
struct RelaxStandIn : engine::scene::Scene {
    static inline int topic = -1;
    void create(const Params& p) override { topic = p.getInt("sceneInfoIndex"); }
};

}  // namespace

TEST(HelpMenu, TitlesAndAdviceLabelCarryThePageTitle) {
    HelpRun run;
    for (int t : {2, 3, 4}) {
        SCOPED_TRACE(t);
        const std::string name = run.topic(t).pageTitle;
        run.open("help_menu", t);
        EXPECT_TRUE(run.shows("Help with " + name));
        EXPECT_TRUE(run.shows("Advice on\n" + name));
        for (const char* label : {"Body Map", "5 Steps\nto Help", "My Wellbeing"})
            EXPECT_TRUE(run.shows(label)) << label;
        run.open("help.selfHelp", t);
        EXPECT_TRUE(run.shows("Advice on " + name));
    }
}

TEST(HelpMenu, TilesOpenTheirScreenForTheTopicAndBackReturnsToIt) {
    struct Case {
        const char* icon;
        const char* caption;
        const char* screen;
        const char* title;
    };
    const Case cases[] = {
        {"images/help/i.png", "Advice on\nAnxiety", "help.selfHelp", "Advice on Anxiety"},
        {"images/help/man.png", "Body Map", "help.body", "Body Map"},
        {"images/help/life.png", "5 Steps\nto Help", "help.steps", "5 STEPS to Help"}};
    for (const char* device : {"phone", "tablet"}) {
        HelpRun run(device);
        // The picture or the caption under it: both are the one button.
        for (bool byCaption : {false, true})
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(device) + " " + c.screen +
                             (byCaption ? " by caption" : ""));
                run.open("help_menu", 3);
                ASSERT_TRUE(byCaption ? run.tapText(c.caption) : run.tapImage(c.icon));
                run.host->advance(400);
                EXPECT_EQ(run.current(), c.screen);
                EXPECT_TRUE(run.shows(c.title));
                ASSERT_TRUE(run.tapId("back"));
                run.host->advance(400);
                EXPECT_EQ(run.current(), "help_menu");
                EXPECT_TRUE(run.shows("Help with Anxiety"));
            }
        run.open("help_menu", 3);
        ASSERT_TRUE(run.tapText("My Wellbeing"));
        run.host->advance(400);
        EXPECT_EQ(run.current(), "wellbeing");
    }
}

TEST(SwipePaging, ThresholdEndsAndTouchesWhileSettling) {
    // Both paged screens share one rule: more than 60 units turns, 60 springs back.
    for (const char* screen : {"help.selfHelp", "help.steps"}) {
        SCOPED_TRACE(screen);
        HelpRun run;
        run.open(screen, 2);
        const int last = std::string(screen) == "help.steps" ? 6 : 4;
        EXPECT_EQ(run.dotsX().size(), static_cast<size_t>(last));
        ASSERT_EQ(run.page(), 1);

        run.swipe(-60);
        run.host->advance(250);
        EXPECT_EQ(run.page(), 1);
        EXPECT_EQ(run.currentDot(), 1);

        run.swipe(-61);
        // The next swipe starts and ends while the strip still settles: it is ignored.
        run.swipe(-100, 50);
        run.host->advance(250);
        EXPECT_EQ(run.page(), 2);
        EXPECT_EQ(run.currentDot(), 2);

        run.swipe(61);
        run.host->advance(250);
        EXPECT_EQ(run.page(), 1);
        // Towards the previous page on the first, and the next on the last: it springs back.
        run.swipe(100);
        run.host->advance(250);
        EXPECT_EQ(run.page(), 1);
        EXPECT_EQ(run.currentDot(), 1);
        for (int i = 1; i < last; ++i) {
            run.swipe(-100);
            run.host->advance(250);
        }
        EXPECT_EQ(run.page(), last);
        run.swipe(-100);
        run.host->advance(250);
        EXPECT_EQ(run.page(), last);
        EXPECT_EQ(run.currentDot(), last);
        auto* strip = run.host->findId("pages").back().object;
        EXPECT_FLOAT_EQ(strip->x, -(last - 1) * app::contentWidth);
    }
}

TEST(SelfHelp, LinksOpenWithSchemeAndTheGuideAsStored) {
    for (const char* device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        HelpRun run(device);
        auto& page4 = run.topic(2).selfHelp[3];
        page4.pdfLink = "https://guide.example/Self Help.pdf";
        run.open("help.selfHelp", 2);
        if (app::isTablet) {
            // The last page is at the foot of the scrolling view.
            run.host->drag(180, 400, 0, -350, 300);
            run.host->advance(3000);
        } else {
            for (int i = 0; i < 3; ++i) {
                run.swipe(-100);
                run.host->advance(250);
            }
        }
        const auto& link = page4.links[0];
        ASSERT_TRUE(run.tapShown(link.link));
        ASSERT_TRUE(run.tapShown(link.text));
        ASSERT_TRUE(run.tapId("guide4"));
        run.host->advance(50);
        EXPECT_EQ(run.host->openedUrls,
                  (std::vector<std::string>{"http://" + link.link, "http://" + link.link,
                                            "https://guide.example/Self Help.pdf"}));
        EXPECT_TRUE(run.logged("WHO PDF"));
        EXPECT_EQ(run.current(), "help.selfHelp");
        if (!app::isTablet) {
            // A swipe that starts on the guide turns the page and opens nothing.
            auto guide = run.host->findId("guide4").back();
            run.host->drag(guide.centerX(), guide.centerY(), 100, 0, 100);
            run.host->advance(250);
            EXPECT_EQ(run.page(), 3);
            EXPECT_EQ(run.host->openedUrls.size(), 3u);
        }
    }
}

TEST(SelfHelp, ALinkTapThatEndsAnIgnoredTouchOpensNothing) {
    HelpRun run;
    run.open("help.selfHelp", 2);
    for (int i = 0; i < 2; ++i) {
        run.swipe(-100);
        run.host->advance(250);
    }
    run.swipe(-100);
    // Page 4 slides in; a tap on its link in the last frames of the settle is ignored.
    run.host->advance(150);
    auto link = run.host->findText(run.topic(2).selfHelp[3].links[0].link);
    ASSERT_FALSE(link.empty());
    run.host->tap(link.back().centerX(), link.back().centerY());
    run.host->advance(300);
    EXPECT_TRUE(run.host->openedUrls.empty());
    EXPECT_EQ(run.page(), 4);
}

TEST(SelfHelp, ALinkUnderTheOpenSideMenuOpensNothing) {
    HelpRun run;
    run.open("help.selfHelp", 2);
    for (int i = 0; i < 3; ++i) {
        run.swipe(-100);
        run.host->advance(250);
    }
    ASSERT_TRUE(run.tapId("menu"));
    run.host->advance(300);
    // The tap that closes the menu lands on the link as the screen shows it, slid aside.
    ASSERT_TRUE(run.tapShown(run.topic(2).selfHelp[3].links[0].link));
    EXPECT_TRUE(run.host->openedUrls.empty());
}

TEST(SelfHelp, OnlyTheStressTopicsSecondBoldLineOpensTheBodyMap) {
    HelpRun run;
    for (int t : {2, 3}) {
        SCOPED_TRACE(t);
        run.topic(t).selfHelp[1].textbold = "Bold line " + std::to_string(t);
        run.open("help.selfHelp", t);
        run.swipe(-100);
        run.host->advance(250);
        ASSERT_TRUE(run.tapShown("Bold line " + std::to_string(t)));
        EXPECT_EQ(run.current(), t == 2 ? "help.body" : "help.selfHelp");
        if (t == 2) {
            ASSERT_TRUE(run.tapId("back"));
            run.host->advance(400);
            EXPECT_TRUE(run.shows("Help with Stress"));
        }
    }
}

TEST(SelfHelp, PageLayout) {
    HelpRun run;
    auto& pages = run.topic(2).selfHelp;
    pages[0].title = "";
    pages[1].text = "First line\nEnd";
    run.open("help.selfHelp", 2);
    // Without a heading the paragraph is the page's first line.
    auto paragraph = run.host->findText(pages[0].text);
    ASSERT_FALSE(paragraph.empty());
    EXPECT_NEAR(paragraph.back().bounds.yMin, app::headerHeightSafe + 16, 0.01);
    // An inline bold line stands a space after the paragraph's last word, 2 below its foot.
    auto text = run.host->findText(pages[1].text).back();
    auto* paragraph2 = dynamic_cast<engine::display::Text*>(text.object);
    auto line = run.host->findId("boldLine2").back().bounds;
    const float gap = line.xMin - text.bounds.xMin - paragraph2->lines().back().width;
    EXPECT_GT(gap, 0);
    EXPECT_LT(gap, paragraph2->size() * 0.5f);
    EXPECT_NEAR(line.yMax - text.bounds.yMax, 2, 0.01);
    // Only the page with links has the guide.
    EXPECT_EQ(run.host->findImage("images/help/pdfBtn.png").size(), 1u);
}

TEST(BodyMap, TheTopicLineNamesTheTopic) {
    HelpRun run;
    const std::pair<int, const char*> cases[] = {{2, "Stress"}, {3, "Anxiety"}, {4, "Depression"}};
    for (auto [t, name] : cases) {
        run.open("help.body", t);
        const std::string expected = std::string(name) +
                                     " can affect the body in lots of different ways. Tap on an "
                                     "area of the body to see how your body is affected.";
        EXPECT_TRUE(run.shows(expected)) << t;
    }
    EXPECT_EQ(app::helpContent::bodyLine(6).rfind(" can affect the body", 0), 0u);
}

TEST(BodyMap, LabelAndSilhouetteOpenTheSameAreaAndBackLeadsHome) {
    for (const char* device : {"phone", "tablet", "android"}) {
        SCOPED_TRACE(device);
        HelpRun run(device);
        const auto& body = run.topic(3).body;
        ASSERT_EQ(body.size(), 6u);
        for (int n = 1; n <= 6; ++n) {
            for (const char* where : {"Label", "Body"}) {
                SCOPED_TRACE(std::to_string(n) + where);
                run.open("help.body", 3);
                // The regions are invisible: they are found by their place.
                auto labels = run.host->findImage("images/help/body/areas3.png").back();
                auto r = app::helpContent::areaRegions(n, labels.centerX(), labels.centerY());
                auto at = std::string(where) == "Label" ? r.label : r.body;
                if (std::string(where) == "Body") {
                    // The silhouette region lies on the silhouette.
                    auto sil = run.host->findImage("images/help/body/body.png").back().bounds;
                    EXPECT_TRUE(sil.contains(at.x, at.y));
                }
                run.host->tap(at.x, at.y);
                run.host->advance(400);
                EXPECT_EQ(run.current(), "help.bodyArea");
                auto heading = run.host->findId("areaHeading");
                ASSERT_FALSE(heading.empty());
                EXPECT_EQ(dynamic_cast<engine::display::Text*>(heading.back().object)->text(),
                          body[static_cast<size_t>(n - 1)].tag);
            }
        }
        ASSERT_TRUE(run.tapId("back"));
        run.host->advance(400);
        EXPECT_EQ(run.current(), "help.body");
        EXPECT_TRUE(run.shows(app::helpContent::bodyLine(3)));
        ASSERT_TRUE(run.tapId("back"));
        run.host->advance(400);
        EXPECT_EQ(run.current(), "help_menu");
        EXPECT_TRUE(run.shows("Help with Anxiety"));
    }
}

TEST(BodyMap, APressThatLeavesItsRegionOpensNothing) {
    HelpRun run;
    run.open("help.body", 2);
    auto labels = run.host->findImage("images/help/body/areas3.png").back();
    auto r = app::helpContent::areaRegions(2, labels.centerX(), labels.centerY()).label;
    run.host->press(r.x, r.y);
    run.host->move(r.x, r.y + r.height);
    run.host->release(r.x, r.y + r.height);
    run.host->advance(400);
    EXPECT_EQ(run.current(), "help.body");
}

TEST(BodyMap, AreaTextsAndTheirTabletVariant) {
    for (const char* device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        HelpRun run(device);
        const auto& mind = run.topic(2).body[0];
        ASSERT_FALSE(mind.text[1].textiPad.empty());
        run.open("help.bodyArea", 2, Params().set("bodyArea", 1));
        const bool tablet = std::string(device) == "tablet";
        EXPECT_EQ(run.shows(mind.text[1].textiPad), tablet);
        EXPECT_EQ(run.shows(mind.text[1].text), !tablet);
        auto heading = run.host->findId("areaHeading").back().bounds;
        auto picture = run.host->findImage(mind.image).back().bounds;
        // The picture stands on the bottom bar; the heading 38 above the picture.
        auto bar = run.host->findId("back").back().bounds;
        EXPECT_NEAR(picture.yMax, tablet ? app::contentHeight - 28 : bar.yMin, 0.5);
        EXPECT_NEAR(heading.yMin, picture.yMin - 38, 0.01);
        EXPECT_NEAR(heading.xMin, app::contentWidth * 0.35f, 0.01);
    }
}

TEST(Steps, FiveOrSixEntriesAndTheRelaxButton) {
    for (const char* device : {"phone", "tablet"}) {
        HelpRun run(device);
        if (!run.engine().scenes.isRegistered("wellbeingMusic"))
            run.engine().scenes.registerScene("wellbeingMusic",
                                              [] { return std::make_unique<RelaxStandIn>(); });
        for (int t : {4, 2}) {
            SCOPED_TRACE(std::string(device) + " topic " + std::to_string(t));
            const auto& steps = run.topic(t).steps;
            run.open("help.steps", t);
            auto xs = run.dotsX();
            ASSERT_EQ(xs.size(), steps.size());
            const float w = app::contentWidth;
            // Five or six, the row is centred on the screen.
            EXPECT_NEAR((xs.front() + xs.back()) / 2, w / 2, 0.01);
            EXPECT_NEAR(xs[1] - xs[0], app::isTablet ? 12 : 24, 0.01);
            EXPECT_EQ(run.shows("Relax"), steps.size() == 6);
        }
        // Topic 2 has six: the sixth page carries the button, which opens the Relax screen.
        for (int i = 1; i < 6; ++i) {
            run.swipe(-100);
            run.host->advance(250);
        }
        EXPECT_EQ(run.page(), 6);
        RelaxStandIn::topic = -1;
        ASSERT_TRUE(run.tapShown("Relax"));
        EXPECT_EQ(run.current(), "wellbeingMusic");
        if (RelaxStandIn::topic != -1) {
            EXPECT_EQ(RelaxStandIn::topic, 2);
        }
    }
}

TEST(Steps, TitleInitialStandsOutAndOneCharacterTitleHasNothingAfter) {
    HelpRun run;
    auto& steps = run.topic(2).steps;
    steps[0].title = "C";
    steps[1].title = "\xC3\x89tape";  // an initial of two bytes stays whole
    run.open("help.steps", 2);
    auto initial = run.host->findText("C");
    ASSERT_FALSE(initial.empty());
    auto* text = dynamic_cast<engine::display::Text*>(initial.back().object);
    EXPECT_EQ(text->font(), app::bold);
    EXPECT_TRUE(run.shows("\xC3\x89"));
    EXPECT_TRUE(run.shows("tape"));
    auto e = run.host->findText("\xC3\x89").back().bounds;
    auto rest = run.host->findText("tape").back();
    EXPECT_NEAR(rest.bounds.xMin, e.xMax, 0.5);
    EXPECT_EQ(dynamic_cast<engine::display::Text*>(rest.object)->font(), app::roman);
}

TEST(HelpScreens, LeaveNothingRunningBehindThem) {
    const char* const keys[] = {"help_menu", "help.selfHelp", "help.body", "help.bodyArea",
                                "help.steps"};
    for (const char* device : {"phone", "notch", "tablet", "android"}) {
        HelpRun run(device);
        for (const char* key : keys) {
            SCOPED_TRACE(std::string(device) + " " + key);
            run.open(key, 3, Params().set("bodyArea", 2));
            // Leave in the middle of a page's settle.
            run.swipe(-100);
            run.host->advance(50);
            run.engine().scenes.gotoScene("home");
            run.host->advance(20);
            EXPECT_EQ(run.current(), "home");
            EXPECT_EQ(run.engine().scenes.hiddenCount(), 0u);
            EXPECT_EQ(run.engine().tweens.active(), 0u);
            EXPECT_EQ(run.engine().frames.active(), 0u);
            EXPECT_EQ(run.engine().timers.active(), 0u);
        }
    }
}

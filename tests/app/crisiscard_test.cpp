// The crisis card: opened from the helplines in the crisis topic's title and colours, its pages
// side by side in one strip, a swipe that turns a page only past 100 units, touches ignored
// while the strip settles, four pages whatever the card holds, and Back to the helplines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/config.hpp"
#include "app/helpers/utilities.hpp"
#include "crisis_fixture.hpp"

using namespace crisistest;
using engine::display::Color;
using engine::display::Image;
using engine::display::Text;
using shelltest::TempDir;

namespace {

void expectColor(const Color& got, const Color& want) {
    EXPECT_FLOAT_EQ(got.r, want.r);
    EXPECT_FLOAT_EQ(got.g, want.g);
    EXPECT_FLOAT_EQ(got.b, want.b);
}

// The page shown, read from the strip: where the first page's heading stands now.
float headingCentre(AppRun& run) {
    auto found = run.host->findText(app::utilities::crisisCard().at(0).title);
    return found.empty() ? -1e9f : found[0].centerX();
}

// The page the dots mark: the one drawn with the filled dot.
int markedPage(AppRun& run) {
    int marked = 0;
    for (int p = 1; p <= 4; ++p) {
        auto dot = run.host->findId("cardDot" + std::to_string(p));
        if (dot.size() == 1 &&
            static_cast<Image*>(dot[0].object)->path() == "images/help/dot2.png") {
            marked = marked ? -1 : p;
        }
    }
    return marked;
}

void expectOnPage(AppRun& run, int page) {
    const float w = app::contentWidth;
    EXPECT_FLOAT_EQ(headingCentre(run), w / 2 - static_cast<float>(page - 1) * w);
    EXPECT_EQ(markedPage(run), page);
}

// A sideways swipe across the middle of the card; negative dx goes on to the next page.
void swipe(AppRun& run, float dx) {
    const float x = app::contentWidth / 2 + (dx < 0 ? 100.0f : -100.0f);
    run.host->drag(x, app::contentHeight / 2, dx, 0, 100);
}

}  // namespace

TEST(CrisisCard, OpensFromTheHelplinesInTheCrisisTopicsTitleAndColours) {
    struct Case {
        const char* device;
        float textSize, dotWidth, dotGap;
    };
    for (const Case& c : {Case{"phone", 16, 18, 22}, Case{"tablet", 10, 9 * 0.7f, 11}}) {
        SCOPED_TRACE(c.device);
        TempDir docs;
        AppRun run(docs.path, c.device);
        open(run, "crisis", 5);
        ASSERT_TRUE(run.tapText("Advice in a Crisis"));
        run.host->advance(400);
        ASSERT_EQ(run.current(), "crisiscard");

        const auto* topic = app::utilities::topic(5);
        const auto colors = app::topicColors(5);
        auto title = run.host->findText(app::isTablet ? topic->pageTitleiPad : topic->pageTitle);
        ASSERT_EQ(title.size(), 1u);
        expectColor(title[0].object->fill, colors.foreground);
        EXPECT_EQ(static_cast<Text*>(title[0].object)->font(), app::thin);
        // The bars take the topic's background, the page area is white.
        bool headerFilled = false, whitePage = false;
        for (const auto& f : run.host->shown()) {
            if (f.object->kind() != engine::display::Kind::rect) continue;
            if (f.bounds.yMin == 0 && f.bounds.height() == app::headerHeightSafe) {
                expectColor(f.object->fill, colors.background);
                headerFilled = true;
            }
            if (f.bounds.height() == app::contentHeight && f.object->alpha == 1) {
                expectColor(f.object->fill, {1, 1, 1, 1});
                whitePage = true;
            }
        }
        EXPECT_TRUE(headerFilled);
        EXPECT_TRUE(whitePage);

        // Every page is laid out, one screen width apart, in the foreground colour.
        const auto& card = app::utilities::crisisCard();
        for (size_t i = 0; i < card.size(); ++i) {
            auto heading = run.host->findText(card[i].title);
            ASSERT_EQ(heading.size(), 1u) << card[i].title;
            EXPECT_FLOAT_EQ(heading[0].centerX(),
                            app::contentWidth / 2 + static_cast<float>(i) * app::contentWidth);
            EXPECT_FLOAT_EQ(heading[0].bounds.yMax, app::yTopSafe + 105);
            expectColor(heading[0].object->fill, colors.text());
            auto item = run.host->findText(card[i].content.at(1).text);
            ASSERT_FALSE(item.empty());
            EXPECT_EQ(static_cast<Text*>(item[0].object)->size(), c.textSize);
        }
        auto first = run.host->findId("cardDot1"), second = run.host->findId("cardDot2");
        ASSERT_EQ(first.size(), 1u);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_NEAR(first[0].bounds.width(), c.dotWidth, 0.01);
        EXPECT_NEAR(second[0].centerX() - first[0].centerX(), c.dotGap, 0.01);
        expectColor(first[0].object->fill, colors.foreground);
        EXPECT_EQ(markedPage(run), 1);
    }
}

TEST(CrisisCard, ASwipeTurnsAPageOnlyWhenItTravelsMoreThanAHundredUnits) {
    struct Step {
        float dx;
        int page;
    };
    // dx is release x - press x: a swipe to the left (negative) goes on to the next page.
    const Step steps[] = {
        {-100, 1}, {101, 1},   // exactly 100 springs back; there is nothing before page 1
        {-101, 2}, {100, 2},   // 101 turns the page; 100 back springs back too
        {-101, 3}, {-101, 4},  //
        {-300, 4},             // nothing after page 4
        {101, 3},
    };
    TempDir docs;
    AppRun run(docs.path);
    open(run, "crisiscard", 5);
    expectOnPage(run, 1);
    for (const Step& s : steps) {
        SCOPED_TRACE("swipe " + std::to_string(s.dx) + " to page " + std::to_string(s.page));
        swipe(run, s.dx);
        run.host->advance(250);
        expectOnPage(run, s.page);
    }
}

TEST(CrisisCard, TheStripFollowsTheFingerEvenPastTheLastPageThenSpringsBack) {
    TempDir docs;
    AppRun run(docs.path);
    open(run, "crisiscard", 5);
    for (int i = 0; i < 3; ++i) {
        swipe(run, -150);
        run.host->advance(250);
    }
    expectOnPage(run, 4);
    const float settled = headingCentre(run), x = app::contentWidth / 2;
    run.host->press(x, 300);
    run.host->move(x - 80, 300);
    EXPECT_FLOAT_EQ(headingCentre(run), settled - 80);
    run.host->move(x - 200, 300);
    EXPECT_FLOAT_EQ(headingCentre(run), settled - 200);
    run.host->release(x - 200, 300);
    run.host->advance(250);
    expectOnPage(run, 4);
}

TEST(CrisisCard, TouchesWhileTheStripSettlesAreIgnored) {
    TempDir docs;
    AppRun run(docs.path);
    open(run, "crisiscard", 5);
    swipe(run, -150);
    // The dots change only once the strip has settled.
    EXPECT_EQ(markedPage(run), 1);
    // A second swipe inside the 200 ms of settling neither turns nor holds the strip.
    swipe(run, -150);
    run.host->advance(250);
    expectOnPage(run, 2);
    // After settling the card answers again.
    swipe(run, -150);
    run.host->advance(250);
    expectOnPage(run, 3);
}

TEST(CrisisCard, PageFourIsTheLastWhateverTheCardHolds) {
    std::string pages = "[";
    for (int p = 1; p <= 6; ++p) {
        pages += std::string(p > 1 ? "," : "") + R"({"title": "Page )" + std::to_string(p) +
                 R"(", "content": [{"text": "Heading", "subtitle": true}, {"text": "Body"}]})";
    }
    AssetsWith assets("crisisCard.json", pages + "]");
    TempDir docs;
    AppRun run(docs.path);
    open(run, "crisiscard", 5);
    ASSERT_EQ(app::utilities::crisisCard().size(), 6u);
    // Every page is laid out, but four dots stand and paging stops at the fourth.
    for (int p = 1; p <= 6; ++p)
        EXPECT_EQ(run.host->findText("Page " + std::to_string(p)).size(), 1u);
    EXPECT_TRUE(run.host->findId("cardDot5").empty());
    for (int i = 0; i < 5; ++i) {
        swipe(run, -150);
        run.host->advance(250);
    }
    expectOnPage(run, 4);
}

TEST(CrisisCard, BackGoesToTheHelplinesOfTheCrisisTopic) {
    TempDir docs;
    AppRun run(docs.path);
    std::vector<int> crisis;
    open(run, "crisiscard", 5);
    swipe(run, -150);
    run.host->advance(250);
    standIn(run, "crisis", crisis);
    ASSERT_TRUE(run.tapId("back"));
    run.host->advance(400);
    EXPECT_EQ(run.current(), "crisis");
    EXPECT_EQ(crisis, std::vector<int>{5});
}

TEST(CrisisCard, BothCrisisScreensLeaveNothingRunningBehindThem) {
    for (const char* device : {"phone", "notch", "tablet", "android"}) {
        SCOPED_TRACE(device);
        TempDir docs;
        AppRun run(docs.path, device);
        for (const char* key : {"crisis", "crisiscard"}) {
            SCOPED_TRACE(key);
            open(run, key, 5);
            ASSERT_EQ(run.current(), key);
            // Leave in the middle of a page's settle.
            swipe(run, -150);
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

// The shipped content tables load cleanly and hold what the screens rely on; faults in the files
// are logged with the file's name and cost only the bad entry.
#include "app/content/Content.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace app::content;

namespace {

// The shipped tables, found from this file's place in the source tree so that every build
// directory tests the files that are committed.
fs::path shippedDir() {
    // Climbs from this source file's folder towards the root and returns the first assets/content
    // that holds topics.json. A relative __FILE__ ends the climb when the path runs empty, an
    // absolute one at the break below.
    for (fs::path dir = fs::path(__FILE__).parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (fs::is_regular_file(dir / "assets/content/topics.json")) return dir / "assets/content";
        // The root is its own parent, so without this the path would never become empty and the
        // loop would not end.
        if (dir == dir.parent_path()) break;
    }
    // An empty path means not found; SetUpTestSuite checks for it before loading.
    return {};
}

// One load's result: the tables, and the lines logged while they were read, in the order they were
// reported.
struct Loaded {
    Content content;
    std::vector<std::string> log;
};

// The callback appends to the local's log by reference, so it is good only for the length of the
// loadContent call.
Loaded load(const fs::path& dir) {
    Loaded loaded;
    loaded.content =
        loadContent(dir.string(), [&](const std::string& line) { loaded.log.push_back(line); });
    return loaded;
}

// Ends each line with a newline and gives "" for an empty log. Comparing or streaming the result
// makes a failed check print the whole log instead of just a count.
std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    return all;
}

// Scales 0 to 255 channels to the 0 to 1 range the tables use, so 255 becomes 1.0 and 60 about
// 0.235.
Rgb of255(int r, int g, int b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}

// Compares with a few units of float rounding allowed, because a value such as 236 / 255 has no
// exact float.
void expectColour(const Rgb& got, const Rgb& want) {
    EXPECT_FLOAT_EQ(got.r, want.r);
    EXPECT_FLOAT_EQ(got.g, want.g);
    EXPECT_FLOAT_EQ(got.b, want.b);
}

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted by how
// bright the eye finds it. The weights add up to 1, so black gives 0 and white gives 1.
double luminance(const Rgb& c) {
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// WCAG contrast ratio, from 1 for equal colours to 21 for black on white (1.05 / 0.05). The swap
// puts the lighter colour on top, so the order of the arguments does not matter.
double contrast(const Rgb& a, const Rgb& b) {
    double la = luminance(a), lb = luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// Loads the shipped tables once for the whole suite and shares them through a static pointer. The
// tests only read them, which keeps them independent of the order they run in.
class ContentShipped : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_FALSE(shippedDir().empty()) << "assets/content not found above " << __FILE__;
        loaded = new Loaded(load(shippedDir()));
    }
    static void TearDownTestSuite() {
        delete loaded;
        loaded = nullptr;
    }
    static const Content& content() { return loaded->content; }
    static Loaded* loaded;
};
Loaded* ContentShipped::loaded = nullptr;

}  // namespace

TEST_F(ContentShipped, LoadsWithoutALogLine) {
    // Compared as text rather than by count, so a failure shows which entries were complained
    // about.
    EXPECT_EQ(joined(loaded->log), "");
    EXPECT_EQ(content().menuInfo.size(), 6u);
    EXPECT_GE(content().healthTip.size(), 20u);
    EXPECT_EQ(content().crisisCard.size(), 4u);
    EXPECT_EQ(content().helplines.size(), 3u);
    EXPECT_EQ(content().bodyAreas.size(), 6u);
    EXPECT_EQ(content().reminderSounds.size(), 5u);
    EXPECT_EQ(content().repeatTimes.size(), 4u);
    EXPECT_EQ(content().songs.size(), 3u);
}

TEST_F(ContentShipped, TopicsOpenTheirScreensInTableOrder) {
    // Topics 2 to 4 share one scene, so the order of the table is what tells them apart. Other
    // tests rely on that and reach the help topics as indexes 1 to 3.
    const char* scenes[] = {"wellbeing", "help_menu", "help_menu",
                            "help_menu", "crisis",    "ferrowdale"};
    ASSERT_EQ(content().menuInfo.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const Topic& topic = content().menuInfo[i];
        // Counts from 1, as the loader's own log lines do.
        SCOPED_TRACE("topic " + std::to_string(i + 1));
        EXPECT_EQ(topic.sceneName, scenes[i]);
        EXPECT_FALSE(topic.text.empty());
        EXPECT_FALSE(topic.image.empty());
        EXPECT_FALSE(topic.pageTitle.empty());
        EXPECT_FALSE(topic.pageTitleiPad.empty());
        // Titles and captions in the foreground colour must be readable on the topic's own
        // background, on home's background and as white text on a tinted disc.
        EXPECT_GE(contrast(topic.sceneForegroundColor, topic.sceneBackgroundColor), 4.5);
        // 4.5 is the WCAG AA minimum for text of normal size. The ratio is symmetric, so the check
        // against white below covers both coloured text on white and white text on the colour.
        EXPECT_GE(contrast(topic.sceneForegroundColor, of255(232, 246, 245)), 4.5);
        EXPECT_GE(contrast(topic.sceneForegroundColor, {1, 1, 1}), 4.5);
    }
    // The body map's topic line names the topic the same way the titles do.
    EXPECT_EQ(content().menuInfo[1].pageTitle, "Stress");
    EXPECT_EQ(content().menuInfo[2].pageTitle, "Anxiety");
    EXPECT_EQ(content().menuInfo[3].pageTitle, "Depression");
    // The trust's tile and menu item share the colours of the trust's screens.
    expectColour(content().menuInfo[5].sceneBackgroundColor, of255(236, 234, 242));
    expectColour(content().menuInfo[5].sceneForegroundColor, of255(60, 46, 122));
}

TEST_F(ContentShipped, HelpTopicsHaveEveryHelpScreensTable) {
    // Gathered over all three topics: a sixth step is optional for each, but at least one topic
    // must have it so that the closing page is in use somewhere.
    bool someClosingPage = false;
    // Indexes 1 to 3 are the topics that open help_menu. Reading them with at() makes a short
    // table fail the test with an exception instead of reading past its end.
    for (std::size_t i = 1; i <= 3; ++i) {
        const Topic& topic = content().menuInfo.at(i);
        SCOPED_TRACE(topic.pageTitle);
        ASSERT_EQ(topic.selfHelp.size(), 4u);
        // Reset for each topic, so one topic's links cannot stand in for another's.
        bool someLinks = false;
        for (const AdvicePage& page : topic.selfHelp) {
            EXPECT_FALSE(page.text.empty());
            // A page without links makes no offer, so its pdfLink is not checked.
            if (page.links.empty()) continue;
            someLinks = true;
            EXPECT_TRUE(page.pdfLink.starts_with("https://")) << page.pdfLink;
            for (const Link& link : page.links) {
                EXPECT_TRUE(link.link.starts_with("www.")) << link.link;
                EXPECT_FALSE(link.text.empty());
            }
        }
        EXPECT_TRUE(someLinks) << "no page offers the self-help guide";
        ASSERT_GE(topic.steps.size(), 5u);
        ASSERT_LE(topic.steps.size(), 6u);
        someClosingPage = someClosingPage || topic.steps.size() == 6;
        ASSERT_EQ(topic.body.size(), 6u);
        // A topic's body entries must run in the same order as bodyAreas, so that one index means
        // the same area in both tables. The layout test below depends on this when it pairs them
        // by index.
        for (std::size_t a = 0; a < 6; ++a) {
            EXPECT_EQ(topic.body[a].tag, content().bodyAreas[a].tag);
            EXPECT_EQ(topic.body[a].image, content().bodyAreas[a].image);
        }
    }
    EXPECT_TRUE(someClosingPage);
    // Only stress's second advice page carries the bold line that opens the body map.
    for (std::size_t i = 1; i <= 3; ++i) {
        for (std::size_t p = 0; p < 4; ++p) {
            // Checks both ways: the flag must be set on topic index 1, page index 1, and clear on
            // the other eleven pages.
            EXPECT_EQ(content().menuInfo[i].selfHelp[p].boldLink, i == 1 && p == 1);
        }
    }
}

TEST_F(ContentShipped, BodyAreasHaveTheirPicturesPlacesAndParts) {
    // What one area should hold. The parts count applies to that area's text in each of the three
    // help topics.
    struct Want {
        const char* tag;
        const char* image;
        Size wh;
        std::size_t parts;
    };
    const Want want[] = {
        {"Mind", "images/help/body/bodyMind.png", {186, 337}, 2},
        {"Heart & Lungs", "images/help/body/bodyChest.png", {150, 390}, 2},
        {"Adrenal Glands", "images/help/body/bodyAdrenal.png", {160, 380}, 1},
        {"Bladder", "images/help/body/bodyBladder.png", {200, 380}, 1},
        {"Hands", "images/help/body/bodyHands.png", {160, 380}, 2},
        {"Muscles", "images/help/body/bodyMuscles.png", {150, 380}, 1},
    };
    // A phone of 320 x 570 with no insets: picture's left, top and the heading's corner.
    const Metrics phone{320, 570, 44, 44};
    // The mind stands on the bottom bar: 570 - 44 = 526, less its height of 337, puts its top at
    // 189, with the heading 38 higher at 151. The others are centred on 570 / 2 = 285, so the
    // 390-high chest starts at 285 - 195 = 90.
    const BodyAreaPlace places[] = {
        {0, 526 - 337, 112, 526 - 337 - 38},
        {0, 285 - 195, 160, 80},
        {0, 285 - 190, 160, 80},
        {0, 285 - 190, 154, 325},
        {0, 285 - 190, 160, 80},
        {0, 285 - 190, 150, 309},
    };
    ASSERT_EQ(content().bodyAreas.size(), 6u);
    for (std::size_t a = 0; a < 6; ++a) {
        const BodyArea& area = content().bodyAreas[a];
        SCOPED_TRACE(want[a].tag);
        EXPECT_EQ(area.tag, want[a].tag);
        EXPECT_EQ(area.image, want[a].image);
        EXPECT_EQ(area.wh.width, want[a].wh.width);
        EXPECT_EQ(area.wh.height, want[a].wh.height);
        // Only the mind has an empty align; that is the area placed from the bottom rather than
        // centred.
        EXPECT_EQ(area.align, a == 0 ? "" : "center");
        // No scale is applied by hand here: the expected places hold for pictures at the heights
        // listed above.
        const BodyAreaPlace got = placeBodyArea(area, phone);
        EXPECT_FLOAT_EQ(got.imageLeft, places[a].imageLeft);
        EXPECT_FLOAT_EQ(got.imageTop, places[a].imageTop);
        EXPECT_FLOAT_EQ(got.tagX, places[a].tagX);
        EXPECT_FLOAT_EQ(got.tagY, places[a].tagY);
        // On a tablet's shorter space (64 to 452) each picture stays whole between the bars.
        const BodyAreaPlace tablet = placeBodyArea(area, {360, 480, 64, 28});
        // The room is 452 - 64 = 388, so the 390-high chest has to shrink. The 380-high ones would
        // fit, but centring them on 480 / 2 = 240 would start them at 50, under the top bar, so
        // they must also be moved or shrunk.
        EXPECT_GE(tablet.imageTop, 64.0f);
        EXPECT_LE(tablet.imageTop + area.wh.height * tablet.scale, 452.0f);

        for (std::size_t t = 1; t <= 3; ++t) {
            const BodyArea& texts = content().menuInfo.at(t).body.at(a);
            // Must stop the test on a mismatch, because the code below indexes the parts directly.
            ASSERT_EQ(texts.text.size(), want[a].parts) << content().menuInfo[t].pageTitle;
            for (std::size_t p = 0; p < texts.text.size(); ++p) {
                const BodyPart& part = texts.text[p];
                EXPECT_FALSE(part.text.empty());
                // Below the mind, bold lines start on a new line, except the second part of
                // the heart and lungs, which follows its first part's text directly.
                if (a > 0) {
                    // Equality of two booleans tests both directions: the excepted part must not
                    // start with a newline, and the others must. An empty bold would therefore
                    // fail for the others.
                    EXPECT_EQ(part.bold.starts_with("\n"), !(a == 1 && p == 1));
                }
            }
            // The mind's bullets step to the right on phones and stand flush on tablets.
            if (a == 0) {
                EXPECT_EQ(texts.text[0].bold, "");
                // The phone text indents its bullets with three spaces after the line break. The
                // tablet text must exist as well and have no line break followed by a space.
                EXPECT_NE(texts.text[1].text.find("\n   \u2022"), std::string::npos);
                EXPECT_FALSE(texts.text[1].textiPad.empty());
                EXPECT_EQ(texts.text[1].textiPad.find("\n "), std::string::npos);
            }
        }
    }
}

TEST_F(ContentShipped, FixedTablesHoldTheirExactValues) {
    const std::pair<const char*, const char*> sounds[] = {
        {"Birthday", "1dbday.caf"},   {"Boing", "1sound6.caf"},      {"Ring", "1collect.caf"},
        {"Trumpet", "1victory1.caf"}, {"Woo Hoo!", "1Victory2.caf"},
    };
    // Name and file are matched by position, so the order of the list is checked too. The
    // comparison is case-sensitive: "1victory1.caf" and "1Victory2.caf" differ in their capital.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(content().reminderSounds.at(i).name, sounds[i].first);
        EXPECT_EQ(content().reminderSounds.at(i).file, sounds[i].second);
    }
    const std::pair<const char*, int> repeats[] = {
        {"Never", 0}, {"Daily", 29}, {"Weekly", 11}, {"Monthly", 11}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(content().repeatTimes.at(i).name, repeats[i].first);
        EXPECT_EQ(content().repeatTimes.at(i).amount, repeats[i].second);
    }
    // These rows fill Song by position, so a member added or moved in that struct shifts the
    // values here.
    const Song songs[] = {
        {"sounds/rapid.mp3", "Rapid Relaxation", "01:43",
         "A quick technique to help you control your breathing: useful when you're feeling "
         "tense or beginning to panic."},
        {"sounds/anxiety.mp3", "Diaphragmatic Breathing", "03:18",
         "A short guide to diaphragmatic breathing: useful when you're feeling tired, irritable "
         "or stressed."},
        {"sounds/relax.mp3", "Progressive Muscle Relaxation", "11:04",
         "A longer track for deeper relaxation: useful when you have a little more time to "
         "spend on yourself."},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(content().songs.at(i).song, songs[i].song);
        EXPECT_EQ(content().songs.at(i).title, songs[i].title);
        EXPECT_EQ(content().songs.at(i).artist, songs[i].artist);
        EXPECT_EQ(content().songs.at(i).desc, songs[i].desc);
    }
}

// Lengths the screens have room for on a 320-wide phone: these catch a text that would run
// off its page or over the picture long before anyone looks at a screenshot.
TEST_F(ContentShipped, TextsFitTheirScreens) {
    for (const std::string& tip : content().healthTip) EXPECT_LE(tip.size(), 170u) << tip;
    for (const CrisisPage& page : content().crisisCard) {
        EXPECT_LE(page.title.size(), 22u) << page.title;
        // The items share one page, so their lengths are limited together rather than one by one.
        std::size_t total = 0;
        for (const CrisisItem& item : page.content) total += item.text.size();
        EXPECT_LE(total, 420u) << page.title;
    }
    for (std::size_t t = 1; t <= 3; ++t) {
        const Topic& topic = content().menuInfo.at(t);
        // "Help with " takes 10 of the 20, leaving 10 for the title, which "Depression" fills
        // exactly.
        EXPECT_LE(("Help with " + topic.pageTitle).size(), 20u);
        for (const AdvicePage& page : topic.selfHelp) {
            // A page with links gives up room to them, so its text may be 260 long instead of 420.
            EXPECT_LE(page.text.size() + page.textbold.size(), page.links.empty() ? 420u : 260u)
                << page.title;
            for (const Link& link : page.links) EXPECT_LE(link.link.size(), 40u) << link.link;
            // An inline bold link starts 116 units in, so the paragraph's last line is short.
            if (page.boldLink) {
                // Length of the text after the last newline: for "abc\nde" it is 6 - 3 - 1 = 2.
                // With no newline rfind gives npos, and the unsigned sum wraps round to the full
                // length, so a single-line text is measured whole.
                EXPECT_LE(page.text.size() - page.text.rfind('\n') - 1, 16u);
            }
        }
        for (const Step& step : topic.steps) EXPECT_LE(step.text.size(), 200u) << step.text;
        for (std::size_t a = 0; a < topic.body.size(); ++a) {
            // Bold and plain text of an area are shown together and so are added up; the separate
            // tablet text is not counted.
            std::size_t total = 0;
            for (const BodyPart& part : topic.body[a].text)
                total += part.bold.size() + part.text.size();
            // Bladder and Muscles start half-way down the screen.
            EXPECT_LE(total, a == 3 || a == 5 ? 130u : 280u) << topic.body[a].tag;
        }
    }
}

namespace {

// A copy of the shipped tables in a fresh folder, to be broken one file at a time.
class ContentFaults : public ::testing::Test {
  protected:
    // Also called by hand at the start of each case in the table-driven tests, to undo the
    // previous case's damage. It must therefore work on a folder that already exists.
    void SetUp() override {
        // The test's name and the process id keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("brivolen-content-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()));
        // Clears what an earlier case left behind; copy_file would otherwise throw on finding its
        // target already there.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Expects a flat folder of files, since copy_file fails on a subfolder.
        for (const auto& entry : fs::directory_iterator(shippedDir())) {
            fs::copy_file(entry.path(), dir / entry.path().filename());
        }
    }
    void TearDown() override { fs::remove_all(dir); }

    // Replaces the file with exactly these bytes. A bare string literal would fit this overload
    // and the JSON one equally well, so callers wrap literals in std::string.
    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary and closes at the end of the statement, so the text is on disk
        // before a load reads it.
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << text;
    }
    nlohmann::json read(const std::string& name) {
        // Throws if the file does not parse, so a table has to be read before it is broken as
        // text.
        return nlohmann::json::parse(std::ifstream(dir / name));
    }
    // Passes the dumped std::string to the text overload, which matches exactly, so this does not
    // call itself.
    void write(const std::string& name, const nlohmann::json& value) { write(name, value.dump()); }

    fs::path dir;
};

}  // namespace

TEST_F(ContentFaults, MissingOrMalformedFileLogsItAndKeepsTheOthers) {
    const struct {
        const char* file;
        const char* text;  // null: the file is removed
        const char* expected;
    } cases[] = {
        {"healthTips.json", nullptr, "content: healthTips.json: missing"},
        {"healthTips.json", "[\"Drink water.\",", "content: healthTips.json: not valid JSON"},
        {"crisisCard.json", "{\"title\": \"x\"}", "content: crisisCard.json: should hold a list"},
        {"songs.json", "", "content: songs.json: not valid JSON"},
        {"topics.json", "[{\"text\": \"Stress\" \"sceneName\": 1}]",
         "content: topics.json: not valid JSON"},
    };
    // Several cases break the same file, so each one starts again from a full, fresh copy.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + (c.text ? c.text : "(removed)"));
        SetUp();
        // Null and "" are different cases: a removed file is reported as missing, an empty one as
        // not valid JSON.
        if (c.text == nullptr) {
            fs::remove(dir / c.file);
        } else {
            write(c.file, std::string(c.text));
        }
        Loaded loaded = load(dir);
        const std::string file = c.file;
        // Exactly one line: a fault in one of these files must not set off complaints about
        // another.
        ASSERT_EQ(loaded.log.size(), 1u) << joined(loaded.log);
        // rfind with position 0 can match only at the start, so this is a prefix test. The rest of
        // the line may carry detail, such as where parsing stopped.
        EXPECT_EQ(loaded.log[0].rfind(c.expected, 0), 0u) << loaded.log[0];
        // Each of these four checks works both ways: the table is empty when its own file was
        // broken and filled when another was.
        EXPECT_EQ(loaded.content.healthTip.empty(), file == "healthTips.json");
        EXPECT_EQ(loaded.content.crisisCard.empty(), file == "crisisCard.json");
        EXPECT_EQ(loaded.content.songs.empty(), file == "songs.json");
        EXPECT_EQ(loaded.content.menuInfo.empty(), file == "topics.json");
        EXPECT_EQ(loaded.content.reminderSounds.size(), 5u);
    }
}

TEST_F(ContentFaults, MalformedJsonNamesWhereItBroke) {
    write("crisisCard.json", std::string("[\n  {\"title\": \"Keeping safe\",\n   content: []}\n]"));
    Loaded loaded = load(dir);
    ASSERT_EQ(loaded.log.size(), 1u) << joined(loaded.log);
    EXPECT_NE(loaded.log[0].find("line 3"), std::string::npos) << loaded.log[0];
}

TEST_F(ContentFaults, BadEntryIsLeftOutAndTheRestKept) {
    // One fault: breakIt edits the parsed table before it is written back, and check looks at what
    // was loaded from it. The lambdas capture nothing, which lets them be stored as plain function
    // pointers.
    struct Case {
        const char* file;
        const char* expected;
        void (*breakIt)(nlohmann::json&);
        void (*check)(const Content&);
    };
    // Log lines count from 1 and the JSON indexes from 0, so j[1]["content"][2] is reported as
    // "page 2, content 3". The loss is confined to the smallest entry that holds the fault.
    const Case cases[] = {
        {"crisisCard.json",
         "content: crisisCard.json: page 2, content 3: \"text\" should be text but is a number",
         [](nlohmann::json& j) { j[1]["content"][2]["text"] = 5; },
         [](const Content& c) {
             // An assert inside a check leaves only that lambda; the loop goes on to its remaining
             // checks and cases.
             ASSERT_EQ(c.crisisCard.size(), 4u);
             EXPECT_EQ(c.crisisCard[1].content.size(), 5u);
         }},
        {"healthTips.json",
         "content: healthTips.json: tip 3: should be a non-empty text but is an object",
         [](nlohmann::json& j) { j[2] = nlohmann::json::object(); },
         [](const Content& c) { EXPECT_GE(c.healthTip.size(), 19u); }},
        {"topics.json", "content: topics.json: topic 2, selfHelp 1: \"text\" is missing",
         [](nlohmann::json& j) { j[1]["selfHelp"][0].erase("text"); },
         [](const Content& c) {
             // The page goes, the topic keeps its place and its other tables.
             EXPECT_EQ(c.menuInfo.size(), 6u);
             // One of four pages is gone, and the pages after it move up by one.
             EXPECT_EQ(c.menuInfo[1].selfHelp.size(), 3u);
             EXPECT_EQ(c.menuInfo[1].body.size(), 6u);
         }},
        {"topics.json",
         "content: topics.json: topic 4: \"sceneForegroundColor\" should be three numbers",
         [](nlohmann::json& j) { j[3]["sceneForegroundColor"] = "orange"; },
         [](const Content& c) {
             // A bad colour does not cost the topic its place. If it did, the later topics would
             // move up and index 4 would no longer be crisis.
             ASSERT_EQ(c.menuInfo.size(), 6u);
             EXPECT_EQ(c.menuInfo[3].pageTitle, "Depression");
             EXPECT_EQ(c.menuInfo[4].sceneName, "crisis");
         }},
        {"topics.json", "content: topics.json: topic 3: unknown field \"pagetitle\"",
         [](nlohmann::json& j) { j[2]["pagetitle"] = "Worry"; },
         [](const Content& c) { EXPECT_EQ(c.menuInfo.at(2).pageTitle, "Anxiety"); }},
        {"topics.json",
         "content: topics.json: topic 2, selfHelp 4, links 1: \"link\" should have no scheme",
         [](nlohmann::json& j) {
             j[1]["selfHelp"][3]["links"][0]["link"] = "https://www.nhs.uk/mental-health";
         },
         [](const Content& c) {
             // This fault is repaired rather than dropped: the line is logged and the link stays,
             // with its scheme removed.
             EXPECT_EQ(c.menuInfo.at(1).selfHelp.at(3).links.at(0).link,
                       "www.nhs.uk/mental-health");
         }},
        {"topics.json", "content: topics.json: topic 3, body 2: no body area \"Heart\"",
         [](nlohmann::json& j) { j[2]["body"][1]["tag"] = "Heart"; },
         [](const Content& c) { EXPECT_EQ(c.menuInfo.at(2).body.size(), 5u); }},
        {"bodyAreas.json", "content: bodyAreas.json: area 4: \"tagY\" should be a number or",
         [](nlohmann::json& j) {
             // The double braces build an object with the single key "of", a form of tagY that the
             // loader has to refuse.
             j[3]["tagY"] = {{"of", "screenDepth"}};
         },
         [](const Content& c) {
             // Here the whole area goes, so six become five and Hands moves from index 4 to index
             // 3.
             EXPECT_EQ(c.bodyAreas.size(), 5u);
             EXPECT_EQ(c.bodyAreas[3].tag, "Hands");
         }},
        {"repeatTimes.json",
         "content: repeatTimes.json: repeat 2: \"amount\" should be a whole number",
         [](nlohmann::json& j) { j[1]["amount"] = "29"; },
         [](const Content& c) { EXPECT_EQ(c.repeatTimes.size(), 3u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        SetUp();
        nlohmann::json table = read(c.file);
        c.breakIt(table);
        write(c.file, table);
        Loaded loaded = load(dir);
        // More than one line is allowed, because a fault can have consequences: with Bladder left
        // out, the topics still name that tag. The fault itself must be logged first.
        ASSERT_GE(loaded.log.size(), 1u);
        EXPECT_EQ(loaded.log[0].rfind(c.expected, 0), 0u) << joined(loaded.log);
        c.check(loaded.content);
        // No case touches songs.json, so its table shows that the other files still load in full.
        EXPECT_EQ(loaded.content.songs.size(), 3u);
    }
}

TEST_F(ContentFaults, CountsTheScreensCannotShowAreLogged) {
    nlohmann::json topics = read("topics.json");
    // Repeats the first area to make seven, one more than the body map can place.
    topics[1]["body"].push_back(topics[1]["body"][0]);
    // Erasing index 4 twice takes the fifth step and then the sixth, which has moved into its
    // place: 6, 5, 4. This needs topic 3 to ship with six steps, as the second erase would throw
    // if there were only five.
    topics[2]["steps"].erase(4);
    topics[2]["steps"].erase(4);
    write("topics.json", topics);
    nlohmann::json card = read("crisisCard.json");
    card.erase(3);
    write("crisisCard.json", card);

    Loaded loaded = load(dir);
    // The whole log is compared, which fixes the wording and the order, with the topics' lines
    // ahead of the crisis card's.
    EXPECT_EQ(joined(loaded.log),
              "content: topics.json: topic 2: 7 body areas, the body map has places for six; "
              "the rest are left out\n"
              "content: topics.json: topic 3: 4 steps, the screen needs five\n"
              "content: crisisCard.json: 3 pages, the screens show 4\n");
    // Too many entries are cut to what fits, while tables that are too short are logged and kept
    // as they are, as the next two checks show.
    EXPECT_EQ(loaded.content.menuInfo[1].body.size(), 6u);
    EXPECT_EQ(loaded.content.menuInfo[2].steps.size(), 4u);
    EXPECT_EQ(loaded.content.crisisCard.size(), 3u);
}

TEST(ContentLoad, MissingFolderLogsEveryFileAndGivesEmptyTables) {
    std::vector<std::string> log;
    Content content = loadContent("/nonexistent/brivolen/content",
                                  [&](const std::string& line) { log.push_back(line); });
    // A folder that does not exist is no exception to the caller: loadContent returns normally
    // with empty tables and leaves it to the log to tell why.
    EXPECT_TRUE(content.menuInfo.empty());
    EXPECT_TRUE(content.healthTip.empty());
    EXPECT_TRUE(content.songs.empty());
    EXPECT_EQ(log.size(), 8u) << joined(log);  // one line per file
    // No log function at all is allowed too.
    Content quiet = loadContent("/nonexistent/brivolen/content", nullptr);
    // All eight files are missing here as well, so the loader has something to report and must
    // still finish with nowhere to send it.
    EXPECT_TRUE(quiet.reminderSounds.empty());
}

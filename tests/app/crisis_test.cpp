// The helplines screen: the lines as the trust confirmed them, dialling only after "Call", the
// text-only tablet, Back and the way on to the card; and the rule that turns a shown number
// into the address the telephone rings, with the content check built on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/config.hpp"
#include "app/content/Content.hpp"
#include "crisis_fixture.hpp"

using namespace crisistest;
using shelltest::TempDir;

namespace {

// Expected texts of one helpline row. The label, number and hours are looked up exactly as
// written, so the label keeps its trailing space.
struct Line {
    const char* name;
    const char* label;
    const char* number;
    const char* hours;
    // What must reach openedUrls after "Call". It is written out here, not computed with
    // dialAddress, so a change to that rule also shows up in the screen tests.
    const char* address;
};

// The lines as they stand today, top to bottom.
const Line shipped[] = {
    {"The Samaritans", "The Samaritans: ", "116 123", "(24 Hours)", "tel:116123"},
    {"SANELINE", "SANELINE: ", "0300 304 7000", "(4pm - 10pm every day)", "tel:+443003047000"},
    {"Mind Helpline", "Mind Helpline: ", "0300 123 3393", "(Mon - Fri: 9am - 6pm)",
     "tel:+443001233393"},
};

// Returns a new vector at each call, so ask again after a tap or a press: a result kept from
// before does not follow the alerts that stand now.
std::vector<std::shared_ptr<engine::native::Alert>> alerts(AppRun& run) {
    return run.engine().alerts.standing();
}

}  // namespace

// Spaces are dropped first. A leading 0 then gives way to +44 if nine or ten digits follow it;
// without a leading 0, three to six digits pass unchanged. So "0800 111 999" becomes 0800111999,
// loses its 0 and rings as +44800111999.
TEST(DialRule, TurnsTheShownNumberIntoTheAddressThatRings) {
    struct Case {
        const char* number;
        // Empty when the number must be refused; an empty address string would not compare equal
        // to it.
        std::optional<std::string> address;
    };
    // The refused numbers sit just outside each limit: eight and eleven digits after the zero, and
    // two and seven digits for a short number. A hyphen, a plus sign or a letter refuses the whole
    // number instead of being skipped like a space.
    const Case cases[] = {
        {"0300 123 3393", "tel:+443001233393"},
        {"01632 960 123", "tel:+441632960123"},  // ten digits after the zero
        {"0800 111 999", "tel:+44800111999"},    // nine digits after the zero
        {"116 123", "tel:116123"},               // a short number keeps no country code
        {"999", "tel:999"},
        {"  0300  304 7000 ", "tel:+443003047000"},  // stray spaces
        {"0300 123 33", std::nullopt},               // a digit short
        {"0300 123 33933", std::nullopt},            // a digit too many
        {"0300-123-3393", std::nullopt},
        {"+44 300 123 3393", std::nullopt},
        {"0300 123 339O", std::nullopt},  // a letter O for a nought
        {"12", std::nullopt},
        {"1234567", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // The quotes make stray spaces and the empty number visible in a failure message.
        SCOPED_TRACE(std::string("\"") + c.number + "\"");
        EXPECT_EQ(app::content::dialAddress(c.number), c.address);
    }
}

// The two kinds of fault are treated differently: B's number has only eight digits after the zero,
// so the line goes, while C's impossible date, 30 February, is reported but the line stays.
TEST(DialRule, TheContentCheckLeavesOutALineThatCannotRing) {
    TempDir dir;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before loadContent reads it.
    std::ofstream(dir.path / "helplines.json") << R"json([
        {"name": "A", "label": "A: ", "number": "0300 123 3393", "hours": "(24 Hours)",
        "confirmed" : "2026-11-02"
},
        {"name": "B", "label": "B: ", "number": "0300 123 33", "hours": "(24 Hours)",
         "confirmed": "2026-11-02"},
        {"name": "C", "label": "C: ", "number": " 116  123", "hours": "(24 Hours)",
         "confirmed": "2026-02-30"}
    ])json";
    std::vector<std::string> log;
    // The folder holds no other content file, so only messages about helplines.json are kept for
    // the exact comparison below.
    auto content = app::content::loadContent(dir.path.string(), [&](const std::string& line) {
        if (line.starts_with("content: helplines.json")) log.push_back(line);
    });
    ASSERT_EQ(content.helplines.size(), 2u);
    EXPECT_EQ(content.helplines[0].dial, "tel:+443001233393");
    // C moves up to index 1 once B is gone, yet its message still says helpline 3: messages count
    // entries as they stand in the file, from 1.
    EXPECT_EQ(content.helplines[1].name, "C");
    EXPECT_EQ(content.helplines[1].number, " 116  123");  // shown as written
    EXPECT_EQ(content.helplines[1].dial, "tel:116123");
    EXPECT_EQ(log, (std::vector<std::string>{
                       "content: helplines.json: helpline 2: \"number\" \"0300 123 33\" cannot be "
                       "dialled: it should be 0 and nine or ten more digits, or a short number of "
                       "three to six digits; the line is left out",
                       "content: helplines.json: helpline 3: \"confirmed\" should be a date as "
                       "YYYY-MM-DD, not \"2026-02-30\""}));
}

TEST(CrisisHelplines, ShowsTheLinesInOrderAndCallRingsExactlyTheChosenOne) {
    TempDir docs;
    AppRun run(docs.path);
    open(run, "crisis", 5);
    ASSERT_EQ(run.current(), "crisis");
    // Starts at 0, so the first row only needs a centre above zero; each later row must lie
    // further down than the one before.
    float previousRow = 0;
    for (int i = 0; i < 3; ++i) {
        const Line& line = shipped[i];
        SCOPED_TRACE(line.name);
        auto label = run.host->findText(line.label);
        auto number = run.host->findText(line.number);
        auto hours = run.host->findText(line.hours);
        ASSERT_EQ(label.size(), 1u);
        ASSERT_EQ(number.size(), 1u);
        ASSERT_EQ(hours.size(), 1u);
        // Label and number share a line, the hours stand below, each row below the last.
        EXPECT_NEAR(number[0].centerY(), label[0].centerY(), 2);
        EXPECT_GE(number[0].bounds.xMin, label[0].bounds.xMax - 0.5f);
        EXPECT_GT(hours[0].centerY(), label[0].bounds.yMax - 2);
        EXPECT_GT(label[0].centerY(), previousRow);
        previousRow = label[0].centerY();

        // Ids count from 1 while the loop counts from 0: row 0 has the button "dial1".
        std::string dial = "dial" + std::to_string(i + 1);
        ASSERT_TRUE(run.tapId(dial));
        ASSERT_EQ(alerts(run).size(), 1u);
        EXPECT_EQ(alerts(run)[0]->title, "Call?");
        EXPECT_EQ(alerts(run)[0]->message,
                  std::string("Are you sure you want to call ") + line.name + "?");
        EXPECT_EQ(alerts(run)[0]->buttons, (std::vector<std::string>{"Cancel", "Call"}));
        ASSERT_TRUE(run.engine().alerts.press("Cancel"));
        run.host->advance(100);
        EXPECT_TRUE(run.host->openedUrls.empty());
        EXPECT_EQ(run.current(), "crisis");

        ASSERT_TRUE(run.tapId(dial));
        ASSERT_TRUE(run.engine().alerts.press("Call"));
        run.host->advance(100);
        // Comparing the whole list also fails if one "Call" opens the address twice.
        EXPECT_EQ(run.host->openedUrls, std::vector<std::string>{line.address});
        EXPECT_TRUE(alerts(run).empty());
        // Without this the next row's check that "Cancel" opened nothing would find this row's
        // address.
        run.host->openedUrls.clear();
    }
}

TEST(CrisisHelplines, OnlyAReleaseOnTheDialButtonAsks) {
    TempDir docs;
    AppRun run(docs.path);
    open(run, "crisis", 5);
    auto dial = run.host->findId("dial1");
    ASSERT_EQ(dial.size(), 1u);
    run.host->press(dial[0].centerX(), dial[0].centerY());
    // The found entry points at the live object, so the same entry shows the dimmed value during
    // the press and the full one after the release.
    EXPECT_FLOAT_EQ(dial[0].object->alpha, 0.6f);
    // 30 units below the button's lower edge, so the release falls outside it.
    run.host->move(dial[0].centerX(), dial[0].bounds.yMax + 30);
    run.host->release(dial[0].centerX(), dial[0].bounds.yMax + 30);
    EXPECT_FLOAT_EQ(dial[0].object->alpha, 1.0f);
    run.host->advance(100);
    EXPECT_TRUE(alerts(run).empty());
    // The texts beside the button take no touch.
    for (const char* text : {"The Samaritans: ", "116 123", "(24 Hours)"}) {
        ASSERT_TRUE(run.tapText(text));
        run.host->advance(100);
        EXPECT_TRUE(alerts(run).empty()) << text;
    }
    EXPECT_TRUE(run.host->openedUrls.empty());
    EXPECT_EQ(run.current(), "crisis");
}

TEST(CrisisHelplines, TheTabletShowsTheLinesAsTextAndNothingDials) {
    TempDir docs;
    AppRun run(docs.path, "tablet");
    open(run, "crisis", 5);
    // An emptiness check passes for any path that is not on the screen, so it must be kept in step
    // if these images are renamed.
    EXPECT_TRUE(run.host->findImage("images/help/sqaure.png").empty());
    EXPECT_TRUE(run.host->findImage("images/crisis/phone.png").empty());
    for (const Line& line : shipped) {
        SCOPED_TRACE(line.name);
        // Here number and hours form one text, such as "116 123 (24 Hours)", with the label apart.
        for (std::string text :
             {std::string(line.label), line.number + std::string(" ") + line.hours}) {
            auto found = run.host->findText(text);
            ASSERT_EQ(found.size(), 1u) << text;
            EXPECT_EQ(static_cast<engine::display::Text*>(found[0].object)->size(), 10);
            run.host->tap(found[0].centerX(), found[0].centerY());
            run.host->advance(100);
        }
    }
    // No alert is pressed in the loop, so one check afterwards covers all the taps.
    EXPECT_TRUE(alerts(run).empty());
    EXPECT_TRUE(run.host->openedUrls.empty());
    EXPECT_EQ(run.current(), "crisis");
}

TEST(CrisisHelplines, AdvicePassesTheTopicOnAndBackGoesHomeFromHomeOrTheSideMenu) {
    TempDir docs;
    AppRun run(docs.path);
    std::vector<int> card, home;
    standIn(run, "crisiscard", card);

    // From the home tile.
    open(run, "home", 0);
    ASSERT_TRUE(run.tapImage("images/home/crisis.png"));
    run.host->advance(400);
    ASSERT_EQ(run.current(), "crisis");
    ASSERT_TRUE(run.tapText("Advice in a Crisis"));
    run.host->advance(400);
    // Home was opened with 0, so the 5 comes from the tile and has travelled through the crisis
    // screen to the card.
    EXPECT_EQ(card, std::vector<int>{5});

    // From the side menu on another screen; Back still goes home with no topic.
    open(run, "about", 0);
    ASSERT_TRUE(run.tapImage("images/menu.png"));
    run.host->advance(400);
    ASSERT_TRUE(run.tapMenuItem("Crisis Support"));
    run.host->advance(800);
    ASSERT_EQ(run.current(), "crisis");
    // Registered only now because the first half needs the real home screen and its tile.
    standIn(run, "home", home);
    ASSERT_TRUE(run.tapId("back"));
    run.host->advance(400);
    EXPECT_EQ(run.current(), "home");
    // One opening with an explicit 0; a missing index would have been recorded as -1.
    EXPECT_EQ(home, std::vector<int>{0});
}

TEST(CrisisHelplines, ALineLeftOutOfTheTableLeavesTheOthersShownAndDialling) {
    // Must come before the run, so that the app starts on this folder; destroyed after it, it then
    // puts the shipped asset root back.
    AssetsWith assets("helplines.json", R"json([
        {"name": "The Samaritans", "label": "The Samaritans: ", "number": "116 123",
         "hours": "(24 Hours)", "confirmed": "2026-12-23"},
        {"name": "SANELINE", "label": "SANELINE: ", "number": "0300 304 70",
         "hours": "(4pm - 10pm every day)", "confirmed": "2026-12-23"},
        {"name": "Mind Helpline", "label": "Mind Helpline: ", "number": "0300 123 3393",
         "hours": "(Mon - Fri: 9am - 6pm)", "confirmed": "2026-12-23"}
    ])json");
    TempDir docs;
    AppRun run(docs.path);
    open(run, "crisis", 5);
    bool logged = false;
    for (const auto& l : run.log)
        logged = logged || l.starts_with("content: helplines.json: helpline 2:");
    EXPECT_TRUE(logged);
    EXPECT_TRUE(run.host->findText("SANELINE: ").empty());
    EXPECT_EQ(run.host->findText("Mind Helpline: ").size(), 1u);
    // Buttons are numbered by the rows shown, not by the file: with the second entry left out, the
    // third one answers to "dial2" and no "dial3" exists.
    EXPECT_TRUE(run.host->findId("dial3").empty());
    ASSERT_TRUE(run.tapId("dial2"));
    ASSERT_EQ(alerts(run).size(), 1u);
    EXPECT_EQ(alerts(run)[0]->message, "Are you sure you want to call Mind Helpline?");
    ASSERT_TRUE(run.engine().alerts.press("Call"));
    EXPECT_EQ(run.host->openedUrls, std::vector<std::string>{"tel:+443001233393"});
}

// The person's safety plan: the rules for its sections and entries, the screen that edits them
// (introduction, add, change, move, remove, dialling only after "Call"), and its store (kept
// across a restart, whole after a kill during a save, the old plan kept when a save fails).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>

#include "app/config.hpp"
#include "app/helpers/accessibility.hpp"
#include "app/helpers/safetyPlan.hpp"
#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "crisis_fixture.hpp"
#include "engine/host/headless/Alive.hpp"
#include "engine/native/TextInput.hpp"
#include "engine/semantics/Semantics.hpp"
#include "engine/widget/ScrollView.hpp"
#include "kill_fixture.hpp"
#include "sqlite_peek.hpp"

namespace fs = std::filesystem;
namespace plan = app::safetyPlan;
namespace stores = app::stores;
using crisistest::open;
using shelltest::AppRun;
using shelltest::TempDir;

namespace {

// Leaving out the number gives an entry with an empty one, which is also what sections without
// numbers hold.
plan::Entry entry(const char* text, const char* number = "") {
    return {text, number};
}

// The app on a folder, on the plan's screen, past the introduction when it shows.
struct PlanRun : AppRun {
    // With a stored plan there is no "start" button, so looking for it runs through all forty
    // drags of reveal(), twenty down and twenty back up, before the constructor goes on with the
    // plan itself.
    explicit PlanRun(const fs::path& docs, const std::string& device = "phone")
        : AppRun(docs, device) {
        host->advance(100);
        open(*this, "safetyPlan", 5);
        if (tapId("start")) host->advance(50);
    }

    // Scrolls the plan until `id` lies well inside the list, so a tap lands on it.
    bool reveal(const std::string& id) {
        // The band a target's centre must fall in: 20 units below the header and 70 above the
        // bottom edge of the content, so that neither edge can take the tap.
        const float top = app::headerHeightSafe + 20, bottom = app::contentHeight - 70;
        const float x = app::contentWidth / 2, y = app::contentHeight / 2;
        // For the first twenty tries a target that is absent or too low makes the list move on by
        // 100; after that every drag goes back up. A target already above the band is brought down
        // at once, whatever the try.
        for (int tries = 0; tries < 40; ++tries) {
            auto found = host->findId(id);
            // An id that is not found counts as lying just below the band, so the search starts
            // downwards. With several matches the last one decides.
            float at = found.empty() ? bottom + 1 : found.back().centerY();
            if (at > top && at < bottom) return true;
            // Not shown yet: further down first, then back up.
            float dy = at >= bottom && tries < 20 ? -100.0f : 100.0f;
            host->drag(x, y, 0, dy, 500);
            // The list needs time to come to rest, or the position read on the next try would
            // still be changing.
            host->advance(1500);
        }
        return false;
    }
    // Hides the base's tapId so that every tap in these tests scrolls first. The base's version
    // has to be named in full here, or the call would recurse. Nothing is tapped when the id
    // cannot be revealed.
    bool tapId(const std::string& id) { return reveal(id) && AppRun::tapId(id); }

    // Opens the editor with `opener` (an entry's or an Add button's id), types the texts and
    // presses Save. The title of an alert it raised, or "".
    std::string edit(const std::string& opener, const char* text, const char* number = nullptr) {
        EXPECT_TRUE(tapId(opener)) << opener;
        host->advance(50);
        // Whether `number` is null picks the kind of editor: null for a section with the single
        // "Write it here" field, anything else, even "", for one with "Name" and "Number". The
        // wrong choice for a section fails here, as the field is not found.
        EXPECT_TRUE(host->fillInput(number ? "Name" : "Write it here", text));
        if (number) {
            EXPECT_TRUE(host->fillInput("Number", number));
        }
        return press("save");
    }
    // Presses a button of the editor; the title of an alert it raised, or "".
    std::string press(const std::string& id) {
        // Alerts are counted before the press, so one that was already standing is not reported as
        // this press's answer.
        size_t before = engine().alerts.standing().size();
        EXPECT_TRUE(tapId(id)) << id;
        host->advance(50);
        auto alerts = engine().alerts.standing();
        return alerts.size() > before ? alerts.back()->title : "";
    }
    // The texts of section `s` (0-based) as stored.
    std::vector<std::string> stored(size_t s) {
        // Reads the store and not the screen, in the order the rows come back. Stored sections
        // count from 1, so stored(3) picks section 4, and a row with a number becomes one string,
        // such as "Anna 07700 900123". A failed read looks the same as an empty section.
        std::vector<std::string> texts;
        for (const auto& r : stores::readSafetyPlan().valueOr({}))
            if (r.section == static_cast<int>(s) + 1)
                texts.push_back(r.number.empty() ? r.text : r.text + " " + r.number);
        return texts;
    }
    // The tests count on a match of the whole text: "Alpha" must not be found while "Alpha two" is
    // on the screen.
    bool shows(const std::string& text) { return !host->findText(text).empty(); }
};

// Takes indices from 0 and gives the screen's ids, which count from 1: id("dial", 3, 0) is
// "dial4.1", the first entry of the fourth section.
std::string id(const char* kind, size_t s, size_t i) {
    return kind + std::to_string(s + 1) + "." + std::to_string(i + 1);
}

}  // namespace

TEST(SafetyPlanRules, EntriesAreAddedChangedMovedAndRemovedInEachSection) {
    for (size_t s = 0; s < plan::sectionCount; ++s) {
        const bool named = plan::sections()[s].named;
        SCOPED_TRACE(plan::sections()[s].heading);
        plan::Plan p;
        // An entry of nothing but spaces is refused, so the next add still lands at index 0.
        EXPECT_FALSE(plan::add(p, s, entry("  ", " ")));  // says nothing
        ASSERT_TRUE(plan::add(p, s, entry(" Anna ", "07700 900123")));
        ASSERT_TRUE(plan::add(p, s, entry("Ben")));
        // Texts are trimmed; only people and services keep a number.
        EXPECT_EQ(p.sections[s][0], entry("Anna", named ? "07700 900123" : ""));

        // From Anna, Ben the move gives Ben, Anna. The two refused moves at the ends must leave
        // that order alone, since the next moveUp is expected to bring Anna back to the top.
        EXPECT_TRUE(plan::moveDown(p, s, 0));
        EXPECT_EQ(p.sections[s][0].text, "Ben");
        EXPECT_FALSE(plan::moveDown(p, s, 1));  // already at the bottom
        EXPECT_FALSE(plan::moveUp(p, s, 0));    // already at the top
        EXPECT_TRUE(plan::moveUp(p, s, 1));
        EXPECT_EQ(p.sections[s][0].text, "Anna");

        EXPECT_TRUE(plan::change(p, s, 1, entry("Bea")));
        EXPECT_EQ(p.sections[s][1].text, "Bea");
        // Two entries are held, so index 2 is one past the end: the change is refused and does not
        // add an entry.
        EXPECT_FALSE(plan::change(p, s, 2, entry("Nobody")));
        // Changed to nothing, an entry goes.
        EXPECT_TRUE(plan::change(p, s, 0, entry("")));
        ASSERT_EQ(p.sections[s].size(), 1u);
        // Bea is the last one left; the second call meets an empty section and has to answer
        // false.
        EXPECT_TRUE(plan::remove(p, s, 0));
        EXPECT_FALSE(plan::remove(p, s, 0));
        EXPECT_TRUE(p.empty());
    }
    plan::Plan p;
    // The section index is checked as well: sectionCount is the first one out of range.
    EXPECT_FALSE(plan::add(p, plan::sectionCount, entry("x")));
}

TEST(SafetyPlanRules, ThePlanStartsWithTheHelplinesAndGoesToRowsAndBack) {
    TempDir docs;
    AppRun run(docs.path);
    plan::Plan start = plan::startingPlan(app::utilities::helplines());
    const auto& services = start.sections[plan::servicesSection];
    ASSERT_EQ(services.size(), 5u);
    EXPECT_EQ(services[0], entry("The Samaritans", "116 123"));
    EXPECT_EQ(services[2], entry("Mind Helpline", "0300 123 3393"));
    EXPECT_EQ(services[3], entry("My GP"));
    EXPECT_EQ(services[4], entry("My care team"));
    for (size_t s = 0; s < plan::sectionCount; ++s)
        if (s != plan::servicesSection) {
            EXPECT_TRUE(start.sections[s].empty());
        }
    // Turning the plan into stored rows and back must lose nothing, neither the order nor the
    // entries without a number.
    EXPECT_EQ(plan::planOf(plan::rowsOf(start)), start);

    // Dialled as the helplines are: short numbers as shown, others with the country code.
    EXPECT_EQ(plan::dialAddress(services[0]), "tel:116123");
    // The leading 0 gives way to +44 and the spaces go. An entry with no number, or with one that
    // holds no digits, has no address at all.
    EXPECT_EQ(plan::dialAddress(entry("Anna", "07700 900123")), "tel:+447700900123");
    EXPECT_EQ(plan::dialAddress(services[3]), std::nullopt);
    EXPECT_EQ(plan::dialAddress(entry("Anna", "call me")), std::nullopt);
}

TEST(SafetyPlanScreen, AFirstVisitIntroducesThePlanAndAStoredOneOpensOnItsSections) {
    // The three runs share this folder and each ends before the next begins, so every new one is a
    // restart on what the last one stored.
    TempDir docs;
    {
        AppRun run(docs.path);
        run.host->advance(100);
        open(run, "crisis", 5);
        ASSERT_TRUE(run.tapId("safetyPlan"));
        run.host->advance(1000);
        ASSERT_EQ(run.current(), "safetyPlan");
        ASSERT_FALSE(run.host->findId("start").empty());
        ASSERT_TRUE(run.tapId("start"));
        run.host->advance(50);
        // The empty sections show their examples; the services their starting entries.
        for (const auto& s : plan::sections()) EXPECT_FALSE(run.host->findText(s.heading).empty());
        EXPECT_FALSE(run.host->findText("Not sleeping").empty());
        EXPECT_FALSE(run.host->findText("The Samaritans").empty());
        // Leaving without writing anything stores nothing.
        EXPECT_TRUE(stores::readSafetyPlan()->empty());
    }
    {
        PlanRun run(docs.path);
        EXPECT_EQ(run.edit("add1", "Not sleeping well"), "");
    }
    PlanRun again(docs.path);
    EXPECT_TRUE(again.host->findId("start").empty());
    EXPECT_TRUE(again.shows("Not sleeping well"));
    EXPECT_TRUE(again.host->findText("Not sleeping").empty());  // examples only while empty
    // Only a warning sign was typed, yet the five starting services are stored too: the first save
    // writes the whole plan, not just the section that was edited.
    EXPECT_EQ(again.stored(plan::servicesSection).size(), 5u);
    // Leaving with the editor open takes its fields and the keyboard along.
    ASSERT_TRUE(again.tapId("add4"));
    again.host->advance(50);
    // The fourth section is one with names, so its editor has two native fields, the name and the
    // number.
    EXPECT_EQ(engine::host::headless::alive(again.engine()).natives, 2u);
    // Goes straight to the home screen without Save or Cancel, so the plan's screen itself has to
    // clear up its fields and the focus.
    app::openNamedScreen(again.engine(), app::scenes::homeKey.str(), engine::scene::Effect::none, 0,
                         {}, 0);
    again.host->advance(2500);
    EXPECT_EQ(engine::host::headless::alive(again.engine()).natives, 0u);
    EXPECT_EQ(engine::native::keyboardFocus(), nullptr);
}

TEST(SafetyPlanScreen, EachAddButtonTellsAScreenReaderItsList) {
    TempDir docs;
    PlanRun run(docs.path);
    for (size_t s = 0; s < plan::sectionCount; ++s) {
        const std::string name = std::string("Add to ") + plan::sections()[s].heading;
        // reveal() only scrolls and presses nothing, so no editor opens over the list before the
        // snapshot is taken.
        ASSERT_TRUE(run.reveal("add" + std::to_string(s + 1))) << name;
        const auto tree = engine::semantics::snapshot(run.engine());
        EXPECT_TRUE(std::any_of(tree.nodes.begin(), tree.nodes.end(),
                                [&](const auto& n) {
                                    return n.role == engine::semantics::Role::button &&
                                           n.name == name;
                                }))
            << name << "\n"
            << engine::semantics::treeText(tree);
    }
}

TEST(SafetyPlanScreen, TheCrisisCardsLastPageLeadsToThePlan) {
    for (const char* device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        TempDir docs;
        AppRun run(docs.path, device);
        run.host->advance(100);
        open(run, "crisiscard", 5);
        // Three swipes lead from the first page to the fourth. The button must be absent on each
        // page before that, so it is looked for before every swipe.
        for (int page = 1; page < 4; ++page) {
            EXPECT_TRUE(run.host->findId("safetyPlan").empty()) << "page " << page;
            run.host->drag(app::contentWidth * 0.75f, app::contentHeight / 2, -150, 0, 100);
            run.host->advance(600);
        }
        ASSERT_TRUE(run.tapId("safetyPlan"));
        run.host->advance(1000);
        EXPECT_EQ(run.current(), "safetyPlan");
    }
}

TEST(SafetyPlanScreen, AtTheLargestTextTheHelplinesAndTheCardStillLeadToThePlan) {
    for (const char* device : {"phone", "tablet"})
        for (const char* from : {"crisis", "crisiscard"}) {
            SCOPED_TRACE(std::string(device) + " " + from);
            TempDir docs;
            AppRun run(docs.path, device);
            // The size is set before the screen is opened, so the screen is built with the large
            // text from the start.
            ASSERT_TRUE(app::accessibility::setTextSize(200));
            run.host->advance(100);
            open(run, from, 5);
            auto found = run.host->findId("safetyPlan");
            // Every scroll view among the button's parents is asked to reveal it, which also
            // covers a list that lies inside another.
            ASSERT_FALSE(found.empty());
            // The larger page scrolls: the button is brought into sight first.
            for (auto* p = found.back().object->parent(); p; p = p->parent())
                if (auto* list = dynamic_cast<engine::widget::ScrollView*>(p))
                    list->reveal(found.back().bounds);
            run.host->advance(100);
            ASSERT_TRUE(run.tapId("safetyPlan"));
            run.host->advance(1000);
            EXPECT_EQ(run.current(), "safetyPlan");
        }
}

TEST(SafetyPlanScreen, EachSectionIsEditedOnScreenAndKeptAcrossARestart) {
    // One folder serves all sections: each pass starts the app again on what the passes before it
    // stored, on a phone and a tablet by turns.
    TempDir docs;
    for (size_t s = 0; s < plan::sectionCount; ++s) {
        SCOPED_TRACE(plan::sections()[s].heading);
        const bool named = plan::sections()[s].named;
        PlanRun run(docs.path, s % 2 ? "tablet" : "phone");
        const std::vector<std::string> before = run.stored(s);
        // Builds the string that stored() gives for an entry: with the number behind the text in a
        // named section, the text alone elsewhere.
        auto added = [&](const char* text, const char* number) {
            return named ? std::string(text) + " " + number : std::string(text);
        };
        // Index of the first entry added here. It is 0 in most sections but 5 in the services,
        // which already hold their starting entries, so Alpha is "entry5.6" there.
        const size_t first = before.size();
        ASSERT_EQ(
            run.edit("add" + std::to_string(s + 1), "Alpha", named ? "0300 111 2222" : nullptr),
            "");
        ASSERT_EQ(run.edit("add" + std::to_string(s + 1), "Beta", named ? "116 000" : nullptr), "");
        auto expected = before;
        expected.push_back(added("Alpha", "0300 111 2222"));
        expected.push_back(added("Beta", "116 000"));
        EXPECT_EQ(run.stored(s), expected);
        EXPECT_TRUE(run.shows("Beta"));

        // Changed: the editor opens on the entry's own texts.
        ASSERT_EQ(run.edit(id("entry", s, first), "Alpha two", named ? "0300 111 3333" : nullptr),
                  "");
        expected[first] = added("Alpha two", "0300 111 3333");
        EXPECT_EQ(run.stored(s), expected);
        EXPECT_TRUE(run.shows("Alpha two"));
        EXPECT_FALSE(run.shows("Alpha"));

        // Moved up twice from the bottom: the second press follows the entry.
        ASSERT_TRUE(run.tapId(id("entry", s, first + 1)));
        run.host->advance(50);
        EXPECT_EQ(run.press("up"), "");
        EXPECT_EQ(run.press("up"), "");
        // Cancel closes the editor but does not take the moves back: each press of "up" was stored
        // at once.
        EXPECT_EQ(run.press("cancel"), "");
        // Follows Beta through both presses. In the services it goes from index 6 to 5 and then 4,
        // past one of the starting entries. Elsewhere it reaches the top with the first press, and
        // the second changes nothing and raises no alert.
        std::swap(expected[first], expected[first + 1]);
        if (first > 0) std::swap(expected[first - 1], expected[first]);
        EXPECT_EQ(run.stored(s), expected);

        // Removed.
        ASSERT_TRUE(run.tapId(id("entry", s, 0)));
        run.host->advance(50);
        EXPECT_EQ(run.press("remove"), "");
        expected.erase(expected.begin());
        EXPECT_EQ(run.stored(s), expected);
        EXPECT_TRUE(run.host->findId("save").empty());  // the editor closed
    }
    // Every section as left, after a restart, on the screen too.
    PlanRun again(docs.path);
    for (size_t s = 0; s < plan::sectionCount; ++s) {
        SCOPED_TRACE(plan::sections()[s].heading);
        auto rows = again.stored(s);
        ASSERT_FALSE(rows.empty());
        EXPECT_TRUE(again.shows("Alpha two"));
    }
}

TEST(SafetyPlanScreen, ANumberRingsOnlyAfterCallAndTabletsHaveNoDialButtons) {
    TempDir docs;
    {
        PlanRun run(docs.path);
        ASSERT_EQ(run.edit("add4", "Anna", "07700 900123"), "");
        // A number that cannot be dialled is still saved without an alert; it only costs the entry
        // its dial button.
        ASSERT_EQ(run.edit("add4", "Ben", "not known"), "");
        EXPECT_TRUE(run.host->findId(id("dial", 3, 1)).empty());  // cannot ring
        EXPECT_TRUE(run.host->findId(id("dial", 4, 3)).empty());  // the GP without a number
        struct Case {
            std::string dial, name, address;
        };
        const Case cases[] = {{id("dial", 3, 0), "Anna", "tel:+447700900123"},
                              {id("dial", 4, 0), "The Samaritans", "tel:116123"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.dial);
            ASSERT_TRUE(run.tapId(c.dial));
            auto alerts = run.engine().alerts.standing();
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0]->title, "Call?");
            EXPECT_EQ(alerts[0]->message, "Are you sure you want to call " + c.name + "?");
            EXPECT_EQ(alerts[0]->buttons, (std::vector<std::string>{"Cancel", "Call"}));
            ASSERT_TRUE(run.engine().alerts.press("Cancel"));
            run.host->advance(100);
            EXPECT_TRUE(run.host->openedUrls.empty());
            // Cancel took the first alert away, so the button is pressed again for a new one, this
            // time to be answered with "Call".
            ASSERT_TRUE(run.tapId(c.dial));
            ASSERT_TRUE(run.engine().alerts.press("Call"));
            run.host->advance(100);
            EXPECT_EQ(run.host->openedUrls, std::vector<std::string>{c.address});
            // Emptied for the next case, which expects no opened address after its own Cancel.
            run.host->openedUrls.clear();
        }
    }
    // The same folder on a tablet: Anna and The Samaritans had dial buttons on the phone, so it is
    // the device and not the entries that leaves them out.
    PlanRun tablet(docs.path, "tablet");
    EXPECT_TRUE(tablet.shows("Anna"));
    EXPECT_TRUE(tablet.host->findId(id("dial", 3, 0)).empty());
    EXPECT_TRUE(tablet.host->findId(id("dial", 4, 0)).empty());
}

TEST(SafetyPlanStore, ARefusedSaveSaysNotSavedAndKeepsTheOldPlan) {
    TempDir docs;
    PlanRun run(docs.path);
    ASSERT_EQ(run.edit("add1", "Not sleeping well"), "");
    // Read from the database file with plain SQL, so the comparison does not depend on the app's
    // own reading of the plan.
    const auto before = apptest::plain(docs.path / stores::safetyPlanFile,
                                       "SELECT section, position, text, number FROM entry");
    // Another program makes the file refuse every new row.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((docs.path / stores::safetyPlanFile).c_str(), &db), SQLITE_OK);
    // The trigger fires on inserts alone. Removing an entry fails under it too, because a save
    // writes the remaining entries again as new rows.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON entry "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the app tries to save, so that the trigger is what refuses the save and not a
    // lock held by this connection.
    sqlite3_close(db);

    // One attempt makes the plan longer and the other shorter; both must end in the same alert,
    // with the old rows intact.
    for (auto attempt : {std::function<std::string()>([&] { return run.edit("add7", "My dog"); }),
                         std::function<std::string()>([&] {
                             run.tapId(id("entry", 0, 0));
                             run.host->advance(50);
                             return run.press("remove");
                         })}) {
        EXPECT_EQ(attempt(), "Not Saved");
        auto alerts = run.engine().alerts.standing();
        ASSERT_FALSE(alerts.empty());
        EXPECT_EQ(alerts.back()->message, "Your safety plan could not be saved. Please try again.");
        ASSERT_TRUE(run.engine().alerts.press("OK"));
        run.host->advance(50);
        // The editor stays open after a refused save, so it has to be closed before the list is
        // looked at and before the next attempt.
        run.press("cancel");
        EXPECT_EQ(apptest::plain(docs.path / stores::safetyPlanFile,
                                 "SELECT section, position, text, number FROM entry"),
                  before);
        // The screen shows the plan as it is kept.
        EXPECT_TRUE(run.shows("Not sleeping well"));
        EXPECT_FALSE(run.shows("My dog"));
    }
}

namespace {

// The plan of generation `g`: its size and every text tell which save wrote it.
std::vector<stores::SafetyPlanRow> generation(int g) {
    std::vector<stores::SafetyPlanRow> rows;
    // Generation 3 has 5 + 3 = 8 rows: sections 1 to 7 and then 1 again, all with the text "g3"
    // and numbered 0 to 7. The size runs from 5 to 11 and starts over at every seventh generation,
    // so rows left from a neighbouring save show up in the text or the count.
    for (int i = 0; i < 5 + g % 7; ++i)
        rows.push_back({1 + i % 7, "g" + std::to_string(g), std::to_string(i)});
    return rows;
}

}  // namespace

TEST(SafetyPlanStore, AKillDuringASaveLeavesTheOldPlanOrTheNewOneWhole) {
    int rounds = 10;
    // More rounds can be asked for through the environment. Zero, a negative value or text that is
    // no number gives one round.
    if (const char* v = std::getenv("BRIVOLEN_CRASH_ROUNDS")) rounds = std::max(1, std::atoi(v));
    TempDir docs;
    // The fixed seed gives the same series of delays, each under 30 ms, on every run of the test.
    std::mt19937 rng(33);
    // `confirmed` is the newest generation known to be stored, -1 while there is none; `next` is
    // the one the coming child begins with.
    int confirmed = -1, next = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto killed = killtest::killDuring(
            [&](const killtest::Say& say) {
                AppRun child(docs.path);
                say("ready");
                // The loop has no end of its own, so only the kill stops the child. A generation
                // is reported after its save has returned true, never before.
                for (int g = next;; ++g)
                    if (stores::saveSafetyPlan(generation(g))) say("ok " + std::to_string(g));
            },
            std::chrono::microseconds(rng() % 30000));
        ASSERT_TRUE(killed.byTheKill()) << killed.output;
        // The last "ok" line wins. If the child was killed before it reported any save, the value
        // from the earlier rounds stands.
        for (const std::string& line : killed.lines)
            if (line.starts_with("ok ")) confirmed = std::stoi(line.substr(3));

        AppRun again(docs.path);
        auto rows = stores::readSafetyPlan();
        // A failed read must not pass for an empty plan, which the next line accepts.
        ASSERT_TRUE(rows.ok());
        // Killed before any save was confirmed, the child may leave nothing behind. The next round
        // then begins with the same generation.
        if (confirmed < 0 && rows->empty()) continue;
        ASSERT_FALSE(rows->empty());
        // The first row's text names the save it came from: "g12" gives 12. The full comparison
        // below then shows whether all the other rows belong to that save too.
        int g = std::stoi(rows->front().text.substr(1));
        // The last confirmed plan, or the one after it that the kill may have let through.
        EXPECT_TRUE(g == confirmed || g == confirmed + 1) << g << " after " << confirmed;
        auto expected = generation(g);
        // The store gives the rows back by section, while generation() deals them out in turn. The
        // sort has to be stable, as entries within a section keep the order they were saved in:
        // for generation 3 the row numbered 7 comes right after the one numbered 0.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.section < b.section; });
        EXPECT_EQ(*rows, expected);
        // What was found becomes the new base, even if the child never got to report it; otherwise
        // the next round, starting at g + 1, could end two ahead of `confirmed`.
        confirmed = g;
        next = g + 1;
    }
    // If every round had ended in the early `continue`, no plan would have been compared at all,
    // and the test must not pass on that.
    EXPECT_GE(confirmed, 0) << "no save finished before a kill";
}

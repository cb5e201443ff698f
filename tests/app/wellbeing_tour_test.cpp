// The how-to tour over the mood entry screen: when it opens, how swipes turn its four pages,
// what each page brings forward, how it closes, the previews it sets aside and gives back, and
// the screen's buttons held still while it is open.
#include <cmath>

#include "app/helpers/moodDiary.hpp"
#include "app/helpers/utilities.hpp"
#include "engine/display/Fonts.hpp"
#include "engine/native/Natives.hpp"
#include "wellbeing_fixture.hpp"

using namespace wellbeingtest;
namespace stores = app::stores;

namespace {

bool tourOpen(MoodRun& run) {
    return run.shown("howtoLayer");
}

// The page the indicator shows, 0 when there is none.
int tourPage(MoodRun& run) {
    // The indicator has one image per page and the page number is the last character of its file
    // name, so the digit is read from the path: in a path ending in "2.png" the character five
    // from the end is '2', which gives 2. This holds for single-digit pages and a three-letter
    // extension. A missing indicator, or an object that isn't an image, gives 0.
    auto f = run.host->findId("howtoBulls");
    if (f.empty()) return 0;
    auto* image = dynamic_cast<engine::display::Image*>(f.back().object);
    std::string path = image ? image->path() : "";
    return path.size() > 5 ? path[path.size() - 5] - '0' : 0;
}

// Where page p's left edge is on screen.
float pageLeft(MoodRun& run, int p) {
    auto* page = run.one("howtoPage" + std::to_string(p)).object;
    // A missing page gives a value far off any screen, so a comparison with a real position fails
    // instead of a null pointer being followed.
    return page ? page->worldTransform().apply(0, 0)[0] : -1e9f;
}

// A drag across the middle of the screen by dx (negative: towards the next page), then the settle.
void swipeTour(MoodRun& run, float dx) {
    float x = app::contentWidth / 2, y = app::contentHeight / 2;
    // Zero stands for a tap, which lets a case list mix taps and drags in one vector of floats.
    if (dx == 0)
        run.host->tap(x, y);
    else
        run.host->drag(x, y, dx, 0, 100);
    // Touches are ignored while the pages slide, so the wait has to outlast the slide or the next
    // swipe would be lost.
    run.host->advance(250);
}

// Reads the stored flag from the database file itself, not through the app, so it shows what a
// later start would find. An empty string means there is no row with id 1.
std::string tutorialFlag(const fs::path& docs) {
    auto rows = plain(docs / "appInfo.db3", "SELECT tutorial FROM info WHERE id = 1");
    return rows.empty() ? "" : rows[0];
}

engine::display::Color background(MoodRun& run) {
    auto* scene = run.engine().scenes.current();
    // Relies on the backdrop being the first child of the scene's view. If that child is not a
    // rectangle, a default colour comes back and the colour check decides.
    auto* rect = dynamic_cast<engine::display::Rect*>(scene->view().children().front().get());
    return rect ? rect->fill : engine::display::Color{};
}

// Components are held as 0 to 1, so they are scaled to 0 to 255 first. The tolerance of half a
// step absorbs float rounding but still tells neighbouring whole values apart.
void expectColor(const engine::display::Color& c, int r, int g, int b) {
    EXPECT_NEAR(c.r * 255, r, 0.5);
    EXPECT_NEAR(c.g * 255, g, 0.5);
    EXPECT_NEAR(c.b * 255, b, 0.5);
}

}  // namespace

TEST(WellbeingTour, OpensByItselfOnTheFirstVisitOnlyAndWritesTheFlag) {
    TempDir docs;
    {
        // The inner block ends this run before another is built on the same folder, so the two
        // share only what is on disk.
        MoodRun run(docs.path, "phone", /*tutorialSeen=*/false);
        // Read before the screen opens, so that the "true" found afterwards can be put down to the
        // opening.
        EXPECT_EQ(tutorialFlag(docs.path), "false");
        run.open();
        EXPECT_TRUE(tourOpen(run));
        EXPECT_EQ(tourPage(run), 1);
        EXPECT_EQ(tutorialFlag(docs.path), "true");
        EXPECT_EQ(run.host->findText("How to use").size(), 1u);
        // The backdrop has one colour while the tour is open and another without it; both are
        // checked in this test.
        expectColor(background(run), 245, 252, 248);

        // The next visit in the same run opens without it.
        app::openNamedScreen(run.engine(), "home", engine::scene::Effect::none, 0, {}, 0);
        run.host->advance(50);
        run.open();
        EXPECT_FALSE(tourOpen(run));
        expectColor(background(run), 224, 244, 240);
    }
    // And so does a visit after the app starts again.
    MoodRun again(docs.path, "phone", false);
    // The run was again built with false for tutorialSeen, so the tour staying shut rests on the
    // flag the first run left in the folder.
    again.open();
    EXPECT_FALSE(tourOpen(again));
}

TEST(WellbeingTour, ShowHelpAndTheHowToButtonOpenItAndEveryOpeningWritesTheFlag) {
    TempDir docs;
    MoodRun run(docs.path);
    run.open(engine::scene::Params{}.set("showHelp", "true"));
    EXPECT_TRUE(tourOpen(run));
    run.tapId("howtoClose");
    EXPECT_FALSE(tourOpen(run));

    // The first opening already wrote "true", so the flag is put back to "false" behind the app's
    // back. Otherwise the last check would pass even if opening by the button wrote nothing.
    sqlite3* db = nullptr;
    sqlite3_open((docs.path / "appInfo.db3").c_str(), &db);
    sqlite3_exec(db, "UPDATE info SET tutorial = 'false' WHERE id = 1", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    run.tapId("howto");
    EXPECT_TRUE(tourOpen(run));
    EXPECT_EQ(tourPage(run), 1);
    EXPECT_EQ(tutorialFlag(docs.path), "true");
}

TEST(WellbeingTour, SwipesOfMoreThanAHundredUnitsTurnOnePageAndATapOnTheLastCloses) {
    struct Case {
        std::vector<float> drags;  // 0 is a tap
        int page;                  // 0: closed
    };
    // The limit is strict: 101 turns a page and 100 does not. A drag past either end stays put, as
    // with 101 on page 1 or -300 on page 4. On page 4 a drag of -100 is too short to be a swipe
    // and closes the tour just as a tap does, while on the earlier pages a tap changes nothing.
    const Case cases[] = {
        {{-101}, 2},
        {{-100}, 1},
        {{101}, 1},
        {{-101, 101}, 1},
        {{-101, -101, -101}, 4},
        {{-101, -101, -101, -101}, 4},
        {{-101, -101, -101, -300}, 4},
        {{-101, -101, -101, 0}, 0},
        {{-101, -101, -101, -100}, 0},
        {{-101, -101, -101, 101}, 3},
        {{0}, 1},
        {{-101, 0}, 2},
        {{-101, -101, 0}, 3},
    };
    for (const char* device : {"phone", "tablet"}) {
        for (const auto& c : cases) {
            std::string label = device;
            for (float d : c.drags) label += " " + std::to_string(static_cast<int>(d));
            SCOPED_TRACE(label);
            // Each case needs a fresh folder, because opening the tour writes the flag and a
            // second run on the same folder would not open it by itself.
            TempDir docs;
            MoodRun run(docs.path, device, false);
            run.open();
            for (float d : c.drags) swipeTour(run, d);
            EXPECT_EQ(tourOpen(run), c.page != 0);
            // A closed tour takes its indicator away too, so page 0 matches the closed cases
            // without a separate branch.
            EXPECT_EQ(tourPage(run), c.page);
            if (c.page) {
                EXPECT_FLOAT_EQ(pageLeft(run, c.page), 0);
            }
        }
    }
}

TEST(WellbeingTour, PagesFollowTheFingerAndTouchesWaitWhileTheyMove) {
    TempDir docs;
    MoodRun run(docs.path, "phone", false);
    run.open();
    float x = 160, y = 300;
    run.host->press(x, y);
    // A press fades every control back, the faces too.
    EXPECT_FLOAT_EQ(run.alphaOf("soso"), 0.06f);
    run.host->move(x - 40, y);
    // Page 2 rests one page width, 320, to the right of page 1, so a finger moved 40 to the left
    // brings its edge to 280 before any release.
    EXPECT_FLOAT_EQ(pageLeft(run, 2), 320 - 40);
    run.host->release(x - 150, y);
    // Short enough to leave the slide unfinished, so the next drag lands while the pages are still
    // moving.
    run.host->advance(50);
    // A second swipe while the pages move is ignored.
    run.host->drag(x, y, -150, 0, 50);
    run.host->advance(250);
    // Had the second drag counted, this would be page 3. The swipe after it shows that touches are
    // taken again once the pages rest.
    EXPECT_EQ(tourPage(run), 2);
    swipeTour(run, -150);
    EXPECT_EQ(tourPage(run), 3);
}

TEST(WellbeingTour, EachPageBringsForwardItsOwnControlsWithAnArrowOnScreen) {
    struct Case {
        int page;
        std::vector<const char*> forward;
        const char* arrow;
    };
    const std::vector<const char*> all = {"happy",    "soso",     "sad",   "preview1",
                                          "preview2", "preview3", "save",  "viewCalendar",
                                          "menu",     "back",     "howto", "sliderBack"};
    const Case cases[] = {
        {1, {"happy", "soso", "sad"}, "images/howto/arrow2.png"},
        {2, {"preview1", "preview2", "preview3"}, "images/howto/arrow1.png"},
        {3, {"save"}, "images/howto/arrow4.png"},
        {4, {"viewCalendar"}, "images/howto/arrow3.png"},
    };
    for (const char* device : {"phone", "tablet"}) {
        TempDir docs;
        MoodRun run(docs.path, device, false);
        run.open();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(device) + " page " + std::to_string(c.page));
            // The tour opens on page 1 and each later case swipes once from where the last one
            // ended, so the cases must stay in page order.
            if (c.page > 1) swipeTour(run, -150);
            ASSERT_EQ(tourPage(run), c.page);
            for (const char* id : all) {
                bool forward = std::find_if(c.forward.begin(), c.forward.end(), [&](const char* f) {
                                   // Compared as strings, since comparing two char pointers would
                                   // compare addresses and not the ids.
                                   return std::string(f) == id;
                               }) != c.forward.end();
                EXPECT_FLOAT_EQ(run.alphaOf(id), forward ? 1.0f : 0.06f) << id;
            }
            auto arrows = run.host->findImage(c.arrow);
            ASSERT_EQ(arrows.size(), 1u);
            EXPECT_GE(arrows[0].bounds.xMin, 0);
            EXPECT_LE(arrows[0].bounds.xMax, app::contentWidth);
            // Every text of the page lies on the screen, between the header and the bottom bar's
            // edge.
            auto* pg = run.one("howtoPage" + std::to_string(c.page)).object;
            engine::display::walk(*pg, [&](engine::display::Object& o, int) {
                if (o.kind() != engine::display::Kind::text) return;
                auto b = o.contentBounds();
                EXPECT_GE(b.xMin, 0) << static_cast<engine::display::Text&>(o).text();
                EXPECT_LE(b.xMax, app::contentWidth)
                    << static_cast<engine::display::Text&>(o).text();
                EXPECT_GE(b.yMin, app::yTopSafe + 30)
                    << static_cast<engine::display::Text&>(o).text();
                EXPECT_LE(b.yMax, app::contentHeight - 30)
                    << static_cast<engine::display::Text&>(o).text();
            });
        }
        // The cog sits in the blank of "calendar using the       button." on the last page.
        auto cog = run.host->findImage("images/wellbeing/smallCog.png");
        ASSERT_EQ(cog.size(), 1u);
        auto texts = run.host->findText(
            "You can also add reminders to your\ncalendar using the       button. Try\nscheduling "
            "in some "
            "activities to boost\nyour wellbeing, or events that you're\nlooking forward to.");
        ASSERT_EQ(texts.size(), 1u);
        auto* t = static_cast<engine::display::Text*>(texts[0].object);
        auto tb = texts[0].bounds;
        // The second line of the text runs from one to two line heights below the top of its box,
        // and the middle of the cog must fall inside that band.
        EXPECT_GT(cog[0].centerY(), tb.yMin + t->lineHeight());
        EXPECT_LT(cog[0].centerY(), tb.yMin + 2 * t->lineHeight());
        // Lines are centred in the box, so a line starts half the leftover width in: in a box 200
        // wide, a line of 180 starts 10 from the left. The blank is then found by measuring the
        // words before it, without and with the spaces.
        float lineLeft = tb.xMin + (tb.width() - t->lines()[1].width) / 2;
        float gapStart =
            lineLeft + engine::display::measureText(t->font(), t->size(), "calendar using the");
        float gapEnd = lineLeft + engine::display::measureText(t->font(), t->size(),
                                                               "calendar using the       ");
        EXPECT_GE(cog[0].bounds.xMin, gapStart);
        EXPECT_LE(cog[0].bounds.xMax, gapEnd);
    }
}

TEST(WellbeingTour, TheCloseButtonEndsTheTourAndGivesTheScreenBackAsItWas) {
    TempDir docs;
    MoodRun run(docs.path, "phone", false);
    run.open();
    // Leaves from page 2, where the previews are set aside, so closing has more to restore than it
    // would from page 1.
    swipeTour(run, -150);
    auto close = run.one("howtoClose");
    run.host->press(close.centerX(), close.centerY());
    EXPECT_FLOAT_EQ(run.alphaOf("howtoClose"), 0.6f);
    // Slid off before the release, it does nothing.
    run.host->move(close.centerX() - 100, close.centerY() + 100);
    run.host->release(close.centerX() - 100, close.centerY() + 100);
    EXPECT_TRUE(tourOpen(run));
    EXPECT_FLOAT_EQ(run.alphaOf("howtoClose"), 1);
    run.host->advance(250);
    run.tapId("howtoClose");
    EXPECT_FALSE(tourOpen(run));
    EXPECT_FALSE(run.shown("howtoBulls"));
    EXPECT_TRUE(run.host->findText("How to use").empty());
    for (const char* id :
         {"happy", "soso", "sad", "preview1", "save", "viewCalendar", "menu", "back", "sliderBack"})
        EXPECT_FLOAT_EQ(run.alphaOf(id), 1) << id;
    expectColor(background(run), 224, 244, 240);
    // The screen answers again.
    run.swipe(-30);
    EXPECT_EQ(run.strip(), -96);
    EXPECT_EQ(run.save(), "Saved");
}

TEST(WellbeingTour, AnswersStepAsideOnThePromptsPageAndComeBackAfterTheTour) {
    struct Case {
        const char* name;
        std::vector<std::vector<float>>
            tours;  // each opening's drags, closed by the close button unless it ends on a tap on 4
    };
    // The drags of the third case visit pages 2, 3, 2, 1 and 2, so the prompts must replace the
    // answers on every arrival and the answers must survive repeated swaps. The fourth case opens
    // the tour twice on the same answers.
    const Case cases[] = {
        {"closed on page 2", {{-150}}},
        {"through to page 4 and a tap", {{-150, -150, -150, 0}}},
        {"back and forth over page 2", {{-150, -150, 150, 150, -150}}},
        {"a second tour closed on page 1", {{-150}, {}}},
        {"never reaching page 2", {{}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir docs;
        MoodRun run(docs.path);
        run.open();
        // Prompt 2 is left unanswered on purpose: its preview must come back as the prompt's own
        // text, next to two that come back as answers.
        run.answer(1, "Tea with Jo");
        run.answer(3, "My cat\nand the sun");
        for (const auto& drags : c.tours) {
            run.tapId("howto");
            for (float d : drags) {
                swipeTour(run, d);
                if (tourPage(run) != 2) continue;
                for (int n = 1; n <= 3; ++n)
                    EXPECT_EQ(run.preview(n),
                              app::moodDiary::promptTexts()[static_cast<size_t>(n - 1)]);
            }
            // A tap on page 4 has already closed the tour, and then there is no close button left
            // to tap.
            if (tourOpen(run)) run.tapId("howtoClose");
            ASSERT_FALSE(tourOpen(run));
            EXPECT_EQ(run.preview(1), "Tea with Jo");
            EXPECT_EQ(run.preview(2), "Today I have achieved...");
            // A preview shows a line break as " - ", while the row saved below keeps the real line
            // break. So the save must work from the answer itself and not from the text on show.
            EXPECT_EQ(run.preview(3), "My cat - and the sun");
        }
        EXPECT_EQ(run.save(), "Saved");
        EXPECT_EQ(
            plain(docs.path / "calendarInfo.db3", "SELECT text1, text2, text3 FROM info"),
            std::vector<std::string>{"Tea with Jo|Today I have achieved...|My cat\nand the sun"});
    }
}

TEST(WellbeingTour, WhileOpenSaveBackMenuPromptsAndFacesDoNothing) {
    for (const char* device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        TempDir docs;
        MoodRun run(docs.path, device, false);
        run.open();
        for (const char* id : {"save", "back", "menu", "howto", "viewCalendar", "preview1",
                               "preview2", "preview3", "happy", "sad"}) {
            SCOPED_TRACE(id);
            auto f = run.one(id);
            // The close button lies over the right of How to Use: its left end is still the
            // button's.
            float x = std::string(id) == "howto" ? f.bounds.xMin + 6 : f.centerX();
            run.host->tap(x, f.centerY());
            // Gives a screen change, menu or alert time to appear, so that a late reaction is
            // caught too.
            run.host->advance(400);
            EXPECT_TRUE(tourOpen(run));
            // The taps all go to one open tour, which works because a tap on page 1 neither turns
            // nor closes it.
            EXPECT_EQ(tourPage(run), 1);
            // Every effect is checked after every tap, whichever control was hit: a change of
            // screen, an alert, the menu, a native object and a move of the face strip.
            EXPECT_EQ(run.current(), "wellbeing");
            EXPECT_TRUE(run.engine().alerts.standing().empty());
            EXPECT_EQ(app::utilities::menuGroup(), nullptr);
            EXPECT_TRUE(engine::native::nativeObjects(run.engine()).empty());
            EXPECT_EQ(run.strip(), 0);
        }
        // Checked once after all the taps, so it covers a row written by any of them, not just by
        // the one on save.
        EXPECT_TRUE(plain(docs.path / "calendarInfo.db3", "SELECT id FROM info").empty());
    }
}

// The mood entry screen driven through the headless host: the face strip's swipes and taps,
// the prompt editor and its previews, Save with today's entry and the five-mood window, and a
// diary file that cannot be written.
#include <fcntl.h>

#include <cmath>
#include <fstream>

#include "app/helpers/moodDiary.hpp"
#include "engine/display/Fonts.hpp"
#include "engine/native/TextInput.hpp"
#include "wellbeing_fixture.hpp"

namespace col = app::stores::col;

using namespace wellbeingtest;
namespace md = app::moodDiary;
namespace stores = app::stores;
using app::stores::Mood;

// Checks the layout by relations between rows instead of fixed positions, so one set of checks
// serves every device in the list.
TEST(WellbeingLayout, StartsOnSoSoWithEveryRowInOrderAndOnScreen) {
    for (const char* device : {"phone", "notch", "tablet", "android"}) {
        SCOPED_TRACE(device);
        TempDir docs;
        MoodRun run(docs.path, device);
        run.open();
        ASSERT_EQ(run.current(), "wellbeing");
        EXPECT_FALSE(run.shown("howtoLayer"));

        // So-so sits in the middle of the slider, happy to its left and sad to its right.
        auto slider = run.one("sliderBack");
        // The strip's offset is measured from the slider's middle, so 0 means so-so. The faces
        // stand 96 apart: moving the strip by +96 brings happy to the middle, and by -96 brings
        // sad there.
        EXPECT_EQ(run.strip(), 0);
        EXPECT_FLOAT_EQ(run.one("soso").centerX(), slider.centerX());
        EXPECT_FLOAT_EQ(run.one("happy").centerX(), slider.centerX() - 96);
        EXPECT_FLOAT_EQ(run.one("sad").centerX(), slider.centerX() + 96);
        EXPECT_FLOAT_EQ(slider.centerX(), app::contentWidth / 2);

        // Top to bottom under the header: question, slider, hint, field with previews, buttons.
        float headerBottom = app::headerHeightSafe;
        // The tablet flag belongs to the device the run was started with, so this is worked out
        // inside the loop, after the run exists.
        float barTop = app::contentHeight - (app::isTablet ? 28 : app::navBarHeightSafe);
        auto question = run.host->findText("How do you feel today?");
        auto hint = run.host->findText("Swipe to your mood");
        ASSERT_EQ(question.size(), 1u);
        ASSERT_EQ(hint.size(), 1u);
        auto save = run.one("save").bounds, calendar = run.one("viewCalendar").bounds;
        // y grows downwards, so a row lies above the next one when its yMax is smaller than the
        // other's yMin.
        EXPECT_GT(question[0].bounds.yMin, headerBottom);
        EXPECT_LT(question[0].bounds.yMax, slider.bounds.yMin);
        EXPECT_LT(slider.bounds.yMax, hint[0].bounds.yMin);
        auto p1 = run.one("preview1").bounds, p3 = run.one("preview3").bounds;
        EXPECT_LT(hint[0].bounds.yMax, p1.yMin);
        EXPECT_LT(p1.yMax, run.one("preview2").bounds.yMin);
        EXPECT_LT(p3.yMax, save.yMin);
        EXPECT_LT(save.yMax, barTop);
        // The two buttons side by side, Save on the right.
        EXPECT_FLOAT_EQ(save.yMin, calendar.yMin);
        EXPECT_LT(calendar.xMax, save.xMin);
        EXPECT_LE(save.xMax, app::contentWidth);
        EXPECT_EQ(run.host->findText("Save to\nCalendar").size(), 1u);
        EXPECT_EQ(run.host->findText("View\nCalendar").size(), 1u);
        EXPECT_EQ(run.host->findText("How to\nUse").size(), 1u);
        EXPECT_EQ(run.host->findText("My Wellbeing").size(), 1u);
        EXPECT_EQ(run.host->findImage("images/wellbeing/slider.png").size(), 1u);
        EXPECT_EQ(run.host->findImage("images/wellbeing/arrow.png").size(), 2u);
        // Prompts are numbered from 1 on the screen, while their texts are indexed from 0.
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(run.preview(n), md::promptTexts()[static_cast<size_t>(n - 1)]);
    }
}

// A swipe of 20 units or more moves the strip one face, however long it is, and a shorter one
// returns it to where it was. The strip stops at the outer faces.
TEST(WellbeingStrip, ASwipeMovesAtMostOneStepFromTwentyUnits) {
    struct Case {
        std::vector<float> swipes;
        float offset;
    };
    // In the last case -20 takes the strip from 0 to -96, the first 40 brings it back to 0 and the
    // second takes it on to 96. In {-20, -200} the second swipe has no face left to move to, so
    // the strip stays at -96.
    const Case cases[] = {
        {{-19}, 0},      {{-20}, -96},   {{-200}, -96},       {{19}, 0},
        {{20}, 96},      {{200}, 96},    {{-20, -20}, -96},   {{-20, -200}, -96},  // past sad
        {{20, 300}, 96}, {{-20, 20}, 0}, {{-20, 40, 40}, 96},
    };
    TempDir docs;
    MoodRun run(docs.path);
    for (const auto& c : cases) {
        // The cases share one run, so each relies on a new visit putting the strip back on so-so.
        run.open();
        std::string label;
        for (float s : c.swipes) label += std::to_string(static_cast<int>(s)) + " ";
        SCOPED_TRACE(label);
        // The fixture's swipe waits 250 after the release, longer than the 200 ms snap. Without
        // that wait a second swipe would fall into the settling time and be ignored.
        for (float s : c.swipes) run.swipe(s);
        EXPECT_EQ(run.strip(), c.offset);
        // Leave and come back: every visit starts on so-so again.
        app::openNamedScreen(run.engine(), "home", engine::scene::Effect::none, 0, {}, 0);
        run.host->advance(50);
    }
}

TEST(WellbeingStrip, FollowsTheFingerThenSnapsInTwoHundredMsWithEaseOutAndIgnoresTouchesMeanwhile) {
    TempDir docs;
    MoodRun run(docs.path);
    run.open();
    auto [x, y] = run.sliderPoint();
    run.host->press(x, y);
    // While the finger is down the strip follows it unit for unit; the 20-unit rule is applied
    // only at the release.
    run.host->move(x - 10, y);
    EXPECT_EQ(run.strip(), -10);
    run.host->move(x - 30, y);
    EXPECT_EQ(run.strip(), -30);
    run.host->release(x - 30, y);

    // From -30 towards -96 along t(2 - t); halfway through the time it has gone three quarters.
    double released = run.host->now();
    while (run.host->now() - released < 100) run.host->step();
    // Steps may run a little past 100, so t is taken from the time that really passed and not
    // assumed to be one half.
    double t = (run.host->now() - released) / 200;
    // The strip has 66 units left to go, from -30 to -96. At t = 0.5 the curve gives 0.5 * 1.5 =
    // 0.75, so the strip should be near -30 - 49.5 = -79.5. A linear move would be at -63, outside
    // the tolerance of 6.
    EXPECT_NEAR(run.strip(), -30 - 66 * t * (2 - t), 6);
    // A swipe while the strip settles is ignored, as is a tap on a face.
    run.host->drag(x, y, 80, 0, 30);
    auto soso = run.one("soso");
    run.host->tap(soso.centerX(), soso.centerY());
    run.host->advance(200);
    // Had the drag of 80 or the tap on so-so counted, the strip would have left sad; -96 shows
    // that the first swipe simply ran to its end.
    EXPECT_EQ(run.strip(), -96);
    // Once it has arrived the strip answers again.
    run.swipe(25);
    EXPECT_EQ(run.strip(), 0);
}

TEST(WellbeingStrip, TapsChooseAFaceAndAMoveOfMoreThanTwoUnitsTurnsIntoADrag) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, float>>
            touches;  // face and sideways move before release
        float offset;
    };
    // Two thresholds work together here: more than 2 units turns a touch on a face into a drag,
    // and a drag needs 20 to change the mood. So happy moved by 3 is no longer a tap and yet too
    // short a swipe, and the strip returns to 0. Sad moved by 21 is a swipe to the right, which
    // ends on happy at 96 although the touch began on sad.
    const Case cases[] = {
        {"tap happy", {{"happy", 0}}, 96},
        {"tap happy twice", {{"happy", 0}, {"happy", 0}}, 96},
        {"tap the chosen so-so", {{"soso", 0}}, 0},
        {"tap sad then so-so", {{"sad", 0}, {"soso", 0}}, 0},
        {"two units still taps", {{"happy", 2}}, 96},
        {"three units drag and snap back", {{"happy", 3}}, 0},
        {"a drag from a face swipes", {{"happy", -25}}, -96},
        {"a drag from a face measured from the face", {{"sad", 21}}, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir docs;
        // A new run for each case starts the strip on so-so, so no choice carries over from the
        // case before.
        MoodRun run(docs.path);
        run.open();
        for (auto [face, dx] : c.touches) {
            auto f = run.one(face);
            run.host->press(f.centerX(), f.centerY());
            // A distance of 0 sends no move at all: a plain tap is a press and a release at one
            // point.
            if (dx != 0) {
                run.host->move(f.centerX() + dx, f.centerY());
                // Beyond two units the strip follows the finger from the press point on.
                EXPECT_EQ(run.strip(),
                          std::fabs(dx) > 2 ? md::stripOffset(Mood::soso) + dx : run.strip());
            }
            run.host->release(f.centerX() + dx, f.centerY());
            run.host->advance(250);
        }
        EXPECT_EQ(run.strip(), c.offset);
    }
}

TEST(WellbeingStrip, AFaceReleasedOutsideItselfChoosesNothing) {
    TempDir docs;
    MoodRun run(docs.path);
    run.open();
    auto f = run.one("happy");
    run.host->press(f.centerX(), f.centerY());
    // The move is purely vertical, so no sideways distance could count as a swipe; only the place
    // of the release decides that happy is not chosen.
    run.host->move(f.centerX(), f.centerY() + 60);
    run.host->release(f.centerX(), f.centerY() + 60);
    run.host->advance(250);
    EXPECT_EQ(run.strip(), 0);
    EXPECT_EQ(run.save(), "Saved");
    // Moods are stored as 1 for sad, 2 for so-so and 3 for happy. If the calendar cannot be read
    // or is empty, at(0) throws and the test fails instead of reading past the end.
    EXPECT_EQ(stores::readCalendar().valueOr({}).at(0)[col::mood], "2");
}

TEST(WellbeingSave, WritesTodaysEntryAndASecondSaveTheSameDayUpdatesIt) {
    TempDir docs;
    MoodRun run(docs.path);
    run.open();
    run.swipe(30);
    EXPECT_EQ(run.save(), "Saved");
    EXPECT_EQ(run.alertMessages.back(), "Your mood today has been saved to the calendar!");
    // Prompts nobody answered are stored with their own prompt text, not as empty strings.
    EXPECT_EQ(plain(docs.path / "calendarInfo.db3", "SELECT * FROM info"),
              std::vector<std::string>{
                  "1|2026|3|14|0|mood|3|I am looking forward to...|Today I have achieved...|"
                  "Today I am grateful for...|||1|1"});
    // Saving keeps the screen as it is: still happy, still on this screen.
    EXPECT_EQ(run.current(), "wellbeing");
    EXPECT_EQ(run.strip(), 96);

    // It takes two swipes to get from happy to sad, since each one moves a single face.
    run.swipe(-30);
    run.swipe(-30);
    run.answer(2, "A walk");
    EXPECT_EQ(run.save(), "Saved");
    // The id is still 1: the second save changed the row of that day and added none.
    EXPECT_EQ(plain(docs.path / "calendarInfo.db3",
                    "SELECT id, year, month, day, time, type, mood, text2 FROM info"),
              std::vector<std::string>{"1|2026|3|14|0|mood|1|A walk"});

    // Another visit the same day still finds the entry, after a reminder of today was saved.
    stores::insertReminders(
        {{.year = 2026, .month = 3, .day = 14, .time = "18:30", .text = "Call Sam"}});
    app::openNamedScreen(run.engine(), "home", engine::scene::Effect::none, 0, {}, 0);
    run.host->advance(50);
    run.open();
    EXPECT_EQ(run.save(), "Saved");
    // The new visit began with so-so and untouched prompts, so its save writes mood 2 and puts the
    // prompt text back in place of "A walk". The reminder shares the table and the date but keeps
    // its own row, so today's entry has to be found by type as well as by day.
    EXPECT_EQ(
        plain(docs.path / "calendarInfo.db3", "SELECT id, type, mood, text1, text2 FROM info"),
        (std::vector<std::string>{"1|mood|2|I am looking forward to...|Today I have achieved...",
                                  "2|reminder|1|Call Sam|"}));
}

// The alert depends on the five latest mood entries stored before the save, and they must all lie
// in the current month of the current year. Five sad ones give the advice to seek help, five so-so
// ones the milder hint, and anything else, five happy ones included, gives the plain confirmation.
TEST(WellbeingSave, TheLatestFiveMoodEntriesOfThisMonthAndYearChooseTheAlert) {
    struct Entry {
        int year, month, day;
        Mood mood;
    };
    struct Case {
        const char* name;
        std::vector<Entry> earlier;
        bool remindersAfter;
        float swipe;  // the mood saved now: -30 sad, 0 so-so, +30 happy
        const char* alert;
    };
    auto days = [](int year, int month, Mood mood, int n) {
        std::vector<Entry> v;
        for (int d = 1; d <= n; ++d) v.push_back({year, month, d, mood});
        return v;
    };
    // The order of the joined list matters, because the entries are inserted in that order and
    // "latest" follows it.
    auto join = [](std::vector<Entry> a, const std::vector<Entry>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The mood being saved is not part of the window: four sad entries plus a sad save give
    // "Saved", while five sad ones give "Feeling Low?" even when happy is saved. Latest means
    // inserted last, not the highest day. In the case of so-so followed by five sad, so-so is on
    // day 9 and the sad ones on days 1 to 5; ordering by day would pick 9, 5, 4, 3, 2 and find a
    // mixture.
    const Case cases[] = {
        {"five sad, saving happy", days(2026, 3, Mood::sad, 5), false, 30, "Feeling Low?"},
        {"four sad", days(2026, 3, Mood::sad, 4), false, -30, "Saved"},
        {"five sad, then reminders", days(2026, 3, Mood::sad, 5), true, 0, "Feeling Low?"},
        {"five sad a year earlier", days(2025, 3, Mood::sad, 5), false, -30, "Saved"},
        {"four sad and one a year earlier",
         join(days(2025, 3, Mood::sad, 1), days(2026, 3, Mood::sad, 4)), false, -30, "Saved"},
        {"five sad last month", days(2026, 2, Mood::sad, 5), false, -30, "Saved"},
        {"five so-so", days(2026, 3, Mood::soso, 5), false, 30, "Something's Up"},
        {"five happy", days(2026, 3, Mood::happy, 5), false, 30, "Saved"},
        {"four sad then one so-so", join(days(2026, 3, Mood::sad, 4), {{2026, 3, 9, Mood::soso}}),
         false, -30, "Saved"},
        {"so-so then the latest five sad",
         join({{2026, 3, 9, Mood::soso}}, days(2026, 3, Mood::sad, 5)), false, 0, "Feeling Low?"},
        // Today's own entry, saved earlier today, is the fifth; the save then updates it.
        {"four sad and today's sad", join(days(2026, 3, Mood::sad, 4), {{2026, 3, 14, Mood::sad}}),
         false, 30, "Feeling Low?"},
        {"nothing yet", {}, false, 0, "Saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir docs;
        MoodRun run(docs.path);
        // The store functions take no path, so the entries can go in only after the run has been
        // started on this case's folder.
        for (const auto& e : c.earlier)
            ASSERT_TRUE(stores::insertMoodEntry(e.year, e.month, e.day, e.mood, "a", "b", "c"));
        if (c.remindersAfter) {
            // Seven reminders are more than the window of five, so they would push out every mood
            // entry if rows of another type were counted.
            for (int d = 20; d <= 26; ++d)
                ASSERT_TRUE(stores::insertReminders({{.year = 2026,
                                                      .month = 3,
                                                      .day = d,
                                                      .time = "09:00",
                                                      .text = "Walk",
                                                      .curRepeat = stores::Repeat::daily,
                                                      .repeatId = 2}}));
        }
        run.open();
        if (c.swipe != 0) run.swipe(c.swipe);
        EXPECT_EQ(run.save(), c.alert);
        // Whatever the alert, exactly one entry for today holds the mood just saved.
        auto rows =
            plain(docs.path / "calendarInfo.db3",
                  "SELECT mood FROM info WHERE year = '2026' AND month = '3' AND day = '14'");
        // The sign of the swipe gives the stored mood: below zero is sad, above zero is happy, and
        // no swipe leaves so-so.
        std::string mood = c.swipe < 0 ? "1" : c.swipe > 0 ? "3" : "2";
        EXPECT_EQ(rows, std::vector<std::string>{mood});
    }
    // The cases above compare only titles. This last run checks the full wording of the two
    // messages that answer a row of low or so-so days.
    TempDir docs;
    MoodRun run(docs.path);
    for (int d = 1; d <= 5; ++d)
        stores::insertMoodEntry(2026, 3, d, stores::Mood::soso, "", "", "");
    run.open();
    run.save();
    EXPECT_EQ(
        run.alertMessages.back(),
        "We have noticed you've been so-so for a while now, do something which makes you happy!");
    // Rows 1 to 5 are so-so and row 6 is today's save, so these five sad ones become the latest.
    // The next save updates row 6 without making it newer, and the window therefore holds nothing
    // but sad entries.
    for (int d = 1; d <= 5; ++d) stores::insertMoodEntry(2026, 3, d, stores::Mood::sad, "", "", "");
    run.save();
    EXPECT_EQ(run.alertMessages.back(),
              "We've noticed you've been feeling low for several days now. It may be a good idea "
              "to speak with "
              "your GP, who can provide you with support if necessary.");
}

TEST(WellbeingPrompts, AnswersAreStoredAsTypedAndShownAsOneLine) {
    struct Case {
        const char* name;
        const char* typed;  // null: opened and closed untouched
        std::string stored, preview;
    };
    // An untouched prompt stores its prompt text, whereas one the user cleared stores an empty
    // string, so the two stay distinct. In a preview each line break becomes " - ", which is why
    // two in a row leave two blanks between the dashes. The answer containing SQL must come back
    // character for character, as plain text.
    const Case cases[] = {
        {"quotes and a line break", "Sam's \"big\" day\nand tea", "Sam's \"big\" day\nand tea",
         "Sam's \"big\" day - and tea"},
        {"untouched", nullptr, "I am looking forward to...", "I am looking forward to..."},
        {"cleared", "", "", ""},
        {"two breaks in a row", "a\n\nb", "a\n\nb", "a -  - b"},
        {"a quote that ends the statement", "'); DROP TABLE info; --", "'); DROP TABLE info; --",
         "'); DROP TABLE info; --"},
    };
    for (const char* device : {"phone", "tablet"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(device) + ": " + c.name);
            TempDir docs;
            MoodRun run(docs.path, device);
            run.open();
            run.answer(1, c.typed);
            EXPECT_EQ(run.preview(1), c.preview);
            EXPECT_FALSE(run.shown("editorPanel"));
            EXPECT_EQ(run.save(), "Saved");
            auto rows = stores::readCalendar().valueOr({});
            // Stops the case here if the save left no row or more than one, before the first row
            // is indexed.
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0][col::text1], c.stored);
            // Answering the first prompt must leave the second one as it was.
            EXPECT_EQ(rows[0][col::text2], "Today I have achieved...");
            // Reopening the prompt shows the full answer again, line breaks and all.
            run.tapId("preview1");
            run.host->advance(250);
            auto natives = engine::native::nativeObjects(run.engine());
            // The editor's text box is the only native object on this screen, and the cast below
            // relies on that.
            ASSERT_EQ(natives.size(), 1u);
            EXPECT_EQ(static_cast<engine::native::TextInput&>(*natives[0]).text(), c.stored);
        }
    }
}

// The fitting width applies to the part of the answer that is kept, without the three dots, so the
// whole preview may be somewhat wider.
TEST(WellbeingPrompts, APreviewIsShortenedWithDotsToTheFittingWidthOfTheDevice) {
    const std::string longAnswer =
        "Seeing my sister at the weekend and going to the coast with the dog if the weather holds";
    for (auto [device, fit] : {std::pair{"phone", 230.0f}, std::pair{"tablet", 164.0f}}) {
        SCOPED_TRACE(device);
        TempDir docs;
        MoodRun run(docs.path, device);
        run.open();
        run.answer(3, longAnswer.c_str());
        std::string p = run.preview(3);
        ASSERT_GT(p.size(), 3u);
        ASSERT_EQ(p.substr(p.size() - 3), "...");
        std::string kept = p.substr(0, p.size() - 3);
        // What remains without the dots must be an unchanged start of the answer.
        ASSERT_EQ(longAnswer.rfind(kept, 0), 0u) << p;
        auto* text = dynamic_cast<engine::display::Text*>(run.one("preview3").object);
        // Measures with the preview's own font and size, so the comparison holds for whatever the
        // screen uses on each device.
        auto width = [&](const std::string& s) {
            return engine::display::measureText(text->font(), text->size(), s);
        };
        // The longest start of the answer that fits: one more character would not.
        EXPECT_LE(width(kept), fit);
        // Adding one byte adds one whole character here, because the answer is plain ASCII.
        EXPECT_GT(width(longAnswer.substr(0, kept.size() + 1)), fit);
        run.save();
        // Only the preview is cut; the diary receives the full answer.
        EXPECT_EQ(stores::readCalendar().valueOr({}).at(0)[col::text3], longAnswer);
    }
}

TEST(WellbeingPrompts, PreviewRuleCutsWholeCharactersAndOnlyAddsDotsWhenItCut) {
    // Every code point is 10 units wide.
    auto measure = [](const std::string& s) {
        float n = 0;
        // In UTF-8 the bytes after the first of a character have the form 10xxxxxx. Skipping them
        // counts characters and not bytes, so "ż", two bytes long, measures 10.
        for (unsigned char c : s)
            if ((c & 0xC0) != 0x80) n += 10;
        return n;
    };
    struct Case {
        std::string full;
        float fit;
        std::string preview;
    };
    // A text exactly as wide as the limit counts as fitting: "abc" at 30 stays whole, while "abcd"
    // is cut. The line break is replaced before measuring, so "a\nb" becomes the five characters
    // of "a - b" and needs 50. At 40 it is cut, and the expected preview has no blank before the
    // dots. With no room at all only the dots remain, but an empty text gets none, since nothing
    // was cut from it.
    const Case cases[] = {
        {"abc", 30, "abc"},     {"abcd", 30, "abc..."},    {"a\nb", 50, "a - b"},
        {"a\nb", 40, "a -..."}, {"żółw", 20, "żó..."},     {"", 0, ""},
        {"abc", 0, "..."},      {"I ❤ tea", 30, "I ❤..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(md::previewText(c.full, c.fit, measure), c.preview) << c.full;
}

TEST(WellbeingPrompts, TheEditorSlidesUpThenShowsTheBoxWithTheKeyboardAndDone) {
    for (const char* device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        TempDir docs;
        MoodRun run(docs.path, device);
        run.open();
        run.tapId("preview2");
        // At 100 the panel is still on its way up, so its top lies below 0.
        run.host->advance(100);
        auto natives = engine::native::nativeObjects(run.engine());
        ASSERT_EQ(natives.size(), 1u);
        auto& box = static_cast<engine::native::TextInput&>(*natives[0]);
        // Hidden and without the keyboard until the panel has arrived.
        EXPECT_FALSE(box.isShown());
        EXPECT_FALSE(run.shown("done"));
        EXPECT_GT(run.one("editorPanel").bounds.yMin, 0);
        // This brings the total to 250, by which time the panel has arrived at the top and the box
        // may appear.
        run.host->advance(150);
        EXPECT_EQ(run.one("editorPanel").bounds.yMin, 0);
        EXPECT_TRUE(box.isShown());
        EXPECT_TRUE(box.hasKeyboardFocus());
        EXPECT_EQ(box.text(), "Today I have achieved...");
        EXPECT_EQ(box.fontSize(), 12);
        EXPECT_FLOAT_EQ(box.width(), app::contentWidth - 48);
        EXPECT_FLOAT_EQ(box.height(), app::contentHeight / 2 - 38);
        EXPECT_FLOAT_EQ(box.bounds().yMin, app::yTopSafe + 58);

        // The panel takes every touch: Save, Back and the other prompts do nothing now.
        run.tapId("save");
        run.host->advance(20);
        EXPECT_TRUE(run.engine().alerts.standing().empty());
        auto back = run.one("back");
        // Back is still found under the panel, so the tap lands exactly where it would work if the
        // panel let touches through.
        run.host->tap(back.centerX(), back.centerY());
        run.host->advance(400);
        EXPECT_EQ(run.current(), "wellbeing");
        run.tapId("preview3");
        run.host->advance(250);
        // Still one native object: the tap on the third prompt opened no second editor.
        EXPECT_EQ(engine::native::nativeObjects(run.engine()).size(), 1u);

        // A tap beside "Done": the area around it closes on phones only.
        auto done = run.one("done");
        auto word = run.host->findText("Done");
        ASSERT_EQ(word.size(), 1u);
        // The point is 30 to the left of the word's centre and 12 below it, so it misses the word
        // but lies within the larger area that phones accept.
        run.host->tap(word[0].centerX() - 30, word[0].centerY() + 12);
        run.host->advance(20);
        EXPECT_EQ(run.shown("editorPanel"), app::isTablet);
        // The position of "Done" was taken before the first tap, because on a phone the button is
        // already gone by now.
        if (app::isTablet) run.host->tap(done.centerX(), done.centerY());
        run.host->advance(20);
        EXPECT_FALSE(run.shown("editorPanel"));
        // Closing has to remove the native box and release the keyboard, not just hide the panel.
        EXPECT_TRUE(engine::native::nativeObjects(run.engine()).empty());
        EXPECT_EQ(engine::native::keyboardFocus(), nullptr);
    }
}

TEST(WellbeingPrompts, DoneDimsWhileHeldAndClosesOnlyOnAReleaseOnIt) {
    TempDir docs;
    MoodRun run(docs.path);
    run.open();
    run.tapId("preview1");
    run.host->advance(250);
    auto done = run.one("done");
    run.host->press(done.centerX(), done.centerY());
    EXPECT_FLOAT_EQ(run.alphaOf("done"), 0.6f);
    // Still held down, the finger moves 200 below the button, so the release happens outside it.
    // That cancels the press: the button brightens again and the editor stays open.
    run.host->move(done.centerX(), done.centerY() + 200);
    run.host->release(done.centerX(), done.centerY() + 200);
    EXPECT_FLOAT_EQ(run.alphaOf("done"), 1);
    EXPECT_TRUE(run.shown("editorPanel"));
    run.tapId("done");
    EXPECT_FALSE(run.shown("editorPanel"));
}

TEST(WellbeingNavigation, BackGoesHomeAndViewCalendarOpensTheDevicesCalendar) {
    for (auto [device, calendar] :
         {std::pair{"phone", "calendar"}, std::pair{"tablet", "calendaripad"}}) {
        SCOPED_TRACE(device);
        TempDir docs;
        MoodRun run(docs.path, device);
        run.open();
        run.tapId("viewCalendar");
        run.host->advance(400);
        std::string missing =
            std::string("navigation: the screen \"") + calendar + "\" is not in this build yet";
        // Either outcome is accepted: the calendar of this device opens, or the log names it as a
        // screen the build does not have. The name must match the device in both.
        EXPECT_TRUE(run.current() == calendar || run.loggedPart(missing)) << run.current();
        // Opens the screen anew, because the calendar may be the current one now, and Back is to
        // be tested from here.
        run.open();
        run.tapId("back");
        run.host->advance(400);
        EXPECT_EQ(run.current(), "home");
    }
}

namespace {

// Holds the other connection of a fault until the end of the case.
struct Fault {
    // Closed by the destructor, so the lock also goes when a failed assertion leaves the test
    // early. Whoever closes it sooner must set it to null, or it would be closed twice.
    sqlite3* holder = nullptr;
    ~Fault() {
        if (holder) sqlite3_close(holder);
    }
};

// Works on a connection of its own that is closed before the app saves. It returns void because
// ASSERT_EQ leaves the function with a plain return.
void runSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

}  // namespace

// Each case damages the diary in a different way and then goes through the same steps. The user
// must get a single "Not Saved" alert, the log must carry SQLite's reason, and the screen must
// stay as it was so that the save can be tried again.
TEST(WellbeingSave, ADiaryThatCannotBeWrittenGivesNotSavedAndNoCrash) {
    enum Kind { garbage, directory, locked, readOnly, insertRefused, updateRefused, readFails };
    struct Case {
        const char* name;
        Kind kind;
        const char* reason;  // part of SQLite's message in the log
    };
    const Case cases[] = {
        {"garbage bytes", garbage, "file is not a database"},
        {"a directory", directory, "unable to open database file"},
        {"locked by another writer", locked, "database is locked"},
        {"read-only file", readOnly, "readonly database"},
        {"the insert refused", insertRefused, "diary refuses inserts"},
        {"the update of today's entry refused", updateRefused, "diary refuses updates"},
        // Writes would go through, but the month cannot be read: saving blind could give the
        // day a second entry, so nothing is written.
        {"the month cannot be read", readFails, "malformed JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root ignores file modes, so the read-only file is a fault only for other users.
        if (c.kind == readOnly && geteuid() == 0) continue;
        TempDir docs;
        MoodRun run(docs.path);
        auto file = docs.path / "calendarInfo.db3";
        // Declared after the folder and the run, so it is destroyed first and the extra connection
        // closes before the folder goes.
        Fault fault;
        switch (c.kind) {
            case garbage:
                // The old content is truncated, so the file no longer begins with the header
                // SQLite looks for.
                std::ofstream(file, std::ios::trunc | std::ios::binary)
                    << std::string(4096, 'x') << "not a database";
                break;
            case directory:
                // The file has to go first, since a directory cannot be created under a name
                // already in use.
                fs::remove(file);
                fs::create_directory(file);
                break;
            case locked:
                ASSERT_EQ(sqlite3_open(file.c_str(), &fault.holder), SQLITE_OK);
                // BEGIN EXCLUSIVE takes the lock at once, without waiting for a first write, and
                // the open transaction keeps it during the app's attempt.
                ASSERT_EQ(
                    sqlite3_exec(fault.holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;",
                                 nullptr, nullptr, nullptr),
                    SQLITE_OK);
                break;
            case readOnly:
                fs::permissions(file, fs::perms::owner_read);
                break;
            case insertRefused:
                // The trigger stops the insert alone. Reading the month still works, so the save
                // gets as far as writing before it fails.
                runSql(file,
                       "CREATE TRIGGER refuse BEFORE INSERT ON info BEGIN SELECT RAISE(ABORT, "
                       "'diary refuses inserts'); END");
                break;
            case updateRefused:
                // Today's entry was saved earlier, so this save is an update.
                stores::insertMoodEntry(2026, 3, 14, stores::Mood::happy, "a", "b", "c");
                // The trigger does not touch inserts, so this case fails only if the save really
                // finds today's row and updates it.
                runSql(file,
                       "CREATE TRIGGER refuse BEFORE UPDATE ON info BEGIN SELECT RAISE(ABORT, "
                       "'diary refuses updates'); END");
                break;
            case readFails:
                // An earlier entry this month, then a view whose reading fails on it in place
                // of the table, taking inserts through.
                stores::insertMoodEntry(2026, 3, 1, stores::Mood::soso, "a", "b", "c");
                // The view computes json('{') for the rows it reads, and that call raises the
                // error; with an empty table there would be no row to fail on. The INSTEAD OF
                // trigger passes inserts on to the renamed table, so a save that ignored the
                // failed read would leave a second row there.
                runSql(
                    file,
                    "ALTER TABLE info RENAME TO kept;"
                    "CREATE VIEW info AS SELECT id, year, month, day, time, type, mood, text1, "
                    "text2, text3, sound, curRepeat, repeatId, json('{') AS notificationId FROM "
                    "kept;"
                    "CREATE TRIGGER pass INSTEAD OF INSERT ON info BEGIN INSERT INTO kept (year, "
                    "month, day, time, type, mood, text1, text2, text3, sound, curRepeat, "
                    "repeatId, "
                    "notificationId) VALUES (NEW.year, NEW.month, NEW.day, NEW.time, NEW.type, "
                    "NEW.mood, NEW.text1, NEW.text2, NEW.text3, NEW.sound, NEW.curRepeat, "
                    "NEW.repeatId, NEW.notificationId); END");
                break;
        }
        // The fault is in place before the screen opens, so opening it has to cope with the
        // damaged diary too.
        run.open();
        // Sad is stored as 1, which differs from the 3 and the 2 put in beforehand, so a write
        // that slipped through would show in the checks below.
        run.swipe(-30);
        EXPECT_EQ(run.save(), "Not Saved");
        EXPECT_EQ(run.alertMessages.back(), "Your mood could not be saved. Please try again.");
        // One alert only: a failed save must not add a message about recent moods.
        EXPECT_EQ(run.alertTitles.size(), 1u);
        // SQLite's own reason is in the log.
        bool reason = false;
        // Both parts must be in the same line: the name of the diary at its start and the expected
        // reason somewhere after it.
        for (auto& l : run.log)
            if (l.rfind("stores: calendarInfo.db3:", 0) == 0 &&
                l.find(c.reason) != std::string::npos)
                reason = true;
        EXPECT_TRUE(reason);
        // The extra time would reveal a screen change that comes late.
        run.host->advance(500);
        EXPECT_EQ(run.current(), "wellbeing");
        EXPECT_EQ(run.strip(), -96);
        if (c.kind == updateRefused) {
            // The earlier happy entry is intact, so the refused update changed nothing.
            EXPECT_EQ(plain(file, "SELECT mood FROM info"), std::vector<std::string>{"3"});
        }
        if (c.kind == readFails) {
            // Reads the renamed table directly, because the view would fail here as well. Only the
            // earlier so-so entry may be in it.
            EXPECT_EQ(plain(file, "SELECT mood FROM kept"), std::vector<std::string>{"2"});
        }

        // Once the other writer lets go, the same press saves.
        if (c.kind == locked) {
            sqlite3_exec(fault.holder, "COMMIT", nullptr, nullptr, nullptr);
            // In exclusive locking mode SQLite keeps the file lock after a commit, so the
            // connection must also be closed before the app can write.
            sqlite3_close(fault.holder);
            fault.holder = nullptr;
            // No new swipe is needed: the strip still stands on sad, so the repeated press stores
            // mood 1.
            EXPECT_EQ(run.save(), "Saved");
            EXPECT_EQ(plain(file, "SELECT mood FROM info"), std::vector<std::string>{"1"});
        }
    }
}

// Native text fields and boxes in the headless host: text kept byte for byte through typing and
// through the driver's fill, deletion by whole code points, keyboard focus, and their dump lines.
#include <gtest/gtest.h>

#include "engine/display/Fonts.hpp"
#include "engine/display/LineBreak.hpp"
#include "engine/host/headless/HeadlessHost.hpp"
#include "engine/native/TextInput.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/widget/ScrollView.hpp"

using namespace engine;
using input::Key;
using input::KeyInput;
using native::InputPhase;

namespace {

struct Inputs : ::testing::Test {
    host::headless::HeadlessHost host{*system::presetProfile("phone"), 0, 1};
    Engine& engine = host.engine();

    bool text(const std::string& s) { return engine.offerHostEvent(input::TextInput{s}); }
    bool key(Key k, bool shift = false) { return engine.offerHostEvent(KeyInput{k, shift}); }

    // Records an input's events as "phase:text".
    std::vector<std::string> events;
    void listen(native::TextInput& in, const std::string& name) {
        in.setListener([this, name](const native::InputEvent& e) {
            static const char* phases[] = {"began", "editing", "submitted", "ended"};
            events.push_back(name + " " + phases[static_cast<int>(e.phase)] + ":" + e.text);
        });
    }
    std::string dumpLine(const std::string& start) {
        std::string d = host.dump();
        size_t at = d.find("\n" + start);
        if (at == std::string::npos) return "";
        return d.substr(at + 1, d.find('\n', at + 1) - at - 1);
    }
};

TEST_F(Inputs, TypingKeepsUtf8EmojiAndLineBreaksExactly) {
    auto box = native::newTextBox(160, 200, 280, 120);
    auto field = native::newTextField(160, 60, 280, 30);
    native::setKeyboardFocus(box.get());
    for (const char* piece : {"Grüße, ", "😀👍🏽", " \"quoted\""}) EXPECT_TRUE(text(piece));
    key(Key::enter);
    text("zweite Zeile — ünd");
    key(Key::enter);
    key(Key::enter);
    EXPECT_EQ(box->text(), "Grüße, 😀👍🏽 \"quoted\"\nzweite Zeile — ünd\n\n");

    // Enter in a field submits instead of breaking the line; pasted line breaks become spaces.
    listen(*field, "field");
    native::setKeyboardFocus(field.get());
    text("née 🌧");
    native::setClipboardText("two\nlines");
    key(Key::paste);
    key(Key::enter);
    EXPECT_EQ(field->text(), "née 🌧two lines");
    EXPECT_EQ(events.back(), "field submitted:née 🌧two lines");
    EXPECT_EQ(box->text(), "Grüße, 😀👍🏽 \"quoted\"\nzweite Zeile — ünd\n\n");
}

TEST_F(Inputs, FillAndTypeSetTheTextExactlyAndReportEditing) {
    auto name = native::newTextField(160, 60, 200, 30);
    name->setPlaceholder("Name");
    auto comment = native::newTextBox(160, 200, 280, 120);
    comment->setPlaceholder("Feedback Comment");
    listen(*comment, "comment");
    const std::string written = "Line one 😀\n\nLine \"three\" — ßü\n";
    ASSERT_TRUE(host.fillInput("Feedback Comment", written));
    EXPECT_EQ(comment->text(), written);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "comment editing:" + written);
    EXPECT_FALSE(host.fillInput("Nobody", "x"));

    EXPECT_FALSE(host.typeInput("no focus"));
    native::setKeyboardFocus(name.get());
    ASSERT_TRUE(host.typeInput("Zoë 👋"));
    EXPECT_EQ(name->text(), "Zoë 👋");

    EXPECT_EQ(dumpLine("field"), "field \"Zoë 👋\" x=60 y=45 w=200 h=30 focus");
    EXPECT_EQ(dumpLine("box"),
              "box \"Line one 😀\\n\\nLine \\\"three\\\" — ßü\\n\" x=20 y=140 w=280 h=120");
    name->setText("");
    EXPECT_EQ(dumpLine("field"), "field placeholder=\"Name\" x=60 y=45 w=200 h=30 focus");

    // A hidden input is neither listed nor fillable.
    comment->setVisible(false);
    EXPECT_EQ(dumpLine("box"), "");
    EXPECT_FALSE(host.fillInput("Feedback Comment", "x"));
}

TEST_F(Inputs, BackspaceAndDeleteRemoveOneWholeCodePoint) {
    struct Case {
        std::string text, afterBackspace, afterDeleteAtStart;
    };
    for (const Case& c : {Case{"ab", "a", "b"}, Case{"aé", "a", "é"}, Case{"a€", "a", "€"},
                          Case{"a😀", "a", "😀"}, Case{"😀😀", "😀", "😀"}, Case{"", "", ""}}) {
        auto f = native::newTextField(160, 60, 200, 30);
        native::setKeyboardFocus(f.get());
        text(c.text);
        key(Key::backspace);
        EXPECT_EQ(f->text(), c.afterBackspace) << c.text;
        f->setText(c.text);
        key(Key::home);
        key(Key::del);
        EXPECT_EQ(f->text(), c.afterDeleteAtStart) << c.text;
    }
}

TEST_F(Inputs, CaretKeysSelectionAndClipboard) {
    auto f = native::newTextField(160, 60, 280, 30);
    native::setKeyboardFocus(f.get());
    text("héllo wörld");
    for (int i = 0; i < 5; ++i) key(Key::left, true);
    EXPECT_EQ(f->buffer().selectedText(), "wörld");
    key(Key::cut);
    EXPECT_EQ(f->text(), "héllo ");
    key(Key::home);
    key(Key::paste);
    EXPECT_EQ(f->text(), "wörldhéllo ");
    key(Key::right);
    text("-");
    EXPECT_EQ(f->text(), "wörldh-éllo ");
    key(Key::selectAll);
    text("😀");
    EXPECT_EQ(f->text(), "😀");
    key(Key::end);
    key(Key::left);
    key(Key::copy);  // nothing selected: the clipboard keeps what it had
    EXPECT_EQ(native::clipboardText(), "wörld");
}

// The selection a phone's own keyboard sets (the browser build's hidden input) lands on whole
// code points, whatever byte it names, and the next typing replaces it.
TEST_F(Inputs, ASelectionSetFromOutsideLandsOnWholeCodePoints) {
    auto f = native::newTextField(160, 60, 280, 30);
    native::setKeyboardFocus(f.get());
    text("h\xC3\xA9llo");  // é is bytes 1 and 2
    f->select(2, 5);       // from inside é: its start
    EXPECT_EQ(f->buffer().selectedText(), "\xC3\xA9ll");
    f->select(99, 0);  // past the end: the end; caret before anchor
    EXPECT_EQ(f->buffer().caret(), 0u);
    EXPECT_EQ(f->buffer().anchor(), f->text().size());
    text("x");
    EXPECT_EQ(f->text(), "x");
}

TEST_F(Inputs, FocusMovesBetweenInputsAndIsTakenAway) {
    auto a = native::newTextField(160, 60, 200, 30);
    auto b = native::newTextField(160, 120, 200, 30);
    listen(*a, "a");
    listen(*b, "b");
    native::setKeyboardFocus(a.get());
    text("x");
    // A click on the other field moves the keyboard there.
    host.tap(160, 120);
    EXPECT_EQ(native::keyboardFocus(), b.get());
    text("y");
    native::setKeyboardFocus(nullptr);
    EXPECT_EQ(native::keyboardFocus(), nullptr);
    EXPECT_FALSE(text("z"));
    EXPECT_EQ(a->text(), "x");
    EXPECT_EQ(b->text(), "y");
    EXPECT_EQ(events, (std::vector<std::string>{"a began:", "a editing:x", "a ended:x",
                                                "b began:", "b editing:y", "b ended:y"}));

    // Removing the focused input takes the keyboard with it; a hidden one takes no keys.
    native::setKeyboardFocus(a.get());
    a->removeSelf();
    EXPECT_EQ(native::keyboardFocus(), nullptr);
    native::setKeyboardFocus(b.get());
    b->setVisible(false);
    EXPECT_FALSE(text("z"));
    EXPECT_EQ(b->text(), "y");
}

TEST_F(Inputs, AStandingAlertTakesTheKeysAwayFromTheFocusedInput) {
    auto f = native::newTextField(160, 60, 200, 30);
    native::setKeyboardFocus(f.get());
    engine.alerts.show("Alert", "Message", {"OK"});
    EXPECT_FALSE(text("x"));
    EXPECT_EQ(f->text(), "");
}

TEST_F(Inputs, AnInputFollowsItsGroupAndGoesWithIt) {
    auto screen = display::newGroup(&engine.stage);
    auto f = native::newTextField(100, 50, 100, 20);
    f->follow(screen);
    screen->x = 40;
    host.step();
    EXPECT_FLOAT_EQ(f->bounds().xMin, 90);
    screen->isVisible = false;
    host.step();
    EXPECT_FALSE(f->isShown());
    screen->removeSelf();
    host.step();
    EXPECT_TRUE(f->isRemoved());
    EXPECT_TRUE(native::nativeObjects(engine).empty());
}

TEST_F(Inputs, AnInputInAScrollViewHidesWhileNotWhollyInSight) {
    // A 100-high window from y = 50; the field stands 20 high from y = 10 of the content.
    auto view =
        widget::newScrollView(&engine.stage, {.left = 0, .top = 50, .width = 200, .height = 100});
    auto page = display::newGroup(nullptr);
    display::newRect(page.get(), 100, 150, 200, 300);  // content to scroll through
    view->insert(page);
    auto f = native::newTextField(100, 20, 100, 20);
    f->follow(page);
    host.step();
    EXPECT_TRUE(f->isShown());
    EXPECT_FLOAT_EQ(f->bounds().yMin, 60);
    // Scrolled by 15 it reaches 5 above the window: it would lie over what stands above.
    for (float y : {-15.0f, -200.0f}) {
        view->scrollToPosition(y, 0);
        host.step();
        EXPECT_FALSE(f->isShown()) << y;
        EXPECT_FALSE(f->view().isVisible) << y;
    }
    view->scrollToPosition(-5, 0);
    host.step();
    EXPECT_TRUE(f->isShown());
    EXPECT_FLOAT_EQ(f->bounds().yMin, 55);
}

TEST_F(Inputs, DroppingTheLastHandleRemovesTheInput) {
    {
        auto f = native::newTextField(100, 50, 100, 20);
        native::setKeyboardFocus(f.get());
        EXPECT_EQ(native::nativeObjects(engine).size(), 1u);
    }
    EXPECT_TRUE(native::nativeObjects(engine).empty());
    EXPECT_EQ(native::keyboardFocus(), nullptr);
    EXPECT_EQ(engine.overlay.numChildren(), 2u);  // the two empty layers
    for (auto& layer : engine.overlay.children())
        EXPECT_EQ(static_cast<display::Group&>(*layer).numChildren(), 0u);
}

TEST_F(Inputs, ABoxWrapsLongTextAndKeepsTheCaretInSight) {
    auto box = native::newTextBox(160, 100, 120, 60);
    native::setKeyboardFocus(box.get());
    std::string words;
    for (int i = 0; i < 30; ++i) words += "word" + std::to_string(i) + " ";
    text(words);
    EXPECT_GT(box->lines().size(), 5u);
    EXPECT_GT(box->scrollOffset(), 0);
    // Each laid-out line is a piece of the text, in order, with nothing lost.
    std::string joined;
    for (auto& l : box->lines()) joined += box->text().substr(l.start, l.end - l.start);
    EXPECT_EQ(joined, words);
    key(Key::up);
    key(Key::up);
    key(Key::home);
    text("|");
    EXPECT_EQ(box->text().size(), words.size() + 1);
    EXPECT_NE(box->text().find("|word"), std::string::npos);

    // A box that is not editable takes no typing, and a drag scrolls it.
    auto shown = native::newTextBox(160, 300, 120, 60);
    shown->setEditable(false);
    shown->setText(words);
    native::setKeyboardFocus(shown.get());
    text("x");
    EXPECT_EQ(shown->text(), words);
    host.drag(160, 320, 0, -40, 200);
    EXPECT_GT(shown->scrollOffset(), 20);
}

// A run with no space in it, pasted or typed, is broken at the box's width: every line is as
// much of it as fits, nothing is lost, and typing into it keeps the layout whole. 100,000
// letters used to take most of a minute to lay out, once per keystroke.
TEST_F(Inputs, ABoxBreaksAnUnbrokenRunAtItsWidth) {
    auto box = native::newTextBox(160, 200, 280, 120);
    native::setKeyboardFocus(box.get());
    std::string run;
    for (int i = 0; i < 100000; ++i) run += static_cast<char>('a' + i % 26);
    run.replace(50000, 1, "ü😀");  // code points of two and four bytes inside the run
    box->fill(run);
    // A key typed at the end lays out the lines near it, not the whole text again.
    auto before = display::measuredBytes();
    text("Z");
    run += "Z";
    EXPECT_LT(display::measuredBytes() - before, 10000u);
    ASSERT_EQ(box->text(), run);
    ASSERT_GT(box->lines().size(), 1000u);

    // Every line holds as much as fits, and nothing is lost: in the long run, and in a word
    // shorter than that but still wider than a narrow box.
    auto everyLineFull = [](const native::TextInput& in, const std::string& all, float width) {
        size_t expected = 0;
        const auto& lines = in.lines();
        for (size_t i = 0; i < lines.size(); ++i) {
            const auto& l = lines[i];
            ASSERT_EQ(l.start, expected) << "line " << i;
            std::string shown = all.substr(l.start, l.end - l.start);
            ASSERT_LE(display::measureText(in.font(), in.fontSize(), shown), width) << "line " << i;
            if (i + 1 < lines.size()) {
                std::string longer =
                    all.substr(l.start, core::utf8::nextBoundary(all, l.end) - l.start);
                ASSERT_GT(display::measureText(in.font(), in.fontSize(), longer), width)
                    << "line " << i << " could hold one more letter";
            }
            expected = l.end;
        }
        EXPECT_EQ(expected, all.size());
    };
    everyLineFull(*box, run, 280 - 2 * 4 - 2);  // the box less its padding and the caret's room
    auto narrow = native::newTextBox(160, 400, 60, 100);
    std::string word = "abcdefghijklmnopqrstuvwxyzabcdefghij";
    narrow->setText(word);
    ASSERT_GT(narrow->lines().size(), 2u);
    everyLineFull(*narrow, word, 60 - 2 * 4 - 2);
}

// After any edit the lines are those a fresh layout of the new text gives, though only the lines
// near the edit are laid out again: typing, a space splitting a run, line breaks, deleting a
// selection across lines, a paste, and an edit that lets a word move up to the line before.
TEST_F(Inputs, EditsLayOutAsAFreshBoxWould) {
    std::string base;
    for (int i = 0; i < 40; ++i) base += "word" + std::to_string(i) + (i % 7 ? " " : "\n");
    base += std::string(600, 'r') + " tail words here";
    struct Edit {
        const char* what;
        size_t at, erase;
        std::string insert;
    };
    const Edit edits[] = {
        {"typed in the middle", 120, 0, "x"},
        {"space splits the run", base.size() - 300, 0, " "},
        {"line break", 60, 0, "\n"},
        {"selection deleted across lines", 30, 200, ""},
        {"paste of a run", 10, 0, std::string(300, 'p')},
        {"first word shortened", 0, 5, ""},
        {"last letter removed", base.size() - 1, 1, ""},
        {"typed in front of the long run", base.size() - 616, 0, "x"},
        {"space before the long run removed", base.size() - 617, 1, ""},
    };
    for (const auto& e : edits) {
        auto box = native::newTextBox(160, 200, 200, 120);
        box->setText(base);
        std::string changed = base;
        changed.replace(e.at, e.erase, e.insert);
        box->setText(changed);
        auto fresh = native::newTextBox(160, 200, 200, 120);
        fresh->setText(changed);
        ASSERT_EQ(box->lines().size(), fresh->lines().size()) << e.what;
        for (size_t i = 0; i < box->lines().size(); ++i) {
            EXPECT_EQ(box->lines()[i].start, fresh->lines()[i].start) << e.what << " line " << i;
            EXPECT_EQ(box->lines()[i].end, fresh->lines()[i].end) << e.what << " line " << i;
        }
    }
}

// Keys in front of long runs lay out what is in sight and leave the lines past it for later:
// what the box draws is still the lines a fresh box of the new text has there, and so are its
// lines once all are laid out, after typing, deleting and line breaks before and inside a run,
// several keys in a row, and the caret moved down past the lines already laid out.
TEST_F(Inputs, KeysInFrontOfLongRunsShowWhatAFreshBoxWould) {
    std::string run;
    for (int i = 0; i < 3000; ++i) run += static_cast<char>('a' + i % 26);
    const std::string base = "a few words\n" + run + " then words and " + run + "\nend";
    using Stroke = input::HostEvent;
    const input::HostEvent x = input::TextInput{"x"}, erase = KeyInput{Key::del, false},
                           back = KeyInput{Key::backspace, false},
                           down = KeyInput{Key::down, false}, enter = KeyInput{Key::enter, false};
    struct Case {
        const char* what;
        size_t at;
        std::vector<Stroke> strokes;
    };
    const Case cases[] = {
        {"typed before everything", 0, {x}},
        {"typed at the start of a run", 12, {x, x, x}},
        {"typed inside a run", 1500, {x}},
        {"deleted at the start of a run", 12, {erase, erase}},
        {"deleted inside a run", 1500, {back}},
        {"line break inside a run", 1500, {enter}},
        {"typed into the second run", 3030, {x, back, x}},
        {"typed, then the caret moved down past the laid out lines",
         12,
         {x, down, down, down, down, down, down, down, down, down, down, x}},
    };
    auto shownText = [](native::TextInput& in) {
        const display::Text* drawn = nullptr;
        display::walk(in.view(), [&](display::Object& o, int) {
            auto* t = dynamic_cast<display::Text*>(&o);
            if (t && t->isVisible && !t->text().empty()) drawn = t;
        });
        return drawn;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto box = native::newTextBox(160, 200, 200, 120);
        native::setKeyboardFocus(box.get());
        box->fill(base.substr(c.at));
        key(Key::selectAll);
        key(Key::left);
        if (c.at) text(base.substr(0, c.at));
        for (const auto& s : c.strokes) engine.offerHostEvent(s);

        auto fresh = native::newTextBox(160, 200, 200, 120);
        fresh->setText(box->text());
        const auto& want = fresh->lines();
        const display::Text* drawn = shownText(*box);
        ASSERT_NE(drawn, nullptr);
        auto lh = drawn->lineHeight();
        auto first = static_cast<size_t>(std::lround(drawn->y / lh));
        // The drawn lines begin with the one at the top of the box and fill it.
        EXPECT_LE(static_cast<float>(first) * lh, box->scrollOffset() + 0.01f);
        EXPECT_GT(static_cast<float>(first + 1) * lh, box->scrollOffset());
        std::string expected;
        for (size_t i = first; i < want.size() && i < first + drawn->lines().size(); ++i)
            expected += (i > first ? "\n" : "") +
                        box->text().substr(want[i].start, want[i].end - want[i].start);
        EXPECT_EQ(drawn->text(), expected);
        EXPECT_GE(static_cast<float>(drawn->lines().size()) * lh, 120 - 2 * 4);

        const auto& got = box->lines();
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].start, want[i].start) << "line " << i;
            EXPECT_EQ(got[i].end, want[i].end) << "line " << i;
        }
    }
}

// The cut finder against the plain walk letter by letter, on widths that keep nothing, part of
// a run, and all of it, over one-, two- and four-byte code points.
TEST(FitPrefix, FindsTheLongestRunThatFits) {
    auto width = [](std::string_view s) {
        return static_cast<float>(core::utf8::codePointCount(s));
    };
    for (std::string text :
         {std::string("abcdefghij"), std::string("äöüßéèàçñø"), std::string("😀a😀bb😀ccc😀")}) {
        for (float w : {0.0f, 0.5f, 1.0f, 3.0f, 7.0f, 100.0f}) {
            size_t walk = 0;
            while (walk < text.size() && width(std::string_view(text).substr(
                                             0, core::utf8::nextBoundary(text, walk))) <= w)
                walk = core::utf8::nextBoundary(text, walk);
            // With no hint, and with hints below, at and above what fits.
            for (size_t hint : {0, 1, 2, 5, 20})
                EXPECT_EQ(display::fitPrefix(text, 0, text.size(), w, width, hint), walk)
                    << text << " in " << w << " hint " << hint;
        }
    }
    // The measurements follow what fits, not the length of the run.
    std::string run(100000, 'x');
    int calls = 0;
    auto counted = [&](std::string_view s) {
        ++calls;
        return width(s);
    };
    EXPECT_EQ(display::fitPrefix(run, 0, run.size(), 40, counted), 40u);
    EXPECT_LE(calls, 16);
}

TEST_F(Inputs, TheCaretStandsAfterTheLastDrawnLetterInASmallWindow) {
    // Drawn at one pixel per unit, as in a small desktop window, letters take whole pixels and a
    // line comes out wider than its measure at a finer scale; the caret follows what is drawn.
    auto field = native::newTextField(160, 60, 300, 30);
    native::setKeyboardFocus(field.get());
    render::Offscreen off(320, 570);
    off.draw(engine);
    text("Take my medication with water");
    off.draw(engine);
    int lastLetter = -1, caret = -1;
    for (int y = 50; y < 70; ++y)
        for (int x = 0; x < 320; ++x) {
            std::uint32_t p = off.pixel(x, y);
            int r = static_cast<int>(p >> 24), g = static_cast<int>((p >> 16) & 0xff),
                b = static_cast<int>((p >> 8) & 0xff);
            if (b > 150 && r < 120 && g < 160)
                caret = caret < 0 ? x : std::min(caret, x);
            else if (r < 128 && g < 128 && b < 128)
                lastLetter = std::max(lastLetter, x);
        }
    ASSERT_GT(lastLetter, 100);
    ASSERT_GT(caret, 0);
    EXPECT_GT(caret, lastLetter);
}

}  // namespace

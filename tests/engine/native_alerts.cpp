// Alerts on screen: cards for the standing alerts, pressed by a click, by Enter and by Escape,
// while the loop runs on underneath.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/host/headless/HeadlessHost.hpp"
#include "engine/native/AlertLayer.hpp"
#include "engine/native/TextInput.hpp"

using namespace engine;
using input::Key;

namespace {

// Runs alerts in a headless host and checks what their cards show and which button a tap or key
// presses. An alert goes into engine.alerts, a host step lets the layer build its card, and input
// then reaches the alert's handler, which records the title and the button's number, counted from
// 1. The layer works on the host's engine, so the host is declared first and destroyed last. Tests
// that look up a card or a button must step the host after showing the alert.
struct OnScreen : ::testing::Test {
    host::headless::HeadlessHost host{*system::presetProfile("phone"), 0, 1};
    Engine& engine = host.engine();
    native::AlertLayer layer{engine};
    std::vector<std::string> pressed;

    // The handler copies the title because it runs long after show has returned. Tests may drop
    // the returned handle: the alert stands until a button is pressed.
    native::AlertHandle show(const std::string& title, std::vector<std::string> buttons) {
        return engine.alerts.show(
            title, "A message long enough to wrap onto a second line of the card", buttons,
            [this, title](int i) { pressed.push_back(title + " " + std::to_string(i)); });
    }
    // Finds the button by its id in the card's display tree. The card must exist, since it is
    // dereferenced; an index with no button gives empty bounds.
    display::Bounds button(const native::Alert& a, int index) {
        display::Bounds b{};
        display::walk(*layer.card(a), [&](display::Object& o, int) {
            if (o.id == "alertButton" + std::to_string(index)) b = o.contentBounds();
        });
        return b;
    }
};

TEST_F(OnScreen, CardsStackAndTheFrontOnePressesByClickEnterAndEscape) {
    show("First", {"Cancel", "OK"});
    show("Second", {"No", "Maybe", "Yes"});
    host.step();
    // Oldest first. This local list is still used below to name the alerts after they have been
    // dismissed.
    auto standing = engine.alerts.standing();
    ASSERT_EQ(standing.size(), 2u);
    auto* front = layer.card(*standing[1]);
    auto* back = layer.card(*standing[0]);
    ASSERT_TRUE(front && back);
    // The front card is drawn over the back one.
    auto& cards = front->parent()->children();
    // The position among the parent's children, where a later child is drawn over an earlier one.
    auto at = [&](display::Group* g) {
        return std::find_if(cards.begin(), cards.end(), [&](auto& c) { return c.get() == g; }) -
               cards.begin();
    };
    EXPECT_GT(at(front), at(back));

    // Only the front card answers: its second button presses, the back card's are covered.
    auto b2 = button(*standing[1], 2);
    host.tap((b2.xMin + b2.xMax) / 2, (b2.yMin + b2.yMax) / 2);
    EXPECT_EQ(pressed, std::vector<std::string>{"Second 2"});

    // The tap has dismissed Second, so First is now in front, and Escape presses its Cancel,
    // button 1.
    engine.offerHostEvent(input::KeyInput{Key::escape});
    EXPECT_EQ(pressed.back(), "First 1");
    EXPECT_TRUE(engine.alerts.standing().empty());
    // The alert leaves the standing list at once, but its card goes only when the layer is updated
    // by a step.
    host.step();
    EXPECT_EQ(layer.card(*standing[0]), nullptr);

    show("Third", {"Cancel", "OK"});
    // No step in between: keys reach an alert before its card is built.
    engine.offerHostEvent(input::KeyInput{Key::enter});
    EXPECT_EQ(pressed.back(), "Third 2");
}

TEST_F(OnScreen, TheLoopRunsOnUnderAStandingAlertThatTakesTheKeys) {
    int ticks = 0;
    // The last 0 repeats the timer without end, so 1000 ms at 100 ms each give 10 ticks.
    engine.timers.after(
        100, [&](const anim::TimerEvent&) { ++ticks; }, 0);
    auto field = native::newTextField(160, 60, 200, 30);
    native::setKeyboardFocus(field.get());
    show("Alert", {"OK"});
    host.advance(1000);
    EXPECT_EQ(ticks, 10);
    // The alert consumes the text, so the event counts as handled although the focused field stays
    // empty.
    EXPECT_TRUE(engine.offerHostEvent(input::TextInput{"x"}));
    EXPECT_EQ(field->text(), "");
    engine.offerHostEvent(input::KeyInput{Key::enter});
    EXPECT_EQ(pressed, std::vector<std::string>{"Alert 1"});
    // The field kept its focus under the alert and gets the keys again without being focused anew.
    engine.offerHostEvent(input::TextInput{"x"});
    EXPECT_EQ(field->text(), "x");
}

// A message or title of any length (a reminder's name has no limit) leaves the card on the screen
// with every button on it and pressable; the texts are cut with dots.
TEST_F(OnScreen, LongTextsKeepTheCardAndItsButtonsOnTheScreen) {
    std::string longText;
    // About 3,000 characters, far more than a card can show.
    for (int i = 0; i < 400; ++i) longText += "word" + std::to_string(i) + " ";
    const struct {
        std::string title, message;
        std::vector<std::string> buttons;
    } cases[] = {
        {"Reminder", longText, {"OK"}},
        {longText, "", {"Cancel", "OK"}},
        {longText, longText, {"Delete", "Edit", "Cancel"}},
    };
    float sw = engine.stage.contentWidth, sh = engine.stage.contentHeight;
    for (const auto& c : cases) {
        int got = 0;
        auto handle = engine.alerts.show(c.title, c.message, c.buttons, [&](int i) { got = i; });
        host.step();
        const auto& a = *engine.alerts.standing().back();
        bool cut = false;
        // None of the given texts ends in dots, so a text that does was cut by the card.
        display::walk(*layer.card(a), [&](display::Object& o, int) {
            auto* t = dynamic_cast<display::Text*>(&o);
            if (t && t->text().ends_with("...")) cut = true;
        });
        EXPECT_TRUE(cut) << c.title.substr(0, 20);
        for (int i = 1; i <= static_cast<int>(c.buttons.size()); ++i) {
            auto b = button(a, i);
            EXPECT_GE(b.yMin, 0) << c.title.substr(0, 20) << " button " << i;
            EXPECT_LE(b.yMax, sh) << c.title.substr(0, 20) << " button " << i;
            EXPECT_GE(b.xMin, 0);
            EXPECT_LE(b.xMax, sw);
        }
        auto last = button(a, static_cast<int>(c.buttons.size()));
        host.tap((last.xMin + last.xMax) / 2, (last.yMin + last.yMax) / 2);
        host.step();
        // got starts at 0, which no button reports, so a tap that missed would show here.
        EXPECT_EQ(got, static_cast<int>(c.buttons.size()));
        EXPECT_TRUE(engine.alerts.standing().empty());
    }
}

}  // namespace

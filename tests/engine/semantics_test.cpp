// The accessibility tree over small display lists: reading order, what a modal or an alert
// hides, decorative pictures left out, ids that stay put, actions run through it, and the
// keyboard focus that Tab moves and Enter and Escape act on.
#include "engine/semantics/Semantics.hpp"

#include <gtest/gtest.h>

#include "engine/host/headless/HeadlessHost.hpp"
#include "engine/native/TextInput.hpp"
#include "engine/widget/ScrollView.hpp"

using namespace engine;
namespace sem = engine::semantics;
using input::Key;

namespace {

// Fixture that gives each test its own headless engine and an empty group to build on. Member
// order matters: the engine reference is taken from the host, and the screen group is created on
// that engine's stage, so host must come first and is destroyed last.
struct Tree : ::testing::Test {
    host::headless::HeadlessHost host{*system::presetProfile("phone"), 0, 1};
    Engine& engine = host.engine();
    std::shared_ptr<display::Group> screen = display::newGroup(&engine.stage);
    // Labels of the buttons released so far, in order; tests compare it to see which press ran and
    // when.
    std::vector<std::string> pressed;

    std::shared_ptr<display::Text> text(display::Group* parent, const std::string& t, float x,
                                        float y) {
        return display::newText(parent, t, x, y, "HelveticaNeueLTStd-Roman.otf", 14);
    }
    // A labelled button as the press helpers make it: a group of a frame and its word.
    std::shared_ptr<display::Group> button(const std::string& label, float x, float y, float w = 80,
                                           float h = 40) {
        // The listener sits on the group, so frame and word act as one control. The label is
        // captured by value because the string passed in may be a temporary. Most tests drop the
        // returned pointer, since the parent group keeps the button on screen.
        auto g = display::newGroup(screen.get());
        display::newRect(g.get(), x, y, w, h)->fill = {0.9f, 0.9f, 0.9f, 1};
        text(g.get(), label, x, y);
        input::onRelease(engine.input, *g, [this, label] { pressed.push_back(label); });
        return g;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (auto& n : sem::snapshot(engine).nodes) out.push_back(n.name);
        return out;
    }
    // Returns the first node with that name, or null when there is none. The pointer leads into
    // the tree passed in, so on a temporary snapshot it may be used only within the same full
    // expression.
    const sem::Node* find(const sem::Tree& t, const std::string& name) {
        for (auto& n : t.nodes)
            if (n.name == name) return &n;
        return nullptr;
    }
    void key(Key k, bool shift = false) {
        // The event is offered first and the step then runs a frame, so a press caused by the key
        // has reached its listener by the time this returns.
        engine.offerHostEvent(input::KeyInput{k, shift});
        host.step();
    }
};

TEST_F(Tree, ReadsTopToBottomThenLeftToRightWhateverTheDrawOrder) {
    // Made out of order; "Left" sits a little lower than "Right" but on the same row, and the
    // tall panel beside them makes a row of its own without swallowing the rows it spans.
    button("Bottom", 160, 400);
    button("Right", 240, 100);
    text(screen.get(), "Title", 160, 30);
    button("Left", 80, 104);
    // Positions are centres: at y 250 and 400 tall, the panel spans 50 to 450. Its top lies under
    // the title at 30 but above the buttons, whose tops are at 80 and 84, so it is read second
    // even though it reaches down past "Bottom".
    auto panel = display::newRect(screen.get(), 300, 250, 20, 400);
    input::onRelease(engine.input, *panel, [] {});
    sem::label(*panel, "Panel");
    EXPECT_EQ(names(), (std::vector<std::string>{"Title", "Panel", "Left", "Right", "Bottom"}));
}

TEST_F(Tree, ControlsTakeTheirNamesFromTheirTextsOrTheTextsUnderATouchArea) {
    button("Save to\nCalendar", 160, 100);
    // A tile: picture and word laid out side by side, a touch area over both.
    display::newImageRect(screen.get(), "images/menu.png", 40, 40)->x = 160;
    text(screen.get(), "Stress", 160, 220);
    auto area = display::newTouchArea(screen.get(), 160, 210, 100, 60);
    input::onRelease(engine.input, *area, [] {});
    auto t = sem::snapshot(engine);
    // Two controls give two nodes: the words that name them are not listed again as texts, and the
    // unlabelled picture adds nothing. The line break in the first label is read as a space.
    ASSERT_EQ(t.nodes.size(), 2u) << sem::treeText(t);
    EXPECT_EQ(t.nodes[0].name, "Save to Calendar");
    EXPECT_EQ(t.nodes[0].role, sem::Role::button);
    EXPECT_EQ(t.nodes[1].name, "Stress");
    EXPECT_EQ(t.nodes[1].role, sem::Role::button);
}

TEST_F(Tree, HiddenPicturesInvisibleAndClippedObjectsStayOut) {
    auto deco = display::newGroup(screen.get());
    display::newImageRect(deco.get(), "images/menu.png", 40, 40);
    text(deco.get(), "decoration", 50, 50);
    // Hiding the group covers its children too, so the word inside it goes along with the picture.
    sem::hide(*deco);
    text(screen.get(), "faded", 100, 100)->alpha = 0;
    text(screen.get(), "hidden", 100, 130)->isVisible = false;
    // The container is 40 tall around y 300, so it shows 280 to 320. Its children are placed from
    // its centre: "inside" lands at 300 and is kept, "scrolled away" lands at 500 and is dropped.
    // A scroll view differs, as its rows out of sight are still read.
    auto clip = display::newContainer(screen.get(), 100, 40);
    clip->x = 160;
    clip->y = 300;
    text(clip.get(), "inside", 0, 0);
    text(clip.get(), "scrolled away", 0, 200);
    text(screen.get(), "shown", 160, 200);
    EXPECT_EQ(names(), (std::vector<std::string>{"shown", "inside"}));
}

TEST_F(Tree, AModalHidesWhatIsUnderItAndAnAlertHidesEverything) {
    button("Under", 160, 100);
    auto editor = display::newGroup(screen.get());
    sem::describe(*editor, {.modal = true});
    text(editor.get(), "Editor", 160, 200);
    // The field is not a child of the modal group, yet it must still be read while the modal hides
    // the button.
    auto field = native::newTextField(160, 260, 200, 30);
    field->setPlaceholder("Name");
    auto t = sem::snapshot(engine);
    ASSERT_EQ(t.nodes.size(), 2u) << sem::treeText(t);
    EXPECT_EQ(t.nodes[0].name, "Editor");
    EXPECT_EQ(t.nodes[1].role, sem::Role::textField);
    EXPECT_EQ(t.nodes[1].name, "Name");

    // Choices count from one, so "OK", the second button, gives 2 and zero still means nothing was
    // chosen.
    int chosen = 0;
    engine.alerts.show("Saved", "Your mood is saved.", {"Cancel", "OK"},
                       [&](int i) { chosen = i; });
    t = sem::snapshot(engine);
    // The dialog comes first, then its buttons in the order given, which puts "OK" at index 2.
    ASSERT_EQ(t.nodes.size(), 3u) << sem::treeText(t);
    EXPECT_EQ(t.nodes[0].role, sem::Role::alertDialog);
    EXPECT_EQ(t.nodes[0].name, "Saved");
    EXPECT_EQ(t.nodes[0].description, "Your mood is saved.");
    EXPECT_EQ(t.nodes[2].name, "OK");
    // Unlike a press on a drawn button, this one takes effect at once, with no step: the choice is
    // set and the alert is gone by the next snapshot, which holds the editor and its field again.
    EXPECT_TRUE(sem::perform(engine, t.nodes[2].id, sem::Action::press));
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(sem::snapshot(engine).nodes.size(), 2u);
}

TEST_F(Tree, IdsStayWhileTheObjectLivesAndAGoneNodeCannotAct) {
    auto a = button("A", 160, 100);
    auto first = sem::snapshot(engine);
    a->x = 20;  // moved, still the same node
    auto again = sem::snapshot(engine);
    ASSERT_EQ(first.nodes.size(), 1u);
    EXPECT_EQ(first.nodes[0].id, again.nodes[0].id);
    std::uint64_t gone = first.nodes[0].id;
    // The test still holds the object through a, so the refusal below shows that leaving the stage
    // is enough to retire an id, even while the object itself lives.
    a->removeSelf();
    // Same name and same place as before, so only the object's identity can tell the two nodes
    // apart.
    button("A", 160, 100);
    auto rebuilt = sem::snapshot(engine);
    ASSERT_EQ(rebuilt.nodes.size(), 1u);
    EXPECT_NE(rebuilt.nodes[0].id, gone);
    EXPECT_FALSE(sem::perform(engine, gone, sem::Action::press));
    EXPECT_FALSE(sem::perform(engine, 999999, sem::Action::press));
}

TEST_F(Tree, PerformPressesCoveredButtonsMovesSlidersAndFillsFields) {
    button("Save", 160, 100);
    // A see-through layer over the button does not stop a screen reader's press.
    auto cover = display::newRect(screen.get(), 160, 100, 200, 200);
    cover->fill = {1, 1, 1, 0.1f};
    // Returning true takes the touch, so a finger here would not reach "Save". The cover has no
    // name and adds no node, which leaves three.
    input::addTouchListener(*cover, [](const input::TouchEvent&) { return true; });
    int level = 5;
    auto knob = display::newRect(screen.get(), 160, 300, 20, 20);
    sem::describe(*knob, {.role = sem::Role::slider,
                          .name = "Volume",
                          .perform =
                              [&](sem::Action a, std::string_view) {
                                  level += a == sem::Action::increase ? 1 : -1;
                                  return true;
                              },
                          .update = [&](sem::Info& i) { i.value = std::to_string(level); }});
    auto field = native::newTextField(160, 400, 200, 30);
    field->setPlaceholder("Email");

    auto t = sem::snapshot(engine);
    ASSERT_EQ(t.nodes.size(), 3u) << sem::treeText(t);
    // Ids from t stay usable through the whole test, although the values copied into t go stale
    // after the first change.
    EXPECT_TRUE(sem::perform(engine, find(t, "Save")->id, sem::Action::press));
    EXPECT_TRUE(pressed.empty()) << "a press runs in the frame's touch step";
    host.step();
    EXPECT_EQ(pressed, std::vector<std::string>{"Save"});

    EXPECT_TRUE(sem::perform(engine, find(t, "Volume")->id, sem::Action::increase));
    EXPECT_EQ(find(sem::snapshot(engine), "Volume")->value, "6");
    // A button has no increase, so the action is refused and reported as false rather than
    // ignored.
    EXPECT_FALSE(sem::perform(engine, find(t, "Save")->id, sem::Action::increase));

    EXPECT_TRUE(sem::perform(engine, find(t, "Email")->id, sem::Action::setValue, "a@b.example"));
    EXPECT_EQ(field->text(), "a@b.example");
    EXPECT_EQ(find(sem::snapshot(engine), "Email")->value, "a@b.example");
}

TEST_F(Tree, TabMovesTheRingEnterPressesEscapeGoesBackArrowsMoveASlider) {
    button("One", 80, 100);
    button("Two", 240, 100);
    auto back = button("Back", 80, 500);
    sem::describe(*back, {.role = sem::Role::button, .name = "Back", .back = true});
    text(screen.get(), "Just words", 160, 300);
    // Zero stands for no focus; nothing holds it until the first Tab.
    EXPECT_EQ(sem::focused(engine), 0u);

    key(Key::tab);
    auto t = sem::snapshot(engine);
    EXPECT_EQ(sem::focused(engine), find(t, "One")->id);
    EXPECT_TRUE(find(t, "One")->focused);
    key(Key::tab);
    // The plain text at y 300 lies between "Two" and "Back" in reading order, but it cannot be
    // acted on, so Tab passes over it.
    key(Key::tab);
    EXPECT_EQ(sem::focused(engine), find(t, "Back")->id);
    key(Key::tab);  // round again, past the plain text
    EXPECT_EQ(sem::focused(engine), find(t, "One")->id);
    // Shift walks backwards and wraps as well, from the first control to the last.
    key(Key::tab, true);
    EXPECT_EQ(sem::focused(engine), find(t, "Back")->id);

    // The ring is drawn around the focused button, above everything.
    display::Bounds ring{};
    bool ringShown = false;
    // The ring is looked up as whatever is visible in the overlay, so the test relies on nothing
    // else being shown there.
    for (auto& o : engine.overlay.children())
        if (o->isVisible) {
            ring = o->contentBounds();
            ringShown = true;
        }
    ASSERT_TRUE(ringShown);
    auto b = find(t, "Back")->bounds;
    EXPECT_LT(ring.xMin, b.xMin);
    EXPECT_GT(ring.yMax, b.yMax);

    // One step back from "Back" puts the focus on "Two", which Enter and then Space press, one
    // entry each.
    key(Key::tab, true);
    key(Key::enter);
    EXPECT_EQ(pressed, std::vector<std::string>{"Two"});
    key(Key::space);
    EXPECT_EQ(pressed.size(), 2u);
    // Escape presses the control described with back set, wherever the focus is; here it is still
    // on "Two".
    key(Key::escape);
    EXPECT_EQ(pressed.back(), "Back");

    int level = 0;
    auto knob = display::newRect(screen.get(), 160, 420, 20, 20);
    sem::describe(*knob, {.role = sem::Role::slider,
                          .name = "Mood",
                          .perform = [&](sem::Action a, std::string_view) {
                              level += a == sem::Action::increase ? 1 : -1;
                              return true;
                          }});
    t = sem::snapshot(engine);
    // Arrows go to the focused node, so the slider must hold the focus first. Right and up each
    // add one and left takes one away: 0, 1, 2, 1.
    ASSERT_TRUE(sem::perform(engine, find(t, "Mood")->id, sem::Action::focus));
    key(Key::right);
    key(Key::up);
    key(Key::left);
    EXPECT_EQ(level, 1);
}

TEST_F(Tree, KeysAFieldEditsWithStayWithItAndTabLeavesIt) {
    button("Send", 160, 100);
    auto field = native::newTextField(160, 300, 200, 30);
    field->setPlaceholder("Name");
    auto t = sem::snapshot(engine);
    key(Key::tab);
    key(Key::tab);
    EXPECT_EQ(sem::focused(engine), find(t, "Name")->id);
    EXPECT_TRUE(field->hasKeyboardFocus()) << "the field takes the keyboard with the focus";
    engine.offerHostEvent(input::TextInput{"Al"});
    // The key itself adds no character; the blank arrives with the text event after it. Typing
    // "Al" and then " B" gives "Al B" with one space, and neither Space nor Enter presses "Send".
    key(Key::space);
    engine.offerHostEvent(input::TextInput{" B"});
    key(Key::left);
    key(Key::enter);
    EXPECT_EQ(field->text(), "Al B");
    EXPECT_TRUE(pressed.empty());
    // The field is the last stop, so Tab wraps to "Send" and the field gives up the keyboard.
    key(Key::tab);
    EXPECT_FALSE(field->hasKeyboardFocus());
    EXPECT_EQ(sem::focused(engine), find(t, "Send")->id);
}

TEST_F(Tree, TheRevisionGrowsWhenTheScreenChanges) {
    auto r0 = sem::revision(engine);
    // Asking twice with no change between must give the same number, otherwise a reader polling it
    // would see changes that never happened.
    EXPECT_EQ(sem::revision(engine), r0);
    button("New", 160, 100);
    auto r1 = sem::revision(engine);
    EXPECT_GT(r1, r0);
    engine.alerts.show("Hello", "", {"OK"});
    EXPECT_GT(sem::revision(engine), r1);
}

}  // namespace

namespace {

TEST_F(Tree, ASmallTargetGrowsToAFingerButNeverTakesANeighboursTouch) {
    std::vector<int> hits;
    // Two bars ten units wide side by side, as a chart's days lie.
    for (int i = 0; i < 2; ++i) {
        auto bar = display::newRect(screen.get(), 100 + 10.0f * static_cast<float>(i), 200, 10, 10);
        input::onRelease(engine.input, *bar, [&hits, i] { hits.push_back(i); });
    }
    host.tap(100, 200);
    // An area 24 wide centred on the first bar would reach from 88 to 112 and cover this point,
    // yet the touch belongs to the second bar, whose own body is here.
    host.tap(110, 200);
    // The bar ends at y 205; grown to 24 around 200 it reaches 212, so 211 still hits while 230
    // does not.
    host.tap(110, 211);  // below the second: only its grown area lies there
    host.tap(100, 230);  // out of reach of both
    EXPECT_EQ(hits, (std::vector<int>{0, 1, 1}));
    auto t = sem::snapshot(engine);
    ASSERT_EQ(t.nodes.size(), 2u);
    // The node reports the grown size, not the ten units that are drawn.
    EXPECT_EQ(t.nodes[0].bounds.width(), 24);
    EXPECT_EQ(t.nodes[0].bounds.height(), 24);
}

}  // namespace

namespace {

TEST_F(Tree, AScrollViewShowsAllItHoldsAndScrollsTheFocusIntoSight) {
    auto view =
        widget::newScrollView(screen.get(), {.left = 0, .top = 100, .width = 320, .height = 200});
    std::vector<std::string> rows;
    for (int i = 1; i <= 8; ++i) {
        auto row = display::newGroup(nullptr);
        display::newRect(row.get(), 160, 50.0f * static_cast<float>(i), 300, 40);
        text(row.get(), "Row " + std::to_string(i), 160, 50.0f * static_cast<float>(i));
        // The empty listener makes the row a control, so that Tab stops on it and its text becomes
        // its name.
        input::onRelease(engine.input, *row, [] {});
        view->insert(row);
    }
    auto t = sem::snapshot(engine);
    ASSERT_EQ(t.nodes.size(), 8u) << "rows out of sight are read too";
    // Seven Tabs from no focus reach the seventh row, centred at 350 in the content while the view
    // is only 200 tall, so it must be scrolled to.
    for (int i = 0; i < 7; ++i) key(Key::tab);
    EXPECT_EQ(sem::focused(engine), find(t, "Row 7")->id);
    // A fresh snapshot is needed because t holds the bounds from before the scroll. The bounds are
    // copied out before the temporary tree goes away.
    auto seen = find(sem::snapshot(engine), "Row 7")->bounds;
    EXPECT_GE(seen.yMin, 100);
    EXPECT_LE(seen.yMax, 300);
}

}  // namespace

namespace {

TEST_F(Tree, AFieldScrolledOutOfSightStaysInTheTreeAndTabScrollsItBack) {
    auto view =
        widget::newScrollView(screen.get(), {.left = 0, .top = 100, .width = 320, .height = 200});
    auto page = display::newGroup(nullptr);
    view->insert(page);
    button("Above", 160, 50);
    display::newRect(page.get(), 160, 500, 300, 40);  // the page reaches past the field
    // Below the view's foot: drawn nowhere until the page is scrolled.
    auto field = native::newTextField(160, 400, 280, 36);
    // The field is not inserted into the page, so following it is what makes the field move, and
    // drop out of sight, with the scrolling.
    field->follow(page);
    field->setPlaceholder("Email address");
    host.step();
    ASSERT_FALSE(field->isShown());

    auto t = sem::snapshot(engine);
    // This points into t, which must stay alive and unassigned until the focus check below.
    const sem::Node* node = find(t, "Email address");
    ASSERT_NE(node, nullptr) << sem::treeText(t);
    EXPECT_EQ(node->role, sem::Role::textField);
    EXPECT_GE(node->bounds.yMin, 300) << "it is read where it stands";
    // The first Tab lands on "Above", which stands higher on the screen, and the second on the
    // field.
    key(Key::tab);
    key(Key::tab);
    EXPECT_EQ(sem::focused(engine), node->id);
    EXPECT_EQ(native::keyboardFocus(), field.get());
    EXPECT_TRUE(field->isShown());
    EXPECT_GE(field->bounds().yMin, 100);
    EXPECT_LE(field->bounds().yMax, 300);

    // Scrolled away again, a screen reader's focus brings it back the same way.
    view->scrollToPosition(0, 0);
    key(Key::tab);  // round to "Above", which takes the keyboard from the field
    host.step();
    ASSERT_FALSE(field->isShown());
    ASSERT_EQ(native::keyboardFocus(), nullptr);
    // No step runs between this and the checks, so the focus action must scroll the field into
    // view and hand it the keyboard before it returns.
    EXPECT_TRUE(
        sem::perform(engine, find(sem::snapshot(engine), "Email address")->id, sem::Action::focus));
    EXPECT_EQ(native::keyboardFocus(), field.get());
    EXPECT_TRUE(field->isShown());
}

}  // namespace

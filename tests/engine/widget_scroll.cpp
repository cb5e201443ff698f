// The scroll view and the picker wheel, driven by scripted touches on the headless host.
#include <gtest/gtest.h>

#include "engine/host/headless/HeadlessHost.hpp"
#include "engine/widget/PickerWheel.hpp"
#include "engine/widget/ScrollView.hpp"

using namespace engine;
using widget::ScrollLimit;
using widget::ScrollPhase;

namespace {

// Drives a scroll view and a picker wheel with scripted drags and taps, then checks where they
// come to rest and what they report. Each test gets a fresh fixture, whose host supplies the
// engine and its stage and whose listener appends events to a list that the test reads afterwards.
// Time moves on through calls on the host, so a test has to let a fling or a snap run out before
// it reads the final offset. Offsets grow more negative as the content moves up.
struct Scrolling : ::testing::Test {
    host::headless::HeadlessHost host{*system::presetProfile("phone"), 0, 1};
    Engine& engine = host.engine();
    std::vector<ScrollLimit> limits;
    std::shared_ptr<widget::ScrollView> view;

    // A view 200 high at (10, 100) over 1000 units of content: it scrolls from 0 to -800.
    void SetUp() override {
        view =
            widget::newScrollView(&engine.stage, {.left = 10,
                                                  .top = 100,
                                                  .width = 300,
                                                  .height = 200,
                                                  .listener = [this](const widget::ScrollEvent& e) {
                                                      // Other phases are dropped, so a test can compare
                                                      // the whole list and catch a limit that is missing
                                                      // or reported twice.
                                                      if (e.phase == ScrollPhase::limitReached)
                                                          limits.push_back(e.limit);
                                                  }});
        auto tall = display::newRect(nullptr, 0, 0, 300, 1000);
        // With anchors at 0 the rectangle hangs from its top left corner and covers 0 to 1000, so
        // the lowest offset is 200 - 1000 = -800.
        tall->anchorX = tall->anchorY = 0;
        view->insert(tall);
    }
    float offset() const { return view->contentPosition().second; }
    // Lets a fling run out: until the view is at rest, at most 10 s.
    void settle() {
        // 600 frames of 1/60 s make the 10 s. Two frames run even when the velocity already reads
        // 0.
        for (int i = 0; i < 600 && (view->velocity() != 0 || i < 2); ++i) host.advance(1000.0 / 60);
        host.advance(300);
    }
};

TEST_F(Scrolling, AFlingStopsAtTheLimitItReachesAndReportsIt) {
    // The finger goes from y 280 to 120, inside the view all the way. That is 160 of the 800
    // units, so the fling has to cover the rest.
    host.drag(160, 280, 0, -160, 100);
    EXPECT_LT(view->velocity(), 0);
    settle();
    EXPECT_EQ(view->velocity(), 0);
    EXPECT_FLOAT_EQ(offset(), -800);
    EXPECT_EQ(limits, std::vector<ScrollLimit>{ScrollLimit::bottom});

    host.drag(160, 120, 0, 160, 100);
    settle();
    EXPECT_FLOAT_EQ(offset(), 0);
    // The list still holds the first fling's entry, so each fling has added exactly one.
    EXPECT_EQ(limits, (std::vector<ScrollLimit>{ScrollLimit::bottom, ScrollLimit::top}));
}

TEST_F(Scrolling, AGentleFlingComesToRestInsideTheLimits) {
    // 60 units in 300 ms is 200 units a second, against 1600 in the test above.
    host.drag(160, 280, 0, -60, 300);
    // Read before more time passes, so that whatever settle() adds comes from the fling alone.
    float released = offset();
    EXPECT_NE(view->velocity(), 0);
    settle();
    EXPECT_EQ(view->velocity(), 0);
    EXPECT_LT(offset(), released);
    EXPECT_GT(offset(), -800);
    EXPECT_TRUE(limits.empty());
}

TEST_F(Scrolling, DraggingPastALimitSpringsBack) {
    host.drag(160, 120, 0, 100, 300);
    EXPECT_GT(offset(), 0);
    // No finger is down now: these 400 ms are all the spring has to bring the content back to 0.
    host.advance(400);
    EXPECT_FLOAT_EQ(offset(), 0);
    EXPECT_EQ(limits, std::vector<ScrollLimit>{ScrollLimit::top});
}

TEST_F(Scrolling, WithMotionReducedALimitStopsTheDragAndATimedMoveLandsAtOnce) {
    engine.tweens.motion.reducedBySystem = true;
    host.press(160, 120);
    for (float dy = 10; dy <= 100; dy += 10) {
        host.move(160, 120 + dy);
        EXPECT_FLOAT_EQ(offset(), 0) << dy;
    }
    host.release(160, 220);
    // Ten moves went past the top, yet the limit is reported once for the whole drag.
    EXPECT_EQ(limits, std::vector<ScrollLimit>{ScrollLimit::top});
    view->scrollToPosition(-300, 500);
    // No time has been advanced since the call, so the 500 ms asked for must have been skipped.
    EXPECT_FLOAT_EQ(offset(), -300);
}

TEST_F(Scrolling, ScrollToPositionLandsOnItExactly) {
    bool done = false;
    view->scrollToPosition(-123.4f, 300, [&] { done = true; });
    // Halfway through the 300 ms the content must be strictly between start and target.
    host.advance(150);
    EXPECT_LT(offset(), 0);
    EXPECT_GT(offset(), -123.4f);
    host.advance(200);
    // Compared without tolerance: the move has to end on the very value it was given, not on a
    // rounded sum of steps.
    EXPECT_EQ(offset(), -123.4f);
    EXPECT_TRUE(done);
    view->scrollToPosition(-500, 0);
    EXPECT_EQ(offset(), -500);
}

TEST_F(Scrolling, BottomPaddingExtendsTheScroll) {
    auto padded =
        widget::newScrollView(&engine.stage, {.width = 100, .height = 100, .bottomPadding = 16});
    auto r = display::newRect(nullptr, 0, 0, 100, 300);
    r->anchorX = r->anchorY = 0;
    padded->insert(r);
    // 300 units of content and 16 of padding.
    EXPECT_FLOAT_EQ(padded->scrollHeight(), 316);
}

TEST_F(Scrolling, ATapReachesAChildButADragScrollsAndCancelsTheChildsTouch) {
    // The row lies at y 150 to 190 on screen, so the tap at 170 hits it.
    auto row = display::newRect(nullptr, 0, 50, 300, 40);
    row->anchorX = row->anchorY = 0;
    view->insert(row);
    int taps = 0;
    input::addTapListener(*row, [&](const input::TapEvent&) {
        ++taps;
        return true;
    });
    host.tap(100, 170);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(offset(), 0);
    host.drag(100, 170, 0, -30, 200);
    EXPECT_EQ(taps, 1);
    EXPECT_LT(offset(), -20);

    // A child that holds its own touch hands it over once it moves: it is cancelled.
    view->scrollToPosition(0, 0);
    // The button below is placed for offset 0: its y of 120 is 220 on screen, and the drag starts
    // at 240.
    settle();
    std::vector<input::Phase> phases;
    auto button = display::newRect(nullptr, 0, 120, 300, 40);
    button->anchorX = button->anchorY = 0;
    view->insert(button);
    // Raw pointers keep the listener from owning the view or the button it hangs on. The fixture
    // and the test hold both for the whole drag.
    widget::ScrollView* sv = view.get();
    input::addTouchListener(*button, [&, sv, b = button.get()](const input::TouchEvent& e) {
        phases.push_back(e.phase);
        if (e.phase == input::Phase::began) engine.input.setFocus(b, e.id);
        // The view takes the touch over after more than 5 units of vertical movement, which is
        // what cancels it for the button.
        if (e.phase == input::Phase::moved && std::abs(e.y - e.yStart) > 5) sv->takeFocus(e);
        return true;
    });
    host.drag(100, 240, 0, -40, 200);
    EXPECT_EQ(phases.front(), input::Phase::began);
    EXPECT_EQ(phases.back(), input::Phase::cancelled);
    EXPECT_LT(offset(), -25);
}

TEST_F(Scrolling, ChildrenAreClippedToTheView) {
    auto below = display::newRect(nullptr, 0, 500, 300, 40);
    below->anchorX = below->anchorY = 0;
    int taps = 0;
    input::addTapListener(*below, [&](const input::TapEvent&) {
        ++taps;
        return true;
    });
    view->insert(below);
    // The row lies at y 600 on screen, outside the view's 100..300: it takes no touch.
    host.tap(100, 620);
    // The tap falls inside the row's own 600 to 640, so only the clipping can keep this at 0.
    EXPECT_EQ(taps, 0);
}

struct Picking : ::testing::Test {
    host::headless::HeadlessHost host{*system::presetProfile("phone"), 0, 1};
    Engine& engine = host.engine();
    std::vector<widget::PickerEvent> changes;
    std::shared_ptr<widget::PickerWheel> picker;

    // Labels count from 0 but rows count from 1, so row 7 of the hours reads "06".
    static std::vector<std::string> labels(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back((i < 10 ? "0" : "") + std::to_string(i));
        return out;
    }
    // Hours and minutes, 222 high with rows of 32: the band's middle is at y 100 + 111.
    void SetUp() override {
        picker = widget::newPickerWheel(
            &engine.stage,
            {.left = 0,
             .top = 100,
             .width = 320,
             .height = 222,
             .rowHeight = 32,
             .columns = {{labels(24), display::Align::right, 160, 7},
                         {labels(60), display::Align::left, 160, 31}},
             .onChange = [this](const widget::PickerEvent& e) { changes.push_back(e); }});
    }
};

TEST_F(Picking, StartsAtTheStartRows) {
    auto v = picker->selectedValues();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].value, "06");
    EXPECT_EQ(v[0].index, 7);
    EXPECT_EQ(v[1].value, "30");
    EXPECT_EQ(v[1].index, 31);
}

TEST_F(Picking, ADragSnapsToTheNearestRowAndReportsIt) {
    struct Case {
        float dy;
        int column, index;
        std::string value;
    };
    // Slow drags (no fling): 2.4 rows up is two rows on, 1.6 rows down is two rows back; past the
    // end of the list is its last row.
    for (const Case& c : {Case{-77, 1, 9, "08"}, Case{51, 2, 29, "28"}, Case{-2000, 1, 24, "23"}}) {
        // The cases share one picker and run in order: the third drag starts from row 9, where the
        // first one left the hours.
        changes.clear();
        // The middle of each column, which are 160 wide and side by side.
        float x = c.column == 1 ? 80 : 240;
        host.drag(x, 211, 0, c.dy, 1000);
        host.advance(400);
        auto v = picker->selectedValues()[static_cast<size_t>(c.column - 1)];
        EXPECT_EQ(v.index, c.index) << c.dy;
        EXPECT_EQ(v.value, c.value) << c.dy;
        // Row 1 rests at offset 0 and each later row 32 higher: row 9 is at -256.
        EXPECT_FLOAT_EQ(picker->columnOffset(c.column), -32.0f * static_cast<float>(c.index - 1));
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].column, c.column);
        EXPECT_EQ(changes[0].selected.value, c.value);
    }
}

TEST_F(Picking, ADragThatEndsOnTheSameRowReportsNoChange) {
    // 10 units is less than half a row of 32, so the column snaps back to row 7 at -192.
    host.drag(80, 211, 0, 10, 1000);
    host.advance(400);
    EXPECT_EQ(picker->selectedValues()[0].index, 7);
    EXPECT_FLOAT_EQ(picker->columnOffset(1), -32.0f * 6);
    EXPECT_TRUE(changes.empty());
}

}  // namespace

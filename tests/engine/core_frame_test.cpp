// The loop's building blocks driven frame by frame on a virtual clock: touches, tweens,
// timers, screens and the display configuration.
#include <gtest/gtest.h>

#include <limits>

#include "engine/host/headless/HeadlessHost.hpp"

using namespace engine;
using engine::host::headless::HeadlessHost;

namespace {

// Gives each test a host of its own with the same fixed arguments, so nothing carries over between
// tests. The profile is dereferenced unchecked: the name must be one that presetProfile knows.
HeadlessHost makeHost(const std::string& profile = "phone") {
    return HeadlessHost(*system::presetProfile(profile), 1700000000, 1);
}

// The listeners keep a reference to it, so a test declares it before the host and it outlives
// them.
struct Recorder {
    std::vector<std::string> events;
};

// A button with the frame's press handling: focus on press, act only on a release inside.
std::shared_ptr<display::Rect> pressable(display::Group& parent, Recorder& rec,
                                         const std::string& name) {
    auto r = display::newRect(&parent, 100, 100, 50, 50);
    // Captures the raw pointer, since a shared_ptr held by the rectangle's own listener could keep
    // the rectangle alive.
    input::addTouchListener(*r, [&rec, name, obj = r.get()](const input::TouchEvent& e) {
        auto& in = Engine::current().input;
        // Ties this touch, by its id, to the object: its later events come here even when the
        // finger is elsewhere. The press itself is not recorded.
        if (e.phase == input::Phase::began) in.setFocus(obj, e.id);
        if (e.phase == input::Phase::ended) {
            // The focus must be given back at the release, or it would stay on this object.
            in.setFocus(nullptr, e.id);
            rec.events.push_back(
                name + (obj->contentBounds().contains(e.x, e.y) ? ":inside" : ":outside"));
        } else if (e.phase == input::Phase::moved) {
            rec.events.push_back(name + ":moved");
        }
        // Consumes each phase, so nothing beneath sees the touch.
        return true;
    });
    return r;
}

}  // namespace

TEST(Touch, FocusKeepsTouchOnObjectAndReleaseOutsideIsTold) {
    Recorder rec;
    auto host = makeHost();
    auto& stage = host.engine().stage;
    auto a = pressable(stage, rec, "a");
    auto b = display::newRect(&stage, 200, 100, 50, 50);
    // Records any phase at all, so a single event leaking to b would show in the list.
    input::addTouchListener(*b, [&](const input::TouchEvent&) {
        rec.events.push_back("b");
        return true;
    });
    host.press(100, 100);
    host.move(200, 100);  // over b: the touch stays with a
    host.release(200, 100);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"a:moved", "a:outside"}));
    rec.events.clear();
    // A second touch shows the focus was released cleanly: a press and release in place, with no
    // move in between.
    host.tap(100, 100);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"a:inside"}));
}

TEST(Touch, TopMostConsumesAndTheRestFallToTheScreenListener) {
    auto host = makeHost();
    auto& stage = host.engine().stage;
    std::vector<std::string> seen;
    auto back = display::newRect(&stage, 100, 100, 80, 80);
    // Added after back at the same spot, so it lies on top and is asked first.
    auto front = display::newRect(&stage, 100, 100, 40, 40);
    input::addTouchListener(*back, [&](const input::TouchEvent& e) {
        if (e.phase == input::Phase::began) seen.push_back("back");
        return true;
    });
    // Captured by reference, so the test can change the listener's answer between taps.
    bool frontConsumes = false;
    input::addTouchListener(*front, [&](const input::TouchEvent& e) {
        if (e.phase == input::Phase::began) seen.push_back("front");
        return frontConsumes;
    });
    auto screen = host.engine().input.addScreenListener([&](const input::TouchEvent& e) {
        if (e.phase == input::Phase::began) seen.push_back("screen");
        return true;
    });
    host.tap(100, 100);  // front declines, back takes it
    frontConsumes = true;
    host.tap(100, 100);  // front takes it
    host.tap(300, 400);  // nothing there
    // An invisible object is passed over unless it is hit-testable.
    front->isVisible = false;
    host.tap(100, 100);
    // front still consumes, so once it is hit-testable again it takes the tap although it is
    // invisible.
    front->isHitTestable = true;
    host.tap(100, 100);
    // By tap: front then back, front, screen, back, front. The screen listener hears only the tap
    // that hit no object.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"front", "back", "front", "screen", "back", "front"}));
}

TEST(Touch, TapFiresForShortReleaseOnly) {
    auto host = makeHost();
    auto r = display::newRect(&host.engine().stage, 100, 100, 80, 80);
    int taps = 0;
    input::addTapListener(*r, [&](const input::TapEvent&) {
        ++taps;
        return true;
    });
    host.tap(100, 100);
    // Begins on the same rectangle but moves 30 units before the release, so it counts as a drag
    // and the tally stays at 1.
    host.drag(90, 100, 30, 0);
    EXPECT_EQ(taps, 1);
}

TEST(Tween, QuadraticEaseOutReachesTargetExactlyAtItsDurationAndCallsBackOnce) {
    auto host = makeHost();
    auto r = display::newRect(&host.engine().stage, 0, 0, 10, 10);
    int calls = 0;
    host.engine().tweens.to(
        r, {.time = 200, .x = 100.0f, .ease = anim::Ease::outQuad, .onComplete = [&] { ++calls; }});
    host.advance(100);
    // Half the time covers three quarters of the way with a quadratic ease-out.
    EXPECT_NEAR(r->x, 75.0f, 0.5f);
    EXPECT_EQ(calls, 0);
    host.advance(100);
    // Exact on purpose: the last step must land on the target itself, not on a value near it.
    EXPECT_EQ(r->x, 100.0f);
    EXPECT_EQ(calls, 1);
    // Runs on well past the end to show that the callback is not repeated.
    host.advance(500);
    EXPECT_EQ(calls, 1);
}

TEST(Tween, RemovedObjectOrCancelledTweenNeverCallsBack) {
    auto host = makeHost();
    auto a = display::newRect(&host.engine().stage, 0, 0, 10, 10);
    auto b = display::newRect(&host.engine().stage, 0, 0, 10, 10);
    int calls = 0;
    auto ta =
        host.engine().tweens.to(a, {.time = 100, .alpha = 0.0f, .onComplete = [&] { ++calls; }});
    auto tb = host.engine().tweens.to(
        b, {.time = 100, .delay = 50, .y = 9.0f, .onComplete = [&] { ++calls; }});
    // The first tween is half way, and the second is only at the end of its delay.
    host.advance(50);
    // Removing the object is enough to end its tween and invalidate the handle, with no cancel
    // call.
    a->removeSelf();
    tb.cancel();
    host.advance(500);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(ta.isValid());
    EXPECT_FALSE(tb.isValid());
    // The cancel came before the tween had moved anything, so y keeps its starting value.
    EXPECT_EQ(b->y, 0.0f);
}

TEST(Timer, ShortDelaysFireOnTheNextFrame) {
    for (double delay : {0.0, 10.0}) {
        auto host = makeHost();
        int fired = 0;
        host.engine().timers.after(delay, [&] { ++fired; });
        // Exactly one frame: a delay of 0 does not fire inside after() itself, and one of 10 ms
        // must not need a second frame.
        host.step();
        EXPECT_EQ(fired, 1) << "delay " << delay;
    }
}

TEST(Timer, PausedRepeatingTimerSkipsItsTicksAndGoesOnAfterResume) {
    auto host = makeHost();
    std::vector<int> counts;
    // The last argument is the number of ticks, and 0 repeats until cancelled.
    auto t = host.engine().timers.after(
        100, [&](const anim::TimerEvent& e) { counts.push_back(e.count); }, 0);
    host.advance(250);  // ticks at 100 and 200
    t.pause();
    host.advance(1000);  // nothing while paused
    EXPECT_EQ(counts.size(), 2u);
    t.resume();  // 50 ms were left of the third interval
    // 40 ms is less than the 50 left, so no tick yet; the 20 that follow pass it.
    host.advance(40);
    EXPECT_EQ(counts.size(), 2u);
    host.advance(20);
    // The count goes on from 2 to 3. The pause covered ten intervals, and they are neither made up
    // for nor counted.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
    t.cancel();
    host.advance(1000);
    EXPECT_EQ(counts.size(), 3u);
}

TEST(Timer, CountedTimerEndsAfterItsIterations) {
    auto host = makeHost();
    int fired = 0;
    auto t = host.engine().timers.after(
        1000, [&](const anim::TimerEvent&) { ++fired; }, 3);
    // Time for ten ticks, but the third ends the timer and empties its handle without a cancel.
    host.advance(10000);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(t.isValid());
}

namespace {
struct LifeLog {
    std::vector<std::string> lines;
};

// Holds the log by reference, so the log must outlive the last screen, which is destroyed with the
// host.
class Logged : public scene::Scene {
  public:
    Logged(LifeLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    void create(const scene::Params& p) override {
        // A parameter that was not set reads as empty text, which is why some expected lines end
        // in "create " and a space.
        log_.lines.push_back(name_ + ".create " + p.get("sceneInfoIndex"));
        timer(
            100, [](const anim::TimerEvent&) {}, 0);  // owned by the screen: must end with it
    }
    void enter(const scene::Params&) override { log_.lines.push_back(name_ + ".enter"); }
    void exit() override { log_.lines.push_back(name_ + ".exit"); }
    void destroy() override { log_.lines.push_back(name_ + ".destroy"); }

  private:
    LifeLog& log_;
    std::string name_;
};
}  // namespace

// What a host that sleeps at rest asks the loop: when its next frame is due.
TEST(Loop, NextFrameIsDueNowOnlyWhileSomethingMovesElseAtTheNextTimer) {
    auto host = makeHost();
    auto& e = host.engine();
    // Lets the host's first frames pass, so that the checks start from a screen at rest.
    host.advance(100);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(e.nextFrameDueMs(), inf) << "a screen at rest has nothing due";

    // This timer is kept running to the end, so the later checks for a sleeping loop see its due
    // time rather than infinity.
    auto timer = e.timers.after(5000, [] {});
    EXPECT_DOUBLE_EQ(e.nextFrameDueMs(), e.now() + 5000);
    timer.pause();
    EXPECT_EQ(e.nextFrameDueMs(), inf) << "a paused timer wakes nothing";
    timer.resume();

    auto box = display::newRect(&e.stage, 0, 0, 10, 10);
    e.tweens.to(box, {.time = 200, .x = 50.0f});
    EXPECT_EQ(e.nextFrameDueMs(), e.now()) << "a tween moves every frame";
    // Past the tween's 200 ms, so it is finished and only the timer is left to wait for.
    host.advance(300);
    EXPECT_GT(e.nextFrameDueMs(), e.now()) << "a finished tween lets the loop sleep";

    bool woke = false;
    e.queue.setWake([&] { woke = true; });
    e.queue.post([] {});
    EXPECT_TRUE(woke) << "a posted completion wakes a sleeping host";
    // The posted work has not run yet, so a frame is due at once to drain it.
    EXPECT_EQ(e.nextFrameDueMs(), e.now());
    // The callback refers to a local variable, so it is taken out before the test goes on.
    e.queue.setWake(nullptr);
    host.advance(20);

    // The final true marks a step that needs a frame each time; left out, as for the follower
    // below, the step runs only when frames come anyway.
    auto slice = e.addStep(
        Engine::Phase::services, [](double) {}, true);
    EXPECT_EQ(e.nextFrameDueMs(), e.now()) << "a job sliced across frames keeps them coming";
    slice.remove();
    auto follower = e.addStep(Engine::Phase::services, [](double) {});
    EXPECT_GT(e.nextFrameDueMs(), e.now()) << "a follower of changes lets the loop sleep";
    follower.remove();
    box->removeSelf();
}

TEST(Scenes, LifeEventsInOrderAndHiddenScreensAreDestroyed) {
    // Declared before the host because locals are destroyed in reverse order.
    LifeLog log;  // outlives the host: the last screen logs as the host shuts down
    auto host = makeHost();
    auto& scenes = host.engine().scenes;
    for (std::string key : {"one", "two", "three"})
        scenes.registerScene(key, [&log, key] { return std::make_unique<Logged>(log, key); });
    scene::GotoOptions opts{.effect = scene::Effect::slideLeft, .time = 350};
    opts.params.set("sceneInfoIndex", 1);
    scenes.gotoScene("one");
    scenes.gotoScene("two", opts);
    // A second navigation during the transition is ignored.
    EXPECT_FALSE(scenes.gotoScene("three", opts));
    // Past the 350 ms transition, after which "two" is current and "one" is kept, hidden but not
    // destroyed.
    host.advance(400);
    EXPECT_EQ(scenes.currentKey(), "two");
    EXPECT_EQ(scenes.hiddenCount(), 1u);
    scenes.gotoScene("three");  // purges "one" before "three" is made
    // "one" goes only when the next navigation begins. The change to "three" has no effect set, so
    // its exit and enter come at once, without advancing the clock.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"one.create ", "one.enter", "two.create 1",
                                                   "one.exit", "two.enter", "one.destroy",
                                                   "three.create ", "two.exit", "three.enter"}));
    scenes.removeHidden();
    EXPECT_EQ(log.lines.back(), "two.destroy");
    EXPECT_EQ(scenes.hiddenCount(), 0u);
    // Only the shown screen's view and its one timer remain.
    EXPECT_EQ(host.engine().stage.numChildren(), 1u);
    // Each screen started one endless timer, so a count of 1 means that those of "one" and "two"
    // ended with their screens.
    EXPECT_EQ(host.engine().timers.active(), 1u);
}

TEST(Display, ContentSizeFollowsTheAspectRule) {
    // Screens taller than 3:2 keep a width of 320 and round the height up: 1334 * 320 / 750 =
    // 569.2 gives 570. Wider ones keep the height of 480: 1536 * 480 / 2048 = 360.
    struct Case {
        int w, h;
        float cw, ch;
    } cases[] = {{640, 960, 320, 480},
                 {750, 1334, 320, 570},
                 {1536, 2048, 360, 480},
                 {1125, 2436, 320, 693},
                 {1080, 2400, 320, 712}};
    for (auto& c : cases) {
        auto cfg = system::displayConfig(c.w, c.h);
        EXPECT_EQ(cfg.contentWidth, c.cw) << c.w << "x" << c.h;
        EXPECT_EQ(cfg.contentHeight, c.ch) << c.w << "x" << c.h;
        // Content must fit the screen both ways. After rounding up, the width's scale of 750 / 320
        // would make 570 units about 1336 pixels, more than 1334, so the scale has to follow the
        // tighter side.
        EXPECT_LE(cfg.contentWidth * cfg.scale, c.w + 0.01f);
        EXPECT_LE(cfg.contentHeight * cfg.scale, c.h + 0.01f);
    }
}

TEST(Display, BoundsFollowAnchorsScaleAndNestedGroups) {
    auto host = makeHost();
    auto g = display::newGroup(&host.engine().stage);
    g->x = 10;
    g->y = 20;
    g->xScale = g->yScale = 2;
    auto r = display::newRect(g.get(), 5, 5, 10, 4);
    // With anchors at 0 the position is the corner: the group's 10 + 2 * 5 gives xMin 20, and 20 +
    // 2 * 5 gives yMin 30.
    r->anchorX = 0;
    r->anchorY = 0;
    auto b = r->contentBounds();
    EXPECT_FLOAT_EQ(b.xMin, 20);
    EXPECT_FLOAT_EQ(b.yMin, 30);
    EXPECT_FLOAT_EQ(b.width(), 20);
    EXPECT_FLOAT_EQ(b.height(), 8);
    // The bounds stay an upright box around the turned shape, so a quarter turn swaps 20 by 8 into
    // 8 by 20. The sine and cosine are not exact in floating point, hence the tolerance.
    r->rotation = 90;
    b = r->contentBounds();
    EXPECT_NEAR(b.width(), 8, 1e-4);
    EXPECT_NEAR(b.height(), 20, 1e-4);
    // Removal takes the group with all it holds.
    g->removeSelf();
    // The test's own pointer keeps the rectangle readable after its removal.
    EXPECT_TRUE(r->isRemoved());
    EXPECT_EQ(host.engine().stage.numChildren(), 0u);
}

TEST(Display, TextIsMeasuredWithTheFontAndWrapsToItsWidth) {
    auto host = makeHost();
    auto one = display::newText(nullptr, "Hello", 0, 0, "HelveticaNeueLTStd-Roman.otf", 20);
    auto two = display::newText(nullptr, "Hello Hello", 0, 0, "HelveticaNeueLTStd-Roman.otf", 20);
    EXPECT_GT(one->width(), 20);
    // More than double, because the space between the words has a width too.
    EXPECT_GT(two->width(), 2 * one->width());
    // One and a half words wide: a second "Hello" does not fit, so each takes a line, and the line
    // break puts "Bye" on a fourth.
    auto wrapped = display::newText(nullptr, "Hello Hello Hello\nBye", 0, 0,
                                    "HelveticaNeueLTStd-Roman.otf", 20, one->width() * 1.5f);
    // Has to stop the test on failure, since the next check reads the fourth line.
    ASSERT_EQ(wrapped->lines().size(), 4u);
    EXPECT_EQ(wrapped->lines()[3].text, "Bye");
    EXPECT_FLOAT_EQ(wrapped->height(), 4 * wrapped->lineHeight());
}

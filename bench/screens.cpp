// Every registered screen at the phone's and the tablet's size. Build, Loop, Draw and Idle open
// it as the app opens it (no effect, topic 0) on a fresh diary with the first-visit tours
// already seen:
//
//   Build/KEY/DEVICE  building the screen and its first frame's logic (budget 4 ms)
//   Frame/NAME/DEVICE one frame's logic without drawing (touches, timers, tweens, frame
//                     listeners, physics, completions, and the window's test whether to draw),
//                     averaged over the screen's busiest motion as a finger drives it, opened
//                     with the topic a tile gives it, on a diary of three months of moods and
//                     thirty scores (budget 0.5 ms)
//   Loop/KEY/DEVICE   the screen 300 ms after it opened, drawn by a careful hand-written loop
//                     of SDL calls in the software renderer at the device's pixel size: every
//                     rectangle, line, image and text it shows, each copied from the
//                     renderer's own caches at the size and colour it is drawn in, leaving out
//                     only what a careful program would (what lies off the screen or outside
//                     its clip, and what a later opaque fill covers whole): the yardstick of
//                     Draw
//   Draw/KEY/DEVICE   the renderer drawing that frame from the display tree, frames a sixtieth
//                     of a second apart (budget: the loop's figure, and never more than a
//                     frame). Beyond what the loop leaves out, the renderer leaves out a
//                     texture's transparent margin and, under a shade over the whole screen,
//                     what is as it was on the last frame (kept as one layer and copied).
//   Slowest/NAME/DEVICE, P99/NAME/DEVICE  the motion of the Frame figure again, every frame
//                     whole (its logic and, when it changed, its drawing with the software
//                     renderer at the device's pixel size), repeated to at least 200 frames:
//                     the slowest frame and the 99th percentile (budget 16.7 ms, a frame)
//   Idle/KEY          frames a second that the window would draw once the screen's animations
//                     have ended, by the window's own rule (the display list marked changed or
//                     its digest different): budget 0, so an idle phone spends no battery
//
// Draw and Loop are timed in turns, one engine frame then one loop frame (the order swapped
// every other turn), for at least 15 turns and half a second, and each figure is the quickest
// of its frames: on a busy machine the quickest frame is the one least disturbed by others, and
// both figures are taken under the same load. The one allowance beyond that is 0.02 ms (about
// a thousandth of a frame): a screen with nothing to leave out (the loading screen only clears
// the target) draws exactly what the loop draws, plus the walk of its tree, and two quickest
// frames of the same clear still differ by a few microseconds.
//
// Build, Draw and Loop leave out the splash screen, which moves on by itself (the start-up
// figures cover it).
//
// The motion of each Frame figure (the side menu: slid open with its labels coming in one by
// one, then closed by a tap beside it, twice):
//
//   splash                  the three cogs turning, the name sliding in and the two lines fading
//                           in, up to just before it moves on to home
//   home, about             the side menu
//   loading                 a help topic picked from the side menu on a help menu: the screen
//                           slides out, the loading stand-in reopens the help menu from the right
//   calendar                six months paged forward and back, a day picked, its day view opened,
//                           its list flung, and closed
//   calendaripad            three-month pages turned down four times and up again, then a day's
//                           view opened and its list flung
//   wellbeing               the mood slider dragged face to face, each drag snapping onto a mood
//   wellbeing+tour          the tour swiped to its last page and back, each page settling
//   crisis                  the call prompt appearing for each helpline and cancelled (phones),
//                           then the side menu
//   crisiscard              the advice card swiped to its last page and back
//   moodTrends              the chart redrawn for each range picked in turn
//   wellbeingMusic          the intro's spinner turning, then the intro fading away at a tap
//   wellbeingMusic+playing  a track playing with its clock and marker moving while the volume
//                           knob is dragged back and forth
//   help_menu               the side menu
//   help.selfHelp           the advice pages swiped to the last and back (tablets: the page list
//                           flung up and down)
//   help.body, help.bodyArea  the side menu
//   help.steps              the five steps swiped to the last and back
//   ferrowdale, findoutmore, register, feedback  the side menu (hiding the web view and the
//                           form's fields while open)
//   gameMenu                the side menu
//   game                    90 seconds of play heading for each food: the snake growing a
//                           segment a bite, a tip alert every third bite answered, a lost game
//                           retried
//   gameScore               the high-score list flung up and down
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

#include "app/App.hpp"
#include "app/config.hpp"
#include "app/helpers/navigation.hpp"
#include "app/helpers/snake.hpp"
#include "app/helpers/stores.hpp"
#include "engine/core/Log.hpp"
#include "engine/host/headless/HeadlessHost.hpp"
#include "engine/render/DrawList.hpp"
#include "engine/render/Renderer.hpp"
#include "figure.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The app on one device, kept for every benchmark of that device.
class App {
  public:
    explicit App(const std::string& device) {
        std::string pattern = (fs::temp_directory_path() / "brivolen-screens-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        engine::core::setLogSink([](const std::string&) {});
        auto profile = *engine::system::presetProfile(device);
        profile.documentsDir = dir_.string();
        engine::system::DateTime now;
        now.year = 2025;
        now.month = 3;
        now.day = 14;
        now.hour = 10;
        host = std::make_unique<engine::host::headless::HeadlessHost>(
            profile, engine::system::System::timeOf(now), 1);
        app::start(host->engine(), {});
        host->advance(500);
        app::stores::setTutorialShown();
    }
    ~App() {
        host.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    /// Shows another screen, so that the next `open` builds `key` afresh.
    void stepAside(const std::string& key) {
        app::openNamedScreen(host->engine(), key == "home" ? "about" : "home",
                             engine::scene::Effect::none, 0, {}, 0);
        host->advance(100);
    }
    void open(const std::string& key, const engine::scene::Params& params) {
        app::openNamedScreen(host->engine(), key, engine::scene::Effect::none, 0, params, 0);
        host->step();
    }
    bool shows(const std::string& key) { return host->engine().scenes.currentKey() == key; }

    std::unique_ptr<engine::host::headless::HeadlessHost> host;
    /// Whether the diary holds what the frame motions page and scroll through.
    bool filled = false;

  private:
    fs::path dir_;
};

// One app at a time (the engine is one per process); the benchmarks of a device run together.
App& appOn(const std::string& device) {
    static std::string shown;
    static std::unique_ptr<App> a;
    if (!a || shown != device) {
        a.reset();
        a = std::make_unique<App>(device);
        shown = device;
    }
    return *a;
}

// A screen as it is measured: its key and what it is opened with.
struct Case {
    std::string name, key;
    engine::scene::Params params;
};

void build(benchmark::State& state, const Case& c, const std::string& device) {
    const std::string& key = c.key;
    auto& a = appOn(device);
    for (auto _ : state) {
        state.PauseTiming();
        a.stepAside(key);
        state.ResumeTiming();
        a.open(key, c.params);
    }
    if (!a.shows(key)) state.SkipWithError("the screen passed straight on");
    bench::timeBudget(state, 4);
}

using app::contentHeight;
using app::contentWidth;
using app::isTablet;

// A finger's motion on the app, every frame of it timed: the engine's frame and the window's
// test whether to draw it, but neither the drawing nor the silent sound sink's pull (with a
// sound card, its own thread mixes). A target the finger cannot find is remembered, so that
// a motion that no longer touches anything fails rather than timing idle frames.
class Motion {
  public:
    explicit Motion(engine::host::headless::HeadlessHost& host) : host_(host) {
        saved_ = host_.beforeFrame;
        for (auto& fn : host_.beforeFrame)
            fn = [this, inner = fn](double t) {
                auto t0 = Clock::now();
                inner(t);
                aside_ += Clock::now() - t0;
            };
    }
    ~Motion() { host_.beforeFrame = saved_; }
    Motion(const Motion&) = delete;
    Motion& operator=(const Motion&) = delete;

    engine::host::headless::HeadlessHost& host() { return host_; }
    engine::Engine& engine() { return host_.engine(); }

    /// One timed frame.
    void frame() {
        aside_ = {};
        auto& e = host_.engine();
        auto t0 = Clock::now();
        host_.step();
        // The window's own test whether the frame must be drawn runs every frame, drawn or not.
        std::uint64_t signature = engine::render::frameSignature(e.stage, &e.overlay);
        const bool changed = engine::display::isDirty() || signature != signature_;
        // The whole frame, as the window has it: what changed is drawn too.
        if (changed && draw_) draw_();
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0 - aside_).count();
        engine::display::clearDirty();
        signature_ = signature;
        times_.push_back(ms);
        total_ += ms;
        worst_ = std::max(worst_, ms);
        ++frames_;
        // So that a motion that moves nothing shows as such.
        if (changed) ++moved_;
    }
    void wait(double ms) {
        for (int i = 0, n = framesIn(ms); i < n; ++i) frame();
    }
    void press(float x, float y) {
        engine().input.push(engine::input::Phase::began, x, y);
        frame();
    }
    void move(float x, float y) {
        engine().input.push(engine::input::Phase::moved, x, y);
        frame();
    }
    void release(float x, float y) {
        engine().input.push(engine::input::Phase::ended, x, y);
        frame();
    }
    /// A finger's tap on the top-most shown object with `id`; false when there is none.
    bool tap(const std::string& id) {
        auto at = find(id);
        if (!at) return miss(id);
        press(at->centerX(), at->centerY());
        release(at->centerX(), at->centerY());
        return true;
    }
    /// A tap on the top-most shown text `text`; false when there is none.
    bool tapText(const std::string& text) {
        auto found = host_.findText(text);
        if (found.empty()) return miss("\"" + text + "\"");
        press(found.back().centerX(), found.back().centerY());
        release(found.back().centerX(), found.back().centerY());
        return true;
    }
    /// Press at (x, y), travel (dx, dy) over `ms` one frame at a time, release.
    void drag(float x, float y, float dx, float dy, double ms) {
        press(x, y);
        const int n = framesIn(ms);
        for (int i = 1; i <= n; ++i) {
            float share = static_cast<float>(i) / static_cast<float>(n);
            move(x + dx * share, y + dy * share);
        }
        release(x + dx, y + dy);
    }
    bool drag(const std::string& id, float dx, float dy, double ms) {
        auto at = find(id);
        if (!at) return miss(id);
        drag(at->centerX(), at->centerY(), dx, dy, ms);
        return true;
    }
    std::optional<engine::host::headless::Found> find(const std::string& id) const {
        auto found = host_.findId(id);
        if (found.empty()) return std::nullopt;
        return found.back();
    }

    /// Draws a frame that changed, inside its timed frame (the whole-frame figures).
    void drawWith(std::function<void()> draw) { draw_ = std::move(draw); }
    /// Every timed frame's time in ms, in order.
    const std::vector<double>& times() const { return times_; }
    double meanMs() const { return frames_ ? total_ / frames_ : 0; }
    double worstMs() const { return worst_; }
    int frames() const { return frames_; }
    /// The first target a tap or a drag did not find, or empty.
    const std::string& missed() const { return missed_; }
    /// The share of the frames that changed what the screen shows.
    double movedShare() const { return frames_ ? static_cast<double>(moved_) / frames_ : 0; }

  private:
    bool miss(const std::string& target) {
        if (missed_.empty()) missed_ = target;
        return false;
    }
    static int framesIn(double ms) {
        return std::max(1, static_cast<int>(std::lround(ms * 60 / 1000)));
    }

    engine::host::headless::HeadlessHost& host_;
    std::vector<std::function<void(double)>> saved_;
    Clock::duration aside_{};
    double total_ = 0, worst_ = 0;
    int frames_ = 0, moved_ = 0;
    std::uint64_t signature_ = 0;
    std::string missed_;
    std::function<void()> draw_;
    std::vector<double> times_;
};

// The side menu slid open, its labels coming in one after another, then closed with a tap on
// the screen where it lies aside (all of it takes the tap while the menu is open).
void sideMenu(Motion& m) {
    const float x = contentWidth - 30, y = contentHeight / 2;
    for (int i = 0; i < 2; ++i) {
        m.tap("menu");
        m.wait(450);
        m.press(x, y);
        m.release(x, y);
        m.wait(300);
    }
}

// Swipes across the middle of the screen to the last of `pages` pages and back, each page
// settling before the next swipe.
void swipePages(Motion& m, int pages) {
    const float w = contentWidth;
    for (int dir : {-1, 1})
        for (int i = 1; i < pages; ++i) {
            m.drag(w / 2, contentHeight / 2, dir * w * 0.6f, 0, 250);
            m.wait(300);
        }
}

// Flings a scroll list up and down at height `y`, letting it run out each time.
void fling(Motion& m, float y) {
    const float x = contentWidth / 2;
    for (int dir : {-1, 1, -1, 1}) {
        m.drag(x, y, 0, dir * 160.0f, 100);
        m.wait(900);
    }
}

// Taps `id` every quarter of a second, `times` times: paging through months.
void tapRepeatedly(Motion& m, const std::string& id, int times) {
    for (int i = 0; i < times; ++i) {
        m.tap(id);
        m.wait(220);
    }
}

// The snake played for 90 seconds by a player who heads for each food and never steers into
// a wall or the body when another way is free: the snake grows a segment a bite, a tip comes
// up every third bite and is answered, a game that is lost all the same is retried.
void playSnake(Motion& m) {
    using app::snake::Point;
    const app::snake::Board board{.width = contentWidth,
                                  .height = contentHeight,
                                  .navBar = isTablet ? 28.0f : app::navBarHeightSafe,
                                  .topInset = app::yTopSafe,
                                  .bottomInset = app::yBotSafe};
    const Point steps[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};  // up, down, left, right
    int dir = 1;
    Point last{-1, -1};
    int waiting = 0;
    for (int i = 0; i < 90 * 60; ++i) {
        auto& alerts = m.engine().alerts;
        const bool over = !alerts.standing().empty() || m.find("retry");
        if (over) {
            // A moment to read the tip or the score, then "OK" or Retry.
            if (++waiting < 40) {
                m.frame();
            } else if (!alerts.standing().empty()) {
                alerts.press("OK");
                m.frame();
                waiting = 0;
            } else {
                m.tap("retry");
                dir = 1;
                waiting = 0;
            }
            continue;
        }
        auto head = m.find("head");
        if (!head || (head->centerX() == last.x && head->centerY() == last.y)) {
            m.frame();
            continue;
        }
        // A new step: choose among ahead and the two turns.
        const Point at{head->centerX(), head->centerY()};
        last = at;
        std::vector<Point> body;
        for (auto& s : m.host().findId("snake")) body.push_back({s.centerX(), s.centerY()});
        auto food = m.find("food");
        const Point goal = food ? Point{food->centerX(), food->centerY()} : at;
        int best = -1;
        float bestDistance = 0;
        for (int d = 0; d < 4; ++d) {
            const bool reverse = steps[d].x == -steps[dir].x && steps[d].y == -steps[dir].y;
            if (reverse) continue;
            const Point next{at.x + steps[d].x * app::snake::cellSize,
                             at.y + steps[d].y * app::snake::cellSize};
            bool blocked = app::snake::hitsWall(next, board);
            for (const auto& cell : body) blocked = blocked || app::snake::sameCell(cell, next);
            if (blocked) continue;
            float distance = std::fabs(goal.x - next.x) + std::fabs(goal.y - next.y);
            if (d == dir) distance -= 0.5f;  // ahead wins a tie
            if (best < 0 || distance < bestDistance) {
                best = d;
                bestDistance = distance;
            }
        }
        if (best < 0 || best == dir) {
            m.frame();
            continue;
        }
        // A press to the side of the head (or above or below it) turns the snake that way.
        dir = best;
        const float x = std::clamp(at.x + steps[dir].x * 40, 5.0f, contentWidth - 5);
        const float y = std::clamp(at.y + steps[dir].y * 40, 60.0f, contentHeight - 60);
        m.press(x, y);
        m.release(x, y);
    }
}

// A screen's busiest motion as the benchmark drives it.
struct FrameCase {
    std::string name, key;
    int index = 0;
    engine::scene::Params params;
    std::function<void(Motion&)> run;
    /// Whether the screen is still the current one at the end (loading stands in only).
    bool stays = true;
};

std::vector<FrameCase> frameCases() {
    using engine::scene::Params;
    std::vector<FrameCase> cases = {
        {"splash", "splash", 0, {}, [](Motion& m) { m.wait(2900); }},
        {"home", "home", 0, {}, sideMenu},
        {"about", "about", 0, {}, sideMenu},
        {"loading",
         "help_menu",
         2,
         {},
         [](Motion& m) {
             auto& host = m.host();
             if (auto at = m.find("menu")) host.tap(at->centerX(), at->centerY());
             host.advance(500);
             m.tapText("Anxiety");
             m.wait(700);
         },
         false},
        {"calendar",
         "calendar",
         1,
         {},
         [](Motion& m) {
             tapRepeatedly(m, "nextMonth", 6);
             tapRepeatedly(m, "previousMonth", 6);
             m.tapText("14");
             m.tap("toggleDay");
             m.wait(300);
             fling(m, contentHeight * 0.7f);
             m.tap("toggleDay");
             m.wait(300);
         }},
        {"calendaripad",
         "calendaripad",
         1,
         {},
         [](Motion& m) {
             tapRepeatedly(m, "down", 4);
             tapRepeatedly(m, "up", 4);
             m.tapText("14");
             m.tap("toggleDay");
             m.wait(300);
             fling(m, contentHeight * 0.7f);
         }},
        {"wellbeing",
         "wellbeing",
         1,
         {},
         [](Motion& m) {
             for (float dx : {-110.0f, 110.0f, 110.0f, -110.0f}) {
                 m.drag("sliderBack", dx, 0, 300);
                 m.wait(300);
             }
         }},
        {"wellbeing+tour", "wellbeing", 1, Params{}.set("showHelp", "true"),
         [](Motion& m) { swipePages(m, 4); }},
        {"crisis",
         "crisis",
         1,
         {},
         [](Motion& m) {
             // Tablets list the helplines without buttons to dial them.
             for (const char* dial : {"dial1", "dial2", "dial3"}) {
                 if (isTablet) break;
                 m.tap(dial);
                 m.wait(300);
                 m.engine().alerts.press("Cancel");
                 m.wait(200);
             }
             sideMenu(m);
         }},
        {"crisiscard", "crisiscard", 1, {}, [](Motion& m) { swipePages(m, 4); }},
        {"moodTrends",
         "moodTrends",
         1,
         {},
         [](Motion& m) {
             for (const char* range : {"range2", "range3", "range1", "range3"}) {
                 m.tap(range);
                 m.wait(400);
             }
         }},
        {"wellbeingMusic",
         "wellbeingMusic",
         1,
         {},
         [](Motion& m) {
             m.wait(2100);
             m.press(contentWidth / 2, contentHeight / 2);
             m.release(contentWidth / 2, contentHeight / 2);
             m.wait(450);
         }},
        {"wellbeingMusic+playing",
         "wellbeingMusic",
         1,
         {},
         [](Motion& m) {
             auto& host = m.host();
             host.advance(2100);
             host.tap(contentWidth / 2, contentHeight / 2);
             host.advance(500);
             if (auto at = m.find("pause")) host.tap(at->centerX(), at->centerY());
             host.advance(100);
             for (float dx : {-120.0f, 120.0f, -60.0f, 60.0f}) {
                 m.drag("volume", dx, 0, 500);
                 m.wait(300);
             }
         }},
        {"help_menu", "help_menu", 1, {}, sideMenu},
        {"help.selfHelp",
         "help.selfHelp",
         1,
         {},
         [](Motion& m) {
             if (isTablet)
                 fling(m, contentHeight / 2);
             else
                 swipePages(m, 4);
         }},
        {"help.body", "help.body", 1, {}, sideMenu},
        {"help.bodyArea", "help.bodyArea", 1, Params{}.set("bodyArea", 1), sideMenu},
        {"help.steps", "help.steps", 1, {}, [](Motion& m) { swipePages(m, 5); }},
        {"ferrowdale", "ferrowdale", 0, {}, sideMenu},
        {"findoutmore", "findoutmore", 0, {}, sideMenu},
        {"register", "register", 0, {}, sideMenu},
        {"feedback", "feedback", 0, {}, sideMenu},
        {"gameMenu", "gameMenu", 0, {}, sideMenu},
        {"game", "game", 0, {}, playSnake},
        {"gameScore", "gameScore", 0, {}, [](Motion& m) { fling(m, contentHeight / 2); }},
    };
    return cases;
}

// A diary with what the motions page and scroll through: a mood a day for the three months
// around the start date, a few of them with texts, and a list of high scores.
void fillDiary() {
    for (int month = 2; month <= 4; ++month)
        for (int day = 1; day <= 28; ++day)
            app::stores::insertMoodEntry(2025, month, day, app::stores::moods[day % 3],
                                         day % 4 ? "" : "A walk by the river", "", "");
    for (int i = 1; i <= 30; ++i) app::stores::insertScore(i * 70 % 900);
}

void frameLogic(benchmark::State& state, const FrameCase& c, const std::string& device) {
    auto& a = appOn(device);
    if (!a.filled) {
        fillDiary();
        a.filled = true;
    }
    double worst = 0, moved = 0;
    int frames = 0;
    for (auto _ : state) {
        a.stepAside(c.key);
        app::openNamedScreen(a.host->engine(), c.key, engine::scene::Effect::none, c.index,
                             c.params, 0);
        a.host->step();
        Motion m(*a.host);
        c.run(m);
        state.SetIterationTime(m.meanMs() / 1000);
        worst = std::max(worst, m.worstMs());
        frames = m.frames();
        moved = m.movedShare();
        if (!m.missed().empty()) {
            state.SkipWithError(("the motion found nothing to touch at " + m.missed()).c_str());
            break;
        }
        if (c.stays && !a.shows(c.key)) {
            state.SkipWithError("the screen passed on during its motion");
            break;
        }
    }
    state.counters["frames"] = frames;
    state.counters["worst_ms"] = worst;
    state.counters["moved"] = moved;
    bench::timeBudget(state, 0.5);
}

// The whole frames of a motion, logic and drawing, with the software renderer at the
// device's pixel size, repeated until at least 200 frames were timed: the slowest of them and
// the 99th percentile.
struct WholeFrames {
    double slowest = 0, p99 = 0;
    int frames = 0;
    std::string error;
};

WholeFrames measureWholeFrames(const FrameCase& c, const std::string& device) {
    auto& a = appOn(device);
    if (!a.filled) {
        fillDiary();
        a.filled = true;
    }
    auto& e = a.host->engine();
    engine::render::Offscreen off(e.display.pixelWidth, e.display.pixelHeight);
    const auto view = engine::render::fitTo(e.display, off.width(), off.height());
    std::vector<double> times;
    WholeFrames fig;
    while (times.size() < 200) {
        a.stepAside(c.key);
        app::openNamedScreen(e, c.key, engine::scene::Effect::none, c.index, c.params, 0);
        a.host->step();
        // The screen's first picture is drawn before the motion, as the window has it.
        off.renderer().draw(e.stage, &e.overlay, view, e.now());
        SDL_RenderFlush(off.target());
        Motion m(*a.host);
        m.drawWith([&] {
            off.renderer().draw(e.stage, &e.overlay, view, e.now());
            SDL_RenderFlush(off.target());
        });
        c.run(m);
        if (!m.missed().empty()) {
            fig.error = "the motion found nothing to touch at " + m.missed();
            return fig;
        }
        times.insert(times.end(), m.times().begin(), m.times().end());
    }
    if (off.renderer().stats().missingImages > 0) {
        fig.error = "images are missing: build brivolen_assets";
        return fig;
    }
    std::sort(times.begin(), times.end());
    fig.frames = static_cast<int>(times.size());
    fig.slowest = times.back();
    fig.p99 = times[static_cast<size_t>(std::ceil(0.99 * times.size())) - 1];
    return fig;
}

// Figures that several benchmarks read from one run of `measure` on a case and device:
// whichever benchmark runs first takes them, the others reuse them.
template <auto measure, class CaseT>
const auto& takenOnce(const CaseT& c, const std::string& device) {
    using Figures = std::invoke_result_t<decltype(measure), const CaseT&, const std::string&>;
    static std::map<std::string, Figures> taken;
    const std::string name = c.name + "/" + device;
    auto it = taken.find(name);
    if (it == taken.end()) it = taken.emplace(name, measure(c, device)).first;
    return it->second;
}

// One figure of a motion's whole frames: the slowest or the 99th percentile.
void wholeFrame(benchmark::State& state, const FrameCase& c, const std::string& device,
                double WholeFrames::*figure) {
    const WholeFrames* fig = nullptr;
    for (auto _ : state) fig = &takenOnce<measureWholeFrames>(c, device);
    if (!fig->error.empty()) state.SkipWithError(fig->error.c_str());
    state.counters["frames"] = fig->frames;
    bench::figure(state, fig->*figure, 16.7, "ms");
}

void registerFrames(const std::string& device) {
    for (const auto& c : frameCases()) {
        benchmark::RegisterBenchmark(("Frame/" + c.name + "/" + device).c_str(), frameLogic, c,
                                     device)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark(("Slowest/" + c.name + "/" + device).c_str(), wholeFrame, c,
                                     device, &WholeFrames::slowest)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("P99/" + c.name + "/" + device).c_str(), wholeFrame, c,
                                     device, &WholeFrames::p99)
            ->Iterations(1);
    }
}

// The quickest engine frame and the quickest loop frame of one screen, in ms.
struct DrawFigures {
    double draw = 0, loop = 0;
    std::string error;
};

DrawFigures measureDraw(const Case& c, const std::string& device) {
    auto& a = appOn(device);
    a.stepAside(c.key);
    a.open(c.key, c.params);
    a.host->advance(300);
    auto& e = a.host->engine();
    engine::render::Offscreen off(e.display.pixelWidth, e.display.pixelHeight);
    // Frames a sixtieth of a second apart, as the window draws them: a picture drawn at
    // another size than its file's is kept at that size from the second frame on.
    const auto view = engine::render::fitTo(e.display, off.width(), off.height());
    double now = e.now();
    auto engineFrame = [&] {
        now += 1000.0 / 60;
        off.renderer().draw(e.stage, &e.overlay, view, now);
        SDL_RenderFlush(off.target());
    };
    engineFrame();
    engineFrame();
    DrawFigures fig;
    if (off.renderer().stats().missingImages > 0) {
        fig.error = "images are missing: build brivolen_assets";
        return fig;
    }
    engine::render::DrawList list;
    off.record(e, list);
    auto timed = [](auto&& drawIt) {
        auto t0 = Clock::now();
        drawIt();
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    // What a careful program would draw: nothing off the screen, nothing a later opaque fill
    // hides.
    for (auto& op : list.ops) op.skip = false;
    engine::render::Renderer::leaveOutUnseen(list);
    auto loopFrame = [&] { engine::render::playKept(off.target(), list); };
    fig.draw = fig.loop = 1e9;
    const auto start = Clock::now();
    for (int turn = 0; turn < 400; ++turn) {
        if (turn >= 15 && Clock::now() - start > std::chrono::milliseconds(500)) break;
        if (turn % 2) {
            fig.loop = std::min(fig.loop, timed(loopFrame));
            fig.draw = std::min(fig.draw, timed(engineFrame));
        } else {
            fig.draw = std::min(fig.draw, timed(engineFrame));
            fig.loop = std::min(fig.loop, timed(loopFrame));
        }
    }
    return fig;
}

void loop(benchmark::State& state, const Case& c, const std::string& device) {
    const DrawFigures* fig = nullptr;
    for (auto _ : state) fig = &takenOnce<measureDraw>(c, device);
    if (!fig->error.empty()) state.SkipWithError(fig->error.c_str());
    bench::yardstick(state, fig->loop, "ms");
}

void draw(benchmark::State& state, const Case& c, const std::string& device) {
    const DrawFigures* fig = nullptr;
    for (auto _ : state) fig = &takenOnce<measureDraw>(c, device);
    if (!fig->error.empty()) state.SkipWithError(fig->error.c_str());
    state.counters["loop"] = fig->loop;
    bench::figure(state, fig->draw, std::min(fig->loop * 1.0 + 0.02, 16.7), "ms");
}

void idle(benchmark::State& state, const std::string& key) {
    auto& a = appOn("phone");
    double perSecond = 0;
    for (auto _ : state) {
        a.stepAside(key);
        a.open(key, {});
        a.host->advance(10000);
        auto& e = a.host->engine();
        engine::display::clearDirty();
        std::uint64_t last = engine::render::frameSignature(e.stage, &e.overlay);
        int drawn = 0;
        for (int i = 0; i < 600; ++i) {
            a.host->step();
            std::uint64_t now = engine::render::frameSignature(e.stage, &e.overlay);
            if (engine::display::isDirty() || now != last) ++drawn;
            engine::display::clearDirty();
            last = now;
        }
        perSecond = drawn / 10.0;
    }
    bench::figure(state, perSecond, 0, "draws/s");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::vector<std::string> keys;
    for (const auto& screen : app::scenes::all())
        if (screen.key != app::scenes::splashKey) keys.push_back(screen.key.str());
    for (const char* key : {"home", "about", "calendar"})
        benchmark::RegisterBenchmark((std::string("Idle/") + key).c_str(), idle, key)
            ->Iterations(1);
    std::vector<Case> cases;
    for (const auto& key : keys) cases.push_back({key, key, {}});
    // The mood diary with its tour over it: full-screen layers blended and pictures scaled.
    cases.push_back(
        {"wellbeing+tour", "wellbeing", engine::scene::Params{}.set("showHelp", "true")});
    for (const char* device : {"phone", "tablet"}) {
        const std::string d = device;
        for (const auto& c : cases) {
            const std::string& key = c.name;
            benchmark::RegisterBenchmark(("Build/" + key + "/" + d).c_str(), build, c, d)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(20);
            benchmark::RegisterBenchmark(("Loop/" + key + "/" + d).c_str(), loop, c, d)
                ->Iterations(1);
            benchmark::RegisterBenchmark(("Draw/" + key + "/" + d).c_str(), draw, c, d)
                ->Iterations(1);
        }
    }
    // After every other figure of both devices: the motions fill the diary they run on.
    for (const char* device : {"phone", "tablet"}) registerFrames(device);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Every registered screen at the phone's and the tablet's size, opened as the app opens it
// (no effect, topic 0) on a fresh diary with the first-visit tours already seen:
//
//   Build/KEY/DEVICE  building the screen and its first frame's logic (budget 4 ms)
//   Frame/KEY/DEVICE  one frame's logic without drawing, averaged over the screen's first
//                     second, while its opening animations run (budget 0.5 ms)
//   Loop/KEY/DEVICE   the screen 300 ms after it opened, drawn by a bare loop of SDL calls in
//                     the software renderer at the device's pixel size: every rectangle, line,
//                     image and text it shows, each copied from the renderer's own caches at
//                     the size and colour it is drawn in, nothing left out and nothing else
//                     done (budget: a frame; a screen over it cannot be redrawn plainly in time)
//   Draw/KEY/DEVICE   the renderer drawing that frame from the display tree, frames a sixtieth
//                     of a second apart (budget: the loop's figure, and never more than a
//                     frame). The renderer beats the loop only by leaving out what changes no
//                     pixel: what lies off the screen, under an opaque fill or in a texture's
//                     transparent margin, and, under a shade over the whole screen, what is as
//                     it was on the last frame (kept as one layer and copied).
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
// The splash screen moves on by itself and is left to the start-up figures.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>

#include "app/App.hpp"
#include "app/helpers/navigation.hpp"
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
        app::openScreen(key == "home" ? "about" : "home", engine::scene::Effect::none, 0, {}, 0);
        host->advance(100);
    }
    void open(const std::string& key, const engine::scene::Params& params) {
        app::openScreen(key, engine::scene::Effect::none, 0, params, 0);
        host->step();
    }
    bool shows(const std::string& key) { return host->engine().scenes.currentKey() == key; }

    std::unique_ptr<engine::host::headless::HeadlessHost> host;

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

void frame(benchmark::State& state, const Case& c, const std::string& device) {
    const std::string& key = c.key;
    auto& a = appOn(device);
    for (auto _ : state) {
        a.stepAside(key);
        a.open(key, c.params);
        auto t0 = Clock::now();
        for (int i = 0; i < 60; ++i) a.host->step();
        std::chrono::duration<double> took = Clock::now() - t0;
        state.SetIterationTime(took.count() / 60);
    }
    bench::timeBudget(state, 0.5);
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
    auto loopFrame = [&] { engine::render::playWhole(off.target(), list); };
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

// Both figures of a screen come from one run of turns; whichever benchmark runs first takes it.
const DrawFigures& drawFigures(const Case& c, const std::string& device) {
    static std::map<std::string, DrawFigures> taken;
    const std::string name = c.name + "/" + device;
    auto it = taken.find(name);
    if (it == taken.end()) it = taken.emplace(name, measureDraw(c, device)).first;
    return it->second;
}

void loop(benchmark::State& state, const Case& c, const std::string& device) {
    const DrawFigures* fig = nullptr;
    for (auto _ : state) fig = &drawFigures(c, device);
    if (!fig->error.empty()) state.SkipWithError(fig->error.c_str());
    bench::figure(state, fig->loop, 16.7, "ms");
}

void draw(benchmark::State& state, const Case& c, const std::string& device) {
    const DrawFigures* fig = nullptr;
    for (auto _ : state) fig = &drawFigures(c, device);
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
    std::vector<std::string> keys = appOn("phone").host->engine().scenes.keys();
    std::erase(keys, "splash");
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
            benchmark::RegisterBenchmark(("Frame/" + key + "/" + d).c_str(), frame, c, d)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(3);
            benchmark::RegisterBenchmark(("Loop/" + key + "/" + d).c_str(), loop, c, d)
                ->Iterations(1);
            benchmark::RegisterBenchmark(("Draw/" + key + "/" + d).c_str(), draw, c, d)
                ->Iterations(1);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

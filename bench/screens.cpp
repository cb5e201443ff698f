// Every registered screen at the phone's and the tablet's size, opened as the app opens it
// (no effect, topic 0) on a fresh diary with the first-visit tours already seen:
//
//   Build/KEY/DEVICE  building the screen and its first frame's logic (budget 4 ms)
//   Frame/KEY/DEVICE  one frame's logic without drawing, averaged over the screen's first
//                     second, while its opening animations run (budget 0.5 ms)
//   Draw/KEY/DEVICE   drawing the screen 300 ms after it opened, in the software renderer at
//                     the device's pixel size, every texture from the caches (budget: a frame)
//   Idle/KEY          frames a second that the window would draw once the screen's animations
//                     have ended, by the window's own rule (the display list marked changed or
//                     its digest different): budget 0, so an idle phone spends no battery
//
// The splash screen moves on by itself and is left to the start-up figures.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "app/App.hpp"
#include "app/helpers/navigation.hpp"
#include "app/helpers/stores.hpp"
#include "engine/core/Log.hpp"
#include "engine/host/headless/HeadlessHost.hpp"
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

void draw(benchmark::State& state, const Case& c, const std::string& device) {
    const std::string& key = c.key;
    auto& a = appOn(device);
    a.stepAside(key);
    a.open(key, c.params);
    a.host->advance(300);
    auto& e = a.host->engine();
    engine::render::Offscreen off(e.display.pixelWidth, e.display.pixelHeight);
    off.draw(e);
    if (off.renderer().stats().missingImages > 0)
        state.SkipWithError("images are missing: build brivolen_assets");
    for (auto _ : state) off.draw(e);
    bench::timeBudget(state, 16.7);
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
            benchmark::RegisterBenchmark(("Draw/" + key + "/" + d).c_str(), draw, c, d)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

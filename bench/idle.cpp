// What the desktop window costs at rest: the app runs in a real window (on a private X server)
// with its real clock and its own loop, and the process's CPU time over 30 s on a screen that
// nothing moves on is the figure, as a share of one core.
//
//   Home, Calendar    nothing moves: budget 0.1 % of a core
//   RelaxPaused       a track loaded and paused: budget 0.1 %
//   RelaxPlaying      a track playing, its counter moving once a second: budget 1 %
//
// BRIVOLEN_IDLE_SECONDS shortens the measured time (default 30) for a quick look.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "app/App.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/host/Inspect.hpp"
#include "engine/host/desktop/DesktopHost.hpp"
#include "figure.hpp"
#include "support/privateX.hpp"
#include "support/testSupport.hpp"

namespace {

using namespace engine;

double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

double measuredSeconds() {
    const char* s = std::getenv("BRIVOLEN_IDLE_SECONDS");
    double v = s ? std::atof(s) : 30;
    return v > 0 ? v : 30;
}

testsupport::PrivateX& server() {
    static testsupport::PrivateX x;
    return x;
}

/// Taps the centre of the first shown object with `id` or text `text`, through the input
/// queue as a finger would; false when nothing matches.
bool tap(Engine& e, const std::string& what, bool byId) {
    auto found = byId ? host::findId(e, what) : host::findText(e, what);
    if (found.empty()) return false;
    float x = found.back().centerX(), y = found.back().centerY();
    e.input.push(input::Phase::began, x, y);
    e.timers.after(50, [&e, x, y] { e.input.push(input::Phase::ended, x, y); });
    return true;
}

/// Runs the app in a window, calls `arrange` 3 s in (a screen to open, a track to start),
/// then measures the process's CPU time over the measured seconds from 9 s in. The share of
/// one core in per cent, or nothing when no window could be opened.
std::optional<double> idleShare(const std::function<void(Engine&)>& arrange) {
    if (server().display().empty()) return std::nullopt;
    setenv("DISPLAY", server().display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    testsupport::TempDir docs("brivolen-idle");
    host::desktop::DesktopOptions options;
    options.windowScale = 0.5f;
    options.device.documentsDir = docs.path.string();
    std::string error;
    auto host = host::desktop::DesktopHost::open(options, error);
    if (!host) return std::nullopt;
    host->start(app::start);
    Engine& e = host->engine();
    double seconds = measuredSeconds();
    double startCpu = 0, share = 0;
    bool sounding = false;
    std::string scene;
    e.timers.after(3000, [&] { arrange(e); });
    e.timers.after(9000, [&] {
        startCpu = cpuMs();
        scene = e.scenes.currentKey();
    });
    e.timers.after(9000 + seconds * 1000, [&] {
        share = (cpuMs() - startCpu) / (seconds * 1000) * 100;
        sounding = e.audio->mixer().isSounding();
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    host->run();
    std::fprintf(stderr, "idle on %s, sounding at the end: %d\n", scene.c_str(), sounding);
    return share;
}

void report(benchmark::State& state, const std::function<void(Engine&)>& arrange, double budget) {
    std::optional<double> share;
    for (auto _ : state) share = idleShare(arrange);
    if (!share) {
        state.SkipWithError("no window: Xvfb is missing");
        return;
    }
    bench::figure(state, *share, budget, "% of a core");
}

void openScreen(Engine& e, app::ScreenKey key) {
    e.scenes.gotoScene(key.str());
}

// The relax screen with its intro tapped away, and the play button pressed `presses` times.
void relax(Engine& e, int presses) {
    e.scenes.gotoScene(
        "wellbeingMusic",
        {.params = scene::Params().set("sceneName", "wellbeingMusic").set("sceneInfoIndex", 1)});
    e.timers.after(2500, [&e, presses] {
        tap(e, "[ Tap to Start Unwinding ]", false);
        for (int i = 0; i < presses; ++i)
            e.timers.after(1000 + 800 * i, [&e] { tap(e, "pause", true); });
    });
}

void Home(benchmark::State& state) {
    report(
        state, [](Engine& e) { openScreen(e, app::scenes::homeKey); }, 0.1);
}
void Calendar(benchmark::State& state) {
    report(
        state, [](Engine& e) { openScreen(e, app::scenes::calendarKey); }, 0.1);
}
void RelaxPaused(benchmark::State& state) {
    report(
        state, [](Engine& e) { relax(e, 2); }, 0.1);
}
void RelaxPlaying(benchmark::State& state) {
    report(
        state, [](Engine& e) { relax(e, 1); }, 1.0);
}

BENCHMARK(Home)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Calendar)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RelaxPaused)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RelaxPlaying)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Start-up, from launching the process to the first drawn frame of "home", in the headless
// host with the software renderer, beside the least a headless start can do (sdl_frame:
// SDL's software renderer, one font, one frame). Each run is a fresh process.
//
//   MinimalSdlFrame  the yardstick
//   ColdStart        a fresh documents folder: the databases are made, the content is read
//   WarmStart        the same folder again, as every later opening of the app finds it
//
// Budget: 1.25 times the yardstick.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "figure.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path binDir() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

// Runs a program to its end with its output discarded (or written to `out`); the wall time in
// ms, or -1 when it failed.
double runMs(const std::vector<std::string>& args, const std::string& out = "/dev/null") {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    bool ran = posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), environ) == 0 &&
               waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
    posix_spawn_file_actions_destroy(&io);
    return ran ? took.count() : -1;
}

struct Paths {
    fs::path dir, script;
    Paths() {
        std::string pattern = (fs::temp_directory_path() / "brivolen-startup-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        script = dir / "home.txt";
        // The splash hands over to "home" after its animation (about 4.2 s, then a 350 ms
        // fade); then one frame of home is drawn.
        std::ofstream(script) << "wait 4600\nscene\ndraw\n";
    }
    ~Paths() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Paths& paths() {
    static Paths p;
    return p;
}

std::vector<std::string> app(const fs::path& docs) {
    return {(binDir() / "brivolen").string(),
            "--headless",
            "--docs",
            docs.string(),
            "--now",
            "2025-03-14 10:00",
            "--seed",
            "1",
            "--script",
            paths().script.string()};
}

double minimalMs = 0;

template <class Args>
void timed(benchmark::State& state, Args&& argsFor) {
    int run = 0;
    for (auto _ : state) {
        double ms = runMs(argsFor(run++));
        if (ms < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(ms / 1000);
    }
}

void MinimalSdlFrame(benchmark::State& state) {
    const std::string font = (binDir() / "assets/fonts/Roboto-Regular.ttf").string();
    timed(state, [&](int) {
        return std::vector<std::string>{(binDir() / "sdl_frame").string(), font};
    });
    // Kept apart from the benchmark's own figures: the budget of the two below.
    double total = 0;
    for (int i = 0; i < 10; ++i) total += runMs({(binDir() / "sdl_frame").string(), font});
    minimalMs = total / 10;
    bench::yardstick(state, minimalMs, "ms");
}

// False unless the script's frame is one of "home": the figures would time another screen.
bool endsOnHome(const std::vector<std::string>& args) {
    fs::path out = paths().dir / "out.txt";
    if (runMs(args, out.string()) < 0) return false;
    std::ifstream in(out);
    std::string line, last;
    while (std::getline(in, line))
        if (line.rfind("scene: ", 0) == 0) last = line;
    return last == "scene: home";
}

void ColdStart(benchmark::State& state) {
    fs::path first = paths().dir / "first";
    fs::create_directories(first);
    if (!endsOnHome(app(first))) {
        state.SkipWithError("the start does not reach home");
        return;
    }
    timed(state, [](int run) {
        fs::path docs = paths().dir / ("cold" + std::to_string(run));
        fs::create_directories(docs);
        return app(docs);
    });
    bench::timeBudget(state, 1.25 * minimalMs);
}

void WarmStart(benchmark::State& state) {
    fs::path docs = paths().dir / "warm";
    fs::create_directories(docs);
    runMs(app(docs));
    timed(state, [&](int) { return app(docs); });
    bench::timeBudget(state, 1.25 * minimalMs);
}

}  // namespace

BENCHMARK(MinimalSdlFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(ColdStart)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(WarmStart)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// What the diary's CSV export and import cost as the diary grows, measured as whole runs of the
// program (`brivolen --export FILE.csv` and `brivolen --import FILE.csv`) on a diary of 3,000
// and of 300,000 rows: each run's peak memory and time, and the larger diary's figures over
// the smaller's. Both read and write a row at a time, so the peak stays within 1.5× and the
// time grows no faster than the rows (100× the rows, at most 100× the time).
//   build/bin/diary_files
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/helpers/diaryExport.hpp"
#include "app/helpers/moodTrends.hpp"
#include "figure.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace mt = app::moodTrends;

const fs::path work = fs::temp_directory_path() / "brivolen-bench-diary-files";

// A diary file of about `rows` stored rows: a mood entry a day from 1970 on (28 % of the rows,
// with answers of a few words), and daily reminders of 90 days each in the past (so that
// none is scheduled) making up the rest.
// Written a line at a time, so that this program stays small: a run it starts begins as a copy
// of it, and the run's peak would count this program's memory too.
void writeDiaryFile(const fs::path& path, int rows) {
    std::ofstream file(path, std::ios::binary);
    std::string head;
    for (const auto& f : app::diaryExport::header()) head += (head.empty() ? "" : ",") + f;
    file << head << "\r\n";
    const int first = mt::dayNumber({1970, 1, 1});
    const int moods = rows * 28 / 100;
    char line[256];
    for (int i = 0; i < moods; ++i) {
        mt::Date d = mt::dateOfDay(first + i);
        std::snprintf(line, sizeof line,
                      "mood,%04d-%02d-%02d,%s,Tea with Sam %d,A walk in the rain,Today I am "
                      "grateful for...,,,,,\r\n",
                      d.year, d.month, d.day, i % 3 ? "happy" : "sad", i);
        file << line;
    }
    const int groups = (rows - moods) / 90;
    for (int g = 0; g < groups; ++g) {
        mt::Date from = mt::dateOfDay(first + (g * 7) % 19000),
                 to = mt::dateOfDay(first + (g * 7) % 19000 + 89);
        std::snprintf(
            line, sizeof line,
            "reminder,%04d-%02d-%02d,,,,,Take the pills %d,08:30,Daily,1,%04d-%02d-%02d\r\n",
            from.year, from.month, from.day, g, to.year, to.month, to.day);
        file << line;
    }
}

struct Run {
    bool ok = false;
    double peakMB = 0, seconds = 0;
};

// One run of the program with `args`, its peak resident memory and wall time.
Run runProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    std::string bin = BRIVOLEN_BIN;
    argv.push_back(bin.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    Run r;
    if (posix_spawn(&pid, bin.c_str(), &quiet, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            r.peakMB = static_cast<double>(usage.ru_maxrss) / 1024;
        }
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&quiet);
    return r;
}

// The two diaries, each a file to import and a documents folder that holds it, made once.
const fs::path& prepared(int rows) {
    static std::map<int, fs::path> made;
    auto it = made.find(rows);
    if (it != made.end()) return it->second;
    const fs::path dir = work / std::to_string(rows);
    fs::remove_all(dir);
    fs::create_directories(dir / "docs");
    writeDiaryFile(dir / "diary.csv", rows);
    runProgram({"--import", (dir / "diary.csv").string(), "--docs", (dir / "docs").string()});
    return made[rows] = dir;
}

Run exportRun(int rows) {
    const fs::path& dir = prepared(rows);
    return runProgram({"--export", (dir / "out.csv").string(), "--docs", (dir / "docs").string()});
}

Run importRun(int rows) {
    const fs::path& dir = prepared(rows);
    fs::remove_all(dir / "fresh");
    return runProgram(
        {"--import", (dir / "diary.csv").string(), "--docs", (dir / "fresh").string()});
}

using Measure = Run (*)(int rows);

// One size's peak memory, in MB (the budget: what the program holds at rest, with room).
void peak(benchmark::State& state, Measure measure, int rows) {
    Run r;
    for (auto _ : state) r = measure(rows);
    if (!r.ok) state.SkipWithError("the run failed");
    bench::figure(state, r.peakMB, 64, "MB");
    state.counters["seconds"] = r.seconds;
}

// The 300,000-row diary's figure over the 3,000-row one's: peak memory within 1.5×, time
// within the 100× of the rows.
void ratio(benchmark::State& state, Measure measure, bool memory) {
    Run small, large;
    for (auto _ : state) {
        small = measure(3000);
        large = measure(300000);
    }
    if (!small.ok || !large.ok) state.SkipWithError("a run failed");
    if (memory)
        bench::figure(state, large.peakMB / small.peakMB, 1.5, "x");
    else
        bench::figure(state, large.seconds / small.seconds, 100, "x");
}

BENCHMARK_CAPTURE(peak, csvExport_3000, exportRun, 3000)->Iterations(1);
BENCHMARK_CAPTURE(peak, csvExport_300000, exportRun, 300000)->Iterations(1);
BENCHMARK_CAPTURE(ratio, csvExport_memory, exportRun, true)->Iterations(1);
BENCHMARK_CAPTURE(ratio, csvExport_time, exportRun, false)->Iterations(1);
BENCHMARK_CAPTURE(peak, import_3000, importRun, 3000)->Iterations(1);
BENCHMARK_CAPTURE(peak, import_300000, importRun, 300000)->Iterations(1);
BENCHMARK_CAPTURE(ratio, import_memory, importRun, true)->Iterations(1);
BENCHMARK_CAPTURE(ratio, import_time, importRun, false)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(work);
    return 0;
}

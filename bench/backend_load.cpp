// The trust's back end under load, on loopback: 10,000 form requests from 64 keep-alive clients
// with an SQLite file and with a PostgreSQL database, on one back end and on four sharing the
// store, and a normal client's latency beside 1,000 connections that never finish a request.
//
// Budgets: with PostgreSQL a form's answer comes within 100 ms at the 99th percentile under the
// whole load, which no one on a phone would notice; SQLite syncs its file for each batch of
// writes and four processes take turns at the file's lock, so its budget is 250 ms (one back
// end on SQLite is the small trust's set-up; several processes belong on PostgreSQL). The
// rates' floors are about a quarter to a half of what this kind of machine does on a busy day
// and far above the few requests a second a trust's forms see at their busiest, so only a
// real regression falls below them. Beside 1,000 slow connections a normal request stays
// under 100 ms at the 99th percentile and within twice its time alone.
//   build/bin/backend_load
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "backend_process.hpp"
#include "figure.hpp"
#include "load.hpp"

namespace {

using namespace backendtest;

const std::vector<std::string> unlimited = {"--rate",  "100000000",    "--burst",
                                            "1000000", "--access-log", ""};

struct Run {
    bool ran = false;
    std::string error;
    LoadResult load;
};

// Each configuration's load runs once; its two figures read the same result.
Run& loadOf(bool postgres, int processes) {
    static std::map<std::pair<bool, int>, Run> runs;
    Run& run = runs[{postgres, processes}];
    if (run.ran) return run;
    run.ran = true;
    TempDir dir;
    std::unique_ptr<Postgres> pg;
    std::string database = (dir.path / "s.db3").string();
    if (postgres) {
        pg = std::make_unique<Postgres>();
        if (!pg->running()) {
            run.error = "PostgreSQL: " + pg->why();
            return run;
        }
        database = pg->address();
    }
    std::vector<std::unique_ptr<Backend>> backends;
    std::vector<int> ports;
    for (int i = 0; i < processes; ++i) {
        backends.push_back(std::make_unique<Backend>(database, unlimited));
        if (!backends.back()->up()) {
            run.error = "a back end did not start";
            return run;
        }
        ports.push_back(backends.back()->port());
    }
    formLoad(ports, 64, 1000);  // warm up
    run.load = formLoad(ports, 64, 10000);
    if (run.load.ok != 10000) run.error = std::to_string(run.load.failed) + " requests failed";
    return run;
}

void formRate(benchmark::State& state, bool postgres, int processes, double floor) {
    for (auto _ : state) {
        Run& run = loadOf(postgres, processes);
        if (!run.error.empty()) state.SkipWithError(run.error.c_str());
        bench::floorFigure(state, run.load.requestsPerSecond, floor, "requests/s");
    }
}

void formP99(benchmark::State& state, bool postgres, int processes, double budget) {
    for (auto _ : state) {
        Run& run = loadOf(postgres, processes);
        if (!run.error.empty()) state.SkipWithError(run.error.c_str());
        bench::figure(state, run.load.p99Ms, budget, "ms");
    }
}

struct Slow {
    bool ran = false;
    double alone = 0, beside = 0;
};

Slow& slowRun() {
    static Slow slow;
    if (slow.ran) return slow;
    slow.ran = true;
    TempDir dir;
    Backend server((dir.path / "s.db3").string(), {"--access-log", ""});
    if (!server.up()) return slow;
    normalClient(server.port(), 100);
    slow.alone = percentile(normalClient(server.port(), 2000), 99);
    // 1,000 connections from 20 addresses, half silent and half sending a byte a second; the
    // normal client measures through the ten seconds in which they meet their deadline and
    // connect again.
    SlowClients held(server.port(), 500, 500, 20, std::chrono::milliseconds(1000));
    std::vector<double> all;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    while (std::chrono::steady_clock::now() < until) {
        auto some = normalClient(server.port(), 100);
        all.insert(all.end(), some.begin(), some.end());
    }
    slow.beside = percentile(all, 99);
    return slow;
}

void slowAlone(benchmark::State& state) {
    for (auto _ : state) bench::yardstick(state, slowRun().alone, "ms");
}
void slowBeside(benchmark::State& state) {
    for (auto _ : state) bench::figure(state, slowRun().beside, 100, "ms");
}
void slowRatio(benchmark::State& state) {
    for (auto _ : state) {
        Slow& s = slowRun();
        bench::figure(state, s.alone > 0 ? s.beside / s.alone : 0, 2, "x");
    }
}

const int registered = [] {
    struct Config {
        const char* name;
        bool postgres;
        int processes;
        double floor, p99;
    } configs[] = {{"sqlite/1_process", false, 1, 1000, 250},
                   {"sqlite/4_processes", false, 4, 1000, 250},
                   {"postgresql/1_process", true, 1, 1500, 100},
                   {"postgresql/4_processes", true, 4, 3000, 100}};
    for (const auto& c : configs) {
        benchmark::RegisterBenchmark((std::string(c.name) + "/requests_a_second").c_str(), formRate,
                                     c.postgres, c.processes, c.floor)
            ->Iterations(1);
        benchmark::RegisterBenchmark((std::string(c.name) + "/p99").c_str(), formP99, c.postgres,
                                     c.processes, c.p99)
            ->Iterations(1);
    }
    benchmark::RegisterBenchmark("slow_clients/p99_alone", slowAlone)->Iterations(1);
    benchmark::RegisterBenchmark("slow_clients/p99_beside_1000", slowBeside)->Iterations(1);
    benchmark::RegisterBenchmark("slow_clients/p99_ratio", slowRatio)->Iterations(1);
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();

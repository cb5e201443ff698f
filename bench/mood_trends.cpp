// What the "My Moods" screen costs to build each range (the read through the stores and the
// chart, counts and runs), over diaries of one and of ninety years: each year a mood a day and
// 100 daily reminder groups of 30 occurrences (3,365 rows a year, so about 3,000 and 300,000
// rows). Each range must cost the same whatever the diary's length.
//
//   Range/ROWS/range:N  one range's view built from a diary of ROWS rows (0 four weeks, 1 twelve
//                       months, 2 all time); budget 4 ms
//   Scale/range:N       the largest diary's time over the smallest's: within 1.5 times
//
// Both diaries have been opened once before they are timed: the all-time view keeps one total a
// year, which the first opening after an import works out from the entries.
//   build/bin/mood_trends --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "app/helpers/moodTrends.hpp"
#include "app/helpers/stores.hpp"
#include "documents.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "figure.hpp"
#include "scratch.hpp"

namespace col = app::stores::col;

namespace {

namespace fs = std::filesystem;
using namespace app;
namespace mt = app::moodTrends;

const mt::Date today{2026, 3, 14};
constexpr int sizes[] = {3000, 300000};
constexpr int rowsPerYear = 365 + 100 * 30;

// A stored row with only the date of day number `n` filled in.
stores::CalendarRow rowOn(int n) {
    const mt::Date d = mt::dateOfDay(n);
    stores::CalendarRow r;
    r[col::year] = std::to_string(d.year);
    r[col::month] = std::to_string(d.month);
    r[col::day] = std::to_string(d.day);
    return r;
}

// A diary of about `rows` rows ending on `today`, made once per size in a scratch folder kept
// until the program ends.
class Diary {
    bench::ScratchFolder folder_{"brivolen-trends"};

  public:
    const fs::path& dir = folder_.path();

    explicit Diary(int rows) {
        bench::Documents session(dir);
        const int years = std::max(1, (rows + rowsPerYear / 2) / rowsPerYear);
        const int last = mt::dayNumber(today);
        const int first = mt::dayNumber({today.year - years, today.month, today.day}) + 1;
        std::vector<stores::CalendarRow> all;
        for (int n = first; n <= last; ++n) {
            stores::CalendarRow r = rowOn(n);
            r[col::time] = "0";
            r[col::type] = "mood";
            r[col::mood] = std::to_string(1 + n % 3);
            r[col::text1] = "I am looking forward to seeing friends this weekend.";
            r[col::text2] = "Today I have achieved...";
            r[col::text3] = "Today I am grateful for...";
            r[col::repeatId] = r[col::notificationId] = "1";
            all.push_back(r);
        }
        // 100 reminder groups a year, each 30 daily occurrences.
        const int groups = years * 100, days = last - first + 1;
        for (int g = 0; g < groups; ++g) {
            int start = first + static_cast<int>(static_cast<long>(g) * days / groups);
            for (int k = 0; k < 30; ++k) {
                stores::CalendarRow o = rowOn(start + k);
                o[col::time] = "08:30";
                o[col::type] = "reminder";
                o[col::mood] = "1";
                o[col::text1] = "Take a walk";
                o[col::sound] = "1";
                o[col::curRepeat] = "2";
                o[col::repeatId] = std::to_string(g + 2);
                o[col::notificationId] = "1";
                all.push_back(o);
            }
        }
        stores::insertRows(all);
        stored = static_cast<int>(all.size());
        // The first opening works out the kept totals.
        for (auto range : {mt::Range::fourWeeks, mt::Range::twelveMonths, mt::Range::allTime})
            benchmark::DoNotOptimize(mt::load(range, today));
    }
    int stored = 0;
};

Diary& diary(int rows) {
    static std::map<int, std::unique_ptr<Diary>> made;
    auto& d = made[rows];
    if (!d) d = std::make_unique<Diary>(rows);
    return *d;
}

void Range(benchmark::State& state) {
    auto& d = diary(static_cast<int>(state.range(0)));
    bench::Documents session(d.dir);
    auto range = static_cast<mt::Range>(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(mt::load(range, today));
    state.counters["rows"] = d.stored;
    bench::timeBudget(state, 4);
}
BENCHMARK(Range)
    ->ArgNames({"", "range"})
    ->ArgsProduct({{sizes[0], sizes[1]}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// The best of many runs, in ms, so that the ratio is of the work and not of the noise.
double bestMs(const fs::path& dir, mt::Range range, int runs = 60) {
    bench::Documents session(dir);
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(mt::load(range, today));
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
        best = std::min(best, took.count());
    }
    return best;
}

void Scale(benchmark::State& state) {
    auto range = static_cast<mt::Range>(state.range(0));
    double smallest = 0, largest = 0;
    for (auto _ : state) {
        smallest = bestMs(diary(sizes[0]).dir, range);
        largest = bestMs(diary(sizes[1]).dir, range);
    }
    state.counters["smallest_ms"] = smallest;
    state.counters["largest_ms"] = largest;
    bench::figure(state, largest / smallest, 1.5, "x");
}
BENCHMARK(Scale)->ArgName("range")->DenseRange(0, 2)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // The stores' log lines would mix with the table.
    auto old = engine::core::setLogSink([](const std::string&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    engine::core::setLogSink(std::move(old));
}

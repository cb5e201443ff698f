// What the "My Moods" screen costs to build from a ten-year diary: 3,650 days with a mood
// entry and about 29,000 reminder occurrences (33,000 rows), read through the mood entries'
// date index and turned into each range's chart, counts and runs. The all-time view has a
// budget of 4 ms.
//   build/bin/mood_trends --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/helpers/moodTrends.hpp"
#include "app/helpers/stores.hpp"
#include "engine/Engine.hpp"
#include "figure.hpp"

namespace {

namespace fs = std::filesystem;
using namespace app;
namespace mt = app::moodTrends;

const mt::Date today{2026, 3, 14};

struct TenYears {
    fs::path docs;
    engine::core::VirtualClock clock;
    std::unique_ptr<engine::Engine> engine;

    TenYears() {
        std::string tmpl = (fs::temp_directory_path() / "brivolen-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) docs = tmpl;
        auto profile = *engine::system::presetProfile("phone");
        profile.documentsDir = docs.string();
        engine = std::make_unique<engine::Engine>(clock, profile);
        stores::createAll();
        std::vector<stores::CalendarRow> rows;
        int first = mt::dayNumber(today) - 3649;
        for (int n = first; n <= mt::dayNumber(today); ++n) {
            mt::Date d = mt::dateOfDay(n);
            stores::CalendarRow r;
            r.year = std::to_string(d.year);
            r.month = std::to_string(d.month);
            r.day = std::to_string(d.day);
            r.time = "0";
            r.type = "mood";
            r.mood = std::to_string(1 + n % 3);
            r.text1 = "I am looking forward to seeing friends this weekend.";
            r.text2 = "Today I have achieved...";
            r.text3 = "Today I am grateful for...";
            r.repeatId = r.notificationId = "1";
            rows.push_back(r);
            // Eight reminder occurrences a day, in groups of thirty days.
            for (int k = 0; k < 8; ++k) {
                stores::CalendarRow o = r;
                o.time = "0" + std::to_string(k + 1) + ":30";
                o.type = "reminder";
                o.mood = "1";
                o.text1 = "Take a walk";
                o.text2 = o.text3 = "";
                o.sound = "1";
                o.curRepeat = "2";
                o.repeatId = std::to_string(2 + (n - first) / 30 * 8 + k);
                rows.push_back(o);
            }
        }
        stores::insertRows(rows);
    }
    ~TenYears() {
        engine.reset();
        std::error_code ec;
        fs::remove_all(docs, ec);
    }
};

TenYears& diary() {
    static TenYears d;
    return d;
}

void buildRange(benchmark::State& state) {
    diary();
    auto range = static_cast<mt::Range>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(mt::load(range, today));
    bench::timeBudget(state, 4);
}
BENCHMARK(buildRange)
    ->ArgName("range")
    ->Arg(static_cast<int>(mt::Range::fourWeeks))
    ->Arg(static_cast<int>(mt::Range::twelveMonths))
    ->Arg(static_cast<int>(mt::Range::allTime))
    ->Unit(benchmark::kMillisecond);

// The two halves of the all-time view: the read, and the chart, counts and runs built from it.
void readAllMoodDays(benchmark::State& state) {
    diary();
    for (auto _ : state) benchmark::DoNotOptimize(stores::readMoodDays({}));
}
BENCHMARK(readAllMoodDays)->Unit(benchmark::kMillisecond);

void buildAllTimeFromDays(benchmark::State& state) {
    diary();
    auto days = stores::readMoodDays({}).valueOr({});
    for (auto _ : state) benchmark::DoNotOptimize(mt::build(mt::Range::allTime, today, days));
}
BENCHMARK(buildAllTimeFromDays)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

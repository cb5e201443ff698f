// Start-up with a long notification schedule left by an earlier run: the desktop's schedule
// file of 100,000 entries written latest first (the worst order for inserting one by one) is
// read and ordered before the first frame. Budget: 2.5 ms for every 1,000 entries, so that
// even a schedule no user could make keeps a start under a quarter of a second.
//   build/bin/notification_schedule --benchmark_repetitions=3
//   --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Clock.hpp"
#include "engine/system/Notifications.hpp"
#include "engine/system/desktop/DesktopNotifications.hpp"
#include "figure.hpp"

namespace {

namespace fs = std::filesystem;
using namespace engine;

void BM_LoadLongScheduleLatestFirst(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "bench-notify-XXXXXX").string();
    fs::path docs = ::mkdtemp(pattern.data());
    const double start = 1'800'000'000'000.0;
    {
        std::ofstream out(docs / system::desktop::DesktopNotifications::fileName, std::ios::binary);
        out << "brivolen notifications 1\n";
        for (long long i = state.range(0); i >= 1; --i)
            out << static_cast<long long>(start) + i * 1000 << "\t1\t=Reminder " << i
                << "\t=1dbday.caf\tmsg\tReminder\n";
    }
    core::VirtualClock clock;
    clock.set(start);
    for (auto _ : state) {
        system::desktop::DesktopNotifications backend(docs,
                                                      [](const system::NotificationEvent&) {});
        system::Notifications notifications(clock, backend);
        benchmark::DoNotOptimize(notifications.pending().size());
    }
    fs::remove_all(docs);
    bench::timeBudget(state, 2.5 * static_cast<double>(state.range(0)) / 1000);
}
BENCHMARK(BM_LoadLongScheduleLatestFirst)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

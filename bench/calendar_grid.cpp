// The calendar's month grid over ten years of diary: 3,650 mood entries and 1,000 daily
// reminder groups of 30 occurrences (33,650 rows). A frame is 16.7 ms; the grid is built when
// the screen opens, on every month step and after every reminder save or delete.
//
//   GridBuild        one month's cells, entries and marks from the loaded diary and its index
//   IndexBuild       indexing the loaded diary by date, once per load
//   Reload           what a save or delete costs: read every row, index them, build the grid
//   ReadAll          reading every row alone
//   GridScanEveryDay the same grid found by scanning the whole diary for each day, for scale
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "app/App.hpp"
#include "app/helpers/calendarModel.hpp"
#include "app/helpers/stores.hpp"
#include "engine/core/Log.hpp"
#include "engine/host/headless/HeadlessHost.hpp"

namespace {

namespace fs = std::filesystem;
namespace cal = app::calendar;

// The app on a headless phone with the ten-year diary in a documents folder of its own.
class Diary {
  public:
    Diary() {
        // Memory-backed where there is one, so that making the rows measures nothing of the disk.
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "brivolen-calendar-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        oldSink_ = engine::core::setLogSink([](const std::string&) {});
        auto profile = *engine::system::presetProfile("phone");
        profile.documentsDir = dir_.string();
        engine::system::DateTime now;
        now.year = 2025;
        now.month = 3;
        now.day = 14;
        now.hour = 10;
        host_ = std::make_unique<engine::host::headless::HeadlessHost>(
            profile, engine::system::System::timeOf(now), 1);
        app::start(host_->engine(), {});

        cal::Date day{2015, 3, 15};
        std::vector<cal::Date> days;
        for (int i = 0; i < 3650; ++i) {
            days.push_back(day);
            day = cal::occurrenceDates(day, static_cast<int>(cal::Repeat::daily), 1)[1];
        }
        for (size_t i = 0; i < days.size(); ++i)
            app::stores::insertMoodEntry(days[i].year, days[i].month, days[i].day,
                                         static_cast<int>(i % 3) + 1, "a walk",
                                         "Today I have achieved...", "friends");
        std::vector<app::stores::ReminderOccurrence> rows;
        for (int g = 0; g < 1000; ++g) {
            cal::Date first = days[static_cast<size_t>(g) * 3650 / 1000];
            for (const cal::Date& d :
                 cal::occurrenceDates(first, static_cast<int>(cal::Repeat::daily), 29))
                rows.push_back({.year = d.year,
                                .month = d.month,
                                .day = d.day,
                                .time = "08:30",
                                .text = "Pills",
                                .sound = 1,
                                .curRepeat = 2,
                                .repeatId = g + 2});
        }
        app::stores::saveReminderGroup(rows, std::nullopt);
        entries = app::stores::readCalendar().valueOr({});
        index = cal::DayIndex(entries);
    }
    ~Diary() {
        host_.reset();
        engine::core::setLogSink(std::move(oldSink_));
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    cal::EntryList entries;
    cal::DayIndex index;

  private:
    fs::path dir_;
    engine::core::LogSink oldSink_;
    std::unique_ptr<engine::host::headless::HeadlessHost> host_;
};

Diary& diary() {
    static Diary d;
    return d;
}

constexpr cal::YearMonth shown{2025, 3};
constexpr cal::Date today{2025, 3, 14};

void GridBuild(benchmark::State& state) {
    auto& d = diary();
    for (auto _ : state)
        benchmark::DoNotOptimize(cal::buildMonthGrid(shown, d.entries, d.index, today));
    state.counters["rows"] = static_cast<double>(d.entries.size());
}
BENCHMARK(GridBuild)->Unit(benchmark::kMicrosecond);

void IndexBuild(benchmark::State& state) {
    auto& d = diary();
    for (auto _ : state) benchmark::DoNotOptimize(cal::DayIndex(d.entries));
}
BENCHMARK(IndexBuild)->Unit(benchmark::kMillisecond);

void Reload(benchmark::State& state) {
    diary();
    for (auto _ : state) {
        auto entries = app::stores::readCalendar().valueOr({});
        cal::DayIndex index(entries);
        benchmark::DoNotOptimize(cal::buildMonthGrid(shown, entries, index, today));
    }
}
BENCHMARK(Reload)->Unit(benchmark::kMillisecond);

void ReadAll(benchmark::State& state) {
    diary();
    for (auto _ : state) benchmark::DoNotOptimize(app::stores::readCalendar().valueOr({}));
}
BENCHMARK(ReadAll)->Unit(benchmark::kMillisecond);

void GridScanEveryDay(benchmark::State& state) {
    auto& d = diary();
    for (auto _ : state) {
        // Each day walks the whole diary, comparing the date columns as numbers.
        std::vector<std::vector<int>> perDay;
        for (int day = 1; day <= cal::daysInMonth(shown.year, shown.month); ++day) {
            std::vector<int> positions;
            for (size_t i = 0; i < d.entries.size(); ++i) {
                const auto& e = d.entries[i];
                if (app::stores::toNumber(e.year) == shown.year &&
                    app::stores::toNumber(e.month) == shown.month &&
                    app::stores::toNumber(e.day) == day)
                    positions.push_back(static_cast<int>(i + 1));
            }
            perDay.push_back(std::move(positions));
        }
        benchmark::DoNotOptimize(perDay);
    }
}
BENCHMARK(GridScanEveryDay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

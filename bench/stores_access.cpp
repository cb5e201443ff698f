// What one access to the on-device databases costs, each opening the file, running its
// statements and closing it again: reading a diary of a year and more of rows (what the
// calendar screens do on every build and after every reminder save), the month lookup of a
// mood save, one mood insert, and a reminder of 31 occurrences saved on one opening.
//   build/bin/stores_access --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/helpers/stores.hpp"
#include "documents.hpp"
#include "engine/Engine.hpp"
#include "figure.hpp"

namespace {

namespace fs = std::filesystem;
using namespace app;

struct Diary {
    fs::path docs;
    std::unique_ptr<bench::Documents> session;

    explicit Diary(int rows) {
        std::string tmpl = (fs::temp_directory_path() / "brivolen-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) docs = tmpl;
        session = std::make_unique<bench::Documents>(docs);
        std::vector<stores::ReminderOccurrence> batch;
        for (int i = 0; i < rows; ++i) {
            if (i % 2 == 0) {
                stores::insertMoodEntry(2026, 1 + (i / 31) % 12, 1 + i % 28, stores::moods[i % 3],
                                        "I am looking forward to seeing friends this weekend.",
                                        "Today I have achieved...", "Today I am grateful for...");
            } else {
                batch.push_back({2026, 1 + (i / 31) % 12, 1 + i % 28, "06:30", "Take a walk", 1,
                                 stores::Repeat::daily, 2 + i / 100});
            }
        }
        stores::insertReminders(batch);
    }
    ~Diary() {
        session.reset();
        std::error_code ec;
        fs::remove_all(docs, ec);
    }
};

void readWholeDiary(benchmark::State& state) {
    Diary diary(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(stores::readCalendar().valueOr({}));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(readWholeDiary)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void readOneMonth(benchmark::State& state) {
    Diary diary(1000);
    for (auto _ : state) benchmark::DoNotOptimize(stores::readCalendarMonth(3).valueOr({}));
}
BENCHMARK(readOneMonth)->Unit(benchmark::kMicrosecond);

void insertMood(benchmark::State& state) {
    Diary diary(0);
    for (auto _ : state) stores::insertMoodEntry(2026, 3, 14, stores::Mood::soso, "a", "b", "c");
    // A save happens on a press: it must fit in the frame that follows it.
    bench::timeBudget(state, 16700);
}
BENCHMARK(insertMood)->Unit(benchmark::kMicrosecond);

void saveMonthlyReminder(benchmark::State& state) {
    Diary diary(0);
    std::vector<stores::ReminderOccurrence> days;
    for (int d = 1; d <= 31; ++d)
        days.push_back({2026, 3, d, "06:30", "Take a walk", 1, stores::Repeat::daily, 1});
    for (auto _ : state) {
        stores::insertReminders(days);
        stores::deleteReminderGroup(1);
    }
}
BENCHMARK(saveMonthlyReminder)->Unit(benchmark::kMicrosecond);

/// A daily reminder as the editor saves it: 30 occurrences in one transaction, replacing the
/// group's earlier rows, on the temporary folder's file (a disk, not memory).
void saveDailyReminder(benchmark::State& state) {
    Diary diary(0);
    std::vector<stores::ReminderOccurrence> days;
    for (int d = 1; d <= 30; ++d)
        days.push_back({2026, 4, d, "06:30", "Take a walk", 1, stores::Repeat::daily, 1});
    stores::saveReminderGroup(days, std::nullopt);
    for (auto _ : state) stores::saveReminderGroup(days, 1);
    bench::timeBudget(state, 16700);
}
BENCHMARK(saveDailyReminder)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// What the diary's PDF report costs with each back end: the time to write it and the size of
// the file, for a diary of one year and of ten years with a mood entry every day and answers of
// every length (most a line or two, some a long paragraph). The desktop writes it with Pango
// and Cairo; the web build with libharu, embedding the app's own fonts.
//   build/bin/diary_report --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/config.hpp"
#include "app/helpers/diaryExport.hpp"
#include "app/helpers/moodTrends.hpp"
#include "app/pdf/diaryPdfHaru.hpp"
#include "engine/system/Assets.hpp"
#include "figure.hpp"

namespace {

namespace fs = std::filesystem;
namespace mt = app::moodTrends;
namespace dx = app::diaryExport;

std::vector<app::stores::CalendarRow> diary(int years) {
    const char* words[] = {"walk",   "tea",  "with",  "Sam",     "rain",  "again",
                           "garden", "work", "slept", "well",    "café",  "Zoë",
                           "quiet",  "bus",  "music", "friends", "Москва"};
    std::vector<app::stores::CalendarRow> rows;
    const int last = mt::dayNumber({2026, 12, 31});
    unsigned seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    auto answer = [&](unsigned length) {
        std::string text;
        for (unsigned i = 0; i < length; ++i)
            text += (i ? " " : "") + std::string(words[next() % 17]);
        return text;
    };
    for (int n = last - 365 * years + 1; n <= last; ++n) {
        mt::Date d = mt::dateOfDay(n);
        app::stores::CalendarRow r;
        r.year = std::to_string(d.year);
        r.month = std::to_string(d.month);
        r.day = std::to_string(d.day);
        r.time = "0";
        r.type = "mood";
        r.mood = std::to_string(1 + next() % 3);
        r.text1 = answer(next() % 10 == 0 ? 60 : 2 + next() % 12);
        r.text2 = answer(next() % 8);
        r.text3 = next() % 2 ? "Today I am grateful for..." : answer(5);
        rows.push_back(r);
    }
    return rows;
}

const fs::path out = fs::temp_directory_path() / "brivolen-bench-report.pdf";

bool write(bool haru, const std::vector<app::stores::CalendarRow>& rows) {
    std::string error;
    if (!haru) return dx::writePdf(out.string(), rows, error);
    app::diaryPdf::Fonts fonts{engine::system::fontPath(app::roman),
                               engine::system::fontPath(app::bold)};
    return app::diaryPdf::writeWithHaru(out.string(), *dx::reportOf(rows), fonts, error);
}

// The time to write the report from the diary's rows. The desktop writes it on a thread of its
// own, so the screen stays live however long it takes; the web build has no threads and writes
// it between two frames, where a browser runs at about half this machine's native speed, so a
// ten-year report written in 400 ms here holds the page for under a second there.
void writeReport(benchmark::State& state, bool haru, int years) {
    const auto rows = diary(years);
    for (auto _ : state)
        if (!write(haru, rows)) state.SkipWithError("the report could not be written");
    state.counters["KB"] = static_cast<double>(fs::file_size(out)) / 1024;
    // The desktop's first report also starts Pango and its font configuration.
    bench::timeBudget(state, haru ? (years == 1 ? 100 : 400) : (years == 1 ? 500 : 4000));
    fs::remove(out);
}
BENCHMARK_CAPTURE(writeReport, cairo_1year, false, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeReport, cairo_10years, false, 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeReport, haru_1year, true, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeReport, haru_10years, true, 10)->Unit(benchmark::kMillisecond);

// The size of the file a person downloads or mails, in KB: a year's report under 256 KB, ten
// years' under 1 MB, fonts included.
void reportSize(benchmark::State& state, bool haru, int years) {
    const auto rows = diary(years);
    for (auto _ : state) {
        state.PauseTiming();
        write(haru, rows);
        state.ResumeTiming();
    }
    bench::figure(state, static_cast<double>(fs::file_size(out)) / 1024, years == 1 ? 256 : 1024,
                  "KB");
    fs::remove(out);
}
BENCHMARK_CAPTURE(reportSize, cairo_1year, false, 1)->Iterations(1);
BENCHMARK_CAPTURE(reportSize, cairo_10years, false, 10)->Iterations(1);
BENCHMARK_CAPTURE(reportSize, haru_1year, true, 1)->Iterations(1);
BENCHMARK_CAPTURE(reportSize, haru_10years, true, 10)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

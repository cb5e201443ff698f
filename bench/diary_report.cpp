// What the diary's PDF report costs with each back end: the time to write it and the size of
// the file, for a diary of one year and of ten years with a mood entry every day and answers of
// every length (most a line or two, some a long paragraph). The desktop writes it with Pango
// and Cairo; the web build with libharu, embedding the app's own fonts. And how the export from
// the stored diary grows from 3,000 to 300,000 rows, each written by a fresh process as the
// command line writes it: its peak memory within 1.5 times, its time no faster than the rows.
//   build/bin/diary_report --benchmark_min_time=1
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/config.hpp"
#include "app/helpers/diaryExport.hpp"
#include "app/helpers/moodTrends.hpp"
#include "app/pdf/diaryPdfHaru.hpp"
#include "documents.hpp"
#include "engine/Engine.hpp"
#include "engine/system/Assets.hpp"
#include "figure.hpp"

namespace col = app::stores::col;

namespace {

namespace fs = std::filesystem;
namespace mt = app::moodTrends;
namespace dx = app::diaryExport;

std::vector<app::stores::CalendarRow> diary(int years, int days = 0) {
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
    if (days == 0) days = 365 * years;
    for (int n = last - days + 1; n <= last; ++n) {
        mt::Date d = mt::dateOfDay(n);
        app::stores::CalendarRow r;
        r[col::year] = std::to_string(d.year);
        r[col::month] = std::to_string(d.month);
        r[col::day] = std::to_string(d.day);
        r[col::time] = "0";
        r[col::type] = "mood";
        r[col::mood] = std::to_string(1 + next() % 3);
        r[col::text1] = answer(next() % 10 == 0 ? 60 : 2 + next() % 12);
        r[col::text2] = answer(next() % 8);
        r[col::text3] = next() % 2 ? "Today I am grateful for..." : answer(5);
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

// The web build draws the report a month a frame and then saves it in one frame: libharu keeps
// the document in memory and writes it, deflating every page, in one call. That frame's time
// for ten years, with a budget of half the browser's 50 ms (it runs at about half this
// machine's native speed).
void haruSave(benchmark::State& state) {
    const auto rows = diary(10);
    app::diaryPdf::Fonts fonts{engine::system::fontPath(app::roman),
                               engine::system::fontPath(app::bold)};
    for (auto _ : state) {
        state.PauseTiming();
        std::string error;
        app::diaryPdf::HaruReport report(fonts, error);
        auto source = dx::reportOf(rows);
        app::diaryReport::write(report.canvas(), *source);
        state.ResumeTiming();
        if (!report.save(out.string(), error)) state.SkipWithError("the report was not saved");
    }
    bench::timeBudget(state, 25);
    fs::remove(out);
}
BENCHMARK(haruSave)->Unit(benchmark::kMillisecond);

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

// A documents folder holding a diary of `rows` mood entries, one a day up to the end of 2026.
struct StoredDiary {
    fs::path docs;
    explicit StoredDiary(int rows) {
        std::string tmpl = (fs::temp_directory_path() / "brivolen-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) docs = tmpl;
        bench::Documents session(docs);
        app::stores::insertRows(diary(0, rows));
    }
    ~StoredDiary() {
        std::error_code ec;
        fs::remove_all(docs, ec);
    }
};

// The child's side of the export figures: the stored diary in `dir` written as a PDF report;
// prints the milliseconds it took and the peak resident set in kB.
int exportChild(const char* dir) {
    engine::core::VirtualClock clock;
    auto profile = *engine::system::presetProfile("phone");
    profile.documentsDir = dir;
    engine::Engine engine(clock, profile);
    app::stores::useDocuments(engine.system);
    const fs::path pdf = fs::path(dir) / "report.pdf";
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    if (!dx::writeStoredPdf(pdf.string(), error)) return 1;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%f %ld\n", ms, usage.ru_maxrss);
    fs::remove(pdf);
    return 0;
}

struct ExportRun {
    double ms = -1, mb = -1;
};

ExportRun exportRun(const StoredDiary& d) {
    std::error_code ec;
    std::string command =
        fs::read_symlink("/proc/self/exe", ec).string() + " --export-child " + d.docs.string();
    FILE* child = popen(command.c_str(), "r");
    if (!child) return {};
    ExportRun r;
    long kb = -1;
    if (std::fscanf(child, "%lf %ld", &r.ms, &kb) != 2) kb = -1;
    if (pclose(child) != 0) kb = -1;
    if (kb < 0) return {};
    r.mb = static_cast<double>(kb) / 1024.0;
    return r;
}

constexpr int fewRows = 3000, manyRows = 300000;

const StoredDiary& stored(int rows) {
    static StoredDiary few(fewRows);
    if (rows == fewRows) return few;
    static StoredDiary many(manyRows);
    return many;
}

// Each size is written once (the larger takes over a minute) and its figures shared.
const ExportRun& measured(int rows) {
    static ExportRun few = exportRun(stored(fewRows));
    if (rows == fewRows) return few;
    static ExportRun many = exportRun(stored(manyRows));
    return many;
}

// Each size's peak memory, and its time.
void exportPeak(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    ExportRun r;
    for (auto _ : state) r = measured(rows);
    if (r.mb < 0) {
        state.SkipWithError("the report was not written");
        return;
    }
    state.counters["ms"] = r.ms;
    bench::figure(state, r.mb, 96, "MB");
}
BENCHMARK(exportPeak)->Arg(fewRows)->Arg(manyRows)->Iterations(1);

// The growth from 3,000 to 300,000 rows: peak memory (budget 1.5 times), and time per row (the
// larger diary's over the smaller's: 1 is growing as the rows do; the budget leaves 15 % for
// a busy machine's noise, as the two runs are a minute apart).
void exportGrowth(benchmark::State& state, bool memory) {
    ExportRun few, many;
    for (auto _ : state) {
        few = measured(fewRows);
        many = measured(manyRows);
    }
    if (few.mb <= 0 || many.mb <= 0) {
        state.SkipWithError("a report was not written");
        return;
    }
    if (memory) {
        bench::figure(state, many.mb / few.mb, 1.5, "x");
    } else {
        const double perRow = (many.ms / manyRows) / (few.ms / fewRows);
        state.counters["ms_3000"] = few.ms;
        state.counters["ms_300000"] = many.ms;
        bench::figure(state, perRow, 1.15, "x");
    }
}
BENCHMARK_CAPTURE(exportGrowth, memory, true)->Iterations(1);
BENCHMARK_CAPTURE(exportGrowth, time_per_row, false)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--export-child") == 0) return exportChild(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

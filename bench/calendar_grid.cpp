// The calendar over diaries of one, ten and ninety years: each year a mood a day and 100 daily
// reminder groups of 30 occurrences (3,365 rows a year, so 3,000 / 33,000 / 300,000 rows).
// A frame is 16.7 ms; the month is read and its grid built when the screen opens, on every
// month step and after every reminder save or delete, and each must fit in 4 ms whatever the
// diary's length.
//
//   Open/ROWS       the shown month's rows read, indexed by day and laid out as a grid
//   Page/ROWS       a step to the month before or after, the same work for that month
//   TabletPage/ROWS the tablet's page of nine months read and laid out, paging a row of three
//                   back across a new year and forward again
//   SaveReload/ROWS a daily reminder edited and saved (new group number, old rows replaced
//                   in one transaction, the other reminders re-scheduled) and the month reloaded
//   GridBuild       one month's cells, entries and marks from its rows, alone
//   Scale_*         the largest diary's figure over the smallest's: within 1.5 times
//   SessionPeak/ROWS the peak resident memory of a fresh app that opens the calendar, selects
//                   a day and saves a reminder through the editor, measured in a child process
//   SessionPeakScale the largest diary's session peak over the smallest's
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "app/App.hpp"
#include "app/helpers/calendarModel.hpp"
#include "app/helpers/calendarReminders.hpp"
#include "app/helpers/stores.hpp"
#include "engine/core/Log.hpp"
#include "engine/host/headless/HeadlessHost.hpp"
#include "figure.hpp"
#include "scratch.hpp"

namespace {

namespace fs = std::filesystem;
namespace cal = app::calendar;

constexpr cal::Date today{2025, 3, 14};
constexpr int sizes[] = {3000, 33000, 300000};
constexpr int rowsPerYear = 365 + 100 * 30;

std::time_t todayAt10() {
    engine::system::DateTime now;
    now.year = today.year;
    now.month = today.month;
    now.day = today.day;
    now.hour = 10;
    return engine::system::System::timeOf(now);
}

// The app on a headless phone at 10:00 on `today`, on a documents folder.
class App {
  public:
    explicit App(const fs::path& docs) {
        oldSink_ = engine::core::setLogSink([](const std::string&) {});
        auto profile = *engine::system::presetProfile("phone");
        profile.documentsDir = docs.string();
        host = std::make_unique<engine::host::headless::HeadlessHost>(profile, todayAt10(), 1);
        app::start(host->engine(), {});
    }
    ~App() {
        host.reset();
        engine::core::setLogSink(std::move(oldSink_));
    }
    std::unique_ptr<engine::host::headless::HeadlessHost> host;

  private:
    engine::core::LogSink oldSink_;
};

// A diary of about `rows` rows ending on `today`, made once per size in a scratch folder kept
// until the program ends.
class Diary {
    bench::ScratchFolder folder_{"brivolen-calendar"};

  public:
    const fs::path& dir = folder_.path();

    explicit Diary(int rows) {
        App app(dir);
        const int years = std::max(1, (rows + rowsPerYear / 2) / rowsPerYear);
        cal::Date day{today.year - years, today.month, today.day};
        std::vector<cal::Date> days;
        while (day < today) {
            days.push_back(day);
            day = cal::occurrenceDates(day, app::stores::Repeat::daily, 1)[1];
        }
        for (size_t i = 0; i < days.size(); ++i)
            app::stores::insertMoodEntry(days[i].year, days[i].month, days[i].day,
                                         app::stores::moods[i % 3], "a walk",
                                         "Today I have achieved...", "friends");
        std::vector<app::stores::ReminderOccurrence> occurrences;
        const int groups = years * 100;
        for (int g = 0; g < groups; ++g) {
            cal::Date first = days[static_cast<size_t>(g) * days.size() / groups];
            for (const cal::Date& d : cal::occurrenceDates(first, app::stores::Repeat::daily, 29))
                occurrences.push_back({.year = d.year,
                                       .month = d.month,
                                       .day = d.day,
                                       .time = "08:30",
                                       .text = "Pills",
                                       .sound = 1,
                                       .curRepeat = app::stores::Repeat::daily,
                                       .repeatId = g + 2});
        }
        app::stores::saveReminderGroup(occurrences, std::nullopt);
        lastGroup = groups + 1;
        stored = static_cast<int>(days.size() + occurrences.size());
    }
    int lastGroup = 0;
    int stored = 0;
};

Diary& diary(int rows) {
    static std::map<int, std::unique_ptr<Diary>> made;
    auto& d = made[rows];
    if (!d) d = std::make_unique<Diary>(rows);
    return *d;
}

// What the screen does to show a month: its rows, their day index, the grid.
cal::MonthGrid showMonth(cal::YearMonth month) {
    auto entries = app::stores::readCalendarMonths(month.year, month.month, month.year, month.month)
                       .valueOr({});
    cal::DayIndex index(entries);
    return cal::buildMonthGrid(month, entries, index, today);
}

constexpr cal::YearMonth shown{today.year, today.month};

// What the tablet's page does: nine months from `first`, read at once, each laid out.
std::vector<cal::MonthGrid> showPage(cal::YearMonth first) {
    cal::YearMonth last = first;
    for (int i = 0; i < 8; ++i) last = cal::nextMonth(last);
    auto entries =
        app::stores::readCalendarMonths(first.year, first.month, last.year, last.month).valueOr({});
    cal::DayIndex index(entries);
    std::vector<cal::MonthGrid> grids;
    for (cal::YearMonth m = first; grids.size() < 9; m = cal::nextMonth(m))
        grids.push_back(cal::buildMonthGrid(m, entries, index, today));
    return grids;
}

// The page opens at this month and pages back a row of three, across a new year.
constexpr cal::YearMonth pageStart{today.year, today.month};
constexpr cal::YearMonth pageBefore{today.year - 1, 12};

void Open(benchmark::State& state) {
    auto& d = diary(static_cast<int>(state.range(0)));
    App app(d.dir);
    for (auto _ : state) benchmark::DoNotOptimize(showMonth(shown));
    state.counters["rows"] = d.stored;
    bench::timeBudget(state, 4);
}

void Page(benchmark::State& state) {
    auto& d = diary(static_cast<int>(state.range(0)));
    App app(d.dir);
    bool back = false;
    for (auto _ : state) {
        back = !back;
        benchmark::DoNotOptimize(showMonth(back ? cal::previousMonth(shown) : shown));
    }
    state.counters["rows"] = d.stored;
    bench::timeBudget(state, 4);
}

void TabletPage(benchmark::State& state) {
    auto& d = diary(static_cast<int>(state.range(0)));
    App app(d.dir);
    bool back = false;
    for (auto _ : state) {
        back = !back;
        benchmark::DoNotOptimize(showPage(back ? pageBefore : pageStart));
    }
    state.counters["rows"] = d.stored;
    bench::timeBudget(state, 4);
}

// Edits the diary's last group again and again: each save gives it a new number.
struct Editor {
    engine::Engine& engine;
    int group;
    bool save() {
        cal::ReminderDraft draft{
            .day = {2025, 3, 20}, .hour = 7, .minute = 15, .repeat = app::stores::Repeat::daily};
        auto result = cal::saveReminder(engine, draft, group);
        if (result.outcome != cal::SaveOutcome::saved) return false;
        group = result.group;
        benchmark::DoNotOptimize(showMonth(shown));
        return true;
    }
};

void SaveReload(benchmark::State& state) {
    auto& d = diary(static_cast<int>(state.range(0)));
    App app(d.dir);
    Editor editor{app.host->engine(), d.lastGroup};
    for (auto _ : state)
        if (!editor.save()) {
            state.SkipWithError("the reminder was not saved");
            break;
        }
    d.lastGroup = editor.group;
    state.counters["rows"] = d.stored;
    bench::timeBudget(state, 4);
}

void GridBuild(benchmark::State& state) {
    auto& d = diary(33000);
    App app(d.dir);
    auto entries = app::stores::readCalendarMonths(shown.year, shown.month, shown.year, shown.month)
                       .valueOr({});
    cal::DayIndex index(entries);
    for (auto _ : state)
        benchmark::DoNotOptimize(cal::buildMonthGrid(shown, entries, index, today));
    bench::timeBudget(state, 1000);
}

// The best of many runs, in ms, so that the ratio is of the work and not of the noise.
template <class F>
double bestMs(F&& f, int runs = 40) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
        best = std::min(best, took.count());
    }
    return best;
}

template <class F>
void scale(benchmark::State& state, F&& perDiary) {
    double smallest = 0, largest = 0;
    for (auto _ : state) {
        smallest = perDiary(diary(sizes[0]));
        largest = perDiary(diary(sizes[2]));
    }
    state.counters["smallest_ms"] = smallest;
    state.counters["largest_ms"] = largest;
    bench::figure(state, largest / smallest, 1.5, "x");
}

void Scale_Open(benchmark::State& state) {
    scale(state, [](Diary& d) {
        App app(d.dir);
        return bestMs([] { benchmark::DoNotOptimize(showMonth(shown)); });
    });
}

void Scale_TabletPage(benchmark::State& state) {
    scale(state, [](Diary& d) {
        App app(d.dir);
        return bestMs([] { benchmark::DoNotOptimize(showPage(pageBefore)); });
    });
}

void Scale_SaveReload(benchmark::State& state) {
    scale(state, [](Diary& d) {
        App app(d.dir);
        Editor editor{app.host->engine(), d.lastGroup};
        double best = bestMs([&] { editor.save(); }, 20);
        d.lastGroup = editor.group;
        return best;
    });
}

// The child's side of SessionPeak: a fresh app on the diary opens the calendar, selects the
// 20th, opens the editor and saves; prints the peak resident set in kB.
int session(const char* dir) {
    App app(dir);
    auto& host = *app.host;
    engine::scene::GotoOptions o;
    o.params.set("sceneName", "calendar").set("sceneInfoIndex", 1);
    host.engine().scenes.gotoScene("calendar", o);
    host.advance(100);
    auto tap = [&](const std::vector<engine::host::headless::Found>& found) {
        if (found.empty()) return false;
        host.tap(found.back().centerX(), found.back().centerY());
        host.advance(200);
        return true;
    };
    if (!tap(host.findText("20")) || !tap(host.findId("reminder")) || !tap(host.findId("save")))
        return 1;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}

double sessionPeakMb(Diary& d) {
    std::error_code ec;
    std::string command =
        fs::read_symlink("/proc/self/exe", ec).string() + " --session " + d.dir.string();
    FILE* child = popen(command.c_str(), "r");
    if (!child) return -1;
    long kb = -1;
    if (std::fscanf(child, "%ld", &kb) != 1) kb = -1;
    if (pclose(child) != 0) kb = -1;
    return kb < 0 ? -1 : static_cast<double>(kb) / 1024.0;
}

void SessionPeak(benchmark::State& state) {
    auto& d = diary(static_cast<int>(state.range(0)));
    double mb = 0;
    for (auto _ : state) mb = sessionPeakMb(d);
    if (mb < 0) {
        state.SkipWithError("the session did not save its reminder");
        return;
    }
    state.counters["rows"] = d.stored;
    bench::figure(state, mb, 64, "MB");
}

void SessionPeakScale(benchmark::State& state) {
    double smallest = 0, largest = 0;
    for (auto _ : state) {
        smallest = sessionPeakMb(diary(sizes[0]));
        largest = sessionPeakMb(diary(sizes[2]));
    }
    if (smallest <= 0 || largest <= 0) {
        state.SkipWithError("a session did not save its reminder");
        return;
    }
    bench::figure(state, largest / smallest, 1.5, "x");
}

void sized(benchmark::internal::Benchmark* b) {
    for (int rows : sizes) b->Arg(rows);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(Open)->Apply(sized);
BENCHMARK(Page)->Apply(sized);
BENCHMARK(TabletPage)->Apply(sized);
BENCHMARK(SaveReload)->Apply(sized);
BENCHMARK(GridBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(Scale_Open)->Iterations(1);
BENCHMARK(Scale_TabletPage)->Iterations(1);
BENCHMARK(Scale_SaveReload)->Iterations(1);
BENCHMARK(SessionPeak)->Apply(sized)->Iterations(1);
BENCHMARK(SessionPeakScale)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--session") == 0) return session(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

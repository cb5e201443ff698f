// Shortening a long reminder name to the Name field's width, measured as the editor measures it
// (a text object in the editor's light face at 14 units): what pressing Done and opening Edit
// cost for a name of 5,000, 10,000 and 20,000 characters. Budget: a frame each.
//   build/bin/text_fit --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>

#include "engine/Engine.hpp"
#include "engine/display/TextFit.hpp"
#include "figure.hpp"

namespace {

using namespace engine;

void BM_ShortenLongName(benchmark::State& state) {
    core::VirtualClock clock;
    Engine engine{clock, *system::presetProfile("phone")};
    std::string name;
    while (name.size() < static_cast<size_t>(state.range(0))) name += "Phone the surgery ";
    name.resize(static_cast<size_t>(state.range(0)));
    auto measure = display::newText(nullptr, "", 0, 0, "HelveticaNeueLight.ttf", 14);
    for (auto _ : state) {
        auto shown = display::shortenToWidth(name, 180, [&](const std::string& s) {
            measure->setText(s);
            return measure->width();
        });
        benchmark::DoNotOptimize(shown);
    }
    bench::timeBudget(state, 16.7);
}
BENCHMARK(BM_ShortenLongName)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// One keystroke typed at the end of a text box that already holds 100,000 characters: the
// editing, the line layout and the drawn text it leads to. A frame is 16.7 ms; a key must stay
// well under it, with words or with one unbroken run of letters.
//   build/bin/text_box_typing --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>

#include "engine/host/headless/HeadlessHost.hpp"
#include "engine/native/TextInput.hpp"

namespace {

using namespace engine;

void typeInto(benchmark::State& state, bool withSpaces, bool atStart = false) {
    host::headless::HeadlessHost host{*system::presetProfile("phone"), 0, 1};
    auto box = native::newTextBox(160, 200, 280, 200);
    std::string text;
    while (text.size() < 100000) text += withSpaces ? "letters " : "letters";
    box->fill(text);
    native::setKeyboardFocus(box.get());
    if (atStart) {
        // Select all, then left: the caret stands before the first letter.
        host.engine().offerHostEvent(input::KeyInput{input::Key::selectAll, false});
        host.engine().offerHostEvent(input::KeyInput{input::Key::left, false});
    }
    host.advance(20);
    int n = 0;
    for (auto _ : state) {
        host.engine().offerHostEvent(input::TextInput{++n % 2 ? "x" : "y"});
        benchmark::DoNotOptimize(box->lines().size());
    }
    state.counters["lines"] = static_cast<double>(box->lines().size());
    state.counters["caret"] = static_cast<double>(box->buffer().caret());
}

void BM_TypeIntoLongBoxWithSpaces(benchmark::State& state) {
    typeInto(state, true);
}
BENCHMARK(BM_TypeIntoLongBoxWithSpaces)->Unit(benchmark::kMillisecond);

void BM_TypeIntoLongUnbrokenBox(benchmark::State& state) {
    typeInto(state, false);
}
BENCHMARK(BM_TypeIntoLongUnbrokenBox)->Unit(benchmark::kMillisecond);

/// The worst place: the first line of the box, where each key moves every later line.
void BM_TypeAtTheStartOfALongBoxWithSpaces(benchmark::State& state) {
    typeInto(state, true, true);
}
BENCHMARK(BM_TypeAtTheStartOfALongBoxWithSpaces)->Unit(benchmark::kMillisecond);

void BM_TypeAtTheStartOfALongUnbrokenBox(benchmark::State& state) {
    typeInto(state, false, true);
}
BENCHMARK(BM_TypeAtTheStartOfALongUnbrokenBox)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

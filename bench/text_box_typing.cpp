// One keystroke into a text box that already holds 100,000 characters, with the frame that
// follows it: the editing, the line layout and the drawn lines it leads to. A frame is 16.7 ms;
// a key must stay well under it wherever the caret stands (before, inside or after the text),
// with words or with one unbroken run of letters, typing or deleting.
//   build/bin/text_box_typing --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>

#include "engine/host/headless/HeadlessHost.hpp"
#include "engine/native/TextInput.hpp"
#include "figure.hpp"

namespace {

using namespace engine;

enum class Caret { start, middle, end };
enum class Stroke { type, erase };

void keyInto(benchmark::State& state, bool withSpaces, Caret at, Stroke stroke) {
    host::headless::HeadlessHost host{*system::presetProfile("phone"), 0, 1};
    auto box = native::newTextBox(160, 200, 280, 200);
    std::string text;
    while (text.size() < 100000) text += withSpaces ? "letters " : "letters";
    native::setKeyboardFocus(box.get());
    auto offer = [&](input::HostEvent e) { host.engine().offerHostEvent(std::move(e)); };
    if (at == Caret::end) {
        box->fill(text);
    } else {
        // The second half (or all) first, the caret moved before it, then the first half typed
        // in front: the caret stands where that ends.
        size_t half = at == Caret::middle ? text.size() / 2 : 0;
        box->fill(text.substr(half));
        offer(input::KeyInput{input::Key::selectAll, false});
        offer(input::KeyInput{input::Key::left, false});
        if (half) offer(input::TextInput{text.substr(0, half)});
    }
    host.advance(20);
    // Deleting takes the letter before the caret, or at the start the one after it.
    input::Key erase = at == Caret::start ? input::Key::del : input::Key::backspace;
    int n = 0;
    for (auto _ : state) {
        if (stroke == Stroke::type)
            offer(input::TextInput{++n % 2 ? "x" : "y"});
        else
            offer(input::KeyInput{erase, false});
        host.step();
    }
    bench::timeBudget(state, 5);
    state.counters["lines"] = static_cast<double>(box->lines().size());
    state.counters["caret"] = static_cast<double>(box->buffer().caret());
}

#define KEY_BENCH(name, spaces, at, stroke)   \
    void BM_##name(benchmark::State& state) { \
        keyInto(state, spaces, at, stroke);   \
    }                                         \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)

KEY_BENCH(TypeAtTheEndOfALongBoxWithSpaces, true, Caret::end, Stroke::type);
KEY_BENCH(TypeAtTheEndOfALongUnbrokenBox, false, Caret::end, Stroke::type);
KEY_BENCH(TypeInTheMiddleOfALongBoxWithSpaces, true, Caret::middle, Stroke::type);
KEY_BENCH(TypeInTheMiddleOfALongUnbrokenBox, false, Caret::middle, Stroke::type);
KEY_BENCH(TypeAtTheStartOfALongBoxWithSpaces, true, Caret::start, Stroke::type);
KEY_BENCH(TypeAtTheStartOfALongUnbrokenBox, false, Caret::start, Stroke::type);
KEY_BENCH(DeleteAtTheEndOfALongBoxWithSpaces, true, Caret::end, Stroke::erase);
KEY_BENCH(DeleteAtTheEndOfALongUnbrokenBox, false, Caret::end, Stroke::erase);
KEY_BENCH(DeleteInTheMiddleOfALongBoxWithSpaces, true, Caret::middle, Stroke::erase);
KEY_BENCH(DeleteInTheMiddleOfALongUnbrokenBox, false, Caret::middle, Stroke::erase);
KEY_BENCH(DeleteAtTheStartOfALongBoxWithSpaces, true, Caret::start, Stroke::erase);
KEY_BENCH(DeleteAtTheStartOfALongUnbrokenBox, false, Caret::start, Stroke::erase);

}  // namespace

BENCHMARK_MAIN();

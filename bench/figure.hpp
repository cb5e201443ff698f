#pragma once
// How a benchmark hands its figure to bench/run: the figure is the time per iteration in the
// benchmark's own unit, or a value of its own (memory, a ratio), and the budget sits beside it
// as counters of the benchmark's result. bench/run prints one table line per benchmark that
// reports a budget or is a yardstick, so a new program joins the table by calling one of these.
#include <benchmark/benchmark.h>

#include <string>

namespace bench {

/// The time per iteration is the figure; `limit` is in the unit given to ->Unit().
inline void timeBudget(benchmark::State& state, double limit) {
    state.counters["budget"] = limit;
}

/// A figure that is not the time per iteration: `value` and `limit` in `unit` ("MB", "x").
inline void figure(benchmark::State& state, double value, double limit, const std::string& unit) {
    state.counters["figure"] = value;
    state.counters["budget"] = limit;
    state.SetLabel(unit);
}

/// A figure that must reach `least` rather than stay under it (requests a second): bench/run
/// prints it as `NAME: VALUE UNIT (floor LEAST UNIT) ok|under`.
inline void floorFigure(benchmark::State& state, double value, double least,
                        const std::string& unit) {
    state.counters["figure"] = value;
    state.counters["floor"] = least;
    state.SetLabel(unit);
}

/// A yardstick: a figure that others are held to and that has no budget of its own (a bare
/// SDL program or loop doing the same work). The table prints it as `NAME: VALUE UNIT
/// (yardstick)`.
inline void yardstick(benchmark::State& state, double value, const std::string& unit) {
    state.counters["yardstick"] = value;
    state.SetLabel(unit);
}

}  // namespace bench

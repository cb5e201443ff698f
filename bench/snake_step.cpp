// The snake game's per-step work with a snake of 1,000 segments. A frame is 16.7 ms and the game
// steps on every 4th frame (every 3rd after the 101st food).
//
//   Step       one step: the body follows the head, then the wall and body tests
//   PlaceFood  a new food on a free cell of the phone's board, once per bite
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "app/helpers/snake.hpp"
#include "figure.hpp"

namespace {

namespace snake = app::snake;

constexpr int segments = 1000;

// A snake going straight down from the top of a board so tall that it never reaches a wall
// while measured, so the body test always runs its whole length.
std::vector<snake::Point> straightSnake() {
    std::vector<snake::Point> s;
    for (int i = 0; i < segments; ++i) s.push_back({160, 100000.0f - 10.0f * i});
    return s;
}

void Step(benchmark::State& state) {
    const snake::Board board{.width = 320, .height = 1e8f, .navBar = 44};
    auto body = straightSnake();
    long steps = 0;
    for (auto _ : state) {
        snake::moveSnake(body, snake::Direction::down);
        bool over = snake::hitsWall(body.front(), board) || snake::hitsBody(body);
        benchmark::DoNotOptimize(over);
        if (++steps % 1000000 == 0) {
            state.PauseTiming();
            body = straightSnake();
            state.ResumeTiming();
        }
    }
    state.counters["segments"] = segments;
    // A step shares its frame with drawing: half a millisecond of the 16.7.
    bench::timeBudget(state, 500);
}
BENCHMARK(Step)->Unit(benchmark::kMicrosecond);

// A serpentine of 1,000 segments filling the top rows of the phone's board.
void PlaceFood(benchmark::State& state) {
    const snake::Board board{.width = 320, .height = 570, .navBar = 44};
    auto range = snake::foodRange(board, {160, 180});
    std::vector<snake::Point> body;
    for (int row = range.firstRow; static_cast<int>(body.size()) < segments; ++row)
        for (int c = range.firstColumn; c <= range.lastColumn && body.size() < segments; ++c)
            body.push_back({c * snake::cellSize, row * snake::cellSize});
    std::mt19937 gen(5);
    auto random = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(gen);
    };
    for (auto _ : state) benchmark::DoNotOptimize(snake::placeFood(body, range, random));
    state.counters["segments"] = segments;
    bench::timeBudget(state, 500);
}
BENCHMARK(PlaceFood)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

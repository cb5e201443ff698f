// Checking a typed passcode against the kept Argon2id hash, as the lock screen does on OK: the
// whole wait between the press and the answer, on the event thread. Budget: 100 ms here, so a
// phone several times slower still answers within half a second.
//   build/bin/passcode_check --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "app/helpers/passcode.hpp"
#include "figure.hpp"

namespace {

void BM_CheckPasscode(benchmark::State& state) {
    auto made = app::passcode::hash("482916", "");
    if (!made) {
        state.SkipWithError("the hash could not be made");
        return;
    }
    app::stores::PasscodeRow row;
    row.hash = made->hash;
    row.salt = made->salt;
    row.opsLimit = made->opsLimit;
    row.memLimit = made->memLimit;
    bool right = true;
    for (auto _ : state) right = right && app::passcode::matches("482916", row);
    if (!right) state.SkipWithError("the right passcode did not match");
    bench::timeBudget(state, 100);
}
BENCHMARK(BM_CheckPasscode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

#pragma once
// The random-touch soak behind `brivolen --headless --monkey EVENTS --seed N`: a user who
// presses, holds, drags, flings, types anything, waits, gets notifications and now and then
// closes and reopens the app on the same documents folder, with the app's state checked after
// every event. Everything random comes from the seed and the start time, so a run replays
// exactly; with BRIVOLEN_SOAK_TRACE set in the environment it prints every event as it runs.
#include <cstdint>
#include <ctime>
#include <functional>

#include "engine/host/AppStart.hpp"

namespace engine::host::headless {

struct SoakRun {
    system::DeviceProfile device;  ///< with the documents folder the restarts reuse
    std::time_t startEpoch = 0;
    std::uint32_t seed = 0;
    long events = 0;
    AppStart start;
    Settings settings;
    /// Called before each event with its number, from 1: a test changes the world mid-run
    /// (a file deleted, a lock taken).
    std::function<void(long event)> beforeEvent;
};

/// Runs the soak; prints each failure with its seed and event number, then how many events
/// each screen received ("monkey: events by screen: KEY N, ..."), and last
/// "monkey: EVENTS events, seed N, F failures". Returns 1 when F is not 0, else 0.
int runSoak(const SoakRun& run);

}  // namespace engine::host::headless

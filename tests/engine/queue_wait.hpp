#pragma once
// Waiting for a worker thread in a test: the queue is drained as the loop would drain it, for
// at most 5 s of real time.
#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/PostQueue.hpp"

namespace enginetest {

/// Drains `queue` until `done` holds; false when 5 s passed first.
inline bool drainUntil(engine::core::PostQueue& queue, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        queue.drain();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace enginetest

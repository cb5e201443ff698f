#pragma once
// Time for the loop: milliseconds since the app started, real or virtual.
#include <chrono>
#include <cstdint>

namespace engine::core {

class Clock {
  public:
    virtual ~Clock() = default;
    /// Milliseconds since the clock started (fractional); event thread.
    virtual double nowMs() const = 0;
};

/// The wall clock of a desktop run.
class RealClock final : public Clock {
  public:
    RealClock() : start_(std::chrono::steady_clock::now()) {}
    double nowMs() const override {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
            .count();
    }

  private:
    std::chrono::steady_clock::time_point start_;
};

/// A clock that moves only when told: the headless host advances it frame by frame.
class VirtualClock final : public Clock {
  public:
    double nowMs() const override { return now_; }
    void set(double ms) { now_ = ms; }

  private:
    double now_ = 0;
};

}  // namespace engine::core

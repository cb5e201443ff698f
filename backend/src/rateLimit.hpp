#pragma once
// How many requests one client address may send: a bucket per address that holds up to
// `burst` requests and fills again at `perMinute` a minute. Thread-safe.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace backend {

class RateLimit {
  public:
    using Clock = std::chrono::steady_clock;

    RateLimit(double perMinute, double burst) : perMinute_(perMinute), burst_(burst) {}

    /// True when `address` may send one more request at `now` (which it then uses up); when
    /// not, `retryAfter` (if given) is set to the seconds until it may.
    bool allow(const std::string& address, Clock::time_point now = Clock::now(),
               double* retryAfter = nullptr);

  private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    /// Forgets addresses whose buckets have filled up again, so the table stays small.
    void prune(Clock::time_point now);

    double perMinute_, burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point lastPrune_{};
};

}  // namespace backend

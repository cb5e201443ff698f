/*
 * Keeps a token bucket per address under one mutex: a request spends a token, elapsed time refills
 * the bucket, and a sweep made from within allow drops the full ones.
 */
#include "rateLimit.hpp"

#include <algorithm>

namespace backend {

bool RateLimit::allow(const std::string& address, Clock::time_point now, double* retryAfter) {
    std::lock_guard lock(mutex_);
    if (now - lastPrune_ > std::chrono::minutes(1)) prune(now);
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        double minutes = std::chrono::duration<double, std::ratio<60>>(now - b.last).count();
        // At 60 a minute, half a minute adds 30 tokens, capped at burst_.
        b.tokens = std::min(burst_, b.tokens + minutes * perMinute_);
        b.last = now;
    }
    if (b.tokens < 1) {
        // With 0.25 tokens at 60 a minute, the wait is 0.75 * 60 / 60 = 0.75 seconds.
        if (retryAfter)
            *retryAfter = perMinute_ > 0 ? (1 - b.tokens) * 60 / perMinute_ : 24 * 3600.0;
        return false;
    }
    b.tokens -= 1;
    return true;
}

void RateLimit::prune(Clock::time_point now) {
    lastPrune_ = now;
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        double minutes =
            std::chrono::duration<double, std::ratio<60>>(now - it->second.last).count();
        // A full bucket equals the one try_emplace would make afresh, so erasing it changes no
        // answer.
        if (it->second.tokens + minutes * perMinute_ >= burst_)
            it = buckets_.erase(it);
        else
            ++it;
    }
}

}  // namespace backend

/*
 * Turns a count of seconds into fixed-width clock text.
 */
#include "app/helpers/timeText.hpp"

#include <cmath>
#include <cstdio>

namespace app::utilities {

std::string formatTimeString(double seconds) {
    long long minutes = static_cast<long long>(std::floor(seconds / 60));
    long long rest = static_cast<long long>(std::floor(std::fmod(seconds, 60.0)));
    // fmod keeps the sign: -5 becomes 55, matching minutes floored to -1.
    if (rest < 0) rest += 60;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", minutes, rest);
    return std::string(buf).substr(0, 5);
}

}  // namespace app::utilities

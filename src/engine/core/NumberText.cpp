#include "engine/core/NumberText.hpp"

#include <cstdio>
#include <cstdlib>
#if !defined(__EMSCRIPTEN__)
#include <charconv>
#endif

namespace engine::core {

std::string shortestText(float value) {
#if defined(__EMSCRIPTEN__)
    // The browser build's C++ library has no floating-point to_chars: the fewest significant
    // digits (up to the nine that always suffice for a float) that read back as the same float.
    char buf[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) break;
    }
    return buf;
#else
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : "0";
#endif
}

}  // namespace engine::core

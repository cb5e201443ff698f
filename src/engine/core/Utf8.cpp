#include "engine/core/Utf8.hpp"

#include <algorithm>

namespace engine::core::utf8 {

size_t codePointCount(std::string_view text) {
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(c); }));
}

size_t previousBoundary(std::string_view text, size_t pos) {
    pos = std::min(pos, text.size());
    if (pos == 0) return 0;
    return boundaryAtOrBefore(text, pos - 1);
}

size_t nextBoundary(std::string_view text, size_t pos) {
    if (pos >= text.size()) return text.size();
    ++pos;
    while (pos < text.size() && isContinuation(text[pos])) ++pos;
    return pos;
}

size_t boundaryAtOrBefore(std::string_view text, size_t pos) {
    pos = std::min(pos, text.size());
    while (pos > 0 && pos < text.size() && isContinuation(text[pos])) --pos;
    return pos;
}

}  // namespace engine::core::utf8

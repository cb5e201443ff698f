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

bool isValid(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        // The length of the sequence and the range its second byte must fall in: the ranges
        // shut out overlong forms (C0, C1, E0 80-9F, F0 80-8F), surrogates (ED A0-BF) and code
        // points past U+10FFFF (F4 90-BF, F5 and above).
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return false;
        for (size_t k = 2; k < length; ++k)
            if (!isContinuation(text[i + k])) return false;
        i += length;
    }
    return true;
}

}  // namespace engine::core::utf8

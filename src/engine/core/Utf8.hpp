#pragma once
// Stepping through UTF-8 text one code point at a time, so that a text is never cut, measured or
// edited in the middle of a character. Byte offsets throughout; any thread.
#include <cstddef>
#include <string_view>

namespace engine::core::utf8 {

/// True for a byte that continues a code point (10xxxxxx) rather than beginning one.
constexpr bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

/// The number of code points in a text.
size_t codePointCount(std::string_view text);
/// The byte offset of the code point before `pos` (0 at the start).
size_t previousBoundary(std::string_view text, size_t pos);
/// The byte offset just after the code point at `pos` (the size at the end).
size_t nextBoundary(std::string_view text, size_t pos);
/// `pos`, or the start of the code point it falls inside.
size_t boundaryAtOrBefore(std::string_view text, size_t pos);
/// Whether a text is well-formed UTF-8: no stray or missing continuation bytes, no overlong
/// forms, no surrogates, nothing above U+10FFFF.
bool isValid(std::string_view text);

}  // namespace engine::core::utf8

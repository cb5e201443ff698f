#pragma once
// The report's own reading of the UTF-8 it is given (answers as stored, any bytes): strict
// decoding (no overlong forms, no surrogates, nothing past U+10FFFF, no NUL byte), and a repair
// that keeps every valid character and puts U+FFFD in place of each byte that is not one. The
// back ends are built apart from the engine (the desktop's is a module of its own), so the
// report carries this itself.
#include <string>
#include <string_view>

namespace app::utf8 {

/// `text` with each byte that does not start a valid character replaced by U+FFFD.
std::string repaired(std::string_view text);
/// The character that starts at `at`, and its byte length in `length`; U+FFFD with length 1
/// where no valid character starts there.
char32_t decode(std::string_view text, size_t at, size_t& length);
/// Appends a character (U+0000..U+10FFFF, no surrogate) in UTF-8.
void append(std::string& out, char32_t c);

}  // namespace app::utf8

#pragma once
// UTF-8 as the app takes it from outside (imported files, what a person typed): strict
// decoding (no overlong forms, no surrogates, nothing past U+10FFFF, no NUL byte), and a repair
// that keeps every valid character and puts U+FFFD in place of each byte that is not one.
#include <string>
#include <string_view>

namespace app::utf8 {

/// Whether `text` is all strict UTF-8 without a NUL byte.
bool valid(std::string_view text);
/// `text` with each byte that does not start a valid character replaced by U+FFFD.
std::string repaired(std::string_view text);
/// The character that starts at `at`, and its byte length in `length`; U+FFFD with length 1
/// where no valid character starts there.
char32_t decode(std::string_view text, size_t at, size_t& length);
/// Appends a character (U+0000..U+10FFFF, no surrogate) in UTF-8.
void append(std::string& out, char32_t c);

}  // namespace app::utf8

/*
 * Reads and writes UTF-8 one character at a time, for text that may hold any bytes. The decoder
 * judges the sequence at one offset and gives its length; the repair walks a text by those
 * lengths, copying valid sequences and encoding U+FFFD for the rest.
 */
#include "app/pdf/utf8.hpp"

namespace app::utf8 {

namespace {
constexpr char32_t replacement = 0xFFFD;
}

char32_t decode(std::string_view text, size_t at, size_t& length) {
    // Set before any check, so each refusal steps over one byte and a loop that adds the length
    // keeps moving. `at` must lie inside the text.
    length = 1;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead >= 0x01 && lead < 0x80) return lead;
    size_t n;
    char32_t c, least;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return replacement;  // NUL, a continuation byte, or a lead that no character has
    }
    if (at + n > text.size()) return replacement;
    for (size_t i = 1; i < n; ++i) {
        unsigned char b = byte(at + i);
        if ((b & 0xC0) != 0x80) return replacement;
        c = (c << 6) | (b & 0x3F);
    }
    // E0 80 80 gives 0, below the 0x800 that three bytes must reach, so it is refused as overlong.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return replacement;
    length = n;
    return c;
}

std::string repaired(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0, n; at < text.size(); at += n) {
        // The length tells a failure from a U+FFFD really in the text, which decodes with length 3
        // and is copied.
        if (decode(text, at, n) == replacement && n == 1)
            append(out, replacement);
        else
            out.append(text.substr(at, n));
    }
    return out;
}

void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC becomes E2 82 AC: the top 4 bits, then 6 and 6.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace app::utf8

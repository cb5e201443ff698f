#include "engine/net/PercentEncoding.hpp"

#if !defined(__EMSCRIPTEN__)
#include <curl/curl.h>

#include <climits>
#include <memory>
#include <new>
#include <stdexcept>
#endif

namespace engine::net {

namespace detail {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string plainPercentEncode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte)) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0f];
        }
    }
    return out;
}

// As libcurl decodes: a "%" not followed by two hex digits stays as it is.
std::string plainPercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace detail

#if defined(__EMSCRIPTEN__)

std::string percentEncode(std::string_view text) {
    return detail::plainPercentEncode(text);
}

std::string percentDecode(std::string_view text) {
    return detail::plainPercentDecode(text);
}

#else

namespace {

struct CurlFree {
    void operator()(char* p) const { curl_free(p); }
};
using CurlString = std::unique_ptr<char, CurlFree>;

// libcurl's length argument is an int where 0 means "up to the first NUL", so an empty text
// must never reach it.
int curlLength(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long");
    return static_cast<int>(text.size());
}

}  // namespace

// libcurl escapes exactly the unreserved set and writes upper-case hex, so it is used as it is.
std::string percentEncode(std::string_view text) {
    if (text.empty()) return {};
    CurlString escaped(curl_easy_escape(nullptr, text.data(), curlLength(text)));
    if (!escaped) throw std::bad_alloc();
    return escaped.get();
}

std::string percentDecode(std::string_view text) {
    if (text.empty()) return {};
    int length = 0;
    CurlString decoded(curl_easy_unescape(nullptr, text.data(), curlLength(text), &length));
    if (!decoded) throw std::bad_alloc();
    return std::string(decoded.get(), static_cast<std::size_t>(length));
}

#endif

}  // namespace engine::net

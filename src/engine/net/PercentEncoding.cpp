#include "engine/net/PercentEncoding.hpp"

#include <curl/curl.h>

#include <climits>
#include <memory>
#include <new>
#include <stdexcept>

namespace engine::net {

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

}  // namespace engine::net

// Percent-encoding of query values on any bytes: the encoded text holds only unreserved
// characters and %XX escapes, it decodes back to the bytes exactly, and decoding any text
// never crashes.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/net/PercentEncoding.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string encoded = engine::net::percentEncode(bytes);
    for (size_t i = 0; i < encoded.size(); ++i) {
        char c = encoded[i];
        bool unreserved = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' ||
                          c == '_' || c == '~';
        if (c == '%') {
            if (i + 2 >= encoded.size()) std::abort();
            if (!std::isxdigit(static_cast<unsigned char>(encoded[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(encoded[i + 2])))
                std::abort();
            i += 2;
        } else if (!unreserved) {
            std::abort();
        }
    }
    if (engine::net::percentDecode(encoded) != bytes) std::abort();
    (void)engine::net::percentDecode(bytes);
    return 0;
}

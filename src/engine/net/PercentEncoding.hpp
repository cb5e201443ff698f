#pragma once
// Query values for the back end: every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~)
// becomes %XX with upper-case hex, so no "&", "=", "?", "#", space, line break or non-ASCII
// byte of the user's text reaches a query unescaped.
#include <string>
#include <string_view>

namespace engine::net {

/// Encodes a UTF-8 text (any bytes) as a whole query value; any thread.
std::string percentEncode(std::string_view text);
/// Turns every %XX back into its byte; "+" stays "+". Any thread.
std::string percentDecode(std::string_view text);

namespace detail {
/// The same codec written out byte by byte: the web build has no libcurl and uses these; the
/// tests hold them to libcurl's answers. Any thread.
std::string plainPercentEncode(std::string_view text);
std::string plainPercentDecode(std::string_view text);
}  // namespace detail

}  // namespace engine::net

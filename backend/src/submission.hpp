#pragma once
// What the two form endpoints take: the query read with the app's percent-decoding rule, and
// each value checked (present, within its length, the e-mail address by the app's rule).
#include <optional>
#include <string>
#include <string_view>

namespace backend {

enum class Kind { membership, feedback };

struct Submission {
    Kind kind = Kind::membership;
    std::string name, email, message;  ///< decoded; message empty for a membership
    std::string receivedAt;            ///< UTC, "YYYY-MM-DDTHH:MM:SSZ"
};

/// Longest accepted values, in bytes after decoding.
inline constexpr std::size_t maxName = 200, maxEmail = 254, maxMessage = 5000;

/// Either the submission or the reason it was refused (sent back with status 400).
struct Parsed {
    std::optional<Submission> submission;
    std::string reason;
};

/// Reads the raw query (after "?", still percent-encoded) of an endpoint of `kind`: exactly its
/// keys, each once, each value decoded and checked.
Parsed parseQuery(Kind kind, std::string_view rawQuery);

/// The app's e-mail rule: somewhere in the text a run of address characters, "@", and a run
/// holding a dot with a character before it and two letters or digits after it.
bool holdsAddress(std::string_view text);

/// Decodes every %XX of `text` into `out`; false when a "%" is not followed by two hex digits.
/// "+" stays "+", as the app writes a space as %20.
bool strictPercentDecode(std::string_view text, std::string& out);

/// Whether `text` is well-formed UTF-8.
bool isUtf8(std::string_view text);

/// "membership" or "feedback".
const char* kindName(Kind kind);

}  // namespace backend

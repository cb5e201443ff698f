/*
 * Turns a raw query string into a checked submission, or into the reason it was refused.
 * parseQuery splits the text at "&" and at the first "=", decodes both halves, and writes each
 * value straight into the submission through a small table of permitted fields. Only when the
 * whole query is read are the values checked, in table order, so the reason given can depend on
 * that order and not on the query's. receivedAt is left empty here.
 */
#include "submission.hpp"

#include <vector>

namespace backend {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// ASCII ranges only, so the answer doesn't vary with the locale and bytes of multi-byte characters
// are refused.
bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool inAddressSet(char c) {
    return isAlnum(c) || c == '.' || c == '%' || c == '+' || c == '-';
}

// Control characters end a name or an address; a message may hold line breaks and tabs.
bool hasControl(std::string_view text, bool lineBreaksAllowed) {
    // Unsigned, because where char is signed the UTF-8 bytes from 0x80 up would be negative and be
    // taken for controls.
    for (unsigned char c : text) {
        if (c == 0x7f) return true;
        if (c >= 0x20) continue;
        if (lineBreaksAllowed && (c == '\n' || c == '\r' || c == '\t')) continue;
        return true;
    }
    return false;
}

// A permitted key with its limit in decoded bytes; value points into the submission being filled,
// which must outlive the table.
struct Field {
    const char* key;
    std::size_t maxLength;
    std::string* value;
    bool lineBreaks;
    bool seen = false;
};

}  // namespace

bool strictPercentDecode(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A digit past the end counts as -1, so "%4" at the end fails; "%41" gives 4 * 16 + 1 =
        // 65, "A". On failure `out` keeps what was decoded so far.
        int hi = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

bool holdsAddress(std::string_view t) {
    for (std::size_t at = 1; at < t.size(); ++at) {
        if (t[at] != '@' || !inAddressSet(t[at - 1])) continue;
        std::size_t end = at + 1;
        while (end < t.size() && inAddressSet(t[end])) ++end;
        for (std::size_t dot = at + 2; dot + 2 < end; ++dot)
            if (t[dot] == '.' && isAlnum(t[dot + 1]) && isAlnum(t[dot + 2])) return true;
    }
    return false;
}

bool isUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra;
        unsigned min;
        unsigned cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so this keeps the loop below inside the
        // text.
        if (i + static_cast<std::size_t>(extra) >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char n = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((n & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (n & 0x3F);
        }
        // Refuses overlong forms (C0 80 decodes to 0, below its minimum 0x80), surrogates and
        // values past Unicode's end.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// SqliteStore and PostgresStore save this text and kindOf reads it back, so a changed spelling of
// "feedback" would make those rows load as memberships.
const char* kindName(Kind kind) {
    return kind == Kind::membership ? "membership" : "feedback";
}

Parsed parseQuery(Kind kind, std::string_view raw) {
    Submission s;
    s.kind = kind;
    std::vector<Field> fields = {{"name", maxName, &s.name, false},
                                 {"email", maxEmail, &s.email, false}};
    if (kind == Kind::feedback) fields.push_back({"message", maxMessage, &s.message, true});

    // The raw query is at most a few kilobytes (the server caps the request line), so decoding
    // each piece whole is cheap.
    std::size_t pos = 0;
    // pos may equal the size after a trailing "&": the empty pair left there has no "=" and is
    // refused. An empty query skips the loop and ends as "name missing".
    while (pos <= raw.size() && !raw.empty()) {
        std::size_t amp = raw.find('&', pos);
        std::string_view pair =
            raw.substr(pos, amp == std::string_view::npos ? raw.npos : amp - pos);
        std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) return {std::nullopt, "malformed query"};
        std::string key;
        if (!strictPercentDecode(pair.substr(0, eq), key))
            return {std::nullopt, "malformed percent-encoding in a field name"};
        Field* field = nullptr;
        for (auto& f : fields)
            if (key == f.key) field = &f;
        if (!field) return {std::nullopt, "unknown field " + key};
        if (field->seen) return {std::nullopt, "repeated field " + key};
        field->seen = true;
        // Checked before decoding too, so an over-long value is never decoded in full.
        std::string_view encoded = pair.substr(eq + 1);
        // One decoded byte takes at most three characters, so a name may have 600 here; 600 plain
        // letters pass this test and are refused by the exact one below.
        if (encoded.size() > field->maxLength * 3) return {std::nullopt, key + " too long"};
        if (!strictPercentDecode(encoded, *field->value))
            return {std::nullopt, "malformed percent-encoding in " + key};
        if (amp == std::string_view::npos) break;
        pos = amp + 1;
    }
    for (auto& f : fields) {
        const std::string& v = *f.value;
        if (!f.seen || v.empty()) return {std::nullopt, std::string(f.key) + " missing"};
        if (v.size() > f.maxLength) return {std::nullopt, std::string(f.key) + " too long"};
        if (!isUtf8(v)) return {std::nullopt, std::string(f.key) + " is not UTF-8"};
        if (hasControl(v, f.lineBreaks))
            return {std::nullopt, std::string(f.key) + " holds a control character"};
    }
    if (!holdsAddress(s.email)) return {std::nullopt, "email not valid"};
    return {std::move(s), {}};
}

}  // namespace backend

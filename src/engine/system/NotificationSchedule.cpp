#include "engine/system/NotificationSchedule.hpp"

#include <charconv>
#include <cmath>
#include <optional>

#include "engine/core/Log.hpp"

namespace engine::system {

namespace {

// One notification a line, fields split by tabs:
//   DUE_MS  BADGE  ALERT  SOUND  [KEY  VALUE]...
// DUE_MS is whole milliseconds since 1970; BADGE is "-" or a number; ALERT and SOUND are "-"
// when missing, else "=" and the text. Texts escape "\\", tab, line feed and carriage return,
// so any text the user typed fits on its line.
constexpr std::string_view kHeader = "brivolen notifications 1";

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::string optionalField(const std::optional<std::string>& text) {
    return text ? "=" + escape(*text) : "-";
}

// Outer nullopt: the field is malformed; inner nullopt: the text is missing.
std::optional<std::optional<std::string>> parseOptional(std::string_view field) {
    if (field == "-") return std::optional<std::string>();
    if (field.empty() || field[0] != '=') return std::nullopt;
    auto text = unescape(field.substr(1));
    if (!text) return std::nullopt;
    return std::optional<std::string>(std::move(*text));
}

template <typename Number>
std::optional<Number> parseNumber(std::string_view field) {
    Number value{};
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

std::optional<PendingNotification> parseLine(std::string_view line) {
    const auto fields = splitTabs(line);
    if (fields.size() < 4 || fields.size() % 2 != 0) return std::nullopt;
    PendingNotification entry;
    auto due = parseNumber<long long>(fields[0]);
    auto alert = parseOptional(fields[2]);
    auto sound = parseOptional(fields[3]);
    if (!due || !alert || !sound) return std::nullopt;
    entry.dueMs = static_cast<double>(*due);
    if (fields[1] != "-") {
        auto badge = parseNumber<int>(fields[1]);
        if (!badge) return std::nullopt;
        entry.content.badge = *badge;
    }
    entry.content.alert = std::move(*alert);
    entry.content.sound = std::move(*sound);
    for (std::size_t i = 4; i < fields.size(); i += 2) {
        auto key = unescape(fields[i]);
        auto value = unescape(fields[i + 1]);
        if (!key || !value) return std::nullopt;
        entry.content.custom[*key] = std::move(*value);
    }
    return entry;
}

std::string formatLine(const PendingNotification& entry) {
    std::string line = std::to_string(std::llround(entry.dueMs));
    line += '\t';
    line += entry.content.badge ? std::to_string(*entry.content.badge) : "-";
    line += '\t' + optionalField(entry.content.alert);
    line += '\t' + optionalField(entry.content.sound);
    for (const auto& [key, value] : entry.content.custom) {
        line += '\t' + escape(key);
        line += '\t' + escape(value);
    }
    return line;
}

}  // namespace

std::string formatSchedule(const std::vector<PendingNotification>& schedule) {
    std::string text(kHeader);
    text += '\n';
    for (const auto& entry : schedule) text += formatLine(entry) + '\n';
    return text;
}

std::vector<PendingNotification> parseSchedule(std::string_view rest) {
    std::vector<PendingNotification> schedule;
    // A file whose lines end in CR LF (copied through another system) reads like one whose
    // lines end in LF. A CR inside a text is always written escaped, so a raw one can only be a
    // line ending.
    auto nextLine = [&rest](std::string_view& line) {
        if (rest.empty()) return false;
        size_t nl = rest.find('\n');
        line = rest.substr(0, nl);
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != kHeader) {
        core::log("notifications: schedule file not understood, starting empty");
        return schedule;
    }
    std::size_t skipped = 0;
    while (nextLine(line)) {
        if (line.empty()) continue;
        if (auto entry = parseLine(line)) {
            schedule.push_back(std::move(*entry));
        } else {
            ++skipped;
        }
    }
    if (skipped > 0)
        core::log("notifications: skipped " + std::to_string(skipped) + " unreadable entries");
    return schedule;
}

}  // namespace engine::system

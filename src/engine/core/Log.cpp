#include "engine/core/Log.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

namespace engine::core {
namespace {
// The mutex guards only which sink is current. A line is written outside it, so a slow sink
// never holds up another thread's line behind a lock, and a sink that logs or replaces the sink
// itself does not deadlock.
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<const LogSink>& sinkRef() {
    static std::shared_ptr<const LogSink> sink =
        std::make_shared<const LogSink>([](const std::string& line) {
            std::fputs(line.c_str(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        });
    return sink;
}
}  // namespace

void log(std::string_view line) {
    std::shared_ptr<const LogSink> sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = sinkRef();
    }
    if (sink && *sink) (*sink)(std::string(line));
}

LogSink setLogSink(LogSink sink) {
    auto next = std::make_shared<const LogSink>(std::move(sink));
    std::shared_ptr<const LogSink> old;
    {
        std::lock_guard lock(sinkMutex());
        old = std::exchange(sinkRef(), std::move(next));
    }
    return old ? *old : LogSink{};
}

std::string logExcerpt(const std::string& text, std::size_t maxBytes) {
    std::size_t end = std::min(text.size(), maxBytes);
    // Not inside a character: back to the start of the one the cut would split.
    if (end < text.size())
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    std::string out;
    for (std::size_t i = 0; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (end < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace engine::core

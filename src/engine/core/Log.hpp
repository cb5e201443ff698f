#pragma once
// The app's log: plain console lines, never shown to the user.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine::core {

/// Writes one line to the log; any thread. The current sink prints it (stdout by default).
void log(std::string_view line);

/// Replaces where log lines go (the driver prints them as "log: LINE"); returns the old sink.
/// A sink is called on the thread that logs, outside any lock: one that other threads may log
/// into keeps its own order.
using LogSink = std::function<void(const std::string&)>;
LogSink setLogSink(LogSink sink);

/// Outside text (an answer from a server, a line of a file) as a log line or a terminal may
/// show it: at most MAXBYTES of it (cut where a character begins), control characters and
/// backslashes escaped ("\n", "\x1b"), and the whole length said when cut, so that no such
/// text can flood the log or drive the terminal.
std::string logExcerpt(const std::string& text, std::size_t maxBytes = 160);

}  // namespace engine::core

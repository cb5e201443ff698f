#pragma once
// The app's log: plain console lines, never shown to the user.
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

}  // namespace engine::core

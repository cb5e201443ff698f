#include "engine/core/Log.hpp"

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

}  // namespace engine::core

#include "engine/core/Log.hpp"

#include <cstdio>
#include <mutex>

namespace engine::core {
namespace {
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
LogSink& sinkRef() {
    static LogSink sink = [](const std::string& line) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    return sink;
}
}  // namespace

void log(std::string_view line) {
    std::lock_guard lock(logMutex());
    if (sinkRef()) sinkRef()(std::string(line));
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard lock(logMutex());
    LogSink old = std::move(sinkRef());
    sinkRef() = std::move(sink);
    return old;
}

}  // namespace engine::core

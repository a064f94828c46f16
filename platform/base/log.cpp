// Platform diagnostics: a process-wide sink behind one lock, so lines from several threads
// never interleave and a sink may be swapped while other threads log.

#include "platform/base/log_sink.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {

namespace {

std::mutex& SinkLock() {
    static std::mutex lock;
    return lock;
}

LogSink& InstalledSink() {
    static LogSink sink;
    return sink;
}

void DefaultSink(LogLevel level, std::string_view message) {
    if (level == LogLevel::Info) return;
    std::fprintf(stderr, "[platform] %s: %.*s\n", level == LogLevel::Error ? "error" : "warning",
                 static_cast<int>(message.size()), message.data());
}

} // namespace

LogSink SetLogSink(LogSink sink) {
    std::lock_guard<std::mutex> guard(SinkLock());
    return std::exchange(InstalledSink(), std::move(sink));
}

void Log(LogLevel level, std::string_view message) {
    std::lock_guard<std::mutex> guard(SinkLock());
    if (InstalledSink()) {
        InstalledSink()(level, message);
    } else {
        DefaultSink(level, message);
    }
}

} // namespace platform

// Debug output: one sink behind one lock, so writes from many threads stay whole.

#include "platform/os/system/debug_output.h"

#include "platform/base/unicode.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace platform::os {

namespace debug_output {

std::mutex& SinkLock() {
    static std::mutex lock;
    return lock;
}

DebugOutputSink& InstalledSink() {
    static DebugOutputSink sink;
    return sink;
}

} // namespace debug_output

using namespace debug_output;

bool IsDebugOutputToStderr() {
    // Read once: the environment must not be read while another thread may change it.
    static const bool enabled = std::getenv("IRONVALE_DEBUG_OUTPUT") != nullptr;
    return enabled;
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) {
    std::lock_guard<std::mutex> guard(SinkLock());
    return std::exchange(InstalledSink(), std::move(sink));
}

void OutputDebugString(std::string_view text) {
    std::lock_guard<std::mutex> guard(SinkLock());
    if (InstalledSink()) {
        InstalledSink()(text);
    } else if (IsDebugOutputToStderr()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
}

void OutputDebugString(std::u16string_view text) { OutputDebugString(ToUtf8(text)); }

} // namespace platform::os

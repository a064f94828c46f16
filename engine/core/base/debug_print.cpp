// Debugger output and the debug log writer pointer (see debug_print.h).

#include "engine/core/base/debug_print.h"

#include "platform/os/system/debug_output.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace jxgl {

namespace {

// Release on install and acquire on read: whoever reads the pointer also sees the writer
// object as it was built before it was installed.
std::atomic<IDebugLogWriter*> g_debugLogWriter{nullptr};

} // namespace

IDebugLogWriter* SetDebugLogWriter(IDebugLogWriter* writer) {
    return g_debugLogWriter.exchange(writer, std::memory_order_acq_rel);
}

IDebugLogWriter* GetDebugLogWriter() { return g_debugLogWriter.load(std::memory_order_acquire); }

void DebugPrintf(const char* format, ...) {
    if (format == nullptr) {
        return;
    }
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (written < 0) {
        return;  // an encoding error: nothing sensible to show
    }
    // vsnprintf answers the untruncated length; the buffer holds at most 1023 characters.
    const std::size_t length =
        static_cast<std::size_t>(written) < sizeof buffer ? static_cast<std::size_t>(written)
                                                          : sizeof buffer - 1;
    platform::os::OutputDebugString(std::string_view(buffer, length));
}

} // namespace jxgl

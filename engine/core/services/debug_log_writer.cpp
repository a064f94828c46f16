// The engine's debug log writer: level table, line format and the error back-off.

#include "engine/core/services/debug_log_writer.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/services/engine_primitives.h"
#include "platform/os/thread/thread.h"

#include <cstddef>
#include <cstdio>

namespace quon::impl_jxgl::internal {

namespace {

constexpr SDebugLogLevel kLevels[] = {
    {6, "quonlog", 1}, {7, "log", 0},     {8, "info_r", 1},  {9, "war1_r", 3},
    {10, "war2_r", 3}, {11, "war3_r", 3}, {12, "err1_r", 4}, {13, "err2_r", 4},
    {14, "info_f", 0}, {15, "war1_f", 3}, {16, "war2_f", 3}, {17, "war3_f", 3},
    {18, "err1_f", 4}, {19, "err2_f", 4},
};

constexpr std::size_t kLineCapacity = 1024;
constexpr int kErrorSeverity = 4;

// Appends printf-style text at `used`, keeping the buffer terminated; `used` stops at the
// last character the buffer can hold once the line is full.
template <typename... Args>
void Append(char (&line)[kLineCapacity], std::size_t& used, const char* format, Args... args) {
    if (used >= kLineCapacity - 1) return;
    const int written = std::snprintf(line + used, kLineCapacity - used, format, args...);
    if (written < 0) return;
    used += static_cast<std::size_t>(written);
    if (used > kLineCapacity - 1) used = kLineCapacity - 1;
}

} // namespace

const SDebugLogLevel* CQUONDebugLogWriter::FindLevel(std::uint32_t levelBit) {
    for (const SDebugLogLevel& level : kLevels) {
        if (level.bit == levelBit) return &level;
    }
    return nullptr;
}

void CQUONDebugLogWriter::Write(std::uint32_t levelBit, bool suppress, const char* sourceFile,
                                int line, const char* tag, const char* message) {
    const SDebugLogLevel* level = FindLevel(levelBit);
    // A disabled level returns before the lock: logging that is off costs one test.
    if (level == nullptr || (m_mask & (1u << levelBit)) == 0 || suppress) return;

    jxgl::AcquireSpinLock(m_lock);
    char text[kLineCapacity];
    text[0] = '\0';
    std::size_t used = 0;
    if ((m_mask & kOptionSourcePosition) != 0) {
        Append(text, used, "%s(%d):", sourceFile != nullptr ? sourceFile : "", line);
    }
    if ((m_mask & kOptionThreadId) != 0) {
        Append(text, used, "(TID:%d):", static_cast<int>(platform::os::GetCurrentThreadId()));
    }
    if ((m_mask & kOptionTag) != 0) Append(text, used, "(%s)", tag != nullptr ? tag : "");
    Append(text, used, " - %s - %s", level->name, message != nullptr ? message : "");
    if (m_output != nullptr) m_output(sourceFile, line, level->severity, text);
    jxgl::ReleaseSpinLock(m_lock);

    if (level->severity == kErrorSeverity) SleepMicroseconds(1000);
}

} // namespace quon::impl_jxgl::internal

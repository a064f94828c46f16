#pragma once
// The engine's debug log writer: turns one log call (level, source position, tag, message)
// into one text line and hands it to an output hook. The engine set-up installs one writer
// as the process-wide jxgl::IDebugLogWriter; the application reads it back to expose it to
// scripts.
//
//   using quon::impl_jxgl::internal::CQUONDebugLogWriter;
//   static CQUONDebugLogWriter writer(&SendToConsole, CQUONDebugLogWriter::kDefaultMask);
//   writer.Write(CQUONDebugLogWriter::kLevelWarning1Release, false, __FILE__, __LINE__,
//                "loader", "package 3 is missing");
//   // -> "loader.cpp(42): - war1_r - package 3 is missing"
//
// Mask layout: bit 0 source-position prefix "%s(%d):", bit 1 thread prefix "(TID:%d):",
// bit 2 tag prefix "(%s)", bits 6..19 enable the levels below. Every line is at most 1023
// characters (longer lines are cut). Lines of severity 4 (errors) make the caller sleep
// 1 ms after writing, so a flood of errors cannot starve the rest of the program.
//
// Write may be called from any thread: the line is built and handed on under a spin lock,
// so lines never interleave and the hook is never entered twice at once.

#include "engine/core/base/debug_print.h"

#include <atomic>
#include <cstdint>

namespace quon::impl_jxgl::internal {

/// The output hook: source file, line number, severity (0 log, 1 info, 3 warning, 4 error)
/// and the formatted line.
using DebugLogOutput = void (*)(const char* sourceFile, int line, int severity, const char* text);

/// One log level: the mask bit that enables it, its name in the line and the severity
/// handed to the hook.
struct SDebugLogLevel {
    std::uint32_t bit;
    const char* name;
    int severity;
};

/// The engine's debug log writer (see the file comment).
class CQUONDebugLogWriter final : public jxgl::IDebugLogWriter {
public:
    /// Mask option: prefix "%s(%d):" with the source position.
    static constexpr std::uint32_t kOptionSourcePosition = 1u << 0;
    /// Mask option: prefix "(TID:%d):" with the calling thread's id.
    static constexpr std::uint32_t kOptionThreadId = 1u << 1;
    /// Mask option: prefix "(%s)" with the tag.
    static constexpr std::uint32_t kOptionTag = 1u << 2;
    /// The engine set-up's mask: source position on, levels 6 and 9..13, bit 25.
    static constexpr std::uint32_t kDefaultMask = 0x2003E41u;

    /// Level bits (numbers of the mask bits, passed as Write's first argument).
    static constexpr std::uint32_t kLevelQuonLog = 6;
    static constexpr std::uint32_t kLevelLog = 7;
    static constexpr std::uint32_t kLevelInfoRelease = 8;
    static constexpr std::uint32_t kLevelWarning1Release = 9;
    static constexpr std::uint32_t kLevelError1Release = 12;
    static constexpr std::uint32_t kLevelInfoFinal = 14;
    static constexpr std::uint32_t kLevelError2Final = 19;

    /// A writer with the given hook (null: lines are built but go nowhere) and mask.
    CQUONDebugLogWriter(DebugLogOutput output, std::uint32_t mask) : m_output(output), m_mask(mask) {}

    /// Writes one line at the level whose enable bit is `levelBit` (6..19); nothing when the
    /// level is off, unknown or `suppress` is true. Null tag or message count as "".
    void Write(std::uint32_t levelBit, bool suppress, const char* sourceFile, int line,
               const char* tag, const char* message) override;

    /// The level record for a level bit, or null outside 6..19.
    static const SDebugLogLevel* FindLevel(std::uint32_t levelBit);

    /// The mask in force.
    std::uint32_t GetMask() const { return m_mask; }
    /// The spin-lock word that serialises lines (exposed for tests and diagnostics).
    std::atomic<std::uint32_t>& LockWord() { return m_lock; }

private:
    DebugLogOutput m_output;
    std::uint32_t m_mask;
    std::atomic<std::uint32_t> m_lock{0};
};

} // namespace quon::impl_jxgl::internal

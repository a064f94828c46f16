#pragma once
// Debugger output and the process-wide debug log writer.
//
// DebugPrintf formats one message (at most 1023 characters; longer text is cut) and hands
// it to the platform's debug-output sink, the engine's stand-in for a debugger window:
//
//   jxgl::DebugPrintf("Unsupported Op Type %d\n", type);
//
// The debug log writer is the object the engine's log lines go through. The engine's
// system set-up installs one and clears it at teardown; anyone may read it:
//
//   jxgl::SetDebugLogWriter(&writer);
//   if (jxgl::IDebugLogWriter* log = jxgl::GetDebugLogWriter()) log->Write(...);
//
// Both are safe from any thread.

#include <cstdint>

namespace jxgl {

/// The debug log writer interface. Implementations format a line from a level, a source
/// position, a tag and a message and hand it on.
class IDebugLogWriter {
public:
    virtual ~IDebugLogWriter() = default;

    /// Writes one log line at the level whose enable bit is `levelBit`; nothing when
    /// `suppress` is true or the level is off. `tag` and `message` may be null.
    virtual void Write(std::uint32_t levelBit, bool suppress, const char* sourceFile, int line,
                       const char* tag, const char* message) = 0;
};

/// Installs the process-wide debug log writer (null removes it) and returns the previous one.
IDebugLogWriter* SetDebugLogWriter(IDebugLogWriter* writer);

/// The installed debug log writer; null before set-up and after teardown. Never fails.
IDebugLogWriter* GetDebugLogWriter();

/// Formats like printf into a 1024-byte buffer and sends the text to the debug output.
/// A null format writes nothing.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace jxgl

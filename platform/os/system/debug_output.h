#pragma once
// The debugger output channel: text the engine writes for a developer watching the game,
// with no effect on play. Text goes to an installed sink (tests capture it there); with no
// sink it goes to stderr when IRONVALE_DEBUG_OUTPUT is set in the environment at the first
// write, and is dropped otherwise.
//
//   platform::os::OutputDebugString("resource 12 loaded\n");
//   auto previous = platform::os::SetDebugOutputSink([&](std::string_view text) { lines.emplace_back(text); });

#include <functional>
#include <string_view>

namespace platform::os {

/// Receives each piece of debug output exactly as written (UTF-8). Called one at a time.
using DebugOutputSink = std::function<void(std::string_view text)>;

/// Installs `sink` (empty restores the default) and returns the one it replaces.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

/// Writes `text` to the debug output.
void OutputDebugString(std::string_view text);
/// Writes UTF-16 `text` to the debug output (converted to UTF-8).
void OutputDebugString(std::u16string_view text);

/// Whether the default sink writes to stderr (IRONVALE_DEBUG_OUTPUT was set).
bool IsDebugOutputToStderr();

} // namespace platform::os

#pragma once
// The platform layer's own diagnostics: one line per refused request or failed system call,
// so a fault in a layer below the engine's log still leaves a reason behind. The engine
// installs its log as the sink at start-up; tests install one to capture lines.
//
//   platform::Log(platform::LogLevel::Warning, "wait: 0 objects refused");
//   platform::SetLogSink([](platform::LogLevel, std::string_view line) { ... });

#include <functional>
#include <string_view>

namespace platform {

/// How serious a platform message is.
enum class LogLevel { Info, Warning, Error };

/// Receives one message (no trailing newline). Called from any thread, one call at a time.
using LogSink = std::function<void(LogLevel, std::string_view)>;

/// Installs `sink` (empty restores the default: warnings and errors to stderr, info dropped)
/// and returns the sink it replaces.
LogSink SetLogSink(LogSink sink);

/// Sends one message to the installed sink.
void Log(LogLevel level, std::string_view message);

} // namespace platform

#pragma once
// The platform layer's own diagnostics: one line per refused request or failed system call,
// so a fault in a layer below the engine's log still leaves a reason behind. The engine
// installs its log as the sink at start-up (platform/base/log_sink.h); tests install one to
// capture lines.
//
//   platform::Log(platform::LogLevel::Warning, "wait: 0 objects refused");

#include <string_view>

namespace platform {

/// How serious a platform message is.
enum class LogLevel { Info, Warning, Error };

/// Sends one message to the installed sink.
void Log(LogLevel level, std::string_view message);

} // namespace platform

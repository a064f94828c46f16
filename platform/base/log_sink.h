#pragma once
// Where platform diagnostics go. Kept apart from log.h so the many files that only log do
// not pull in <functional>.
//
//   platform::SetLogSink([](platform::LogLevel, std::string_view line) { ... });

#include "platform/base/log.h"

#include <functional>

namespace platform {

/// Receives one message (no trailing newline). Called from any thread, one call at a time.
using LogSink = std::function<void(LogLevel, std::string_view)>;

/// Installs `sink` (empty restores the default: warnings and errors to stderr, info dropped)
/// and returns the sink it replaces.
LogSink SetLogSink(LogSink sink);

} // namespace platform

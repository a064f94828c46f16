#pragma once
// quon::dbg::Trace: formats a script's trace text with a typed formatter over the passed
// values (the script's format never reaches a printf-family call) and writes it to the
// debug output, at most 1024 bytes.

#include "engine/script/math/math_host_call.h"

#include <cstddef>
#include <span>

namespace quon::script_math {

/// The Trace body.
std::span<const SMathHostFunction> TraceHostFunctions();

/// Formats `format` with `values` into `out` (capacity bytes, NUL-terminated, cut to fit):
/// each %-conversion takes the next value and prints it by the value's own kind (integer,
/// decimal, boolean or string) with the conversion's flags, width and precision; "%%" is a
/// percent sign; a conversion without a value prints "(none)". Answers the length written.
std::size_t FormatTraceText(char* out, std::size_t capacity, const char* format, std::span<const zor::Value> values);

} // namespace quon::script_math

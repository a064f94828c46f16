#pragma once
// Scalar math, element-wise vector functions and colour conversion of the script math
// library: AbsF to SinCosF, the tolerance and classification tests, the power-of-two
// rounding, the element-wise "V" functions and the HSV/RGB conversions.

#include "engine/script/math/math_host_call.h"

#include <span>

namespace quon::script_math {

/// The bodies of this family with their full names.
std::span<const SMathHostFunction> ScalarHostFunctions();

/// Truncation toward zero; NaN and values outside the 32-bit range give 0x80000000.
int32_t TruncateToInt32(float value);

} // namespace quon::script_math

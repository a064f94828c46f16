#pragma once
// Vector array arithmetic of the script math library: component-wise sums, differences,
// products and absolute values, the fused forms, scaling by a decimal or a decimal array,
// the operation-selector functions with their operand strides, and the constant fills.

#include "engine/script/math/math_host_call.h"

#include <span>

namespace quon::script_math {

/// The bodies of this family with their full names.
std::span<const SMathHostFunction> VectorArithmeticHostFunctions();

/// The divisor rule of the array functions: a divisor counts as zero when its ceiling is 0,
/// that is for every value in (-1, 0]; a NaN divisor divides.
inline bool IsZeroDivisor(float d) { return d > -1.0f && d <= 0.0f; }

} // namespace quon::script_math

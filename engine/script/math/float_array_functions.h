#pragma once
// Decimal array functions and the array-making functions of the script math library:
// decimal and vector arrays filled with values or constant vectors (identity matrices
// included), vector arrays over an object's own parameter values, and the element-wise
// decimal operations, rounding, trigonometry, element access and conversions.

#include "engine/script/math/math_host_call.h"

#include <span>

namespace quon::script_math {

/// The bodies of this family with their full names.
std::span<const SMathHostFunction> FloatArrayHostFunctions();

} // namespace quon::script_math

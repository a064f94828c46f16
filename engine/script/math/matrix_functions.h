#pragma once
// Matrix host functions of the script math library: copies, identities, transposes, the
// five inverses, products, rotations, scale and translation, the composed and interpolating
// builders, local rotations, rows and columns in and out, and the decomposition into scale,
// rotation and translation.

#include "engine/script/math/math_host_call.h"

#include <span>

namespace quon::script_math {

/// The bodies of this family with their full names.
std::span<const SMathHostFunction> MatrixHostFunctions();

} // namespace quon::script_math

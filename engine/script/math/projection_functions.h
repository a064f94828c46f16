#pragma once
// Projection, view, shadow and plane host functions of the script math library.

#include "engine/script/math/math_host_call.h"

#include <span>

namespace quon::script_math {

/// The bodies of this family with their full names.
std::span<const SMathHostFunction> ProjectionHostFunctions();

} // namespace quon::script_math

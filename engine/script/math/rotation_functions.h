#pragma once
// Quaternion and rotation-conversion host functions of the script math library: quaternions
// from Euler angles, axes, matrices, vector pairs and Lie vectors; their products, inverses,
// powers, interpolation and application to vectors; axis-angle arithmetic; Euler angles in
// any of six orders.

#include "engine/script/math/math_host_call.h"

#include <span>

namespace quon::script_math {

/// The bodies of this family with their full names.
std::span<const SMathHostFunction> RotationHostFunctions();

} // namespace quon::script_math

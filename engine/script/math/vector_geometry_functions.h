#pragma once
// Vector array geometry of the script math library: normalisation, lengths and distances,
// cross and dot products, projections, perpendicular vectors, rotations about axes,
// interpolation and splines, plane crossings, directions from angles and transforms by
// matrices.

#include "engine/script/math/math_host_call.h"

#include <span>

namespace quon::script_math {

/// The bodies of this family with their full names.
std::span<const SMathHostFunction> VectorGeometryHostFunctions();

} // namespace quon::script_math

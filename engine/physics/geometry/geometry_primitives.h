#pragma once
// The geometry records under the names the scene objects use: the records themselves live in
// primitive_records.h; kGeometryTolerance and Dot3 are GeometryTolerance and a three-component
// dot product.

#include "engine/physics/geometry/primitive_records.h"

namespace jxgl {

/// Tolerance of the geometry tests: 10000 times the single-precision epsilon.
inline constexpr float kGeometryTolerance = GeometryTolerance;

/// x·x + y·y + z·z of two vectors.
inline float Dot3(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace jxgl

#pragma once
// Small value helpers on four-float vectors for the geometry library: sums, differences,
// scaling, three-component dot and cross products. They are inline so the short geometry
// routines stay straight-line code; everything longer lives in engine/core/math.
//
//   const S_FLOAT_VECTOR4 mid = GeoScale(GeoAdd(a, b), 0.5f);

#include "engine/core/base/float_vector4.h"

#include <cmath>

namespace jxgl {

/// (x, y, z, w).
inline S_FLOAT_VECTOR4 GeoVec(float x, float y, float z, float w = 0.0f) { return {x, y, z, w}; }
/// a + b, all four components.
inline S_FLOAT_VECTOR4 GeoAdd(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
/// a - b, all four components.
inline S_FLOAT_VECTOR4 GeoSub(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
/// a times s, all four components.
inline S_FLOAT_VECTOR4 GeoScale(const S_FLOAT_VECTOR4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
/// a + s·b, all four components.
inline S_FLOAT_VECTOR4 GeoMulAdd(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, float s) {
    return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w + b.w * s};
}
/// x·x + y·y + z·z of a and b.
inline float GeoDot(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
/// a × b, w = 0.
inline S_FLOAT_VECTOR4 GeoCross(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
/// |xyz|².
inline float GeoLengthSquared(const S_FLOAT_VECTOR4& a) { return GeoDot(a, a); }
/// |xyz|.
inline float GeoLength(const S_FLOAT_VECTOR4& a) { return std::sqrt(GeoDot(a, a)); }
/// The same vector with w replaced.
inline S_FLOAT_VECTOR4 GeoWithW(const S_FLOAT_VECTOR4& a, float w) { return {a.x, a.y, a.z, w}; }
/// xyz negated, w kept.
inline S_FLOAT_VECTOR4 GeoNegate3(const S_FLOAT_VECTOR4& a) { return {-a.x, -a.y, -a.z, a.w}; }
/// True when each of x, y, z lies strictly between -tolerance and +tolerance.
inline bool GeoNearZero3(const S_FLOAT_VECTOR4& a, float tolerance) {
    return a.x > -tolerance && a.x < tolerance && a.y > -tolerance && a.y < tolerance && a.z > -tolerance &&
           a.z < tolerance;
}

} // namespace jxgl

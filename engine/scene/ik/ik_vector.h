#pragma once
// The small vector and quaternion steps the pose IK solvers share: three-component arithmetic
// on four-float vectors (w of results 0), rotations and products of (x, y, z, w) quaternions.
//
//   using namespace jxgl::ik_vector;
//   const S_FLOAT_VECTOR4 bent = Rotate(AxisAngle(axis, angle), bone);

#include "engine/core/base/float_vector4.h"
#include "engine/core/math/math_quaternion.h"

#include <cmath>

namespace jxgl::ik_vector {

using V = S_FLOAT_VECTOR4;

/// The length below which the solvers treat a vector or a quaternion as zero.
inline constexpr float kIkSmall = 1.1920929e-05f;

inline V Add(const V& a, const V& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
inline V Sub(const V& a, const V& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
inline V Scale(const V& a, float s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
inline float Dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V Cross(const V& a, const V& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
inline float Length(const V& a) { return std::sqrt(Dot(a, a)); }
/// a / |a|, or zero for a zero vector.
inline V Normalise(const V& a) {
    const float l = Length(a);
    return l > 0.0f ? Scale(a, 1.0f / l) : V{0, 0, 0, 0};
}
/// v (its w ignored) turned by the unit quaternion q.
inline V Rotate(const V& q, const V& v) {
    const V in{v.x, v.y, v.z, 0.0f};
    V out;
    RotateVectorByQuaternion(&out, &q, &in);
    out.w = 0.0f;
    return out;
}
inline V Conjugate(const V& q) { return {-q.x, -q.y, -q.z, q.w}; }
/// The Hamilton product a × b.
inline V Multiply(const V& a, const V& b) {
    V out;
    MultiplyQuaternion(&out, &a, &b);
    return out;
}
inline V Slerp(const V& a, const V& b, float t) {
    V out;
    SlerpQuaternion(&out, &a, &b, t);
    return out;
}
/// q normalised when at least kIkSmall long, else as given.
inline V NormaliseQuaternion(const V& q) {
    const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return l >= kIkSmall ? V{q.x / l, q.y / l, q.z / l, q.w / l} : q;
}
/// The rotation about a unit axis by an angle in radians.
inline V AxisAngle(const V& axis, float angle) {
    const float s = std::sin(0.5f * angle);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle)};
}

} // namespace jxgl::ik_vector

#pragma once
// Small quaternion and vector helpers the players share (values, not output pointers).
// Quaternions are (x, y, z, w); Multiply(a, b) is the Hamilton product a ⊗ b (b first).

#include "engine/core/math/math_quaternion.h"
#include "engine/scene/placeable/vector_srt.h"

#include <cmath>

namespace quon::player_math {

inline constexpr Quaternion kIdentityRotation{0.0f, 0.0f, 0.0f, 1.0f};

/// q* (the inverse of a unit quaternion).
inline Quaternion Conjugate(const Quaternion& q) { return Quaternion{-q.x, -q.y, -q.z, q.w}; }

/// a ⊗ b.
inline Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
    Quaternion out;
    jxgl::MultiplyQuaternion(&out, &a, &b);
    return out;
}

/// q / |q|; a zero or non-finite quaternion gives the identity.
inline Quaternion Normalised(const Quaternion& q) {
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(lengthSquared > 0.0f) || !std::isfinite(lengthSquared)) return kIdentityRotation;
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return Quaternion{q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
}

/// v.xyz turned by q; w = 0.
inline Vector4 Rotate(const Quaternion& q, const Vector4& v) {
    Vector4 out;
    const Vector4 in{v.x, v.y, v.z, 0.0f};
    jxgl::RotateVectorByQuaternion(&out, &q, &in);
    out.w = 0.0f;
    return out;
}

/// The shortest rotation taking unit `from` onto unit `to`.
inline Quaternion ShortestArc(const Vector4& from, const Vector4& to) {
    Quaternion out;
    jxgl::QuaternionFromTwoVectors(&out, &from, &to);
    return out;
}

/// normalise(slerp(a, b, t)) with the engine's slerp.
inline Quaternion SlerpNormalised(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion out;
    jxgl::SlerpQuaternion(&out, &a, &b, t);
    return Normalised(out);
}

} // namespace quon::player_math

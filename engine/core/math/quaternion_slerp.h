#pragma once
// The engine's quaternion slerp as an inline routine, for per-joint loops that cannot afford
// a call per joint (SlerpQuaternion is the same arithmetic behind an out-of-line call):
//
//   const jxgl::S_FLOAT_VECTOR4 q = jxgl::SlerpQuaternionInline(from, to, 0.25f);   // not normalised
//
// The arc uses a polynomial arc cosine and a polynomial sine ratio, and becomes a plain linear
// blend when |a·b| ≥ 0.9; it takes the shorter way.

#include "engine/core/base/float_vector4.h"
#include "engine/core/math/trigonometry.h"

namespace jxgl {

inline S_FLOAT_VECTOR4 SlerpQuaternionInline(const S_FLOAT_VECTOR4& p, const S_FLOAT_VECTOR4& q, float t) {
    const float d = ((p.y * q.y + p.x * q.x) + p.z * q.z) + p.w * q.w;
    float wa = 1.0f - t;
    float wb = t;
    if (-0.9f < d && d < 0.9f) {
        const float d2 = d * d;
        float theta = kHalfPi - (((((d2 * 0.041791946f + 0.04464286f) * d2 + 0.075f) * d2 + 0.16666667f) * d2 + 1.0f) * d);
        if (theta >= kHalfPi) theta = kPi - theta;
        const float theta2 = theta * theta;
        const float g = 1.0f / ((theta2 - 20.0f) * theta2 + 120.0f);
        const float u = 1.0f - t;
        const float tt = t * t * theta2;
        const float uu = u * u * theta2;
        wb = (tt * (tt - 20.0f) + 120.0f) * t * g;
        wa = (uu * (uu - 20.0f) + 120.0f) * u * g;
    }
    if (d < 0.0f) wb = -wb;
    return S_FLOAT_VECTOR4{wa * p.x + wb * q.x, wa * p.y + wb * q.y, wa * p.z + wb * q.z, wa * p.w + wb * q.w};
}

} // namespace jxgl

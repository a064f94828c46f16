// Quaternion routines of the engine math (see math_quaternion.h).

#include "engine/core/math/math_quaternion.h"

#include "engine/core/base/float_vector4.h"
#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/quaternion_slerp.h"
#include "engine/core/math/trigonometry.h"
#include "engine/core/math/vector_math.h"

#include <cmath>

namespace jxgl {

namespace math_quaternion_detail {

// Turns `axis` by `orientation` and rescales x, y, z to unit length; w ends up 0.
S_FLOAT_VECTOR4* RotateAxisNormalized(const S_FLOAT_VECTOR4* orientation, S_FLOAT_VECTOR4 axis,
                                      S_FLOAT_VECTOR4* out) {
    S_FLOAT_VECTOR4 turned;
    RotateVectorByQuaternion(&turned, orientation, &axis);
    const float inverseLength =
        1.0f / std::sqrt(turned.x * turned.x + turned.y * turned.y + turned.z * turned.z);
    out->x = turned.x * inverseLength;
    out->y = turned.y * inverseLength;
    out->z = turned.z * inverseLength;
    out->w = turned.w;
    return out;
}

} // namespace math_quaternion_detail

using namespace math_quaternion_detail;

S_FLOAT_VECTOR4* RotateVectorByQuaternion(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* q,
                                          const S_FLOAT_VECTOR4* v) {
    // q·v·q* expanded for a pure vector v and u = q.xyz:
    //   (w² - u·u) v + 2 (u·v) u + 2 w (u × v)
    // which holds for any q (a non-unit q scales by |q|²), without building a matrix.
    const float qx = q->x, qy = q->y, qz = q->z, qw = q->w;
    const float vx = v->x, vy = v->y, vz = v->z, vw = v->w;
    const float scaleV = qw * qw - (qx * qx + qy * qy + qz * qz);
    const float twoDot = 2.0f * (qx * vx + qy * vy + qz * vz);
    const float twoW = 2.0f * qw;
    out->x = scaleV * vx + twoDot * qx + twoW * (qy * vz - qz * vy);
    out->y = scaleV * vy + twoDot * qy + twoW * (qz * vx - qx * vz);
    out->z = scaleV * vz + twoDot * qz + twoW * (qx * vy - qy * vx);
    out->w = vw;
    return out;
}

S_FLOAT_VECTOR4* RotateAxisZNormalized(const S_FLOAT_VECTOR4* orientation, S_FLOAT_VECTOR4* out) {
    return RotateAxisNormalized(orientation, {0.0f, 0.0f, 1.0f, 0.0f}, out);
}

S_FLOAT_VECTOR4* RotateAxisYNormalized(const S_FLOAT_VECTOR4* orientation, S_FLOAT_VECTOR4* out) {
    return RotateAxisNormalized(orientation, {0.0f, 1.0f, 0.0f, 0.0f}, out);
}

S_FLOAT_VECTOR4* MultiplyQuaternion(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b) {
    const S_FLOAT_VECTOR4 p = *a, q = *b;
    *out = {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
            p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
    return out;
}

S_FLOAT_VECTOR4* NormalizeQuaternion(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* q) {
    const S_FLOAT_VECTOR4 in = *q;
    const float inverse = 1.0f / std::sqrt(in.x * in.x + in.y * in.y + in.z * in.z + in.w * in.w);
    *out = {in.x * inverse, in.y * inverse, in.z * inverse, in.w * inverse};
    return out;
}

S_FLOAT_VECTOR4* QuaternionFromEuler(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* angles) {
    float sx, cx, sy, cy, sz, cz;
    SinCosApprox(angles->x * 0.5f, &sx, &cx);
    SinCosApprox(angles->y * 0.5f, &sy, &cy);
    SinCosApprox(angles->z * 0.5f, &sz, &cz);
    *out = {sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
            cx * cy * cz + sx * sy * sz};
    return out;
}

S_FLOAT_VECTOR4* QuaternionFromTwoVectors(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* from,
                                          const S_FLOAT_VECTOR4* to) {
    const S_FLOAT_VECTOR4 f = *from, g = *to;
    S_FLOAT_VECTOR4 c;
    CrossProduct3(&c, &f, &g);
    const float d = f.x * g.x + f.y * g.y + f.z * g.z;
    if (d > 1.0f) {
        *out = {0, 0, 0, 1};
        return out;
    }
    const auto near = [](float v) { return v >= -kNearZero && v <= kNearZero; };
    const bool parallel = near(c.x) && near(c.y) && near(c.z);
    if (parallel && d >= 0.0f) {
        *out = {0, 0, 0, 1};
        return out;
    }
    if (!parallel && d >= -0.9988079f) {
        const float s = std::sqrt((d + 1.0f) * 0.5f);
        const float twoS = 2.0f * s;
        *out = {c.x / twoS, c.y / twoS, c.z / twoS, s};
        return out;
    }
    const float ax = std::fabs(f.x), ay = std::fabs(f.y), az = std::fabs(f.z);
    S_FLOAT_VECTOR4 h{0, 0, 1, 0};
    if (ax < ay && ax < az) {
        h = {1, 0, 0, 0};
    } else if (ay < az) {
        h = {0, 1, 0, 0};
    }
    S_FLOAT_VECTOR4 axis;
    CrossProduct3(&axis, &h, &f);
    NormalizeVector3KeepW(&axis, &axis);
    *out = {axis.x, axis.y, axis.z, 0.0f};
    return out;
}

S_FLOAT_VECTOR4* SlerpQuaternion(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b, float t) {
    *out = SlerpQuaternionInline(*a, *b, t);
    return out;
}

S_FLOAT_VECTOR4* QuaternionFromMatrix(S_FLOAT_VECTOR4* out, const S_FLOAT_MATRIX44* m) {
    const S_FLOAT_MATRIX44 a = *m;
    const float trace = a.at(0, 0) + a.at(1, 1) + a.at(2, 2);
    if (trace > 0.0f) {
        const float r = std::sqrt(trace + 1.0f);
        const float k = 0.5f / r;
        *out = {(a.at(1, 2) - a.at(2, 1)) * k, (a.at(2, 0) - a.at(0, 2)) * k, (a.at(0, 1) - a.at(1, 0)) * k, r / 2.0f};
        return out;
    }
    int i = 0;
    if (a.at(1, 1) > a.at(0, 0)) i = 1;
    if (a.at(2, 2) > a.at(0, 0) && a.at(2, 2) > a.at(1, 1)) i = 2;
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const float r = std::sqrt(a.at(i, i) - (a.at(j, j) + a.at(k, k)) + 1.0f);
    const float h = 0.5f / r;
    float q[3];
    q[i] = r / 2.0f;
    q[j] = (a.at(j, i) + a.at(i, j)) * h;
    q[k] = (a.at(k, i) + a.at(i, k)) * h;
    *out = {q[0], q[1], q[2], (a.at(j, k) - a.at(k, j)) * h};
    return out;
}

S_FLOAT_VECTOR4* QuaternionFromAxisAngle(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* axis, float angle) {
    const S_FLOAT_VECTOR4 a = *axis;
    float s, c;
    SinCosApprox(angle * 0.5f, &s, &c);
    *out = {s * a.x, s * a.y, s * a.z, c};
    return out;
}

S_FLOAT_VECTOR4* QuaternionPower(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* q, float k) {
    const S_FLOAT_VECTOR4 in = *q;
    const float length = std::sqrt(in.x * in.x + in.y * in.y + in.z * in.z);
    if (length < kNearZero) {
        *out = in;
        return out;
    }
    const float phi = std::atan2(length, in.w);
    float s, c;
    SinCosApprox(k * phi, &s, &c);
    const float scale = s / length;
    *out = {in.x * scale, in.y * scale, in.z * scale, c};
    return out;
}

S_FLOAT_VECTOR4* QuaternionToAxisAngle(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* q) {
    const S_FLOAT_VECTOR4 in = *q;
    const float length = std::sqrt(in.x * in.x + in.y * in.y + in.z * in.z + in.w * in.w);
    if (!(length > 0.0f) || !std::isfinite(length)) {
        *out = {0, 0, 1, 0};
        return out;
    }
    const float inverse = 1.0f / length;
    const float w = in.w * inverse;
    const float g = std::acos(w < -1.0f ? -1.0f : (w > 1.0f ? 1.0f : w));
    const float s = SinApprox(g);
    if (g != 0.0f && !(s >= -kNearZeroSquared && s <= kNearZeroSquared)) {
        *out = {in.x * inverse / s, in.y * inverse / s, in.z * inverse / s, 2.0f * g};
    } else {
        *out = {0, 0, 1, 0};
    }
    return out;
}

S_FLOAT_VECTOR4* QuaternionFromAxisSinCos(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* axis, float s, float c) {
    const S_FLOAT_VECTOR4 a = *axis;
    float h = std::sqrt(0.5f - c / 2.0f);
    if (s < 0.0f) h = -h;
    *out = {a.x * h, a.y * h, a.z * h, std::sqrt(0.5f + c / 2.0f)};
    return out;
}

} // namespace jxgl

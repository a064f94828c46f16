// Quaternion rotation of vectors (see math_quaternion.h).

#include "engine/core/base/math_quaternion.h"

#include "engine/core/base/float_vector4.h"

#include <cmath>

namespace jxgl {

namespace {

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

} // namespace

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

} // namespace jxgl

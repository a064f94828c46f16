// Angle-range test and rotation helpers of the IK joints; see ik_joint_math.h.

#include "engine/scene/ik/ik_joint_math.h"

#include "engine/core/math/math_quaternion.h"
#include "engine/scene/ik/ik_joint.h"

#include <algorithm>
#include <cmath>

namespace jxgl {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;

float FoldAngle(float difference) {
    const float d = std::fabs(difference);
    return d > kPi ? kTwoPi - d : d;
}

} // namespace

bool AngleLimitCheck(float angle, float lo, float hi, float* out) {
    const bool wraps = lo > hi;
    const bool inside = wraps ? (angle >= lo || angle <= hi) : (angle >= lo && angle <= hi);
    if (inside) {
        float a = angle;
        float top = hi;
        if (wraps) {
            top += kTwoPi;
            if (a < lo) a += kTwoPi;
        }
        *out = (top - a >= a - lo) ? lo - a : top - a;
        return false;
    }
    const float dLo = FoldAngle(angle - lo);
    const float dHi = FoldAngle(angle - hi);
    if (dLo >= dHi) {
        float value = hi - angle;
        if (value > 0.0f) value -= kTwoPi;
        *out = value;
    } else {
        float value = lo - angle;
        if (value < 0.0f) value += kTwoPi;
        *out = value;
    }
    return true;
}

float QuaternionToAxisAngle(const S_FLOAT_VECTOR4& q, S_FLOAT_VECTOR4* axis, float* angle) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (length < 1e-14f) {
        *axis = {1.0f, 0.0f, 0.0f, 0.0f};
        *angle = 0.0f;
        return 0.0f;
    }
    *axis = {q.x / length, q.y / length, q.z / length, 0.0f};
    const float h = std::asin(std::min(length, 1.0f));
    *angle = q.w >= 0.0f ? 2.0f * h : 2.0f * (kPi - h);
    return h;
}

S_FLOAT_VECTOR4 QuaternionDifference(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, bool shortest) {
    S_FLOAT_VECTOR4 target = b;
    if (shortest) {
        auto distance = [&](float sign) {
            const float dx = a.x - sign * b.x, dy = a.y - sign * b.y, dz = a.z - sign * b.z, dw = a.w - sign * b.w;
            return dx * dx + dy * dy + dz * dz + dw * dw;
        };
        if (distance(1.0f) > distance(-1.0f)) target = {-b.x, -b.y, -b.z, -b.w};
    }
    const S_FLOAT_VECTOR4 conjugate{-a.x, -a.y, -a.z, a.w};
    S_FLOAT_VECTOR4 result;
    MultiplyQuaternion(&result, &target, &conjugate);
    return result;
}

void JointRestDeviation(const CFbIkJoint& joint, const S_FLOAT_VECTOR4& child, const S_FLOAT_VECTOR4& parent,
                        S_FLOAT_VECTOR4* axis, float* angle) {
    S_FLOAT_VECTOR4 target;
    MultiplyQuaternion(&target, &parent, &joint.restRotation);
    QuaternionToAxisAngle(QuaternionDifference(child, target, true), axis, angle);
}

} // namespace jxgl

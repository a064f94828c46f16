// Quaternion and rotation-conversion host functions (see rotation_functions.h).

#include "engine/script/math/rotation_functions.h"

#include "engine/core/math/math_kernels.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/math/matrix_math.h"
#include "engine/core/math/trigonometry.h"
#include "engine/script/math/vector_selection_functions.h"

#include <cmath>

namespace quon::script_math {

namespace rotation_functions {

using jxgl::S_FLOAT_MATRIX44;
using jxgl::S_FLOAT_VECTOR4;

constexpr float kToDegrees = 57.2957802f;

// Q(a, θ): the half-angle quaternion of a normalised axis; identity for an absent axis.
S_FLOAT_VECTOR4 HalfAngleQuaternion(const S_FLOAT_VECTOR4& axis, float angle) {
    const float lengthSquared = axis.x * axis.x + axis.y * axis.y + axis.z * axis.z;
    if (!(lengthSquared < -jxgl::kNearZero || lengthSquared > jxgl::kNearZero) || !std::isfinite(lengthSquared)) {
        return {0, 0, 0, 1};
    }
    const float r = 1.0f / std::sqrt(lengthSquared);
    float s, c;
    jxgl::SinCosApprox(angle * 0.5f, &s, &c);
    return {axis.x * r * s, axis.y * r * s, axis.z * r * s, c};
}

S_FLOAT_VECTOR4 Multiply(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
    S_FLOAT_VECTOR4 q;
    return *jxgl::MultiplyQuaternion(&q, &a, &b);
}

S_FLOAT_VECTOR4 ToAxisAngle(const S_FLOAT_VECTOR4& q) {
    S_FLOAT_VECTOR4 out;
    return *jxgl::QuaternionToAxisAngle(&out, &q);
}

// out[i] = f(in[i]) for vectors (out at 1, in at 3).
template <typename F>
uint16_t Map(CMathCall& call, F f) {
    const int32_t n = call.Count();
    auto* out = call.Vectors(1, n);
    auto* in = call.Vectors(3, n);
    if (n <= 0 || out == nullptr || in == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        const S_FLOAT_VECTOR4 v = in[i];
        out[i] = f(v, out[i]);
    }
    return 0;
}

template <typename F>
uint16_t MapTwo(CMathCall& call, F f, int32_t s1 = 1, int32_t s2 = 1) {
    const int32_t n = call.Count();
    auto* out = call.Vectors(1, n);
    auto* a = call.Vectors(3, n, s1);
    auto* b = call.Vectors(5, n, s2);
    if (n <= 0 || out == nullptr || a == nullptr || b == nullptr || s1 < 0 || s2 < 0) return 0;
    for (int64_t i = 0; i < n; ++i) {
        const S_FLOAT_VECTOR4 p = a[i * s1], q = b[i * s2];
        out[i] = f(p, q);
    }
    return 0;
}

uint16_t FromMatrices(CMathCall& call, bool eulerAngles) {
    const int32_t n = call.Count();
    auto* out = call.Vectors(1, n);
    auto* in = call.Matrices(3, n);
    if (n <= 0 || out == nullptr || in == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        S_FLOAT_MATRIX44 m = in[i];
        if (eulerAngles) {
            S_FLOAT_VECTOR4 e;
            jxgl::EulerFromMatrix(&e, &m);
            out[i] = {e.x, e.y, e.z, out[i].w};
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const float r = 1.0f / std::sqrt(m.r[k].x * m.r[k].x + m.r[k].y * m.r[k].y + m.r[k].z * m.r[k].z);
            m.r[k] = {m.r[k].x * r, m.r[k].y * r, m.r[k].z * r, 0.0f};
        }
        S_FLOAT_VECTOR4 q;
        jxgl::QuaternionFromMatrix(&q, &m);
        jxgl::NormalizeQuaternion(&q, &q);
        out[i] = q;
    }
    return 0;
}

template <typename F>
uint16_t PushPerElement(CMathCall& call, uint32_t operands, F f) {
    const int32_t n = call.Count();
    auto* a = call.Vectors(1, n);
    auto* b = operands > 1 ? call.Vectors(3, n) : a;
    const bool ok = n > 0 && a != nullptr && b != nullptr;
    for (int32_t i = 0; ok && i < n; ++i) call.PushDecimal(f(a[i], b[i]));
    return PerElementResults(call, n, ok || n == 0, zor::VALUE_Decimal);
}

float Dot4(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

uint16_t Slerp(CMathCall& call, bool perElement) {
    const int32_t n = call.Count();
    const uint32_t clampArg = perElement ? 9 : 8;
    bool clamp = true;
    call.Boolean(clampArg, &clamp);
    const int32_t s1 = call.StrideOr(clampArg + 1, 1), s2 = call.StrideOr(clampArg + 2, 1);
    const int32_t st = perElement ? call.StrideOr(clampArg + 3, 1) : 0;
    auto* out = call.Vectors(1, n);
    auto* a = call.Vectors(3, n, s1);
    auto* b = call.Vectors(5, n, s2);
    const float* ts = perElement ? call.Floats(7, n, st) : nullptr;
    const float single = perElement ? 0.0f : call.DecimalOr(7, 0.0f);
    if (n <= 0 || out == nullptr || a == nullptr || b == nullptr || (perElement && ts == nullptr)) return 0;
    for (int64_t i = 0; i < n; ++i) {
        float t = perElement ? ts[i * st] : single;
        if (clamp) t = t >= 1.0f ? 1.0f : (t <= 0.0f ? 0.0f : t);
        S_FLOAT_VECTOR4 q;
        jxgl::SlerpQuaternion(&q, &a[i * s1], &b[i * s2], t);
        out[i] = q;
    }
    return 0;
}

S_FLOAT_VECTOR4 EulerDegreesQuaternion(const S_FLOAT_VECTOR4& degrees, int32_t order, bool* composed) {
    const S_FLOAT_VECTOR4 r{degrees.x * jxgl::kDegreesToRadians, degrees.y * jxgl::kDegreesToRadians,
                            degrees.z * jxgl::kDegreesToRadians, degrees.w};
    *composed = order >= 0 && order <= 5;
    if (!*composed) return r;
    float s, c;
    jxgl::SinCosApprox(r.x * 0.5f, &s, &c);
    const S_FLOAT_VECTOR4 qx{s, 0, 0, c};
    jxgl::SinCosApprox(r.y * 0.5f, &s, &c);
    const S_FLOAT_VECTOR4 qy{0, s, 0, c};
    jxgl::SinCosApprox(r.z * 0.5f, &s, &c);
    const S_FLOAT_VECTOR4 qz{0, 0, s, c};
    switch (order) {
    case 0: return Multiply(Multiply(qx, qy), qz);
    case 1: return Multiply(Multiply(qx, qz), qy);
    case 2: return Multiply(Multiply(qy, qx), qz);
    case 3: return Multiply(Multiply(qy, qz), qx);
    case 4: return Multiply(Multiply(qz, qx), qy);
    default: return Multiply(Multiply(qz, qy), qx);
    }
}

uint16_t EulerDegrees(CMathCall& call, bool arbitrary, bool axisAngle) {
    const int32_t order = arbitrary ? call.IntegerOr(5, -1) : 5;
    return Map(call, [order, arbitrary, axisAngle](const S_FLOAT_VECTOR4& degrees, const S_FLOAT_VECTOR4&) {
        bool composed = true;
        S_FLOAT_VECTOR4 q;
        if (arbitrary) {
            q = EulerDegreesQuaternion(degrees, order, &composed);
        } else {
            const S_FLOAT_VECTOR4 radians{degrees.x * jxgl::kDegreesToRadians, degrees.y * jxgl::kDegreesToRadians,
                                          degrees.z * jxgl::kDegreesToRadians, 0.0f};
            jxgl::QuaternionFromEuler(&q, &radians);
        }
        return axisAngle ? ToAxisAngle(q) : q;
    });
}

uint16_t AxisAngleToEulerDegrees(CMathCall& call) {
    return Map(call, [](const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& previous) {
        S_FLOAT_VECTOR4 axis;
        jxgl::NormalizeOrZero3(&axis, &a);
        S_FLOAT_MATRIX44 m;
        jxgl::MatrixRotationNormal(&m, &axis, a.w);
        S_FLOAT_VECTOR4 e;
        jxgl::EulerFromMatrix(&e, &m);
        // Only three angles exist: w keeps what the output held.
        return S_FLOAT_VECTOR4{e.x * kToDegrees, e.y * kToDegrees, e.z * kToDegrees, previous.w};
    });
}

uint16_t AxisAngleCombine(CMathCall& call, int kind) {
    const float scale = call.DecimalOr(7, 0.0f);
    return MapTwo(call, [kind, scale](const S_FLOAT_VECTOR4& first, const S_FLOAT_VECTOR4& second) {
        const S_FLOAT_VECTOR4 q1 = HalfAngleQuaternion(first, first.w);
        S_FLOAT_VECTOR4 q2 = HalfAngleQuaternion(second, kind == 2 ? second.w * scale : second.w);
        if (kind == 1) q2 = {-q2.x, -q2.y, -q2.z, q2.w};
        return ToAxisAngle(Multiply(q2, q1));
    });
}

uint16_t AxisAngleToAxisAndDegrees(CMathCall& call) {
    const int32_t n = call.Count();
    auto* axis = call.Vectors(1, n);
    float* degrees = call.Floats(3, n);
    auto* in = call.Vectors(5, n);
    if (n <= 0 || axis == nullptr || degrees == nullptr || in == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        const S_FLOAT_VECTOR4 v = in[i];
        axis[i].x = v.x;
        axis[i].y = v.y;
        axis[i].z = v.z;
        degrees[i] = v.w * kToDegrees;
    }
    return 0;
}

uint16_t AxisAndDegreesToAxisAngle(CMathCall& call) {
    const int32_t n = call.Count();
    auto* out = call.Vectors(1, n);
    auto* axis = call.Vectors(3, n);
    const float* degrees = call.Floats(5, n);
    if (n <= 0 || out == nullptr || axis == nullptr || degrees == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) out[i] = {axis[i].x, axis[i].y, axis[i].z, degrees[i] * jxgl::kDegreesToRadians};
    return 0;
}

const SMathHostFunction kFunctions[] = {
    QUON_MATH_HOST(QuaternionCreateByEulerAngles, [](CMathCall& c) {
        return Map(c, [](const S_FLOAT_VECTOR4& e, const S_FLOAT_VECTOR4&) {
            S_FLOAT_VECTOR4 q;
            return *jxgl::QuaternionFromEuler(&q, &e);
        });
    }),
    QUON_MATH_HOST(QuaternionCreateByRotationAxisAngle, [](CMathCall& c) {
        const float angle = c.DecimalOr(5, 0.0f);
        return Map(c, [angle](const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4&) { return HalfAngleQuaternion(a, angle); });
    }),
    QUON_MATH_HOST(QuaternionCreateByRotationAxisAngleVector, [](CMathCall& c) {
        return Map(c, [](const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4&) { return HalfAngleQuaternion(a, a.w); });
    }),
    QUON_MATH_HOST(QuaternionCreateByRotationAxisSinCos, [](CMathCall& c) {
        const float s = c.DecimalOr(5, 0.0f), k = c.DecimalOr(6, 0.0f);
        return Map(c, [s, k](const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4&) {
            S_FLOAT_VECTOR4 q;
            return *jxgl::QuaternionFromAxisSinCos(&q, &a, s, k);
        });
    }),
    QUON_MATH_HOST(QuaternionCreateByRotationMatrix, [](CMathCall& c) { return FromMatrices(c, false); }),
    QUON_MATH_HOST(QuaternionCreateByVectors, [](CMathCall& c) {
        return MapTwo(c, [](const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
            S_FLOAT_VECTOR4 q;
            return *jxgl::QuaternionFromTwoVectors(&q, &a, &b);
        });
    }),
    QUON_MATH_HOST(QuaternionCreateByLieVector, [](CMathCall& c) {
        return Map(c, [](const S_FLOAT_VECTOR4& v, const S_FLOAT_VECTOR4&) {
            const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            // A zero Lie vector is no rotation: the axis-angle (0, 0, 1, 0) rather than NaN.
            if (!(length > 0.0f)) return S_FLOAT_VECTOR4{0, 0, 1, 0};
            return S_FLOAT_VECTOR4{v.x / length, v.y / length, v.z / length, length};
        });
    }),
    QUON_MATH_HOST(VectorEulerDegreesToQuaternion, [](CMathCall& c) { return EulerDegrees(c, false, false); }),
    QUON_MATH_HOST(VectorEulerDegreesToQuaternionArbitraryOrder, [](CMathCall& c) { return EulerDegrees(c, true, false); }),
    QUON_MATH_HOST(VectorEulerDegreesToAxisAngle, [](CMathCall& c) { return EulerDegrees(c, false, true); }),
    QUON_MATH_HOST(VectorEulerDegreesToAxisAngleArbitraryOrder, [](CMathCall& c) { return EulerDegrees(c, true, true); }),
    QUON_MATH_HOST(VectorMultiplyQuaternion, [](CMathCall& c) { return MapTwo(c, Multiply); }),
    QUON_MATH_HOST(VectorInverseQuaternion, [](CMathCall& c) {
        return Map(c, [](const S_FLOAT_VECTOR4& q, const S_FLOAT_VECTOR4&) { return S_FLOAT_VECTOR4{-q.x, -q.y, -q.z, q.w}; });
    }),
    QUON_MATH_HOST(VectorScaleQuaternion, [](CMathCall& c) {
        const float k = c.DecimalOr(5, 0.0f);
        return Map(c, [k](const S_FLOAT_VECTOR4& q, const S_FLOAT_VECTOR4&) {
            S_FLOAT_VECTOR4 out;
            return *jxgl::QuaternionPower(&out, &q, k);
        });
    }),
    QUON_MATH_HOST(VectorApplyQuaternion, [](CMathCall& c) {
        return MapTwo(c, [](const S_FLOAT_VECTOR4& q, const S_FLOAT_VECTOR4& v) {
            S_FLOAT_VECTOR4 out;
            return *jxgl::RotateVectorByQuaternion(&out, &q, &v);
        });
    }),
    QUON_MATH_HOST(VectorInterpolateSphericalQuaternion, [](CMathCall& c) { return Slerp(c, false); }),
    QUON_MATH_HOST(VectorInterpolateSphericalQuaternionFloat, [](CMathCall& c) { return Slerp(c, true); }),
    QUON_MATH_HOST(LengthOfQuaternion, [](CMathCall& c) {
        return PushPerElement(c, 1, [](const S_FLOAT_VECTOR4& q, const S_FLOAT_VECTOR4&) { return std::sqrt(Dot4(q, q)); });
    }),
    QUON_MATH_HOST(QuaternionDot, [](CMathCall& c) { return PushPerElement(c, 2, Dot4); }),
    QUON_MATH_HOST(PlaneDot, [](CMathCall& c) { return PushPerElement(c, 2, Dot4); }),
    QUON_MATH_HOST(VectorRotationAxisAngleFromQuaternion, [](CMathCall& c) {
        return Map(c, [](const S_FLOAT_VECTOR4& q, const S_FLOAT_VECTOR4&) { return ToAxisAngle(q); });
    }),
    QUON_MATH_HOST(VectorRotationAxisAngleAdd, [](CMathCall& c) { return AxisAngleCombine(c, 0); }),
    QUON_MATH_HOST(VectorRotationAxisAngleSubtract, [](CMathCall& c) { return AxisAngleCombine(c, 1); }),
    QUON_MATH_HOST(VectorScaleAddAxisAngle, [](CMathCall& c) { return AxisAngleCombine(c, 2); }),
    QUON_MATH_HOST(VectorRotationAxisAngleToAxisAndAngleDegrees, AxisAngleToAxisAndDegrees),
    QUON_MATH_HOST(AxisAndAngleDegreesToVectorRotationAxisAngle, AxisAndDegreesToAxisAngle),
    QUON_MATH_HOST(VectorAnglesFromRotationZYX, [](CMathCall& c) { return FromMatrices(c, true); }),
    QUON_MATH_HOST(AxisAngleToEulerZYXDegrees, AxisAngleToEulerDegrees),
};

}  // namespace rotation_functions

std::span<const SMathHostFunction> RotationHostFunctions() { return rotation_functions::kFunctions; }

} // namespace quon::script_math

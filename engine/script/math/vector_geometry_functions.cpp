// Vector array geometry (see vector_geometry_functions.h).

#include "engine/script/math/vector_geometry_functions.h"

#include "engine/core/math/math_kernels.h"
#include "engine/core/math/vector_math.h"
#include "engine/script/math/vector_selection_functions.h"

#include <cmath>

namespace quon::script_math {

namespace vector_geometry_functions {

using jxgl::S_FLOAT_MATRIX44;
using jxgl::S_FLOAT_VECTOR4;

// out[i] = f(in[i]) for n vectors (out at 1, in at 3).
template <typename F>
uint16_t MapOne(CMathCall& call, F f) {
    const int32_t n = call.Count();
    auto* out = call.Vectors(1, n);
    auto* in = call.Vectors(3, n);
    if (n <= 0 || out == nullptr || in == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) out[i] = f(in[i]);
    return 0;
}

// out[i] = f(a[i], b[i]) (out at 1, a at 3, b at 5).
template <typename F>
uint16_t MapTwo(CMathCall& call, F f, int32_t strideA = 1, int32_t strideB = 1) {
    const int32_t n = call.Count();
    auto* out = call.Vectors(1, n);
    auto* a = call.Vectors(3, n, strideA);
    auto* b = call.Vectors(5, n, strideB);
    if (n <= 0 || out == nullptr || a == nullptr || b == nullptr || strideA < 0 || strideB < 0) return 0;
    for (int64_t i = 0; i < n; ++i) out[i] = f(a[i * strideA], b[i * strideB]);
    return 0;
}

S_FLOAT_VECTOR4 Normalize3(S_FLOAT_VECTOR4 v) {
    const float r = 1.0f / std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
    return {v.x * r, v.y * r, v.z * r, v.w};
}

S_FLOAT_VECTOR4 Normalize4(S_FLOAT_VECTOR4 v) {
    const float r = 1.0f / std::sqrt(((v.x * v.x + v.y * v.y) + v.z * v.z) + v.w * v.w);
    return {v.x * r, v.y * r, v.z * r, v.w * r};
}

float Length3(const S_FLOAT_VECTOR4& v) { return std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z); }

uint16_t Cross(CMathCall& call) {
    return MapTwo(
        call,
        [](const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
            return S_FLOAT_VECTOR4{a.y * b.z - b.y * a.z, b.x * a.z - a.x * b.z, b.y * a.x - a.y * b.x, 0.0f};
        },
        call.StrideOr(7, 1), call.StrideOr(8, 1));
}

template <bool Parallel>
uint16_t Project(CMathCall& call) {
    return MapTwo(call, [](const S_FLOAT_VECTOR4& u, const S_FLOAT_VECTOR4& v) {
        const float d = u.x * v.x + u.y * v.y + u.z * v.z;
        return Parallel ? S_FLOAT_VECTOR4{u.x * d, u.y * d, u.z * d, v.w}
                        : S_FLOAT_VECTOR4{v.x - u.x * d, v.y - u.y * d, v.z - u.z * d, v.w};
    });
}

uint16_t Perpendicular2(CMathCall& call) {
    const int32_t n = call.Count();
    auto* out1 = call.Vectors(1, n);
    auto* out2 = call.Vectors(3, n);
    auto* in = call.Vectors(5, n);
    if (n <= 0 || out1 == nullptr || out2 == nullptr || in == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        const S_FLOAT_VECTOR4 v = in[i];
        S_FLOAT_VECTOR4 first, second;
        jxgl::MakePerpendicularBasis(&first, &second, &v);
        out1[i] = first;
        out2[i] = second;
    }
    return 0;
}

template <S_FLOAT_VECTOR4* (*Rotate)(S_FLOAT_VECTOR4*, const S_FLOAT_VECTOR4*, float)>
uint16_t RotateAbout(CMathCall& call) {
    const float angle = call.DecimalOr(5, 0.0f);
    return MapOne(call, [angle](const S_FLOAT_VECTOR4& v) {
        S_FLOAT_VECTOR4 out;
        Rotate(&out, &v, angle);
        return out;
    });
}

uint16_t RotateAxis(CMathCall& call, bool sinCos) {
    const float angle = call.DecimalOr(7, 0.0f);
    const float s = call.DecimalOr(7, 0.0f), c = call.DecimalOr(8, 0.0f);
    return MapTwo(call, [&](const S_FLOAT_VECTOR4& v, const S_FLOAT_VECTOR4& k) {
        S_FLOAT_VECTOR4 out;
        if (sinCos) jxgl::RotateVectorAroundAxis(&out, &v, &k, s, c);
        else jxgl::RotateVectorAboutAxis(&out, &v, &k, angle);
        return out;
    });
}

uint16_t Interpolate(CMathCall& call, int mode) {
    const float t = call.DecimalOr(7, 0.0f);
    return MapTwo(call, [t, mode](const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
        S_FLOAT_VECTOR4 out;
        if (mode == 0) jxgl::LerpVector4(&out, &a, &b, t);
        else if (mode == 1) jxgl::LerpVector3KeepW(&out, &a, &b, t);
        else jxgl::SlerpVectorViaMidpoint(&out, &a, &b, t);
        return out;
    });
}

// Catmull-Rom and Hermite: out at 1, four inputs at 3, 5, 7, 9, t at 11.
uint16_t Spline(CMathCall& call, bool hermite) {
    const int32_t n = call.Count();
    const float t = call.DecimalOr(11, 0.0f);
    auto* out = call.Vectors(1, n);
    S_FLOAT_VECTOR4* in[4];
    bool ok = n > 0 && out != nullptr;
    for (uint32_t k = 0; k < 4; ++k) {
        in[k] = call.Vectors(3 + 2 * k, n);
        ok = ok && in[k] != nullptr;
    }
    if (!ok) return 0;
    for (int32_t i = 0; i < n; ++i) {
        S_FLOAT_VECTOR4 r;
        if (hermite) jxgl::HermiteVector(&r, &in[0][i], &in[1][i], &in[2][i], &in[3][i], t);
        else jxgl::CatmullRomVector(&r, &in[0][i], &in[1][i], &in[2][i], &in[3][i], t);
        out[i] = r;
    }
    return 0;
}

uint16_t Direction(CMathCall& call) {
    const int32_t n = call.Count();
    auto* out = call.Vectors(1, n);
    if (n <= 0 || out == nullptr) return 0;
    S_FLOAT_VECTOR4 d;
    jxgl::DirectionFromAngles(&d, call.DecimalOr(3, 0.0f), call.DecimalOr(4, 0.0f));
    for (int32_t i = 0; i < n; ++i) out[i] = d;
    return 0;
}

uint16_t Transform(CMathCall& call, bool normal) {
    const int32_t n = call.Count();
    auto* out = call.Vectors(1, n);
    auto* m = call.Matrices(3, n);
    auto* v = call.Vectors(5, n);
    if (n <= 0 || out == nullptr || m == nullptr || v == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        const S_FLOAT_MATRIX44 matrix = m[i];
        S_FLOAT_VECTOR4 r;
        if (normal) jxgl::TransformVector3KeepW(&r, &matrix, &v[i]);
        else jxgl::TransformVector4(&r, &matrix, &v[i]);
        out[i] = r;
    }
    return 0;
}

// Pushing functions: one decimal per element.
template <typename F>
uint16_t PushLengths(CMathCall& call, uint32_t operands, F f) {
    const int32_t n = call.Count();
    S_FLOAT_VECTOR4* in[3] = {};
    bool ok = n > 0;
    for (uint32_t k = 0; k < operands; ++k) {
        in[k] = call.Vectors(1 + 2 * k, n);
        ok = ok && in[k] != nullptr;
    }
    for (int32_t i = 0; ok && i < n; ++i) f(call, in, i);
    return PerElementResults(call, n, ok || n == 0, zor::VALUE_Decimal);
}

uint16_t LengthBetween(CMathCall& call) {
    const int32_t n = call.Count();
    auto* p1 = call.Vectors(1, n);
    auto* p2 = call.Vectors(3, n);
    auto* point = call.Vectors(5, n);
    const bool ok = n > 0 && p1 != nullptr && p2 != nullptr && point != nullptr;
    for (int32_t i = 0; ok && i < n; ++i) {
        float t = 0.0f;
        const float d = jxgl::PointLineDistance(&t, &p1[i], &p2[i], &point[i]);
        call.PushDecimal(d);
        call.PushDecimal(t);
    }
    if (n < 0) return static_cast<uint16_t>(n * 2);
    return ok || n == 0 ? call.Pushed() : call.PushDefaults(int64_t{n} * 2, zor::VALUE_Decimal);
}

uint16_t Dot(CMathCall& call) {
    const int32_t n = call.Count();
    const uint32_t count = call.ArgumentCount();
    const bool four = count >= 6 && call.IntegerOr(5, 0) != 0;
    const int32_t s1 = call.StrideOr(6, 1), s2 = call.StrideOr(7, 1);
    auto* a = call.Vectors(1, n, s1);
    auto* b = call.Vectors(3, n, s2);
    float* out = count >= 10 ? call.Floats(8, n) : nullptr;
    const bool ok = n > 0 && a != nullptr && b != nullptr && (count < 10 || out != nullptr);
    for (int64_t i = 0; ok && i < n; ++i) {
        const S_FLOAT_VECTOR4& p = a[i * s1];
        const S_FLOAT_VECTOR4& q = b[i * s2];
        float d = (p.x * q.x + p.y * q.y) + p.z * q.z;
        if (four) d += p.w * q.w;
        if (out != nullptr) out[i] = d;
        call.PushDecimal(d);
    }
    return PerElementResults(call, n, ok || n == 0, zor::VALUE_Decimal);
}

uint16_t IntersectPlaneLine(CMathCall& call) {
    const int32_t n = call.Count();
    auto* out = call.Vectors(1, n);
    auto* plane = call.Vectors(3, n);
    auto* p1 = call.Vectors(5, n);
    auto* p2 = call.Vectors(7, n);
    const bool ok = n > 0 && out != nullptr && plane != nullptr && p1 != nullptr && p2 != nullptr;
    for (int32_t i = 0; ok && i < n; ++i) {
        float t = 0.0f;
        S_FLOAT_VECTOR4 point;
        const bool hit = jxgl::IntersectPlaneLine(&point, &t, &plane[i], &p1[i], &p2[i]);
        if (hit) out[i] = point;
        call.PushBoolean(hit);
        call.PushDecimal(t);
    }
    if (n < 0) return static_cast<uint16_t>(n * 2);
    if (ok || n == 0) return call.Pushed();
    for (int32_t i = 0; i < n && call.Pushed() < 0xFFFE; ++i) {
        call.PushBoolean(false);
        call.PushDecimal(0.0f);
    }
    return call.Pushed();
}

uint16_t LengthOfArray(CMathCall& call) {
    const int32_t n = call.Count();
    float* out = call.Floats(1, n);
    auto* in = call.Vectors(3, n);
    if (n <= 0 || out == nullptr || in == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) out[i] = Length3(in[i]);
    return 0;
}

const SMathHostFunction kFunctions[] = {
    QUON_MATH_HOST(VectorNormalize, [](CMathCall& c) { return MapOne(c, Normalize3); }),
    QUON_MATH_HOST(Vector3Normalize, [](CMathCall& c) { return MapOne(c, Normalize3); }),
    QUON_MATH_HOST(Vector4Normalize, [](CMathCall& c) { return MapOne(c, Normalize4); }),
    QUON_MATH_HOST(VectorNormalizeQuaternion, [](CMathCall& c) { return MapOne(c, Normalize4); }),
    QUON_MATH_HOST(VectorCross, Cross),
    QUON_MATH_HOST(VectorProjectParallel, Project<true>),
    QUON_MATH_HOST(VectorProjectPerpendicular, Project<false>),
    QUON_MATH_HOST(VectorPerpendicularity1Out, [](CMathCall& c) {
        return MapOne(c, [](const S_FLOAT_VECTOR4& v) {
            S_FLOAT_VECTOR4 out;
            jxgl::MakePerpendicularVector(&out, &v);
            return out;
        });
    }),
    QUON_MATH_HOST(VectorPerpendicularity2Out, Perpendicular2),
    QUON_MATH_HOST(VectorRotateX, RotateAbout<jxgl::RotateVectorAboutX>),
    QUON_MATH_HOST(VectorRotateY, RotateAbout<jxgl::RotateVectorAboutY>),
    QUON_MATH_HOST(VectorRotateZ, RotateAbout<jxgl::RotateVectorAboutZ>),
    QUON_MATH_HOST(VectorRotateAxisAngle, [](CMathCall& c) { return RotateAxis(c, false); }),
    QUON_MATH_HOST(VectorRotateAxisSinCos, [](CMathCall& c) { return RotateAxis(c, true); }),
    QUON_MATH_HOST(VectorInterpolateLinear, [](CMathCall& c) { return Interpolate(c, 0); }),
    QUON_MATH_HOST(VectorInterpolateLinearXYZ, [](CMathCall& c) { return Interpolate(c, 1); }),
    QUON_MATH_HOST(VectorInterpolateSpherical, [](CMathCall& c) { return Interpolate(c, 2); }),
    QUON_MATH_HOST(VectorCatmullRom, [](CMathCall& c) { return Spline(c, false); }),
    QUON_MATH_HOST(VectorHermite, [](CMathCall& c) { return Spline(c, true); }),
    QUON_MATH_HOST(VectorDirection, Direction),
    QUON_MATH_HOST(VectorTransform, [](CMathCall& c) { return Transform(c, false); }),
    QUON_MATH_HOST(VectorTransformNormal, [](CMathCall& c) { return Transform(c, true); }),
    QUON_MATH_HOST(LengthOf, [](CMathCall& c) {
        return PushLengths(c, 1, [](CMathCall& k, S_FLOAT_VECTOR4** in, int32_t i) { k.PushDecimal(Length3(in[0][i])); });
    }),
    QUON_MATH_HOST(LengthVecToVec, [](CMathCall& c) {
        return PushLengths(c, 2, [](CMathCall& k, S_FLOAT_VECTOR4** in, int32_t i) {
            const S_FLOAT_VECTOR4 d{in[1][i].x - in[0][i].x, in[1][i].y - in[0][i].y, in[1][i].z - in[0][i].z, 0};
            k.PushDecimal(Length3(d));
        });
    }),
    QUON_MATH_HOST(LengthBetween, LengthBetween),
    QUON_MATH_HOST(VectorDot, Dot),
    QUON_MATH_HOST(VectorIntersectPlaneLine, IntersectPlaneLine),
    QUON_MATH_HOST(LengthOfArray, LengthOfArray),
};

}  // namespace vector_geometry_functions

std::span<const SMathHostFunction> VectorGeometryHostFunctions() { return vector_geometry_functions::kFunctions; }

} // namespace quon::script_math

// Vector array arithmetic (see vector_arithmetic_functions.h).

#include "engine/script/math/vector_arithmetic_functions.h"

#include <cmath>

namespace quon::script_math {

namespace vector_arithmetic_functions {

using jxgl::S_FLOAT_VECTOR4;

// What a function writes into w.
enum WRule { kWSame, kWFromA, kWUntouched };

// out[i] = f(a[i*s1], b[i*s2]) per component; out at argument 1, a at 3, b at 5. Strides
// come from the given argument positions (absent: 1).
template <typename F>
uint16_t Binary(CMathCall& call, F f, WRule w, uint32_t stride1Arg = 0, uint32_t stride2Arg = 0) {
    const int32_t n = call.Count();
    const int32_t s1 = stride1Arg != 0 ? call.StrideOr(stride1Arg, 1) : 1;
    const int32_t s2 = stride2Arg != 0 ? call.StrideOr(stride2Arg, 1) : 1;
    auto* out = call.Vectors(1, n);
    auto* a = call.Vectors(3, n, s1);
    auto* b = call.Vectors(5, n, s2);
    if (n <= 0 || out == nullptr || a == nullptr || b == nullptr) return 0;
    for (int64_t i = 0; i < n; ++i) {
        float* o = &out[i].x;
        const float* p = &a[i * s1].x;
        const float* q = &b[i * s2].x;
        for (int k = 0; k < 3; ++k) o[k] = f(p[k], q[k]);
        if (w == kWSame) o[3] = f(p[3], q[3]);
        else if (w == kWFromA) o[3] = p[3];
    }
    return 0;
}

template <typename F>
uint16_t Ternary(CMathCall& call, F f) {
    const int32_t n = call.Count();
    auto* out = call.Vectors(1, n);
    auto* a = call.Vectors(3, n);
    auto* b = call.Vectors(5, n);
    auto* c = call.Vectors(7, n);
    if (n <= 0 || out == nullptr || a == nullptr || b == nullptr || c == nullptr) return 0;
    for (int64_t i = 0; i < n; ++i) {
        for (int k = 0; k < 4; ++k) (&out[i].x)[k] = f((&a[i].x)[k], (&b[i].x)[k], (&c[i].x)[k]);
    }
    return 0;
}

// out = f(v, s) per component with s = argument 5; w by rule (kWFromA copies v.w).
template <typename F>
uint16_t ScaleOne(CMathCall& call, F f, WRule w, bool scaleOnlyW = false) {
    const int32_t n = call.Count();
    const float s = call.DecimalOr(5, 0.0f);
    auto* out = call.Vectors(1, n);
    auto* in = call.Vectors(3, n);
    if (n <= 0 || out == nullptr || in == nullptr) return 0;
    for (int64_t i = 0; i < n; ++i) {
        float* o = &out[i].x;
        const float* v = &in[i].x;
        for (int k = 0; k < 3; ++k) o[k] = scaleOnlyW ? v[k] : f(v[k], s);
        if (w == kWSame) o[3] = f(v[3], s);
        else if (w == kWFromA) o[3] = v[3];
    }
    return 0;
}

// The divide forms: the divisor is tested once; a zero divisor gives the zero case for every
// element (0 in the written components, w untouched for the XYZ form).
uint16_t ScaleDivide(CMathCall& call, bool xyzOnly) {
    const int32_t n = call.Count();
    const float s = call.DecimalOr(5, 0.0f);
    auto* out = call.Vectors(1, n);
    auto* in = call.Vectors(3, n);
    if (n <= 0 || out == nullptr || in == nullptr) return 0;
    const bool zero = IsZeroDivisor(s);
    const float r = 1.0f / s;
    for (int64_t i = 0; i < n; ++i) {
        float* o = &out[i].x;
        const float* v = &in[i].x;
        for (int k = 0; k < 3; ++k) o[k] = zero ? 0.0f : v[k] * r;
        if (!xyzOnly) o[3] = zero ? 0.0f : v[3] * r;
        else if (!zero) o[3] = v[3];
    }
    return 0;
}

// a + sign·s·b per component with s = argument 7.
uint16_t ScaleAdd(CMathCall& call, float sign, bool xyzOnly) {
    const int32_t n = call.Count();
    const float s = call.DecimalOr(7, 0.0f);
    auto* out = call.Vectors(1, n);
    auto* a = call.Vectors(3, n);
    auto* b = call.Vectors(5, n);
    if (n <= 0 || out == nullptr || a == nullptr || b == nullptr) return 0;
    for (int64_t i = 0; i < n; ++i) {
        float* o = &out[i].x;
        const float* p = &a[i].x;
        const float* q = &b[i].x;
        for (int k = 0; k < 3; ++k) o[k] = sign > 0 ? p[k] + s * q[k] : p[k] - s * q[k];
        o[3] = xyzOnly ? p[3] : (sign > 0 ? p[3] + s * q[3] : p[3] - s * q[3]);
    }
    return 0;
}

float Divide(float a, float b) { return IsZeroDivisor(b) ? 0.0f : a / b; }

uint16_t BasicOperation(CMathCall& call) {
    const int32_t type = call.IntegerOr(7, -1);
    const auto add = [](float a, float b) { return a + b; };
    const auto sub = [](float a, float b) { return a - b; };
    const auto mul = [](float a, float b) { return a * b; };
    switch (type) {
    case 0: return Binary(call, add, kWSame, 8, 9);
    case 1: return Binary(call, sub, kWSame, 8, 9);
    case 2: return Binary(call, mul, kWSame, 8, 9);
    case 3: return Binary(call, Divide, kWSame, 8, 9);
    case 4: return Binary(call, add, kWFromA, 8, 9);
    case 5: return Binary(call, sub, kWFromA, 8, 9);
    case 6: return Binary(call, mul, kWFromA, 8, 9);
    case 7: return Binary(call, Divide, kWUntouched, 8, 9);
    default: return 0;
    }
}

// VectorScaleFloat and VectorScaleAddFloat: v = in[i·si], s = scale[i·ss], a = add[i·sa].
uint16_t ScaleFloat(CMathCall& call, bool withAdd) {
    const int32_t n = call.Count();
    const uint32_t typeArg = withAdd ? 9 : 7;
    const int32_t type = call.IntegerOr(typeArg, -1);
    if (type < 0 || type > 7) return 0;
    const bool matrix = type == 3 || type == 7;
    const int32_t si = call.StrideOr(typeArg + 1, 1);
    const int32_t ss = call.StrideOr(typeArg + 2, 1);
    const int32_t sa = withAdd ? call.StrideOr(typeArg + 3, 1) : 1;
    const uint32_t item = matrix ? 64 : 16;
    auto* out = static_cast<float*>(call.Span(1, n, 16, item, 1));
    auto* in = static_cast<float*>(call.Span(3, n, 16, item, si));
    const float* scale = call.Floats(5, n, ss);
    const float* add = withAdd ? static_cast<float*>(call.Span(7, n, 16, item, sa)) : nullptr;
    if (n <= 0 || out == nullptr || in == nullptr || scale == nullptr || (withAdd && add == nullptr)) return 0;
    const uint32_t width = item / 4;
    for (int64_t i = 0; i < n; ++i) {
        float* o = out + i * width;
        const float* v = in + i * si * width;
        const float* a = withAdd ? add + i * sa * width : nullptr;
        const float s = scale[i * ss];
        const bool zero = IsZeroDivisor(s);
        const float r = 1.0f / s;
        // Multiplier applied to the scaled operand (the add-vector with an add, else v).
        const auto scaled = [&](uint32_t k, float m) { return withAdd ? v[k] + a[k] * m : v[k] * m; };
        switch (type) {
        case 0:
        case 3:
            for (uint32_t k = 0; k < width; ++k) o[k] = scaled(k, s);
            break;
        case 1:
            for (uint32_t k = 0; k < 3; ++k) o[k] = scaled(k, s);
            o[3] = v[3];
            break;
        case 2: o[3] = withAdd ? v[3] * s + a[3] : v[3] * s; break;
        case 4:
        case 7:
            for (uint32_t k = 0; k < width; ++k) o[k] = zero ? (withAdd ? v[k] : 0.0f) : scaled(k, r);
            break;
        case 5:
            for (uint32_t k = 0; k < 3; ++k) o[k] = zero ? (withAdd ? v[k] : 0.0f) : scaled(k, r);
            if (!zero) o[3] = v[3];
            break;
        case 6:
            if (withAdd) o[3] = zero ? a[3] : v[3] / s + a[3];
            else o[3] = zero ? 0.0f : v[3] / s;
            break;
        }
    }
    return 0;
}

template <int X, int Y, int Z, int W>
uint16_t Fill(CMathCall& call) {
    const int32_t n = call.Count();
    auto* out = call.Vectors(1, n);
    if (n <= 0 || out == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) out[i] = {float(X), float(Y), float(Z), float(W)};
    return 0;
}

const SMathHostFunction kFunctions[] = {
    QUON_MATH_HOST(VectorAdd, [](CMathCall& c) { return Binary(c, [](float a, float b) { return a + b; }, kWSame); }),
    QUON_MATH_HOST(VectorSubtract, [](CMathCall& c) { return Binary(c, [](float a, float b) { return a - b; }, kWSame); }),
    QUON_MATH_HOST(VectorMultiply, [](CMathCall& c) { return Binary(c, [](float a, float b) { return a * b; }, kWSame); }),
    QUON_MATH_HOST(VectorAddXYZ, [](CMathCall& c) { return Binary(c, [](float a, float b) { return a + b; }, kWFromA); }),
    QUON_MATH_HOST(VectorSubtractXYZ, [](CMathCall& c) { return Binary(c, [](float a, float b) { return a - b; }, kWFromA); }),
    QUON_MATH_HOST(VectorMultiplyXYZ, [](CMathCall& c) { return Binary(c, [](float a, float b) { return a * b; }, kWFromA); }),
    QUON_MATH_HOST(VectorMultiplyAdd, [](CMathCall& c) { return Ternary(c, [](float a, float b, float d) { return a * b + d; }); }),
    QUON_MATH_HOST(VectorNegativeMultiplySubtract,
                   [](CMathCall& c) { return Ternary(c, [](float a, float b, float d) { return d - a * b; }); }),
    QUON_MATH_HOST(VectorAbsolute, [](CMathCall& c) {
        return ScaleOne(c, [](float v, float) { return std::fabs(v); }, kWSame);
    }),
    QUON_MATH_HOST(VectorMax, [](CMathCall& c) { return Binary(c, [](float a, float b) { return a > b ? a : b; }, kWSame); }),
    QUON_MATH_HOST(VectorMin, [](CMathCall& c) { return Binary(c, [](float a, float b) { return a < b ? a : b; }, kWSame); }),
    QUON_MATH_HOST(VectorScale, [](CMathCall& c) { return ScaleOne(c, [](float v, float s) { return s * v; }, kWSame); }),
    QUON_MATH_HOST(VectorScaleXYZ, [](CMathCall& c) { return ScaleOne(c, [](float v, float s) { return s * v; }, kWFromA); }),
    QUON_MATH_HOST(VectorScaleW, [](CMathCall& c) { return ScaleOne(c, [](float v, float s) { return v * s; }, kWSame, true); }),
    QUON_MATH_HOST(VectorScaleDivide, [](CMathCall& c) { return ScaleDivide(c, false); }),
    QUON_MATH_HOST(VectorScaleDivideXYZ, [](CMathCall& c) { return ScaleDivide(c, true); }),
    QUON_MATH_HOST(VectorScaleAdd, [](CMathCall& c) { return ScaleAdd(c, 1.0f, false); }),
    QUON_MATH_HOST(VectorScaleAddXYZ, [](CMathCall& c) { return ScaleAdd(c, 1.0f, true); }),
    QUON_MATH_HOST(VectorScaleSubtract, [](CMathCall& c) { return ScaleAdd(c, -1.0f, false); }),
    QUON_MATH_HOST(VectorScaleSubtractXYZ, [](CMathCall& c) { return ScaleAdd(c, -1.0f, true); }),
    QUON_MATH_HOST(VectorBasicOperation, BasicOperation),
    QUON_MATH_HOST(VectorScaleFloat, [](CMathCall& c) { return ScaleFloat(c, false); }),
    QUON_MATH_HOST(VectorScaleAddFloat, [](CMathCall& c) { return ScaleFloat(c, true); }),
    QUON_MATH_HOST(VectorZero, (Fill<0, 0, 0, 0>)),
    QUON_MATH_HOST(VectorZeroHomo, (Fill<0, 0, 0, 1>)),
    QUON_MATH_HOST(VectorUnitX, (Fill<1, 0, 0, 0>)),
    QUON_MATH_HOST(VectorUnitY, (Fill<0, 1, 0, 0>)),
    QUON_MATH_HOST(VectorUnitZ, (Fill<0, 0, 1, 0>)),
    QUON_MATH_HOST(VectorUnitW, (Fill<0, 0, 0, 1>)),
};

}  // namespace vector_arithmetic_functions

std::span<const SMathHostFunction> VectorArithmeticHostFunctions() { return vector_arithmetic_functions::kFunctions; }

} // namespace quon::script_math

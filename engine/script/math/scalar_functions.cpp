// Scalar math, element-wise vector functions and colour conversion (see scalar_functions.h).

#include "engine/script/math/scalar_functions.h"

#include "engine/core/math/math_kernels.h"
#include "engine/core/math/trigonometry.h"
#include "engine/core/services/engine_primitives.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace quon::script_math {

int32_t TruncateToInt32(float value) {
    if (!(value > -2147483904.0f && value < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

namespace scalar_functions {

constexpr float kNearlyTolerance = 1.1920929e-5f;

inline float Tolerance(float t) { return std::fabs(t) < kNearlyTolerance ? kNearlyTolerance : t; }

inline uint32_t Magnitude(float f) { return std::bit_cast<uint32_t>(f) & 0x7FFFFFFFu; }

// One decimal in, one decimal out.
template <typename F>
uint16_t Unary(CMathCall& call, F f) {
    call.PushDecimal(f(call.DecimalOr(0, 0.0f)));
    return call.Pushed();
}

template <typename F>
uint16_t Predicate(CMathCall& call, F f) {
    call.PushBoolean(f(call));
    return call.Pushed();
}

// out[i] = f(in[i]) for all four components of n vectors (out at argument 1, in at 3), each
// component written before the next is read.
template <typename F>
uint16_t ElementWise(CMathCall& call, F f) {
    const int32_t n = call.Count();
    auto* out = call.Vectors(1, n);
    auto* in = call.Vectors(3, n);
    if (n <= 0 || out == nullptr || in == nullptr) return 0;
    float* o = &out->x;
    const float* a = &in->x;
    for (int64_t k = 0; k < int64_t{n} * 4; ++k) o[k] = f(a[k]);
    return 0;
}

float RoundByType(int32_t type, float n, bool* ok) {
    *ok = true;
    switch (type) {
    case 0: return std::ceil(n);
    case 1: return std::floor(n);
    case 2: return std::floor(n + 0.5f);
    default: *ok = false; return 0.0f;
    }
}

uint16_t RoundF(CMathCall& call) {
    bool ok = false;
    const float rounded = RoundByType(call.IntegerOr(0, -1), call.DecimalOr(1, 0.0f), &ok);
    call.PushInteger(ok ? TruncateToInt32(rounded) : 0);
    return call.Pushed();
}

uint16_t SinCosF(CMathCall& call) {
    float s, c;
    jxgl::SinCosApprox(call.DecimalOr(0, 0.0f), &s, &c);
    call.PushDecimal(s);
    call.PushDecimal(c);
    return call.Pushed();
}

uint16_t Arctan2V(CMathCall& call) {
    const int32_t n = call.Count();
    auto* out = call.Vectors(1, n);
    auto* y = call.Vectors(3, n);
    auto* x = call.Vectors(5, n);
    if (n <= 0 || out == nullptr || y == nullptr || x == nullptr) return 0;
    for (int64_t k = 0; k < int64_t{n} * 4; ++k) (&out->x)[k] = std::atan2((&y->x)[k], (&x->x)[k]);
    return 0;
}

uint16_t SinCosV(CMathCall& call) {
    const int32_t n = call.Count();
    auto* outSin = call.Vectors(1, n);
    auto* outCos = call.Vectors(3, n);
    auto* rad = call.Vectors(5, n);
    if (n <= 0 || outSin == nullptr || outCos == nullptr || rad == nullptr) return 0;
    for (int64_t k = 0; k < int64_t{n} * 4; ++k) {
        float s, c;
        jxgl::SinCosApprox((&rad->x)[k], &s, &c);
        (&outSin->x)[k] = s;
        (&outCos->x)[k] = c;
    }
    return 0;
}

template <jxgl::S_FLOAT_VECTOR4* (*Convert)(jxgl::S_FLOAT_VECTOR4*, const jxgl::S_FLOAT_VECTOR4*)>
uint16_t Colour(CMathCall& call) {
    const int32_t n = call.Count();
    auto* out = call.Vectors(1, n);
    auto* in = call.Vectors(3, n);
    if (n <= 0 || out == nullptr || in == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) Convert(&out[i], &in[i]);
    return 0;
}

uint16_t RoundDown(CMathCall& call) {
    const uint32_t x = static_cast<uint32_t>(call.IntegerOr(0, 0));
    call.PushInteger(x == 0 ? 0 : static_cast<int32_t>(1u << (31 - std::countl_zero(x))));
    return call.Pushed();
}

uint16_t RoundUp(CMathCall& call) {
    const uint32_t x = static_cast<uint32_t>(call.IntegerOr(0, 0));
    call.PushInteger(x == 0 ? 0 : static_cast<int32_t>(jxgl::RoundUpToPowerOfTwo(x)));
    return call.Pushed();
}

float ClampUnit(float v) { return v >= 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v); }

const SMathHostFunction kFunctions[] = {
    QUON_MATH_HOST(CastDecimalToInteger,
                   [](CMathCall& c) { c.PushInteger(TruncateToInt32(c.DecimalOr(0, 0.0f))); return c.Pushed(); }),
    QUON_MATH_HOST(RoundDownToPowerOf2, RoundDown),
    QUON_MATH_HOST(RoundUpToPowerOf2, RoundUp),
    QUON_MATH_HOST(SelF,
                   [](CMathCall& c) {
                       c.PushDecimal(c.DecimalOr(0, 0.0f) >= 0.0f ? c.DecimalOr(1, 0.0f) : c.DecimalOr(2, 0.0f));
                       return c.Pushed();
                   }),
    QUON_MATH_HOST(AbsF, [](CMathCall& c) { return Unary(c, [](float v) { return std::fabs(v); }); }),
    QUON_MATH_HOST(SqrtF, [](CMathCall& c) { return Unary(c, [](float v) { return std::sqrt(v); }); }),
    QUON_MATH_HOST(RecipSqrtF, [](CMathCall& c) { return Unary(c, [](float v) { return 1.0f / std::sqrt(v); }); }),
    QUON_MATH_HOST(PowF,
                   [](CMathCall& c) { c.PushDecimal(std::pow(c.DecimalOr(0, 0.0f), c.DecimalOr(1, 0.0f))); return c.Pushed(); }),
    QUON_MATH_HOST(LogF,
                   [](CMathCall& c) {
                       c.PushDecimal(std::log(c.DecimalOr(0, 0.0f)) / std::log(c.DecimalOr(1, 0.0f)));
                       return c.Pushed();
                   }),
    QUON_MATH_HOST(RoundF, RoundF),
    QUON_MATH_HOST(SinF, [](CMathCall& c) { return Unary(c, jxgl::SinApprox); }),
    QUON_MATH_HOST(CosF, [](CMathCall& c) { return Unary(c, jxgl::CosApprox); }),
    QUON_MATH_HOST(TanF, [](CMathCall& c) { return Unary(c, [](float v) { return std::tan(v); }); }),
    QUON_MATH_HOST(ArcsinF, [](CMathCall& c) { return Unary(c, [](float v) { return std::asin(ClampUnit(v)); }); }),
    QUON_MATH_HOST(ArccosF, [](CMathCall& c) { return Unary(c, [](float v) { return std::acos(ClampUnit(v)); }); }),
    QUON_MATH_HOST(ArctanF, [](CMathCall& c) { return Unary(c, [](float v) { return std::atan(v); }); }),
    QUON_MATH_HOST(Arctan2F,
                   [](CMathCall& c) { c.PushDecimal(std::atan2(c.DecimalOr(0, 0.0f), c.DecimalOr(1, 0.0f))); return c.Pushed(); }),
    QUON_MATH_HOST(SinCosF, SinCosF),
    QUON_MATH_HOST(IsNaN, [](CMathCall& c) { return Predicate(c, [](CMathCall& k) { return Magnitude(k.DecimalOr(0, 0.0f)) > 0x7F800000u; }); }),
    QUON_MATH_HOST(IsInfinity,
                   [](CMathCall& c) { return Predicate(c, [](CMathCall& k) { return Magnitude(k.DecimalOr(0, 0.0f)) == 0x7F800000u; }); }),
    QUON_MATH_HOST(IsNumeric,
                   [](CMathCall& c) { return Predicate(c, [](CMathCall& k) { return Magnitude(k.DecimalOr(0, 0.0f)) < 0x7F800000u; }); }),
    QUON_MATH_HOST(IsNearlyEqual, [](CMathCall& c) {
        return Predicate(c, [](CMathCall& k) {
            const float a = k.DecimalOr(0, 0.0f), b = k.DecimalOr(1, 0.0f), t = Tolerance(k.DecimalOr(2, 0.0f));
            return a >= b - t && b + t >= a;
        });
    }),
    QUON_MATH_HOST(IsNotNearlyEqual, [](CMathCall& c) {
        return Predicate(c, [](CMathCall& k) {
            const float a = k.DecimalOr(0, 0.0f), b = k.DecimalOr(1, 0.0f), t = Tolerance(k.DecimalOr(2, 0.0f));
            return b - t > a || a > b + t;
        });
    }),
    QUON_MATH_HOST(IsNearlyZero, [](CMathCall& c) {
        return Predicate(c, [](CMathCall& k) {
            const float a = k.DecimalOr(0, 0.0f), t = Tolerance(k.DecimalOr(1, 0.0f));
            return a >= -t && t >= a;
        });
    }),
    QUON_MATH_HOST(IsNotNearlyZero, [](CMathCall& c) {
        return Predicate(c, [](CMathCall& k) {
            const float a = k.DecimalOr(0, 0.0f), t = Tolerance(k.DecimalOr(1, 0.0f));
            return -t > a || a > t;
        });
    }),
    QUON_MATH_HOST(SqrtV, [](CMathCall& c) { return ElementWise(c, [](float v) { return std::sqrt(v); }); }),
    QUON_MATH_HOST(RecipSqrtV, [](CMathCall& c) { return ElementWise(c, [](float v) { return 1.0f / std::sqrt(v); }); }),
    QUON_MATH_HOST(SinV, [](CMathCall& c) { return ElementWise(c, jxgl::SinApprox); }),
    QUON_MATH_HOST(CosV, [](CMathCall& c) { return ElementWise(c, jxgl::CosApprox); }),
    QUON_MATH_HOST(TanV, [](CMathCall& c) { return ElementWise(c, [](float v) { return std::tan(v); }); }),
    QUON_MATH_HOST(ArcsinV, [](CMathCall& c) { return ElementWise(c, [](float v) { return std::asin(v); }); }),
    QUON_MATH_HOST(ArccosV, [](CMathCall& c) { return ElementWise(c, [](float v) { return std::acos(v); }); }),
    QUON_MATH_HOST(ArctanV, [](CMathCall& c) { return ElementWise(c, [](float v) { return std::atan(v); }); }),
    QUON_MATH_HOST(Arctan2V, Arctan2V),
    QUON_MATH_HOST(SinCosV, SinCosV),
    QUON_MATH_HOST(ColorRGBToHSV, Colour<jxgl::RgbToHsv>),
    QUON_MATH_HOST(ColorHSVToRGB, Colour<jxgl::HsvToRgb>),
};

}  // namespace scalar_functions

std::span<const SMathHostFunction> ScalarHostFunctions() { return scalar_functions::kFunctions; }

} // namespace quon::script_math

// Polynomial sine and cosine (see trigonometry.h).

#include "engine/core/math/trigonometry.h"

#include <cmath>
#include <limits>

namespace jxgl {

namespace trigonometry_detail {

constexpr float kSineScale = 0.008333334f;     // 1/120
constexpr float kCosineScale = 0.0013888889f;  // 1/720
constexpr float kSineSwitch = 0.6683185f;
constexpr float kCosineSwitch = 0.9083185f;
// Beyond this many turns the reduction takes one remainder first (the subtraction loop would
// otherwise run for a long time, or forever once a subtraction no longer changes the value).
constexpr float kLoopLimit = kTwoPi * 4096.0f;

// t - t³/6 + t⁵/120, positive or negative form.
inline float SineSeries(float t, bool negative) {
    const float t2 = t * t;
    const float t4 = t2 * t2;
    return negative ? ((t2 - 6.0f) * 20.0f - t4) * t * kSineScale : ((6.0f - t2) * 20.0f + t4) * t * kSineScale;
}

// 1 - t²/2 + t⁴/24 - t⁶/720, positive or negative form.
inline float CosineSeries(float t, bool negative) {
    const float t2 = t * t;
    const float t4 = t2 * t2;
    return negative ? ((t2 - 30.0f) * (t4 + 360.0f) + 10080.0f) * kCosineScale
                    : ((30.0f - t2) * (t4 + 360.0f) - 10080.0f) * kCosineScale;
}

struct Reduced {
    float b;            // in [0, pi/2]
    bool sineNegative;
    bool cosineNegative;
};

// Steps 2 to 5 of the reduction. NaN skips the loops (every comparison is false).
inline Reduced Reduce(float angle) {
    float r = std::fabs(angle);
    if (r >= kLoopLimit) r = static_cast<float>(std::fmod(static_cast<double>(r), static_cast<double>(kTwoPi)));
    while (r >= kTwoPi) r -= kTwoPi;
    bool sineNegative = angle < 0.0f;
    bool cosineNegative = false;
    if (r >= kPi) {
        r -= kPi;
        sineNegative = !sineNegative;
        cosineNegative = true;
    }
    float b = r;
    if (r >= kHalfPi) {
        b = kPi - r;
        cosineNegative = !cosineNegative;
    }
    return {b, sineNegative, cosineNegative};
}

}  // namespace trigonometry_detail

void SinCosApprox(float angle, float* sine, float* cosine) {
    using namespace trigonometry_detail;
    if (angle == 0.0f) {
        *sine = 0.0f;
        *cosine = 1.0f;
        return;
    }
    if (std::isinf(angle)) {
        *sine = *cosine = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    const Reduced r = Reduce(angle);
    if (r.b < kSineSwitch) {
        *sine = SineSeries(r.b, r.sineNegative);
        *cosine = CosineSeries(r.b, r.cosineNegative);
    } else if (r.b < kCosineSwitch) {
        *sine = CosineSeries(kHalfPi - r.b, r.sineNegative);
        *cosine = CosineSeries(r.b, r.cosineNegative);
    } else {
        *sine = CosineSeries(kHalfPi - r.b, r.sineNegative);
        *cosine = SineSeries(kHalfPi - r.b, r.cosineNegative);
    }
}

float SinApprox(float angle) {
    using namespace trigonometry_detail;
    if (angle == 0.0f) return 0.0f;
    if (std::isinf(angle)) return std::numeric_limits<float>::quiet_NaN();
    const Reduced r = Reduce(angle);
    return r.b < kSineSwitch ? SineSeries(r.b, r.sineNegative) : CosineSeries(kHalfPi - r.b, r.sineNegative);
}

float CosApprox(float angle) {
    using namespace trigonometry_detail;
    if (angle == 0.0f) return 1.0f;
    if (std::isinf(angle)) return std::numeric_limits<float>::quiet_NaN();
    const Reduced r = Reduce(angle);
    return r.b < kCosineSwitch ? CosineSeries(r.b, r.cosineNegative) : SineSeries(kHalfPi - r.b, r.cosineNegative);
}

} // namespace jxgl

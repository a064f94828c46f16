// Tests of engine/core/math/trigonometry.cpp: exact points, symmetry, the series switch
// points, whole turns, accuracy over the circle and the angles the reduction cannot take.

#include "engine/core/math/trigonometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace trigonometry_test {

namespace {

TEST(SinCosApprox, ExactPointsOfTheReduction) {
    float s = 9, c = 9;
    jxgl::SinCosApprox(0.0f, &s, &c);
    EXPECT_EQ(std::bit_cast<uint32_t>(s), 0u);
    EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(jxgl::SinApprox(0.0f), 0.0f);
    EXPECT_EQ(jxgl::CosApprox(0.0f), 1.0f);

    // One whole turn reduces to 0 by one subtraction.
    jxgl::SinCosApprox(jxgl::kTwoPi, &s, &c);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(c, 1.0f);

    // The negative branch of a series evaluated at 0 gives -0.0.
    EXPECT_EQ(std::bit_cast<uint32_t>(jxgl::SinApprox(jxgl::kPi)), 0x80000000u);
    EXPECT_EQ(std::bit_cast<uint32_t>(jxgl::CosApprox(jxgl::kHalfPi)), 0x80000000u);
}

TEST(SinCosApprox, OddSineEvenCosineBitForBit) {
    for (float x = -20.0f; x <= 20.0f; x += 0.0137f) {
        EXPECT_EQ(std::bit_cast<uint32_t>(jxgl::SinApprox(-x)), std::bit_cast<uint32_t>(-jxgl::SinApprox(x))) << x;
        EXPECT_EQ(jxgl::CosApprox(-x), jxgl::CosApprox(x)) << x;
    }
}

TEST(SinCosApprox, HalvesAgreeWithTheCombinedRoutineAndStayWithinTolerance) {
    for (float x = -7.0f; x <= 7.0f; x += 0.001f) {
        float s, c;
        jxgl::SinCosApprox(x, &s, &c);
        EXPECT_EQ(s, jxgl::SinApprox(x)) << x;
        EXPECT_EQ(c, jxgl::CosApprox(x)) << x;
        EXPECT_NEAR(s, std::sin(double(x)), 1.3e-5) << x;
        EXPECT_NEAR(c, std::cos(double(x)), 1.3e-5) << x;
    }
}

TEST(SinCosApprox, SwitchesSeriesAtTheSwitchPoints) {
    // Below the sine switch point the sine is the sine series, from it on the cosine series of
    // the complement: the two differ slightly, so the switch shows in the last bits.
    const auto sineSeries = [](float t) { return ((6.0f - t * t) * 20.0f + t * t * t * t) * t * 0.008333334f; };
    const auto cosineSeries = [](float t) {
        return ((30.0f - t * t) * (t * t * t * t + 360.0f) - 10080.0f) * 0.0013888889f;
    };
    const float belowSine = std::nextafter(0.6683185f, 0.0f);
    EXPECT_EQ(jxgl::SinApprox(belowSine), sineSeries(belowSine));
    EXPECT_EQ(jxgl::SinApprox(0.6683185f), cosineSeries(jxgl::kHalfPi - 0.6683185f));
    const float belowCosine = std::nextafter(0.9083185f, 0.0f);
    EXPECT_EQ(jxgl::CosApprox(belowCosine), cosineSeries(belowCosine));
    EXPECT_EQ(jxgl::CosApprox(0.9083185f), sineSeries(jxgl::kHalfPi - 0.9083185f));
    // Just below a quarter turn the sine comes from the cosine series.
    const float belowQuarter = std::nextafter(jxgl::kHalfPi, 0.0f);
    EXPECT_EQ(jxgl::SinApprox(belowQuarter), cosineSeries(jxgl::kHalfPi - belowQuarter));
}

TEST(SinCosApprox, EveryAngleEndsAndNonFiniteOnesGiveNaN) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float a : {inf, -inf, nan}) {
        float s, c;
        jxgl::SinCosApprox(a, &s, &c);
        EXPECT_TRUE(std::isnan(s) && std::isnan(c)) << a;
        EXPECT_TRUE(std::isnan(jxgl::SinApprox(a)));
        EXPECT_TRUE(std::isnan(jxgl::CosApprox(a)));
    }
    // Huge angles, where subtracting a turn no longer changes the value, still give a sine and
    // cosine on the unit circle.
    for (float a : {1.0e9f, -3.0e38f, std::numeric_limits<float>::max()}) {
        float s, c;
        jxgl::SinCosApprox(a, &s, &c);
        EXPECT_NEAR(s * s + c * c, 1.0f, 1e-4f) << a;
    }
}

}  // namespace

}  // namespace trigonometry_test

// Tests of engine/script/math/fcurve_functions.cpp: segments, extrapolation, clamping, the
// Size bound and the array form's early stop, through script structs.

#include "engine/script/math/fcurve_functions.h"

#include "tests/engine/script/math/math_call_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace fcurve_functions_test {

namespace {

using test::D;
using test::I;
using test::Ref;

struct Key {
    int32_t rightKind;
    float rightValue;
    float rightSlope = 0, leftSlope = 0;
};

// An FCurveStandard global "fc": Size, Extrapolation, ValueWhenNoKeys, clamps, FirstSegmentKind,
// KeyTimeData[16], Key01..Key16 (8 members each).
std::string Curve(int32_t size, int32_t extrapolation, std::vector<float> times, std::vector<Key> keys,
                  float minClamp = -1000, float maxClamp = 1000, float noKeys = 0) {
    std::string s = ".global fc struct:" + std::to_string(6 + 17 + 16 * 9) + "\n";
    s += ".global - int:" + std::to_string(size) + "\n.global - int:" + std::to_string(extrapolation) + "\n";
    s += ".global - dec:" + std::to_string(noKeys) + "\n.global - dec:" + std::to_string(minClamp) + "\n";
    s += ".global - dec:" + std::to_string(maxClamp) + "\n.global - int:0\n.global - array:16\n";
    times.resize(16, 0.0f);
    for (float t : times) s += ".global - dec:" + std::to_string(t) + "\n";
    keys.resize(16, Key{0, 0});
    for (const Key& k : keys) {
        s += ".global - struct:8\n.global - int:0\n.global - int:" + std::to_string(k.rightKind) + "\n";
        s += ".global - dec:0\n.global - dec:" + std::to_string(k.rightSlope) + "\n.global - dec:0\n";
        s += ".global - dec:" + std::to_string(k.leftSlope) + "\n.global - dec:" + std::to_string(k.rightValue) +
             "\n.global - dec:0\n";
    }
    return s;
}

TEST(FCurveFunctions, SegmentsExtrapolationAndClamps) {
    test::MathHarness h;
    struct Case {
        std::string curve;
        float time;
        bool hasValue;
        float value;
    } cases[] = {
        {Curve(2, 1, {0, 10}, {{0, 2}, {2, 4}}), 5, true, 3},
        {Curve(2, 1, {0, 10}, {{0, 2}, {2, 4}}), 0, true, 2},
        {Curve(2, 1, {0, 10}, {{0, 2}, {2, 4}}), 12, true, 4},
        {Curve(2, 2, {0, 10}, {{0, 2}, {2, 4}}), 12, false, 0},
        {Curve(2, 1, {0, 10}, {{1, 2}, {0, 4}}), 5, true, 2},
        {Curve(2, 1, {0, 10}, {{0, 2}, {3, 4}}), 5, true, 3},
        {Curve(2, 1, {0, 10}, {{0, 2}, {2, 4}}, -1000, 3), 8, true, 3},
        {Curve(0, 2, {}, {}, -1000, 1000, 6), 3, true, 6},
        {Curve(2, 1, {0, 10}, {{0, 2}, {7, 4}}), 5, false, 0},
        // A Size beyond the 16 keys is cut to 16.
        {Curve(1000, 1, {0, 10}, {{0, 2}, {2, 4}}), 5, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const test::MathResult r = h.Call("quon::math::FloatFCurve", {Ref("fc"), D(c.time)}, c.curve);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.values.size(), c.hasValue ? 1u : 0u);
        if (c.hasValue) {
            EXPECT_NEAR(r.Dec(0), c.value, 1e-5f);
        }
    }
}

TEST(FCurveFunctions, ArrayFormStopsAtTheFirstTimeWithoutAValue) {
    test::MathHarness h;
    const int32_t times = h.Floats({5, 12, 5}), out = h.Floats({-1, -1, -1});
    ASSERT_TRUE(h.Call("quon::math::FloatFCurveArray", {I(3), I(out), I(0), I(times), I(0), Ref("fc")},
                       Curve(2, 2, {0, 10}, {{0, 2}, {2, 4}})).ok);
    EXPECT_EQ(h.FloatData(out)[0], 3.0f);
    EXPECT_EQ(h.FloatData(out)[1], -1.0f);
    EXPECT_EQ(h.FloatData(out)[2], -1.0f);
    // A count past the time array writes nothing.
    ASSERT_TRUE(h.Call("quon::math::FloatFCurveArray", {I(4), I(out), I(0), I(times), I(0), Ref("fc")},
                       Curve(2, 1, {0, 10}, {{0, 2}, {2, 4}})).ok);
    EXPECT_EQ(h.FloatData(out)[1], -1.0f);
}

}  // namespace

}  // namespace fcurve_functions_test

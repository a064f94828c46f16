// Tests of engine/script/math/scalar_functions.cpp through the host-call interface: the
// tolerance rule, classification, rounding, powers of two, clamped arc functions, the
// element-wise forms and colour conversion, and operands that leave their arrays.

#include "engine/script/math/scalar_functions.h"

#include "tests/engine/script/math/math_call_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace scalar_functions_test {

namespace {

using test::B;
using test::D;
using test::I;
using test::MathHarness;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::nanf("");

TEST(ScalarFunctions, ToleranceTestsRaiseSmallTolerancesAndKeepNegativeOnes) {
    struct Case {
        const char* name;
        std::vector<test::MathArg> args;
        bool expected;
    } cases[] = {
        {"quon::math::IsNearlyEqual", {D(1.0f), D(1.00001f), D(0.0f)}, true},
        {"quon::math::IsNearlyEqual", {D(1.0f), D(1.00001f), D(-1e-7f)}, true},
        {"quon::math::IsNearlyEqual", {D(1.0f), D(1.1f), D(0.05f)}, false},
        {"quon::math::IsNotNearlyEqual", {D(1.0f), D(1.1f), D(0.05f)}, true},
        {"quon::math::IsNearlyEqual", {D(1.0f), D(1.0f), D(-0.5f)}, false},
        {"quon::math::IsNotNearlyEqual", {D(1.0f), D(1.0f), D(-0.5f)}, true},
        {"quon::math::IsNearlyZero", {D(kNaN), D(1.0f)}, false},
        {"quon::math::IsNotNearlyZero", {D(kNaN), D(1.0f)}, false},
        {"quon::math::IsNearlyZero", {D(0.5f), D(1.0f)}, true},
        {"quon::math::IsInfinity", {D(-kInf)}, true},
        {"quon::math::IsNumeric", {D(kInf)}, false},
        {"quon::math::IsNaN", {D(-kNaN)}, true},
        {"quon::math::IsNumeric", {D(3.0f)}, true},
    };
    MathHarness h;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::MathResult r = h.Call(c.name, c.args);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.values.size(), 1u);
        EXPECT_EQ(r.values[0].type, zor::ST_Boolean);
        EXPECT_EQ(r.values[0].payload != 0, c.expected);
    }
}

TEST(ScalarFunctions, IntegerResults) {
    struct Case {
        const char* name;
        std::vector<test::MathArg> args;
        int32_t expected;
    } cases[] = {
        {"quon::math::RoundF", {I(2), D(-2.5f)}, -2},
        {"quon::math::RoundF", {I(2), D(2.5f)}, 3},
        {"quon::math::RoundF", {I(0), D(-0.5f)}, 0},
        {"quon::math::RoundF", {I(1), D(-0.5f)}, -1},
        {"quon::math::RoundF", {I(7), D(3.3f)}, 0},
        {"quon::math::RoundF", {I(0), D(3e9f)}, INT32_MIN},
        {"quon::math::CastDecimalToInteger", {D(-2.7f)}, -2},
        {"quon::math::CastDecimalToInteger", {D(kNaN)}, INT32_MIN},
        {"quon::math::RoundUpToPowerOf2", {I(0)}, 0},
        {"quon::math::RoundUpToPowerOf2", {I(1)}, 1},
        {"quon::math::RoundUpToPowerOf2", {I(3)}, 4},
        {"quon::math::RoundUpToPowerOf2", {I(1073741825)}, INT32_MIN},
        {"quon::math::RoundUpToPowerOf2", {I(-4)}, INT32_MIN},
        {"quon::math::RoundDownToPowerOf2", {I(1)}, 1},
        {"quon::math::RoundDownToPowerOf2", {I(1000)}, 512},
        {"quon::math::RoundDownToPowerOf2", {I(-1)}, INT32_MIN},
        {"quon::math::RoundDownToPowerOf2", {I(0)}, 0},
    };
    MathHarness h;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::MathResult r = h.Call(c.name, c.args);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.values.size(), 1u);
        EXPECT_EQ(r.Int(0), c.expected);
    }
}

TEST(ScalarFunctions, DecimalResults) {
    struct Case {
        const char* name;
        std::vector<test::MathArg> args;
        float expected;
    } cases[] = {
        {"quon::math::ArccosF", {D(2.0f)}, 0.0f},
        {"quon::math::ArcsinF", {D(-3.0f)}, -1.5707964f},
        {"quon::math::SinF", {D(0.0f)}, 0.0f},
        {"quon::math::CosF", {D(0.0f)}, 1.0f},
        {"quon::math::SelF", {D(-0.0f), D(1.0f), D(2.0f)}, 1.0f},
        {"quon::math::SelF", {D(kNaN), D(1.0f), D(2.0f)}, 2.0f},
        {"quon::math::LogF", {D(8.0f), D(2.0f)}, 3.0f},
        {"quon::math::AbsF", {D(-4.0f)}, 4.0f},
        {"quon::math::RecipSqrtF", {D(4.0f)}, 0.5f},
        {"quon::math::PowF", {D(2.0f), D(10.0f)}, 1024.0f},
        // An integer where a decimal belongs is not converted: the body computes with 0.
        {"quon::math::SqrtF", {I(16)}, 0.0f},
    };
    MathHarness h;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::MathResult r = h.Call(c.name, c.args);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.values.size(), 1u);
        EXPECT_NEAR(r.Dec(0), c.expected, 1e-6f);
    }
    const test::MathResult both = h.Call("quon::math::SinCosF", {D(0.0f)});
    ASSERT_EQ(both.values.size(), 2u);
    EXPECT_EQ(both.Dec(0), 0.0f);
    EXPECT_EQ(both.Dec(1), 1.0f);
    // Angles the reduction cannot take still end, with NaN.
    const test::MathResult inf = h.Call("quon::math::SinF", {D(kInf)});
    ASSERT_TRUE(inf.ok);
    EXPECT_TRUE(std::isnan(inf.Dec(0)));
}

TEST(ScalarFunctions, ElementWiseFunctionsWriteEveryComponent) {
    MathHarness h;
    const int32_t in = h.Vectors({{4, 9, 16, 25}, {0, 2, -1, 1}});
    const int32_t out = h.Vectors({{}, {}});
    ASSERT_TRUE(h.Call("quon::math::SqrtV", {I(2), I(out), I(0), I(in), I(0)}).ok);
    const jxgl::S_FLOAT_VECTOR4* o = h.VectorData(out);
    EXPECT_EQ(o[0].x, 2.0f);
    EXPECT_EQ(o[0].w, 5.0f);
    EXPECT_TRUE(std::isnan(o[1].z));
    // The arc functions of the V forms do not clamp.
    ASSERT_TRUE(h.Call("quon::math::ArccosV", {I(2), I(out), I(0), I(in), I(0)}).ok);
    EXPECT_TRUE(std::isnan(o[1].y));
    EXPECT_NEAR(o[1].w, 0.0f, 1e-7f);

    const int32_t sines = h.Vectors({{}}), cosines = h.Vectors({{}}), angles = h.Vectors({{0, 1.5707964f, 3.1415927f, 1}});
    ASSERT_TRUE(h.Call("quon::math::SinCosV", {I(1), I(sines), I(0), I(cosines), I(0), I(angles), I(0)}).ok);
    EXPECT_EQ(h.VectorData(sines)[0].x, 0.0f);
    EXPECT_EQ(h.VectorData(cosines)[0].x, 1.0f);
    EXPECT_NEAR(h.VectorData(sines)[0].y, 1.0f, 1.3e-5f);
}

TEST(ScalarFunctions, ColourConversions) {
    MathHarness h;
    const int32_t rgb = h.Vectors({{1, 0, 0, 0.5f}, {0.5f, 0.5f, 0.5f, 2}, {0, 0, 0, 3}});
    const int32_t hsv = h.Vectors({{}, {}, {}});
    ASSERT_TRUE(h.Call("quon::math::ColorRGBToHSV", {I(3), I(hsv), I(0), I(rgb), I(0)}).ok);
    const jxgl::S_FLOAT_VECTOR4* o = h.VectorData(hsv);
    EXPECT_EQ(o[0].x, 0.0f);
    EXPECT_EQ(o[0].y, 1.0f);
    EXPECT_EQ(o[0].z, 1.0f);
    EXPECT_EQ(o[0].w, 0.5f);
    EXPECT_EQ(o[1].y, 0.0f);
    EXPECT_EQ(o[2].w, 3.0f);
    const int32_t wholeTurn = h.Vectors({{1.0f, 1, 1, 7}});
    ASSERT_TRUE(h.Call("quon::math::ColorHSVToRGB", {I(1), I(hsv), I(0), I(wholeTurn), I(0)}).ok);
    EXPECT_EQ(o[0].x, 1.0f);
    EXPECT_EQ(o[0].y, 0.0f);
    EXPECT_EQ(o[0].z, 0.0f);
    EXPECT_EQ(o[0].w, 7.0f);
}

TEST(ScalarFunctions, SpansOutsideTheirArraysChangeNothing) {
    MathHarness h;
    const int32_t in = h.Vectors({{4, 4, 4, 4}, {9, 9, 9, 9}});
    const int32_t out = h.Vectors({{1, 1, 1, 1}, {1, 1, 1, 1}});
    const std::vector<std::vector<test::MathArg>> bad = {
        {I(3), I(out), I(0), I(in), I(0)},          // count past both arrays
        {I(2), I(out), I(1), I(in), I(0)},          // the output span leaves its array
        {I(2), I(out), I(0), I(in), I(1)},          // the input span leaves its array
        {I(1), I(out), I(-1), I(in), I(0)},         // negative index
        {I(1), I(out + 8), I(0), I(in), I(0)},      // a handle that names no array
        {I(1), I(out), I(0), I(-1), I(0)},          // a negative handle
        {I(1), I(out), I(0), I(in), I(0x7FFFFFFF)}, // an index far beyond the array
        {I(0x7FFFFFFF), I(out), I(0), I(in), I(0)}, // a count far beyond the arrays
    };
    for (const auto& args : bad) {
        ASSERT_TRUE(h.Call("quon::math::SqrtV", args).ok);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(h.VectorData(out)[i].x, 1.0f);
    }
    ASSERT_TRUE(h.Call("quon::math::SqrtV", {I(2), I(out), I(0), I(in), I(0)}).ok);
    EXPECT_EQ(h.VectorData(out)[1].x, 3.0f);
}

}  // namespace

}  // namespace scalar_functions_test

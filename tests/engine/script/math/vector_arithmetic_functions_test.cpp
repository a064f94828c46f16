// Tests of engine/script/math/vector_arithmetic_functions.cpp: the divisor rule, strides and
// broadcasts, the w rules of the XYZ forms, the selector functions and the fills.

#include "engine/script/math/vector_arithmetic_functions.h"

#include "tests/engine/script/math/math_call_harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vector_arithmetic_functions_test {

namespace {

using test::D;
using test::I;
using V = jxgl::S_FLOAT_VECTOR4;

void ExpectVector(const V& v, float x, float y, float z, float w) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, w);
}

TEST(VectorArithmeticFunctions, DivisorRule) {
    EXPECT_TRUE(quon::script_math::IsZeroDivisor(-0.5f));
    EXPECT_TRUE(quon::script_math::IsZeroDivisor(-0.0f));
    EXPECT_TRUE(quon::script_math::IsZeroDivisor(0.0f));
    EXPECT_FALSE(quon::script_math::IsZeroDivisor(-1.0f));
    EXPECT_FALSE(quon::script_math::IsZeroDivisor(0.5f));
    EXPECT_FALSE(quon::script_math::IsZeroDivisor(std::nanf("")));

    test::MathHarness h;
    const int32_t a = h.Vectors({{1, 1, 1, 1}});
    const int32_t b = h.Vectors({{-0.5f, 0.5f, -1.0f, 0.0f}});
    const int32_t out = h.Vectors({{9, 9, 9, 9}});
    ASSERT_TRUE(h.Call("quon::math::VectorBasicOperation", {I(1), I(out), I(0), I(a), I(0), I(b), I(0), I(3)}).ok);
    ExpectVector(h.VectorData(out)[0], 0, 2, -1, 0);
    h.VectorData(out)[0] = {9, 9, 9, 9};
    ASSERT_TRUE(h.Call("quon::math::VectorBasicOperation", {I(1), I(out), I(0), I(a), I(0), I(b), I(0), I(7)}).ok);
    ExpectVector(h.VectorData(out)[0], 0, 2, -1, 9);  // DIVIDE_XYZ leaves w
    ASSERT_TRUE(h.Call("quon::math::VectorBasicOperation", {I(1), I(out), I(0), I(a), I(0), I(b), I(0), I(4)}).ok);
    ExpectVector(h.VectorData(out)[0], 0.5f, 1.5f, 0, 1);  // ADD_XYZ copies in1's w
    h.VectorData(out)[0] = {9, 9, 9, 9};
    ASSERT_TRUE(h.Call("quon::math::VectorBasicOperation", {I(1), I(out), I(0), I(a), I(0), I(b), I(0), I(-1)}).ok);
    ExpectVector(h.VectorData(out)[0], 9, 9, 9, 9);  // unknown type writes nothing
}

TEST(VectorArithmeticFunctions, StridesBroadcastAndTheirSpansAreChecked) {
    test::MathHarness h;
    const int32_t a = h.Vectors({{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}});
    const int32_t b = h.Vectors({{10, 20, 30, 40}});
    const int32_t out = h.Vectors({{}, {}, {}});
    ASSERT_TRUE(h.Call("quon::math::VectorBasicOperation", {I(3), I(out), I(0), I(a), I(0), I(b), I(0), I(0), I(1), I(0)}).ok);
    ExpectVector(h.VectorData(out)[2], 13, 23, 33, 43);
    // With stride 1 for b the span of three elements leaves b's one-element array: nothing written.
    h.VectorData(out)[2] = {};
    ASSERT_TRUE(h.Call("quon::math::VectorBasicOperation", {I(3), I(out), I(0), I(a), I(0), I(b), I(0), I(0), I(1), I(1)}).ok);
    ExpectVector(h.VectorData(out)[2], 0, 0, 0, 0);
    // A stride of 2 over three elements reaches element 4 of a three-element array.
    ASSERT_TRUE(h.Call("quon::math::VectorBasicOperation", {I(2), I(out), I(0), I(a), I(0), I(b), I(0), I(0), I(2), I(0)}).ok);
    ExpectVector(h.VectorData(out)[1], 13, 23, 33, 43);
    h.VectorData(out)[0] = {};
    ASSERT_TRUE(h.Call("quon::math::VectorBasicOperation", {I(3), I(out), I(0), I(a), I(0), I(b), I(0), I(0), I(2), I(0)}).ok);
    ExpectVector(h.VectorData(out)[0], 0, 0, 0, 0);
}

TEST(VectorArithmeticFunctions, ScalingByDecimalsAndDecimalArrays) {
    test::MathHarness h;
    const int32_t in = h.Vectors({{1, 2, 3, 4}, {5, 6, 7, 8}});
    const int32_t out = h.Vectors({{9, 9, 9, 9}, {9, 9, 9, 9}});
    ASSERT_TRUE(h.Call("quon::math::VectorScaleDivide", {I(2), I(out), I(0), I(in), I(0), D(0.0f)}).ok);
    ExpectVector(h.VectorData(out)[1], 0, 0, 0, 0);
    h.VectorData(out)[0] = {9, 9, 9, 9};
    ASSERT_TRUE(h.Call("quon::math::VectorScaleDivideXYZ", {I(1), I(out), I(0), I(in), I(0), D(-0.25f)}).ok);
    ExpectVector(h.VectorData(out)[0], 0, 0, 0, 9);
    ASSERT_TRUE(h.Call("quon::math::VectorScaleW", {I(1), I(out), I(0), I(in), I(0), D(2.0f)}).ok);
    ExpectVector(h.VectorData(out)[0], 1, 2, 3, 8);
    ASSERT_TRUE(h.Call("quon::math::VectorScaleSubtractXYZ", {I(1), I(out), I(0), I(in), I(0), I(in), I(1), D(1.0f)}).ok);
    ExpectVector(h.VectorData(out)[0], -4, -4, -4, 4);

    const int32_t ones = h.Vectors({{1, 1, 1, 1}});
    const int32_t add = h.Vectors({{2, 0, 0, 0}});
    const int32_t three = h.Floats({3.0f}), zero = h.Floats({0.0f});
    ASSERT_TRUE(h.Call("quon::math::VectorScaleAddFloat",
                       {I(1), I(out), I(0), I(ones), I(0), I(three), I(0), I(add), I(0), I(0)}).ok);
    ExpectVector(h.VectorData(out)[0], 7, 1, 1, 1);
    h.VectorData(out)[0] = {9, 9, 9, 9};
    ASSERT_TRUE(h.Call("quon::math::VectorScaleAddFloat",
                       {I(1), I(out), I(0), I(ones), I(0), I(three), I(0), I(add), I(0), I(2)}).ok);
    ExpectVector(h.VectorData(out)[0], 9, 9, 9, 3);
    ASSERT_TRUE(h.Call("quon::math::VectorScaleAddFloat",
                       {I(1), I(out), I(0), I(ones), I(0), I(zero), I(0), I(add), I(0), I(4)}).ok);
    ExpectVector(h.VectorData(out)[0], 1, 1, 1, 1);
    ASSERT_TRUE(h.Call("quon::math::VectorScaleAddFloat",
                       {I(1), I(out), I(0), I(ones), I(0), I(zero), I(0), I(add), I(0), I(6)}).ok);
    EXPECT_EQ(h.VectorData(out)[0].w, 0.0f);  // DIVIDE_W by zero: the add-vector's w
    ASSERT_TRUE(h.Call("quon::math::VectorScaleFloat", {I(1), I(out), I(0), I(in), I(0), I(zero), I(0), I(4)}).ok);
    ExpectVector(h.VectorData(out)[0], 0, 0, 0, 0);

    // The matrix types scale whole 64-byte matrices; a matrix span must fit its array.
    const int32_t matrix = h.Vectors({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}});
    const int32_t scaled = h.Vectors({{}, {}, {}, {}});
    const int32_t two = h.Floats({2.0f});
    ASSERT_TRUE(h.Call("quon::math::VectorScaleFloat", {I(1), I(scaled), I(0), I(matrix), I(0), I(two), I(0), I(3)}).ok);
    ExpectVector(h.VectorData(scaled)[3], 8, 10, 12, 2);
    h.VectorData(scaled)[3] = {};
    ASSERT_TRUE(h.Call("quon::math::VectorScaleFloat", {I(1), I(scaled), I(0), I(matrix), I(1), I(two), I(0), I(3)}).ok);
    ExpectVector(h.VectorData(scaled)[3], 0, 0, 0, 0);
}

TEST(VectorArithmeticFunctions, FillsAndFusedForms) {
    test::MathHarness h;
    const int32_t out = h.Vectors({{}, {}});
    for (const char* name : {"quon::math::VectorUnitW", "quon::math::VectorZeroHomo"}) {
        ASSERT_TRUE(h.Call(name, {I(2), I(out), I(0)}).ok);
        ExpectVector(h.VectorData(out)[1], 0, 0, 0, 1);
    }
    ASSERT_TRUE(h.Call("quon::math::VectorZero", {I(0), I(out), I(0)}).ok);
    ExpectVector(h.VectorData(out)[1], 0, 0, 0, 1);  // n = 0 writes nothing
    const int32_t a = h.Vectors({{2, 2, 2, 2}}), b = h.Vectors({{3, 3, 3, 3}}), c = h.Vectors({{1, 1, 1, 1}});
    ASSERT_TRUE(h.Call("quon::math::VectorNegativeMultiplySubtract", {I(1), I(out), I(0), I(a), I(0), I(b), I(0), I(c), I(0)}).ok);
    ExpectVector(h.VectorData(out)[0], -5, -5, -5, -5);
    const int32_t nan = h.Vectors({{1, std::nanf(""), 2, 2}}), other = h.Vectors({{0, 5, std::nanf(""), 2}});
    ASSERT_TRUE(h.Call("quon::math::VectorMax", {I(1), I(out), I(0), I(nan), I(0), I(other), I(0)}).ok);
    EXPECT_EQ(h.VectorData(out)[0].x, 1.0f);
    EXPECT_EQ(h.VectorData(out)[0].y, 5.0f);
    EXPECT_TRUE(std::isnan(h.VectorData(out)[0].z));
}

}  // namespace

}  // namespace vector_arithmetic_functions_test

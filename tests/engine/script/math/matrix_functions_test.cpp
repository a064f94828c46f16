// Tests of engine/script/math/matrix_functions.cpp: the product order, the inverse that
// leaves a singular input's output untouched, rows and columns, the decomposition and its
// option handling, and local rotations in degrees.

#include "engine/script/math/matrix_functions.h"

#include "tests/engine/script/math/math_call_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace matrix_functions_test {

namespace {

using test::D;
using test::I;
using V = jxgl::S_FLOAT_VECTOR4;

std::vector<V> Identity() { return {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}; }

TEST(MatrixFunctions, MultiplyAppliesTheSecondOperandFirst) {
    test::MathHarness h;
    std::vector<V> translate = Identity();
    translate[3] = {1, 0, 0, 1};
    const int32_t in1 = h.Vectors(translate);
    const int32_t in2 = h.Vectors(Identity());
    ASSERT_TRUE(h.Call("quon::math::MatrixRotationZ", {I(1), I(in2), I(0), D(1.5707964f)}).ok);
    const int32_t out = h.Vectors(std::vector<V>(4));
    ASSERT_TRUE(h.Call("quon::math::MatrixMultiply", {I(1), I(out), I(0), I(in1), I(0), I(in2), I(0)}).ok);
    const int32_t point = h.Vectors({{1, 0, 0, 1}}), moved = h.Vectors({{}});
    ASSERT_TRUE(h.Call("quon::math::VectorTransform", {I(1), I(moved), I(0), I(out), I(0), I(point), I(0)}).ok);
    EXPECT_NEAR(h.VectorData(moved)[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(h.VectorData(moved)[0].y, 1.0f, 1e-5f);
}

TEST(MatrixFunctions, SingularAffineInverseLeavesTheOutput) {
    test::MathHarness h;
    const int32_t in = h.Vectors({{1, 0, 0, 0}, {2, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    const int32_t out = h.Vectors({{5, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 5}});
    for (const char* name : {"quon::math::MatrixInverseAffine", "quon::math::MatrixInverse3x3"}) {
        ASSERT_TRUE(h.Call(name, {I(1), I(out), I(0), I(in), I(0)}).ok);
        for (int r = 0; r < 4; ++r) EXPECT_EQ(h.VectorData(out)[r].x, 5.0f) << name;
    }
    const test::MathResult det = h.Call("quon::math::MatrixDeterminant", {I(1), I(in), I(0)});
    ASSERT_EQ(det.values.size(), 1u);
    EXPECT_EQ(det.Dec(0), 0.0f);
    std::vector<V> mirror = Identity();
    mirror[0].x = -1;
    const test::MathResult orth = h.Call("quon::math::MatrixIsOrthogonal", {I(1), I(h.Vectors(mirror)), I(0)});
    EXPECT_EQ(orth.values[0].payload, 1u);
}

TEST(MatrixFunctions, RowsColumnsAndExtractScale) {
    test::MathHarness h;
    std::vector<V> m = Identity();
    m[3] = {5, 6, 7, 1};
    const int32_t in = h.Vectors(m);
    const int32_t o1 = h.Vectors({{}}), o2 = h.Vectors({{}}), o3 = h.Vectors({{}}), o4 = h.Vectors({{}});
    ASSERT_TRUE(h.Call("quon::math::MatrixGetVectors",
                       {I(1), I(o1), I(0), I(o2), I(0), I(o3), I(0), I(o4), I(0), I(in), I(0), I(1)}).ok);
    EXPECT_EQ(h.VectorData(o1)[0].w, 5.0f);
    ASSERT_TRUE(h.Call("quon::math::MatrixGetVectors",
                       {I(1), I(o1), I(0), I(o2), I(0), I(o3), I(0), I(o4), I(0), I(in), I(0), I(7)}).ok);
    EXPECT_EQ(h.VectorData(o4)[0].y, 6.0f);
    const int32_t scale = h.Vectors({{0, 0, 0, 9}});
    m[0] = {0, 3, 4, 0};
    ASSERT_TRUE(h.Call("quon::math::MatrixExtractScale", {I(1), I(scale), I(0), I(h.Vectors(m)), I(0)}).ok);
    EXPECT_EQ(h.VectorData(scale)[0].x, 5.0f);
    EXPECT_EQ(h.VectorData(scale)[0].w, 9.0f);
}

TEST(MatrixFunctions, ToSRTWritesOnlyWhatIsAskedAndStopsAtAnUnknownOption) {
    test::MathHarness h;
    std::vector<V> two = Identity();
    two[3] = {1, 2, 3, 1};
    two.insert(two.end(), two.begin(), two.end());
    const int32_t in = h.Vectors(two);
    const int32_t s = h.Vectors({{}, {}}), r = h.Vectors({{0, 0, 0, 8}, {0, 0, 0, 8}}), t = h.Vectors({{}, {}});
    ASSERT_TRUE(h.Call("quon::math::MatrixToSRT", {I(2), I(0), I(0), I(0), I(0), I(t), I(0), I(in), I(0), I(0)}).ok);
    EXPECT_EQ(h.VectorData(t)[1].z, 3.0f);
    ASSERT_TRUE(h.Call("quon::math::MatrixToSRT", {I(2), I(s), I(0), I(r), I(0), I(t), I(0), I(in), I(0), I(0)}).ok);
    EXPECT_EQ(h.VectorData(r)[0].w, 8.0f) << "option 0 leaves w";
    h.VectorData(s)[1] = {};
    ASSERT_TRUE(h.Call("quon::math::MatrixToSRT", {I(2), I(s), I(0), I(r), I(0), I(t), I(0), I(in), I(0), I(3)}).ok);
    EXPECT_EQ(h.VectorData(s)[0].x, 1.0f);
    EXPECT_EQ(h.VectorData(s)[1].x, 0.0f) << "stops after element 0's scale";
    ASSERT_TRUE(h.Call("quon::math::MatrixToSRT", {I(2), I(s), I(0), I(r), I(0), I(t), I(0), I(in), I(0), I(1)}).ok);
    EXPECT_EQ(h.VectorData(r)[1].w, 1.0f);
}

TEST(MatrixFunctions, LocalRotationInDegreesMatchesRadians) {
    test::MathHarness h;
    const int32_t in = h.Vectors(Identity());
    const int32_t a = h.Vectors(std::vector<V>(4)), b = h.Vectors(std::vector<V>(4));
    ASSERT_TRUE(h.Call("quon::math::MatrixLocalRotateXAngleDegree", {I(1), I(a), I(0), I(in), I(0), D(90.0f)}).ok);
    ASSERT_TRUE(h.Call("quon::math::MatrixLocalRotateXAngle", {I(1), I(b), I(0), I(in), I(0), D(1.5707964f)}).ok);
    EXPECT_EQ(std::memcmp(h.VectorData(a), h.VectorData(b), 64), 0);
    // A zero axis builds the identity instead of asserting.
    const int32_t zero = h.Vectors({{0, 0, 0, 0}});
    ASSERT_TRUE(h.Call("quon::math::MatrixRotationAxisAngle", {I(1), I(a), I(0), I(zero), I(0), D(1.0f)}).ok);
    EXPECT_EQ(h.VectorData(a)[1].y, 1.0f);
    EXPECT_EQ(h.VectorData(a)[1].z, 0.0f);
}

}  // namespace

}  // namespace matrix_functions_test

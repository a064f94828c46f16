// Tests of engine/script/math/vector_geometry_functions.cpp: normalisation, dots with and
// without the optional arguments, projections, plane crossings, lengths and transforms.

#include "engine/script/math/vector_geometry_functions.h"

#include "tests/engine/script/math/math_call_harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vector_geometry_functions_test {

namespace {

using test::D;
using test::I;

TEST(VectorGeometryFunctions, NormaliseProjectAndCross) {
    test::MathHarness h;
    const int32_t in = h.Vectors({{3, 0, 4, 7}, {0, 0, 0, 2}});
    const int32_t out = h.Vectors({{}, {}});
    ASSERT_TRUE(h.Call("quon::math::VectorNormalize", {I(1), I(out), I(0), I(in), I(0)}).ok);
    EXPECT_NEAR(h.VectorData(out)[0].x, 0.6f, 1e-6f);
    EXPECT_EQ(h.VectorData(out)[0].w, 7.0f);
    ASSERT_TRUE(h.Call("quon::math::Vector4Normalize", {I(1), I(out), I(0), I(in), I(1)}).ok);
    EXPECT_EQ(h.VectorData(out)[0].w, 1.0f);

    const int32_t unit = h.Vectors({{0, 1, 0, 0}}), v = h.Vectors({{3, 4, 5, 6}});
    ASSERT_TRUE(h.Call("quon::math::VectorProjectPerpendicular", {I(1), I(out), I(0), I(unit), I(0), I(v), I(0)}).ok);
    EXPECT_EQ(h.VectorData(out)[0].x, 3.0f);
    EXPECT_EQ(h.VectorData(out)[0].y, 0.0f);
    EXPECT_EQ(h.VectorData(out)[0].w, 6.0f);

    const int32_t x = h.Vectors({{1, 0, 0, 9}}), ys = h.Vectors({{0, 1, 0, 9}, {0, 0, 1, 9}});
    ASSERT_TRUE(h.Call("quon::math::VectorCross", {I(2), I(out), I(0), I(x), I(0), I(ys), I(0), I(0), I(1)}).ok);
    EXPECT_EQ(h.VectorData(out)[0].z, 1.0f);
    EXPECT_EQ(h.VectorData(out)[1].y, -1.0f);
    EXPECT_EQ(h.VectorData(out)[1].w, 0.0f);
}

TEST(VectorGeometryFunctions, DotTakesItsOptionalArgumentsByCount) {
    test::MathHarness h;
    const int32_t v = h.Vectors({{1, 2, 3, 4}});
    EXPECT_EQ(h.Call("quon::math::VectorDot", {I(1), I(v), I(0), I(v), I(0)}).Dec(0), 14.0f);
    EXPECT_EQ(h.Call("quon::math::VectorDot", {I(1), I(v), I(0), I(v), I(0), I(1)}).Dec(0), 30.0f);
    const int32_t out = h.Floats({0});
    const test::MathResult r = h.Call("quon::math::VectorDot", {I(1), I(v), I(0), I(v), I(0), I(1), I(1), I(1), I(out), I(0)});
    EXPECT_EQ(r.Dec(0), 30.0f);
    EXPECT_EQ(h.FloatData(out)[0], 30.0f);
}

TEST(VectorGeometryFunctions, PlaneCrossingsAndDistances) {
    test::MathHarness h;
    const int32_t plane = h.Vectors({{0, 1, 0, -2}, {0, 1, 0, -2}});
    const int32_t p1 = h.Vectors({{0, 0, 0, 1}, {0, 0, 0, 1}}), p2 = h.Vectors({{0, 4, 0, 1}, {1, 0, 0, 1}});
    const int32_t out = h.Vectors({{}, {7, 7, 7, 7}});
    const test::MathResult r =
        h.Call("quon::math::VectorIntersectPlaneLine", {I(2), I(out), I(0), I(plane), I(0), I(p1), I(0), I(p2), I(0)});
    ASSERT_EQ(r.values.size(), 4u);
    EXPECT_EQ(r.values[0].payload, 1u);
    EXPECT_EQ(r.Dec(1), 0.5f);
    EXPECT_EQ(r.values[2].payload, 0u);
    EXPECT_EQ(r.Dec(3), 0.0f);
    EXPECT_EQ(h.VectorData(out)[0].y, 2.0f);
    EXPECT_EQ(h.VectorData(out)[1].x, 7.0f) << "a parallel line leaves the output";

    const int32_t a = h.Vectors({{0, 0, 0, 0}}), b = h.Vectors({{2, 0, 0, 0}}), c = h.Vectors({{1, 1, 0, 0}});
    const test::MathResult d = h.Call("quon::math::LengthBetween", {I(1), I(a), I(0), I(b), I(0), I(c), I(0)});
    ASSERT_EQ(d.values.size(), 2u);
    EXPECT_EQ(d.Dec(0), 1.0f);
    EXPECT_EQ(d.Dec(1), 0.5f);
}

TEST(VectorGeometryFunctions, TransformsReadMatricesFourRowsApart) {
    test::MathHarness h;
    const int32_t m = h.Vectors({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1},
                                 {2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}});
    const int32_t v = h.Vectors({{1, 1, 1, 1}, {1, 1, 1, 5}});
    const int32_t out = h.Vectors({{}, {}});
    ASSERT_TRUE(h.Call("quon::math::VectorTransform", {I(2), I(out), I(0), I(m), I(0), I(v), I(0)}).ok);
    EXPECT_EQ(h.VectorData(out)[0].z, 4.0f);
    EXPECT_EQ(h.VectorData(out)[1].x, 2.0f);
    EXPECT_EQ(h.VectorData(out)[1].w, 5.0f);
    ASSERT_TRUE(h.Call("quon::math::VectorTransformNormal", {I(1), I(out), I(0), I(m), I(0), I(v), I(1)}).ok);
    EXPECT_EQ(h.VectorData(out)[0].x, 1.0f);
    EXPECT_EQ(h.VectorData(out)[0].w, 5.0f);
    // Two matrices from row 4 on need rows 4..11 of an eight-row array: refused.
    h.VectorData(out)[0] = {};
    ASSERT_TRUE(h.Call("quon::math::VectorTransform", {I(2), I(out), I(0), I(m), I(4), I(v), I(0)}).ok);
    EXPECT_EQ(h.VectorData(out)[0].x, 0.0f);
}

}  // namespace

}  // namespace vector_geometry_functions_test

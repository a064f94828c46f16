// Tests of engine/script/math/projection_functions.cpp: projections by clip flag, the screen
// matrix, look-at, shadow and plane functions.

#include "engine/script/math/projection_functions.h"

#include "tests/engine/script/math/math_call_harness.h"

#include <gtest/gtest.h>

namespace projection_functions_test {

namespace {

using test::D;
using test::I;
using V = jxgl::S_FLOAT_VECTOR4;

TEST(ProjectionFunctions, ProjectionsAndScreen) {
    test::MathHarness h;
    const int32_t m = h.Vectors(std::vector<V>(4));
    ASSERT_TRUE(h.Call("quon::math::MatrixPerspectiveFovRH", {I(1), I(m), I(0), D(1.5707964f), D(2), D(1), D(101), I(2), D(1)}).ok);
    const V* r = h.VectorData(m);
    EXPECT_NEAR(r[1].y, 1.0f, 1e-6f);
    EXPECT_NEAR(r[0].x, 0.5f, 1e-6f);
    EXPECT_NEAR(r[2].z, -1.01f, 1e-6f);
    EXPECT_NEAR(r[3].z, -1.01f, 1e-6f);
    EXPECT_EQ(r[2].w, -1.0f);
    ASSERT_TRUE(h.Call("quon::math::MatrixPerspectiveFovRH", {I(1), I(m), I(0), D(1.5707964f), D(2), D(1), D(101), I(0), D(1)}).ok);
    EXPECT_NEAR(r[2].z, -1.02f, 1e-6f);
    EXPECT_NEAR(r[3].z, -2.02f, 1e-5f);
    ASSERT_TRUE(h.Call("quon::math::MatrixOrthoRH", {I(1), I(m), I(0), D(2), D(2), D(0), D(10), I(2), D(2)}).ok);
    EXPECT_EQ(r[0].x, 1.0f);
    EXPECT_NEAR(r[2].z, -0.1f, 1e-7f);
    EXPECT_EQ(r[3].z, 0.0f);
    EXPECT_EQ(r[3].w, 0.5f);
    ASSERT_TRUE(h.Call("quon::math::MatrixScreen", {I(1), I(m), I(0), D(1920), D(1080), D(960), D(540), D(0), D(1), I(2)}).ok);
    EXPECT_EQ(-1.0f * r[0].x + r[3].x, 0.0f);
    EXPECT_EQ(-1.0f * r[1].y + r[3].y, 1080.0f);
}

TEST(ProjectionFunctions, ViewShadowAndPlanes) {
    test::MathHarness h;
    const int32_t m = h.Vectors(std::vector<V>(4));
    const int32_t eye = h.Vectors({{0, 0, 5, 1}}), at = h.Vectors({{0, 0, 0, 1}}), up = h.Vectors({{0, 1, 0, 0}});
    ASSERT_TRUE(h.Call("quon::math::MatrixLookAtRH", {I(1), I(m), I(0), I(eye), I(0), I(at), I(0), I(up), I(0)}).ok);
    EXPECT_EQ(h.VectorData(m)[0].x, 1.0f);
    EXPECT_EQ(h.VectorData(m)[3].z, -5.0f);

    const int32_t light = h.Vectors({{0, 1, 0, 0}}), plane = h.Vectors({{0, 1, 0, 0}});
    ASSERT_TRUE(h.Call("quon::math::MatrixShadow", {I(1), I(m), I(0), I(light), I(0), I(plane), I(0)}).ok);
    const int32_t p = h.Vectors({{3, 7, 2, 1}}), out = h.Vectors({{}});
    ASSERT_TRUE(h.Call("quon::math::VectorTransform", {I(1), I(out), I(0), I(m), I(0), I(p), I(0)}).ok);
    EXPECT_EQ(h.VectorData(out)[0].x, 3.0f);
    EXPECT_EQ(h.VectorData(out)[0].y, 0.0f);
    EXPECT_EQ(h.VectorData(out)[0].w, 1.0f);

    const int32_t a = h.Vectors({{0, 0, 0, 1}, {0, 0, 0, 1}}), b = h.Vectors({{1, 0, 0, 1}, {1, 0, 0, 1}});
    const int32_t c = h.Vectors({{0, 1, 0, 1}, {2, 0, 0, 1}}), planes = h.Vectors({{}, {}});
    ASSERT_TRUE(h.Call("quon::math::PlaneCreateByPoints", {I(2), I(planes), I(0), I(a), I(0), I(b), I(0), I(c), I(0)}).ok);
    EXPECT_EQ(h.VectorData(planes)[0].z, 1.0f);
    EXPECT_EQ(h.VectorData(planes)[1].z, 0.0f) << "collinear points give the zero plane";
    const test::MathResult dots = h.Call("quon::math::PlaneDot", {I(2), I(planes), I(0), I(a), I(0)});
    EXPECT_EQ(dots.values.size(), 2u);
    const int32_t zero = h.Vectors({{0, 0, 0, 3}});
    ASSERT_TRUE(h.Call("quon::math::PlaneNormalize", {I(1), I(planes), I(0), I(zero), I(0)}).ok);
    EXPECT_EQ(h.VectorData(planes)[0].w, 0.0f) << "a zero normal gives zeros, not infinities";
}

}  // namespace

}  // namespace projection_functions_test

// Tests of engine/core/math/math_kernels.cpp: tie-breaks, thresholds, projections, the
// spherical vector blend, plane crossings and the degenerate inputs the kernels refuse.

#include "engine/core/math/math_kernels.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/matrix_math.h"
#include "engine/core/math/trigonometry.h"
#include "engine/core/math/vector_math.h"
#include "tests/engine/core/math/math_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace math_kernels_test {

namespace {

using jxgl::S_FLOAT_MATRIX44;
using jxgl::S_FLOAT_VECTOR4;
using math_test::ExpectMatrixNear;
using math_test::ExpectVectorNear;

TEST(MathKernels, ComponentSelectionTieBreaks) {
    struct Case {
        S_FLOAT_VECTOR4 v;
        int max, min;
    } cases[] = {
        {{1, -1, 0, 0}, 1, 2},
        {{2, 2, 2, 0}, 2, 2},
        {{0, 0, 5, 0}, 2, 1},
        {{-7, 1, 3, 0}, 0, 1},
        {{0.5f, 4, -4, 0}, 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jxgl::GetMaxAbsComponentIndex(&c.v), c.max);
        EXPECT_EQ(jxgl::GetMinAbsComponentIndex(&c.v), c.min);
    }
}

TEST(MathKernels, OrthonormalThresholds) {
    for (auto [scale, expected] : {std::pair{1.0005f, true}, std::pair{1.001f, false}, std::pair{1.0f, true}}) {
        S_FLOAT_MATRIX44 m = jxgl::IdentityMatrix44();
        for (int i = 0; i < 3; ++i) m.at(i, i) = scale;
        EXPECT_EQ(jxgl::IsOrthonormalMatrix(&m), expected) << scale;
    }
    S_FLOAT_MATRIX44 sheared = jxgl::IdentityMatrix44();
    sheared.r[1].x = 0.01f;
    EXPECT_FALSE(jxgl::IsOrthonormalMatrix(&sheared));
}

TEST(MathKernels, OrthogonalInverseUndoesScaledRotations) {
    S_FLOAT_MATRIX44 m;
    const S_FLOAT_VECTOR4 scale{2, 0.5f, 3, 0}, angles{0.3f, 0.6f, -0.9f, 0}, t{4, 5, 6, 0};
    jxgl::MatrixFromScaleEulerTranslation(&m, &scale, &angles, &t);
    S_FLOAT_MATRIX44 inverse;
    jxgl::InvertOrthogonalMatrix(&inverse, &m);
    // The polynomial sine and cosine leave the axes orthogonal to about 1e-5.
    ExpectMatrixNear(math_test::PlainProduct(m, inverse), jxgl::IdentityMatrix44(), 1e-4f);
}

TEST(MathKernels, AxisRotationUsesNearUnitAxesAsTheyAre) {
    S_FLOAT_MATRIX44 unit, twice;
    const S_FLOAT_VECTOR4 z{0, 0, 1, 0}, z2{0, 0, 2, 0};
    jxgl::BuildAxisRotationMatrixSinCos(&unit, &z, 0.6f, 0.8f);
    jxgl::BuildAxisRotationMatrixSinCos(&twice, &z2, 0.6f, 0.8f);
    ExpectMatrixNear(twice, unit, 0.0f, "normalised");
    ExpectMatrixNear(unit, {{{0.8f, 0.6f, 0, 0}, {-0.6f, 0.8f, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, 1e-7f, "about Z");
    const S_FLOAT_VECTOR4 zero{0, 0, 0, 0};
    ExpectMatrixNear(*jxgl::BuildAxisRotationMatrixSinCos(&unit, &zero, 0.6f, 0.8f), jxgl::IdentityMatrix44(), 0.0f,
                     "zero axis");
}

TEST(MathKernels, RoundUpToPowerOfTwo) {
    const uint32_t cases[][2] = {{1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {0, 0x80000000u}, {1073741825u, 0x80000000u}};
    for (const auto& c : cases) EXPECT_EQ(jxgl::RoundUpToPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(MathKernels, ProjectionsByType) {
    S_FLOAT_MATRIX44 m;
    jxgl::BuildPerspectiveFovMatrixRH(&m, jxgl::kHalfPi, 2.0f, 1.0f, 101.0f, 2, 1.0f);
    EXPECT_NEAR(m.at(1, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(m.at(0, 0), 0.5f, 1e-6f);
    EXPECT_EQ(m.at(2, 3), -1.0f);
    EXPECT_EQ(m.at(3, 3), 0.0f);
    // Depth 0..1: the near plane maps to 0 and the far plane to 1 after the divide.
    const auto depth = [&](float z) { return (z * m.at(2, 2) + m.at(3, 2)) / (z * m.at(2, 3)); };
    EXPECT_NEAR(depth(-1.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(depth(-101.0f), 1.0f, 1e-6f);
    jxgl::BuildPerspectiveFovMatrixRH(&m, jxgl::kHalfPi, 2.0f, 1.0f, 101.0f, 0, 1.0f);
    EXPECT_NEAR(depth(-1.0f), -1.0f, 1e-5f);
    EXPECT_NEAR(depth(-101.0f), 1.0f, 1e-5f);

    jxgl::BuildOrthoMatrixRH(&m, 4.0f, 2.0f, 1.0f, 11.0f, 2, 0.5f);
    EXPECT_EQ(m.at(0, 0), 0.5f);
    EXPECT_EQ(m.at(1, 1), 1.0f);
    EXPECT_EQ(m.at(3, 3), 2.0f);
    EXPECT_NEAR(-1.0f * m.at(2, 2) + m.at(3, 2), 0.0f, 1e-6f);
    EXPECT_NEAR(-11.0f * m.at(2, 2) + m.at(3, 2), 1.0f, 1e-6f);
    jxgl::BuildOrthoMatrixRH(&m, 4.0f, 2.0f, 1.0f, 11.0f, 0, 1.0f);
    EXPECT_NEAR(-1.0f * m.at(2, 2) + m.at(3, 2), -1.0f, 1e-6f);
    EXPECT_NEAR(-11.0f * m.at(2, 2) + m.at(3, 2), 1.0f, 1e-6f);
}

TEST(MathKernels, SlerpVectorViaMidpoint) {
    const S_FLOAT_VECTOR4 x{1, 0, 0, 0}, y{0, 1, 0, 0};
    S_FLOAT_VECTOR4 out;
    ExpectVectorNear(*jxgl::SlerpVectorViaMidpoint(&out, &x, &x, 0.3f), x, 1e-6f, "equal: linear branch");
    ExpectVectorNear(*jxgl::SlerpVectorViaMidpoint(&out, &x, &y, 0.5f), {0.70710678f, 0.70710678f, 0, 0}, 1e-4f,
                     "midpoint");
    jxgl::SlerpVectorViaMidpoint(&out, &x, &y, 1.0f / 3.0f);
    EXPECT_NEAR(out.x, std::cos(jxgl::kPi / 6), 2e-4f);
    EXPECT_NEAR(out.y, std::sin(jxgl::kPi / 6), 2e-4f);
    const S_FLOAT_VECTOR4 minusX{-1, 0, 0, 0};
    jxgl::SlerpVectorViaMidpoint(&out, &x, &minusX, 0.5f);
    EXPECT_FALSE(std::isnan(out.x));
}

TEST(MathKernels, PlaneCrossingAndParallelLines) {
    const S_FLOAT_VECTOR4 plane{0, 1, 0, -2};  // y = 2
    const S_FLOAT_VECTOR4 p1{1, 0, 3, 0}, p2{1, 4, 3, 0};
    S_FLOAT_VECTOR4 point{9, 9, 9, 9};
    float t = 0;
    ASSERT_TRUE(jxgl::IntersectPlaneLine(&point, &t, &plane, &p1, &p2));
    EXPECT_EQ(t, 0.5f);
    ExpectVectorNear(point, {1, 2, 3, 1}, 0.0f, "crossing");
    const S_FLOAT_VECTOR4 p3{5, 0, 3, 0};
    point = {9, 9, 9, 9};
    EXPECT_FALSE(jxgl::IntersectPlaneLine(&point, &t, &plane, &p1, &p3));
    ExpectVectorNear(point, {9, 9, 9, 9}, 0.0f, "untouched");
}

TEST(MathKernels, PerpendicularVectors) {
    const S_FLOAT_VECTOR4 ones{1, 1, 1, 0};
    S_FLOAT_VECTOR4 first, second;
    ExpectVectorNear(*jxgl::MakePerpendicularVector(&first, &ones), {0.70710678f, -0.70710678f, 0, 0}, 1e-6f, "z chosen");
    for (const S_FLOAT_VECTOR4& v : {S_FLOAT_VECTOR4{0.1f, 3, -2, 0}, S_FLOAT_VECTOR4{4, 0.2f, 1, 0},
                                     S_FLOAT_VECTOR4{1, -2, 0.3f, 0}}) {
        jxgl::MakePerpendicularBasis(&first, &second, &v);
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        EXPECT_NEAR(first.x * v.x + first.y * v.y + first.z * v.z, 0.0f, 1e-6f);
        EXPECT_NEAR(second.x * v.x + second.y * v.y + second.z * v.z, 0.0f, 1e-5f);
        EXPECT_NEAR(first.x * second.x + first.y * second.y + first.z * second.z, 0.0f, 1e-6f);
        EXPECT_NEAR(second.x * second.x + second.y * second.y + second.z * second.z, 1.0f, 1e-5f) << length;
    }
    const S_FLOAT_VECTOR4 zero{0, 0, 0, 0};
    ExpectVectorNear(*jxgl::MakePerpendicularBasis(&first, &second, &zero), zero, 0.0f, "zero direction");
}

TEST(MathKernels, ClassificationByBits) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    const S_FLOAT_VECTOR4 allInf{inf, -inf, inf, inf}, allNan{nan, -nan, nan, nan}, mixed{inf, nan, 1, 0};
    EXPECT_TRUE(jxgl::IsAllInfiniteVector(&allInf));
    EXPECT_FALSE(jxgl::IsAnyFiniteVector(&allInf));
    EXPECT_TRUE(jxgl::IsAllNaNVector(&allNan));
    EXPECT_FALSE(jxgl::IsAnyInfiniteVector(&allNan));
    EXPECT_TRUE(jxgl::IsAnyInfiniteVector(&mixed));
    EXPECT_TRUE(jxgl::IsAnyFiniteVector(&mixed));
    EXPECT_FALSE(jxgl::IsAllNaNVector(&mixed));
}

TEST(MathKernels, ViewShadowAndPlaneMatrices) {
    // An eye at (0, 0, 5) looking at the origin (direction from target to eye is +Z).
    const S_FLOAT_VECTOR4 eye{0, 0, 5, 1}, direction{0, 0, 1, 0}, up{0, 1, 0, 0};
    S_FLOAT_MATRIX44 view;
    jxgl::BuildLookAtViewMatrix(&view, &eye, &direction, &up);
    S_FLOAT_VECTOR4 origin{0, 0, 0, 1}, seen;
    ExpectVectorNear(*jxgl::TransformVector4(&seen, &view, &origin), {0, 0, -5, 1}, 1e-6f, "target ahead");

    // Shadow of a point on y = 0 from a light direction straight down stays below the point.
    const S_FLOAT_VECTOR4 ground{0, 2, 0, 0}, light{0, 1, 0, 0};
    S_FLOAT_MATRIX44 shadow;
    jxgl::BuildShadowMatrix(&shadow, &ground, &light);
    const S_FLOAT_VECTOR4 p{3, 4, 5, 1};
    jxgl::TransformVector4(&seen, &shadow, &p);
    EXPECT_NEAR(seen.x / seen.w, 3.0f, 1e-6f);
    EXPECT_NEAR(seen.y / seen.w, 0.0f, 1e-6f);
    EXPECT_NEAR(seen.z / seen.w, 5.0f, 1e-6f);

    const S_FLOAT_VECTOR4 a{0, 1, 0, 1}, b{1, 1, 0, 1}, c{0, 1, 1, 1};
    S_FLOAT_VECTOR4 plane;
    jxgl::PlaneFromThreePoints(&plane, &a, &b, &c);
    EXPECT_NEAR(std::fabs(plane.y), 1.0f, 1e-6f);
    EXPECT_NEAR(plane.y * 1.0f + plane.w, 0.0f, 1e-6f);
    ExpectVectorNear(*jxgl::PlaneFromThreePoints(&plane, &a, &a, &a), {0, 0, 0, 0}, 0.0f, "coincident points");
}

TEST(MathKernels, SplinesHitTheirEndPoints) {
    const S_FLOAT_VECTOR4 p0{0, 0, 0, 0}, p1{1, 2, 3, 4}, p2{5, 6, 7, 8}, p3{9, 9, 9, 9};
    S_FLOAT_VECTOR4 out;
    ExpectVectorNear(*jxgl::CatmullRomVector(&out, &p0, &p1, &p2, &p3, 0.0f), p1, 0.0f, "catmull-rom start");
    ExpectVectorNear(*jxgl::CatmullRomVector(&out, &p0, &p1, &p2, &p3, 1.0f), p2, 0.0f, "catmull-rom end");
    ExpectVectorNear(*jxgl::HermiteVector(&out, &p1, &p0, &p2, &p0, 0.0f), p1, 0.0f, "hermite start");
    ExpectVectorNear(*jxgl::HermiteVector(&out, &p1, &p0, &p2, &p0, 1.0f), p2, 0.0f, "hermite end");
    float t = 0;
    EXPECT_NEAR(jxgl::PointLineDistance(&t, &p0, &p1, &p1), 0.0f, 1e-6f);
    EXPECT_EQ(t, 1.0f);
}

}  // namespace

}  // namespace math_kernels_test

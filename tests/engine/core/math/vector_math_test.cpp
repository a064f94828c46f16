// Tests of engine/core/math/vector_math.cpp: transforms, axis rotations, the keep-w
// routines, the bit tests of NaN and finiteness and the direction from angles.

#include "engine/core/math/vector_math.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/matrix_math.h"
#include "engine/core/math/trigonometry.h"
#include "tests/engine/core/math/math_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace vector_math_test {

namespace {

using jxgl::S_FLOAT_MATRIX44;
using jxgl::S_FLOAT_VECTOR4;
using math_test::ExpectVectorNear;

TEST(VectorMath, AxisRotationsAgreeWithTheRotationMatrices) {
    const S_FLOAT_VECTOR4 v{1.0f, -2.0f, 3.0f, 7.0f};
    const float a = 0.8f;
    S_FLOAT_MATRIX44 m;
    S_FLOAT_VECTOR4 expected, actual;
    jxgl::TransformVector3KeepW(&expected, jxgl::MatrixRotationX(&m, a), &v);
    ExpectVectorNear(*jxgl::RotateVectorAboutX(&actual, &v, a), expected, 1e-6f, "X");
    jxgl::TransformVector3KeepW(&expected, jxgl::MatrixRotationY(&m, a), &v);
    ExpectVectorNear(*jxgl::RotateVectorAboutY(&actual, &v, a), expected, 1e-6f, "Y");
    jxgl::TransformVector3KeepW(&expected, jxgl::MatrixRotationZ(&m, a), &v);
    ExpectVectorNear(*jxgl::RotateVectorAboutZ(&actual, &v, a), expected, 1e-6f, "Z");
    const S_FLOAT_VECTOR4 axis{0.0f, 0.6f, 0.8f, 0.0f};
    jxgl::TransformVector3KeepW(&expected, jxgl::MatrixRotationNormal(&m, &axis, a), &v);
    ExpectVectorNear(*jxgl::RotateVectorAboutAxis(&actual, &v, &axis, a), expected, 1e-6f, "axis");
}

TEST(VectorMath, TransformUsesRowVectorsAndKeepWVariantsKeepW) {
    S_FLOAT_MATRIX44 m = jxgl::IdentityMatrix44();
    m.r[3] = {10, 20, 30, 1};
    const S_FLOAT_VECTOR4 point{1, 2, 3, 1}, direction{1, 2, 3, 0};
    S_FLOAT_VECTOR4 out;
    ExpectVectorNear(*jxgl::TransformVector4(&out, &m, &point), {11, 22, 33, 1}, 0.0f, "point moves");
    ExpectVectorNear(*jxgl::TransformVector4(&out, &m, &direction), {1, 2, 3, 0}, 0.0f, "direction does not");
    const S_FLOAT_VECTOR4 a{1, 2, 3, 4}, b{5, 6, 7, 8};
    ExpectVectorNear(*jxgl::SubtractVector3KeepW(&out, &a, &b), {-4, -4, -4, 4}, 0.0f, "subtract");
    ExpectVectorNear(*jxgl::LerpVector3KeepW(&out, &a, &b, 0.5f), {3, 4, 5, 4}, 0.0f, "lerp3");
    ExpectVectorNear(*jxgl::LerpVector4(&out, &a, &b, 0.5f), {3, 4, 5, 6}, 0.0f, "lerp4");
    ExpectVectorNear(*jxgl::NegateVector3KeepW(&out, &a), {-1, -2, -3, 4}, 0.0f, "negate");
    jxgl::SetVector4(&out, 1, 2, 3, 0x7FC00001u);
    EXPECT_EQ(std::bit_cast<uint32_t>(out.w), 0x7FC00001u);
}

TEST(VectorMath, NaNAndFinitenessByBits) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        S_FLOAT_VECTOR4 v;
        bool nan, finite;
    } cases[] = {
        {{1, 2, 3, 4}, false, true},
        {{1, 2, 3, inf}, false, false},
        {{-std::nanf(""), 0, 0, 0}, true, false},
        {{std::numeric_limits<float>::max(), 0, 0, 0}, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jxgl::IsVector4NaN(&c.v), c.nan);
        EXPECT_EQ(jxgl::IsVector4Finite(&c.v), c.finite);
    }
}

TEST(VectorMath, DirectionFromAnglesLooksDownMinusZAtRest) {
    S_FLOAT_VECTOR4 d;
    ExpectVectorNear(*jxgl::DirectionFromAngles(&d, 0, 0), {0, 0, -1, 0}, 1e-6f, "rest");
    ExpectVectorNear(*jxgl::DirectionFromAngles(&d, 90, 0), {-1, 0, 0, 0}, 1e-5f, "yaw");
    ExpectVectorNear(*jxgl::DirectionFromAngles(&d, 0, 90), {0, -1, 0, 0}, 1e-5f, "pitch");
}

TEST(VectorMath, PointInBoxLooseWidensEveryFaceByTheTolerance) {
    const jxgl::S_FLOAT_VECTOR4 box[2] = {{1, 2, 3, 0}, {-1, -2, -3, 0}};  // maximum corner first
    struct Case {
        const char* what;
        jxgl::S_FLOAT_VECTOR4 point;
        bool inside;
    };
    const Case cases[] = {
        {"centre", {0, 0, 0, 0}, true},
        {"0.001 beyond +x", {1.001f, 0, 0, 0}, true},
        {"0.002 beyond +x", {1.002f, 0, 0, 0}, false},
        {"0.001 beyond -z", {0, 0, -3.001f, 0}, true},
        {"0.002 beyond -y", {0, -2.002f, 0, 0}, false},
        {"exactly at max + tolerance", {1.0f + 0.0011920929f, 0, 0, 0}, false},
        {"w is not read", {0, 0, 0, 1e30f}, true},
        {"NaN", {std::nanf(""), 0, 0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(jxgl::IsPointInBoxLoose(box, &c.point), c.inside) << c.what;
}

}  // namespace

}  // namespace vector_math_test

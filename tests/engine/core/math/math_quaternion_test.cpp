// Tests of engine/core/math/math_quaternion.cpp: rotation by q·v·q* against the engine's
// row-vector rotation matrices, and the two normalised axis rotations.

#include "engine/core/math/math_quaternion.h"

#include "engine/core/base/float_vector4.h"
#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/matrix_math.h"
#include "engine/core/math/trigonometry.h"
#include "tests/engine/core/math/math_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace math_quaternion_test {

namespace {

constexpr float kHalf = 0.70710678f;  // sin and cos of a quarter turn's half angle

void ExpectVector(const jxgl::S_FLOAT_VECTOR4& actual, float x, float y, float z, float w,
                  const char* what) {
    EXPECT_NEAR(actual.x, x, 1e-6f) << what;
    EXPECT_NEAR(actual.y, y, 1e-6f) << what;
    EXPECT_NEAR(actual.z, z, 1e-6f) << what;
    EXPECT_EQ(actual.w, w) << what;
}

TEST(RotateVectorByQuaternion, QuarterTurnsFollowTheRowVectorMatrices) {
    // A positive angle turns +Y towards +Z about X, +Z towards +X about Y, +X towards +Y
    // about Z.
    struct Case {
        const char* what;
        jxgl::S_FLOAT_VECTOR4 q, v;
        float x, y, z;
    };
    const Case cases[] = {
        {"identity", {0, 0, 0, 1}, {1, 2, 3, 7}, 1, 2, 3},
        {"X turns Y to Z", {kHalf, 0, 0, kHalf}, {0, 1, 0, 7}, 0, 0, 1},
        {"Y turns Z to X", {0, kHalf, 0, kHalf}, {0, 0, 1, 7}, 1, 0, 0},
        {"Z turns X to Y", {0, 0, kHalf, kHalf}, {1, 0, 0, 7}, 0, 1, 0},
        {"half turn about X", {1, 0, 0, 0}, {1, 2, 3, 7}, 1, -2, -3},
    };
    for (const Case& c : cases) {
        jxgl::S_FLOAT_VECTOR4 out{};
        EXPECT_EQ(jxgl::RotateVectorByQuaternion(&out, &c.q, &c.v), &out);
        ExpectVector(out, c.x, c.y, c.z, 7, c.what);
    }
}

TEST(RotateVectorByQuaternion, OutputMayBeTheInput) {
    const jxgl::S_FLOAT_VECTOR4 q{0, 0, kHalf, kHalf};
    jxgl::S_FLOAT_VECTOR4 v{1, 0, 5, 2};
    jxgl::RotateVectorByQuaternion(&v, &q, &v);
    ExpectVector(v, 0, 1, 5, 2, "in place");
}

TEST(RotateAxisNormalized, TurnsTheAxisAndRescalesToUnitLength) {
    const jxgl::S_FLOAT_VECTOR4 aboutX{kHalf, 0, 0, kHalf};
    jxgl::S_FLOAT_VECTOR4 out{9, 9, 9, 9};
    EXPECT_EQ(jxgl::RotateAxisZNormalized(&aboutX, &out), &out);
    ExpectVector(out, 0, -1, 0, 0, "Z about X");
    jxgl::RotateAxisYNormalized(&aboutX, &out);
    ExpectVector(out, 0, 0, 1, 0, "Y about X");

    // A quaternion of length 3 scales the turned axis by 9; the result is still unit length.
    const jxgl::S_FLOAT_VECTOR4 scaled{0, 3 * kHalf, 0, 3 * kHalf};
    jxgl::RotateAxisZNormalized(&scaled, &out);
    ExpectVector(out, 1, 0, 0, 0, "Z about Y, unnormalised quaternion");
    jxgl::RotateAxisYNormalized(&scaled, &out);
    ExpectVector(out, 0, 1, 0, 0, "Y about Y, unnormalised quaternion");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Products, slerp branches, two-vector rotations and the conversions.

namespace {

using jxgl::S_FLOAT_MATRIX44;
using jxgl::S_FLOAT_VECTOR4;
using math_test::ExpectMatrixNear;
using math_test::ExpectVectorNear;

TEST(MultiplyQuaternion, ProductAppliesTheRightFactorFirst) {
    const S_FLOAT_VECTOR4 a{0.1f, 0.7f, -0.2f, 0.6f}, b{-0.5f, 0.1f, 0.4f, 0.75f};
    S_FLOAT_VECTOR4 ab;
    jxgl::MultiplyQuaternion(&ab, &a, &b);
    S_FLOAT_MATRIX44 ma, mb, mab;
    jxgl::MatrixFromQuaternion(&ma, &a);
    jxgl::MatrixFromQuaternion(&mb, &b);
    jxgl::MatrixFromQuaternion(&mab, &ab);
    // M(a⊗b) = M(b)·M(a) for unit quaternions; normalise first.
    S_FLOAT_VECTOR4 na, nb, nab;
    jxgl::NormalizeQuaternion(&na, &a);
    jxgl::NormalizeQuaternion(&nb, &b);
    jxgl::MultiplyQuaternion(&nab, &na, &nb);
    jxgl::MatrixFromQuaternion(&ma, &na);
    jxgl::MatrixFromQuaternion(&mb, &nb);
    jxgl::MatrixFromQuaternion(&mab, &nab);
    ExpectMatrixNear(mab, math_test::PlainProduct(mb, ma), 1e-5f, "M(a⊗b)");
}

TEST(SlerpQuaternion, EndsBranchesAndTheLinearBlend) {
    const S_FLOAT_VECTOR4 a{0, 0, 0, 1};
    const S_FLOAT_VECTOR4 b{0, 0.70710678f, 0, 0.70710678f};  // d = 0.707: polynomial branch
    S_FLOAT_VECTOR4 out;
    ExpectVectorNear(*jxgl::SlerpQuaternion(&out, &a, &b, 0.0f), a, 1e-6f, "t = 0");
    ExpectVectorNear(*jxgl::SlerpQuaternion(&out, &a, &b, 1.0f), b, 1e-4f, "t = 1");
    const S_FLOAT_VECTOR4 negB{-b.x, -b.y, -b.z, -b.w};  // d < 0: the shorter way, towards -negB
    ExpectVectorNear(*jxgl::SlerpQuaternion(&out, &a, &negB, 1.0f), b, 1e-4f, "t = 1, d < 0");
    jxgl::SlerpQuaternion(&out, &a, &b, 0.5f);
    EXPECT_NEAR(out.y, std::sin(0.3926991f), 2e-4f);  // half of a 45-degree half angle
    EXPECT_NEAR(out.w, std::cos(0.3926991f), 2e-4f);

    // d = 0.95: exactly (1 - t) a + t b, not normalised.
    const S_FLOAT_VECTOR4 c{0, 0, 0.31224990f, 0.95f};
    const float t = 0.3f;
    jxgl::SlerpQuaternion(&out, &a, &c, t);
    EXPECT_EQ(out.z, t * c.z);
    EXPECT_EQ(out.w, (1.0f - t) * 1.0f + t * c.w);
}

/// Slerp in double precision along the shorter arc (b negated when the dot is negative).
S_FLOAT_VECTOR4 ReferenceSlerp(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, double t) {
    double p[4] = {a.x, a.y, a.z, a.w}, q[4] = {b.x, b.y, b.z, b.w};
    double d = p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3];
    if (d < 0.0) {
        for (double& v : q) v = -v;
        d = -d;
    }
    const double theta = std::acos(d);
    const double wa = std::sin((1.0 - t) * theta) / std::sin(theta), wb = std::sin(t * theta) / std::sin(theta);
    return {float(wa * p[0] + wb * q[0]), float(wa * p[1] + wb * q[1]), float(wa * p[2] + wb * q[2]),
            float(wa * p[3] + wb * q[3])};
}

// A negative dot product inside the polynomial range folds the angle to the shorter arc: the
// blend runs towards -b, at every t in between, not only at the ends.
TEST(SlerpQuaternion, ANegativeDotFollowsTheShorterArcInBetween) {
    const S_FLOAT_VECTOR4 a{0, 0, 0, 1};
    const S_FLOAT_VECTOR4 cases[] = {{0, -0.8660254f, 0, -0.5f},             // d = -0.5
                                     {0.3f, 0.1f, -0.6403124f, -0.7f},       // d = -0.7
                                     {-0.9f, 0.0f, 0.38729833f, -0.2f}};     // d = -0.2
    for (const S_FLOAT_VECTOR4& b : cases) {
        for (float t : {0.25f, 0.5f, 0.75f}) {
            S_FLOAT_VECTOR4 out;
            jxgl::SlerpQuaternion(&out, &a, &b, t);
            ExpectVectorNear(out, ReferenceSlerp(a, b, t), 4e-3f, "negative dot");
        }
    }
}

TEST(QuaternionFromTwoVectors, ParallelOppositeAndGeneral) {
    const S_FLOAT_VECTOR4 v{0.6f, 0.0f, 0.8f, 0.0f};
    S_FLOAT_VECTOR4 q;
    ExpectVectorNear(*jxgl::QuaternionFromTwoVectors(&q, &v, &v), {0, 0, 0, 1}, 0.0f, "same");
    const S_FLOAT_VECTOR4 minusV{-0.6f, 0.0f, -0.8f, 0.0f};
    jxgl::QuaternionFromTwoVectors(&q, &v, &minusV);
    // Smallest component of v is y: the half turn's axis is normalise(Y × v).
    ExpectVectorNear(q, {0.8f, 0.0f, -0.6f, 0.0f}, 1e-6f, "opposite");
    const S_FLOAT_VECTOR4 x{1, 0, 0, 0}, y{0, 1, 0, 0};
    jxgl::QuaternionFromTwoVectors(&q, &x, &y);
    S_FLOAT_VECTOR4 turned;
    jxgl::RotateVectorByQuaternion(&turned, &q, &x);
    ExpectVectorNear(turned, y, 1e-6f, "turns from into to");
}

TEST(QuaternionConversions, MatrixPowerAndAxisAngle) {
    const S_FLOAT_VECTOR4 angles{0.4f, -1.2f, 2.5f, 0};
    S_FLOAT_MATRIX44 m;
    jxgl::MatrixFromEuler(&m, &angles);
    S_FLOAT_VECTOR4 q;
    jxgl::QuaternionFromMatrix(&q, &m);
    S_FLOAT_MATRIX44 back;
    ExpectMatrixNear(*jxgl::MatrixFromQuaternion(&back, &q), m, 1e-5f, "matrix round trip");
    // Each branch of the largest-diagonal choice.
    for (float turn : {jxgl::kPi * 0.99f}) {
        for (int axis = 0; axis < 3; ++axis) {
            S_FLOAT_VECTOR4 e{0, 0, 0, 0};
            (&e.x)[axis] = turn;
            jxgl::MatrixFromEuler(&m, &e);
            jxgl::QuaternionFromMatrix(&q, &m);
            ExpectMatrixNear(*jxgl::MatrixFromQuaternion(&back, &q), m, 1e-5f, "half-turn branch");
        }
    }

    const S_FLOAT_VECTOR4 quarterZ{0, 0, 0.70710678f, 0.70710678f};
    S_FLOAT_VECTOR4 half;
    ExpectVectorNear(*jxgl::QuaternionPower(&half, &quarterZ, 0.5f), {0, 0, 0.38268343f, 0.92387953f}, 2e-5f, "power");
    const S_FLOAT_VECTOR4 identity{0, 0, 0, 1};
    ExpectVectorNear(*jxgl::QuaternionPower(&half, &identity, 3.0f), identity, 0.0f, "no vector part: copy");

    S_FLOAT_VECTOR4 axisAngle;
    ExpectVectorNear(*jxgl::QuaternionToAxisAngle(&axisAngle, &quarterZ), {0, 0, 1, jxgl::kHalfPi}, 2e-5f,
                     "axis-angle");
    ExpectVectorNear(*jxgl::QuaternionToAxisAngle(&axisAngle, &identity), {0, 0, 1, 0}, 0.0f, "no rotation");
    // A zero or NaN quaternion is degenerate: no rotation rather than NaN.
    const S_FLOAT_VECTOR4 zero{0, 0, 0, 0}, nan{std::nanf(""), 0, 0, 1};
    ExpectVectorNear(*jxgl::QuaternionToAxisAngle(&axisAngle, &zero), {0, 0, 1, 0}, 0.0f, "zero");
    ExpectVectorNear(*jxgl::QuaternionToAxisAngle(&axisAngle, &nan), {0, 0, 1, 0}, 0.0f, "nan");

    const S_FLOAT_VECTOR4 z{0, 0, 1, 0};
    jxgl::QuaternionFromAxisSinCos(&q, &z, -1.0f, 0.0f);
    ExpectVectorNear(q, {0, 0, -0.70710678f, 0.70710678f}, 1e-6f, "negative sine");
}

TEST(QuaternionFromAxisAngle, HalfAngleSineAndCosineOnTheAxisAsGiven) {
    jxgl::S_FLOAT_VECTOR4 q;
    const jxgl::S_FLOAT_VECTOR4 y{0, 1, 0, 9};
    jxgl::QuaternionFromAxisAngle(&q, &y, 1.5707964f);
    // Within the polynomial sine and cosine's error.
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_NEAR(q.y, kHalf, 1e-5f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_NEAR(q.w, kHalf, 1e-5f);
    // The axis is not normalised: its length scales the vector part.
    const jxgl::S_FLOAT_VECTOR4 longX{2, 0, 0, 0};
    jxgl::QuaternionFromAxisAngle(&q, &longX, 3.1415927f);
    EXPECT_NEAR(q.x, 2.0f, 1e-5f);
    EXPECT_NEAR(q.w, 0.0f, 1e-5f);
    // Round trip through the axis-angle form.
    jxgl::S_FLOAT_VECTOR4 axisAngle;
    jxgl::QuaternionFromAxisAngle(&q, &y, 1.5707964f);
    jxgl::QuaternionToAxisAngle(&axisAngle, &q);
    EXPECT_NEAR(axisAngle.y, 1.0f, 1e-5f);
    EXPECT_NEAR(axisAngle.w, 1.5707964f, 1e-4f);
}

}  // namespace

}  // namespace math_quaternion_test

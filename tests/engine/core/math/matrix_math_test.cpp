// Tests of engine/core/math/matrix_math.cpp: builders against products of elementary
// rotations, the modifiers' side of multiplication, the product's summation order, the
// inverse families, Euler round trips and gimbal lock, and the degenerate inputs.

#include "engine/core/math/matrix_math.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/math/trigonometry.h"
#include "tests/engine/core/math/math_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace matrix_math_test {

namespace {

using jxgl::S_FLOAT_MATRIX44;
using jxgl::S_FLOAT_VECTOR4;
using math_test::ExpectMatrixNear;
using math_test::PlainProduct;

S_FLOAT_MATRIX44 Rx(float a) { S_FLOAT_MATRIX44 m; return *jxgl::MatrixRotationX(&m, a); }
S_FLOAT_MATRIX44 Ry(float a) { S_FLOAT_MATRIX44 m; return *jxgl::MatrixRotationY(&m, a); }
S_FLOAT_MATRIX44 Rz(float a) { S_FLOAT_MATRIX44 m; return *jxgl::MatrixRotationZ(&m, a); }

const S_FLOAT_MATRIX44 kSample = {{{0.8f, 0.1f, -0.3f, 0.0f}, {-0.2f, 0.9f, 0.4f, 0.0f}, {0.5f, -0.6f, 1.2f, 0.0f},
                                   {3.0f, -4.0f, 5.0f, 1.0f}}};

TEST(MatrixMath, ElementaryRotationsTurnTheAxesTheStatedWay) {
    const float q = jxgl::kHalfPi;
    ExpectMatrixNear(Rz(q), {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, 1e-6f, "X to Y about Z");
    ExpectMatrixNear(Rx(q), {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}}, 1e-6f, "Y to Z about X");
    ExpectMatrixNear(Ry(q), {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}}, 1e-6f, "Z to X about Y");
}

TEST(MatrixMath, EulerBuildersMatchTheProductOfElementaryRotations) {
    const S_FLOAT_VECTOR4 angles{0.3f, -0.7f, 1.1f, 0.0f};
    const S_FLOAT_VECTOR4 scale{2.0f, 3.0f, 0.5f, 0.0f};
    const S_FLOAT_VECTOR4 t{7.0f, 8.0f, 9.0f, 0.0f};
    const S_FLOAT_MATRIX44 expected = PlainProduct(PlainProduct(Rx(angles.x), Ry(angles.y)), Rz(angles.z));
    S_FLOAT_MATRIX44 m;
    ExpectMatrixNear(*jxgl::MatrixFromEuler(&m, &angles), expected, 1e-6f, "euler");
    jxgl::MatrixFromScaleEulerTranslation(&m, &scale, &angles, &t);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.at(i, j), expected.at(i, j) * (&scale.x)[i], 1e-6f);
    EXPECT_EQ(m.r[3].x, 7.0f);
    EXPECT_EQ(m.r[3].w, 1.0f);

    // The Euler quaternion has the same rotation.
    S_FLOAT_VECTOR4 q;
    jxgl::QuaternionFromEuler(&q, &angles);
    S_FLOAT_MATRIX44 fromQuaternion;
    ExpectMatrixNear(*jxgl::MatrixFromQuaternion(&fromQuaternion, &q), expected, 2e-5f, "quaternion");
}

TEST(MatrixMath, ModifiersMultiplyOnTheirStatedSide) {
    const float a = 0.4f;
    const S_FLOAT_VECTOR4 angles{0.2f, -0.5f, 0.9f, 0.0f};
    S_FLOAT_MATRIX44 m = kSample;
    ExpectMatrixNear(*jxgl::RotateMatrixAboutX(&m, &kSample, a), PlainProduct(kSample, Rx(a)), 1e-6f, "M·Rx");
    ExpectMatrixNear(*jxgl::RotateMatrixAboutY(&m, &kSample, a), PlainProduct(kSample, Ry(a)), 1e-6f, "M·Ry");
    ExpectMatrixNear(*jxgl::RotateMatrixAboutZ(&m, &kSample, a), PlainProduct(kSample, Rz(a)), 1e-6f, "M·Rz");
    S_FLOAT_MATRIX44 euler;
    jxgl::MatrixFromEuler(&euler, &angles);
    ExpectMatrixNear(*jxgl::RotateMatrixByEuler(&m, &kSample, &angles), PlainProduct(kSample, euler), 1e-5f, "M·R");

    // The Into forms rotate in the matrix's own frame and keep the translation.
    for (auto [into, r] : {std::pair{&jxgl::RotateMatrixAboutXInto, Rx(a)}, std::pair{&jxgl::RotateMatrixAboutYInto, Ry(a)},
                           std::pair{&jxgl::RotateMatrixAboutZInto, Rz(a)}}) {
        S_FLOAT_MATRIX44 expected = PlainProduct(r, kSample);
        expected.r[3] = kSample.r[3];
        m = kSample;
        ExpectMatrixNear(*into(&m, &m, a), expected, 1e-6f, "R·M in place");
    }

    // Translation: each row gains its own w times t.
    const S_FLOAT_VECTOR4 t{1.0f, 2.0f, 3.0f, 0.0f};
    jxgl::TranslateMatrix(&m, &kSample, &t);
    EXPECT_EQ(m.r[0].x, kSample.r[0].x);
    EXPECT_EQ(m.r[3].x, 4.0f);
    EXPECT_EQ(m.r[3].z, 8.0f);
}

TEST(MatrixMath, ProductSumsInTheFixedOrder) {
    S_FLOAT_MATRIX44 b = kSample;
    b.r[0] = {1e8f, 1.0f, 0, 0};
    b.r[2] = {-1e8f, 0, 0, 0};
    b.r[1] = {1.0f, 0, 0, 0};
    b.r[3] = {0, 0, 0, 1};
    S_FLOAT_MATRIX44 a = jxgl::IdentityMatrix44();
    a.r[0] = {1, 1, 1, 0};
    // (x·B0 + z·B2) + (y·B1 + w·B3): the large terms cancel first, so the 1 survives.
    EXPECT_EQ(jxgl::MultiplyMatrix4x4(a, b).r[0].x, 1.0f);
    ExpectMatrixNear(jxgl::MultiplyMatrix4x4(kSample, kSample), PlainProduct(kSample, kSample), 1e-5f, "product");
}

TEST(MatrixMath, InverseFamilies) {
    const S_FLOAT_MATRIX44 identity = jxgl::IdentityMatrix44();
    S_FLOAT_MATRIX44 inverse;
    ASSERT_TRUE(jxgl::InvertAffineMatrix(&inverse, &kSample));
    ExpectMatrixNear(PlainProduct(kSample, inverse), identity, 1e-5f, "affine");

    S_FLOAT_MATRIX44 general = kSample;
    general.r[0].w = 0.25f;
    S_FLOAT_VECTOR4 determinant;
    jxgl::InvertMatrix4x4Simd(&inverse, &determinant, &general);
    ExpectMatrixNear(PlainProduct(general, inverse), identity, 1e-5f, "general");
    EXPECT_EQ(determinant.x, determinant.w);

    S_FLOAT_MATRIX44 rotation;
    const S_FLOAT_VECTOR4 angles{0.3f, 0.2f, -1.0f, 0.0f}, t{1, 2, 3, 0};
    jxgl::MatrixFromEulerTranslation(&rotation, &angles, &t);
    jxgl::InvertRigidTransform(&inverse, &rotation);
    ExpectMatrixNear(PlainProduct(rotation, inverse), identity, 1e-5f, "rigid");

    ASSERT_TRUE(jxgl::InvertRotationScalePart(&inverse, &kSample));
    S_FLOAT_MATRIX44 linear = kSample;
    linear.r[3] = {0, 0, 0, 1};
    ExpectMatrixNear(PlainProduct(linear, inverse), identity, 1e-5f, "rotation-scale part");
}

TEST(MatrixMath, SingularMatricesLeaveTheOutputUntouched) {
    S_FLOAT_MATRIX44 singular = kSample;
    singular.r[2] = singular.r[1];
    S_FLOAT_MATRIX44 out;
    std::memset(&out, 0x5A, sizeof(out));
    const S_FLOAT_MATRIX44 before = out;
    EXPECT_FALSE(jxgl::InvertAffineMatrix(&out, &singular));
    EXPECT_FALSE(jxgl::InvertRotationScalePart(&out, &singular));
    EXPECT_EQ(std::memcmp(&out, &before, sizeof(out)), 0);
}

TEST(MatrixMath, EulerRoundTripsAndGimbalLock) {
    const float cases[][3] = {{0.3f, -0.7f, 1.1f}, {-2.9f, 1.4f, 3.0f}, {1.0f, -1.5f, -0.2f}, {0.0f, 0.0f, 0.0f},
                              {3.1f, 0.01f, -3.1f}};
    for (const auto& c : cases) {
        const S_FLOAT_VECTOR4 angles{c[0], c[1], c[2], 0.0f};
        S_FLOAT_MATRIX44 m;
        jxgl::MatrixFromEuler(&m, &angles);
        S_FLOAT_VECTOR4 back;
        jxgl::EulerFromMatrix(&back, &m);
        EXPECT_NEAR(back.x, c[0], 1e-3f);
        EXPECT_NEAR(back.y, c[1], 1e-3f);
        EXPECT_NEAR(back.z, c[2], 1e-3f);
    }
    // M[0][2] = -1: y is a quarter turn, z is 0 and the whole remaining rotation lands in x.
    const S_FLOAT_VECTOR4 locked{0.4f, jxgl::kHalfPi, 0.3f, 0.0f};
    S_FLOAT_MATRIX44 m;
    jxgl::MatrixFromEuler(&m, &locked);
    S_FLOAT_VECTOR4 back;
    jxgl::EulerFromMatrix(&back, &m);
    EXPECT_EQ(back.y, jxgl::kHalfPi);
    EXPECT_EQ(back.z, 0.0f);
    S_FLOAT_MATRIX44 rebuilt;
    jxgl::MatrixFromEuler(&rebuilt, &back);
    ExpectMatrixNear(rebuilt, m, 1e-4f, "same rotation");
}

TEST(MatrixMath, ViewportDepthModes) {
    S_FLOAT_MATRIX44 m;
    jxgl::ViewportMatrix(&m, 640, 480, 10, 20, 0.25f, 0.75f, 2);
    EXPECT_EQ(m.r[0].x, 320.0f);
    EXPECT_EQ(m.r[1].y, -240.0f);
    EXPECT_EQ(m.r[2].z, 0.5f);
    EXPECT_EQ(m.r[3].z, 0.25f);
    jxgl::ViewportMatrix(&m, 640, 480, 10, 20, 0.25f, 0.75f, 0);
    EXPECT_EQ(m.r[2].z, 0.25f);
    EXPECT_EQ(m.r[3].z, 0.5f);
    EXPECT_EQ(m.r[3].x, 10.0f);
}

TEST(MatrixMath, AxisRotationNormalisesAndRefusesDegenerateAxes) {
    S_FLOAT_MATRIX44 m;
    const S_FLOAT_VECTOR4 longZ{0, 0, 5, 0};
    ExpectMatrixNear(*jxgl::MatrixRotationAxis(&m, &longZ, 0.7f), Rz(0.7f), 1e-6f, "axis");
    const float inf = std::numeric_limits<float>::infinity();
    for (const S_FLOAT_VECTOR4& axis : {S_FLOAT_VECTOR4{0, 0, 0, 1}, S_FLOAT_VECTOR4{inf, 0, 0, 0},
                                        S_FLOAT_VECTOR4{std::nanf(""), 1, 0, 0}}) {
        ExpectMatrixNear(*jxgl::MatrixRotationAxis(&m, &axis, 0.7f), jxgl::IdentityMatrix44(), 0.0f, "degenerate");
    }
}

TEST(MatrixMath, PaletteCopyChecksItsCountAgainstTheDestination) {
    alignas(16) uint8_t header[8] = {};
    const int16_t two = 2;
    std::memcpy(header + 4, &two, 2);
    float entries[24];
    for (int i = 0; i < 24; ++i) entries[i] = float(i);
    float destination[24] = {};
    jxgl::SMatrixPaletteCopier copier{header, entries, destination, sizeof(destination)};
    EXPECT_TRUE(jxgl::CopyMatrixPalette3x4(&copier));
    EXPECT_EQ(destination[23], 23.0f);
    copier.destinationBytes = 48;  // room for one entry only
    EXPECT_FALSE(jxgl::CopyMatrixPalette3x4(&copier));
    const int16_t negative = -1;
    std::memcpy(header + 4, &negative, 2);
    copier.destinationBytes = sizeof(destination);
    EXPECT_FALSE(jxgl::CopyMatrixPalette3x4(&copier));
}

}  // namespace

}  // namespace matrix_math_test

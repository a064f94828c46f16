// Tests of engine/core/base/math_quaternion.cpp: rotation by q·v·q* against the engine's
// row-vector rotation matrices, and the two normalised axis rotations.

#include "engine/core/base/math_quaternion.h"

#include "engine/core/base/float_vector4.h"

#include <gtest/gtest.h>

#include <cmath>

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

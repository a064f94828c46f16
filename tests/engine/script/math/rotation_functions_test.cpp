// Tests of engine/script/math/rotation_functions.cpp: shortest arcs, products, axis-angle
// conversions, Euler orders, the slerp clamp and the degenerate inputs.

#include "engine/script/math/rotation_functions.h"

#include "tests/engine/script/math/math_call_harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rotation_functions_test {

namespace {

using test::B;
using test::D;
using test::I;
using V = jxgl::S_FLOAT_VECTOR4;

void ExpectNear(const V& v, V e, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, e.x, tolerance);
    EXPECT_NEAR(v.y, e.y, tolerance);
    EXPECT_NEAR(v.z, e.z, tolerance);
    EXPECT_NEAR(v.w, e.w, tolerance);
}

TEST(RotationFunctions, QuaternionsFromVectorPairs) {
    test::MathHarness h;
    const int32_t from = h.Vectors({{1, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0.6f, 0, 0.8f, 0}});
    const int32_t to = h.Vectors({{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, -1, 0, 0}, {0.6f, 0, 0.8f, 0}});
    const int32_t out = h.Vectors(std::vector<V>(4));
    ASSERT_TRUE(h.Call("quon::math::QuaternionCreateByVectors", {I(4), I(out), I(0), I(from), I(0), I(to), I(0)}).ok);
    ExpectNear(h.VectorData(out)[0], {0, 0, 0.70710677f, 0.70710677f});
    ExpectNear(h.VectorData(out)[1], {0, 1, 0, 0});
    ExpectNear(h.VectorData(out)[2], {-1, 0, 0, 0});
    ExpectNear(h.VectorData(out)[3], {0, 0, 0, 1});
}

TEST(RotationFunctions, ProductAppliesTheSecondFirst) {
    test::MathHarness h;
    const float s = 0.70710678f;
    const int32_t qx = h.Vectors({{s, 0, 0, s}}), qz = h.Vectors({{0, 0, s, s}});
    const int32_t q = h.Vectors({{}}), v = h.Vectors({{1, 0, 0, 3}}), out = h.Vectors({{}});
    ASSERT_TRUE(h.Call("quon::math::VectorMultiplyQuaternion", {I(1), I(q), I(0), I(qx), I(0), I(qz), I(0)}).ok);
    ASSERT_TRUE(h.Call("quon::math::VectorApplyQuaternion", {I(1), I(out), I(0), I(q), I(0), I(v), I(0)}).ok);
    ExpectNear(h.VectorData(out)[0], {0, 0, 1, 3});
}

TEST(RotationFunctions, AxisAngleConversions) {
    test::MathHarness h;
    const int32_t q = h.Vectors({{0, 0, 0, 1}, {0, 0, 0, -1}, {0, 0, 1, 0}, {0, 0, 0, 0}});
    const int32_t out = h.Vectors(std::vector<V>(4));
    ASSERT_TRUE(h.Call("quon::math::VectorRotationAxisAngleFromQuaternion", {I(4), I(out), I(0), I(q), I(0)}).ok);
    ExpectNear(h.VectorData(out)[0], {0, 0, 1, 0});
    ExpectNear(h.VectorData(out)[1], {0, 0, 1, 0});
    ExpectNear(h.VectorData(out)[2], {0, 0, 1, 3.1415927f});
    ExpectNear(h.VectorData(out)[3], {0, 0, 1, 0});  // a zero quaternion: no rotation, not NaN

    const int32_t lie = h.Vectors({{0, 0, 2, 0}, {0, 0, 0, 0}});
    ASSERT_TRUE(h.Call("quon::math::QuaternionCreateByLieVector", {I(2), I(out), I(0), I(lie), I(0)}).ok);
    ExpectNear(h.VectorData(out)[0], {0, 0, 1, 2});
    ExpectNear(h.VectorData(out)[1], {0, 0, 1, 0});

    // AxisAngleToEulerZYXDegrees leaves w as it was.
    const int32_t axisAngle = h.Vectors({{0, 0, 1, 1.5707964f}});
    const int32_t angles = h.Vectors({{0, 0, 0, 42}});
    ASSERT_TRUE(h.Call("quon::math::AxisAngleToEulerZYXDegrees", {I(1), I(angles), I(0), I(axisAngle), I(0)}).ok);
    ExpectNear(h.VectorData(angles)[0], {0, 0, 90, 42}, 1e-3f);
}

TEST(RotationFunctions, EulerOrders) {
    test::MathHarness h;
    const int32_t degrees = h.Vectors({{10, 20, 30, 7}});
    const int32_t fixed = h.Vectors({{}}), any = h.Vectors({{}});
    ASSERT_TRUE(h.Call("quon::math::VectorEulerDegreesToQuaternion", {I(1), I(fixed), I(0), I(degrees), I(0)}).ok);
    ASSERT_TRUE(h.Call("quon::math::VectorEulerDegreesToQuaternionArbitraryOrder", {I(1), I(any), I(0), I(degrees), I(0), I(5)}).ok);
    ExpectNear(h.VectorData(any)[0], h.VectorData(fixed)[0]);
    ASSERT_TRUE(h.Call("quon::math::VectorEulerDegreesToQuaternionArbitraryOrder", {I(1), I(any), I(0), I(degrees), I(0), I(6)}).ok);
    ExpectNear(h.VectorData(any)[0], {10 * 0.017453292f, 20 * 0.017453292f, 30 * 0.017453292f, 7});
}

TEST(RotationFunctions, SlerpClampsUnlessAskedNotTo) {
    test::MathHarness h;
    const float s = 0.70710678f;
    const int32_t a = h.Vectors({{0, 0, 0, 1}}), b = h.Vectors({{0, 0, s, s}}), out = h.Vectors({{}});
    ASSERT_TRUE(h.Call("quon::math::VectorInterpolateSphericalQuaternion", {I(1), I(out), I(0), I(a), I(0), I(b), I(0), D(1.5f)}).ok);
    ExpectNear(h.VectorData(out)[0], {0, 0, s, s}, 2e-4f);
    ASSERT_TRUE(h.Call("quon::math::VectorInterpolateSphericalQuaternion",
                       {I(1), I(out), I(0), I(a), I(0), I(b), I(0), D(1.5f), B(false)}).ok);
    EXPECT_GT(h.VectorData(out)[0].z, s);
    // q and -q: the linear branch with the sign flip gives q for every t.
    const int32_t negative = h.Vectors({{0, 0, -s, -s}});
    ASSERT_TRUE(h.Call("quon::math::VectorInterpolateSphericalQuaternion",
                       {I(1), I(out), I(0), I(b), I(0), I(negative), I(0), D(0.3f)}).ok);
    ExpectNear(h.VectorData(out)[0], {0, 0, s, s});
    // A negative dot product (-0.5) in between: the shorter arc, towards -c (120 degrees about
    // z, half angle 60): at t the result turns by 120 t degrees, half angle 60 t.
    const int32_t c = h.Vectors({{0, 0, -0.8660254f, -0.5f}});
    for (double t : {0.25, 0.5, 0.75}) {
        ASSERT_TRUE(h.Call("quon::math::VectorInterpolateSphericalQuaternion",
                           {I(1), I(out), I(0), I(a), I(0), I(c), I(0), D(float(t))}).ok);
        const double half = t * 1.0471975511965976;
        ExpectNear(h.VectorData(out)[0], {0, 0, float(std::sin(half)), float(std::cos(half))}, 4e-3f);
    }
}

}  // namespace

}  // namespace rotation_functions_test

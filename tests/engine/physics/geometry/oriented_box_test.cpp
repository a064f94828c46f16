// Oriented boxes: bounds of a turned box, the point-inside tolerance, the slab ray test and
// the separating-axis test.

#include "engine/physics/geometry/oriented_box.h"

#include <gtest/gtest.h>

#include <cmath>

namespace oriented_box_test {

using jxgl::S_FLOAT_VECTOR4;

// A quarter turn about z as a quaternion.
const S_FLOAT_VECTOR4 kQuarterZ{0.0f, 0.0f, 0.70710678f, 0.70710678f};
const S_FLOAT_VECTOR4 kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

jxgl::Obb Box(S_FLOAT_VECTOR4 centre, S_FLOAT_VECTOR4 rotation, S_FLOAT_VECTOR4 half) {
    jxgl::Obb box;
    jxgl::ObbSetFromRotation(&box, &centre, &rotation, &half);
    return box;
}

TEST(OrientedBox, BoundsOfATurnedBoxSwapTheExtents) {
    const jxgl::Aabb bounds = jxgl::ObbComputeAabb(Box({1, 2, 3, 1}, kQuarterZ, {4, 1, 2, 0}));
    EXPECT_NEAR(bounds.max.x, 2.0f, 1e-5f);
    EXPECT_NEAR(bounds.min.x, 0.0f, 1e-5f);
    EXPECT_NEAR(bounds.max.y, 6.0f, 1e-5f);
    EXPECT_NEAR(bounds.min.y, -2.0f, 1e-5f);
    EXPECT_NEAR(bounds.max.z, 5.0f, 1e-5f);
    EXPECT_NEAR(bounds.min.z, 1.0f, 1e-5f);
}

TEST(OrientedBox, FlatBoundsGainAThickness) {
    jxgl::Aabb box;
    box.max = {1, 2, 3, 0};
    box.min = {1, 0, 3, 0};
    jxgl::AabbEnsureNonEmpty(&box);
    EXPECT_FLOAT_EQ(box.min.x, 1.0f - jxgl::kGeometryTolerance);
    EXPECT_FLOAT_EQ(box.min.y, 0.0f);
    EXPECT_FLOAT_EQ(box.min.z, 3.0f - jxgl::kGeometryTolerance);
}

TEST(OrientedBox, ContainsPointWithinTheTolerance) {
    const jxgl::Obb box = Box({0, 0, 0, 1}, kIdentity, {1, 1, 1, 0});
    EXPECT_TRUE(jxgl::ObbContainsPoint(box, {1.001f, 0, 0, 1}));
    EXPECT_FALSE(jxgl::ObbContainsPoint(box, {1.002f, 0, 0, 1}));
}

TEST(OrientedBox, RayHitsTheNearFaceAndMissesBeside) {
    const jxgl::Obb box = Box({10, 0, 0, 1}, kQuarterZ, {1, 2, 1, 0});  // x extent 2 after the turn
    jxgl::Ray ray;
    ray.start = {0, 0, 0, 1};
    ray.direction = {1, 0, 0, 0};
    S_FLOAT_VECTOR4 hit{}, normal{};
    ASSERT_TRUE(jxgl::RayIntersectObb(&hit, &normal, box, ray));
    EXPECT_NEAR(hit.x, 8.0f, 1e-4f);
    EXPECT_NEAR(normal.x, -1.0f, 1e-5f);

    ray.start = {0, 1.5f, 0, 1};  // beside the box (its y extent is 1 after the turn)
    EXPECT_FALSE(jxgl::RayIntersectObb(&hit, &normal, box, ray));
    ray.start = {20, 0, 0, 1};  // pointing away
    EXPECT_FALSE(jxgl::RayIntersectObb(&hit, &normal, box, ray));
}

TEST(OrientedBox, SeparatingAxisTestFindsEdgeSeparation) {
    const jxgl::Obb a = Box({0, 0, 0, 1}, kIdentity, {1, 1, 1, 0});
    // A box turned 45 degrees about z whose corner points at a's corner region.
    const S_FLOAT_VECTOR4 eighthZ{0.0f, 0.0f, 0.38268343f, 0.92387953f};
    EXPECT_TRUE(jxgl::ObbOverlapsObb(a, Box({2.3f, 0, 0, 1}, eighthZ, {1, 1, 1, 0})));  // corner reaches x = 0.886
    EXPECT_FALSE(jxgl::ObbOverlapsObb(a, Box({2.5f, 0, 0, 1}, eighthZ, {1, 1, 1, 0})));
    EXPECT_FALSE(jxgl::ObbOverlapsObb(a, Box({0, 0, 2.1f, 1}, kIdentity, {1, 1, 1, 0})));
}

} // namespace oriented_box_test

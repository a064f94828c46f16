// Tests of engine/physics/geometry/pairs/triangle_prism.cpp: the prism's support along and
// against the normal and across it, its interior point, and the solver runs against it.

#include "engine/physics/geometry/pairs/triangle_prism.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "tests/engine/physics/geometry/geometry_test_support.h"

#include <gtest/gtest.h>

namespace triangle_prism_test {

using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;

// The triangle (0,0,0), (2,0,0), (0,0,2) facing +y, extruded 0.5 (the solid reaches y = −1).
jxgl::TrianglePrism Prism() {
    return {jxgl::TriangleFromPoints(V(0, 0, 0), V(0, 0, 2), V(2, 0, 0)), 0.5f};
}

TEST(TrianglePrism, SupportMovesBackOnlyAgainstTheNormal) {
    const jxgl::TrianglePrism prism = Prism();
    ASSERT_NEAR(prism.triangle.plane.ny, 1.0f, 1e-6f);
    geometry_test::ExpectNear3(jxgl::TrianglePrismSupport(prism, V(1, 1, 0)), V(2, 0, 0), 0.0f);
    geometry_test::ExpectNear3(jxgl::TrianglePrismSupport(prism, V(1, 0, 0)), V(2, 0, 0), 0.0f, "across");
    geometry_test::ExpectNear3(jxgl::TrianglePrismSupport(prism, V(0.1f, -1, 0)), V(2, -1, 0), 0.0f);
    geometry_test::ExpectNear3(jxgl::TrianglePrismInteriorPoint(prism), V(2.0f / 3, -0.5f, 2.0f / 3), 1e-6f);
}

TEST(TrianglePrism, ShapesSunkIntoThePrismPenetrateIt) {
    const jxgl::TrianglePrism prism = Prism();
    S_FLOAT_VECTOR4 onShape = V(9, 9, 9), onPrism = onShape, normal{};
    const jxgl::Sphere sphere{V(0.5f, 0.3f, 0.5f), 0.5f};
    ASSERT_TRUE(jxgl::ShapePrismPenetration(onShape, onPrism, sphere, prism, &normal));
    EXPECT_EQ(onShape.w, 1.0f);
    EXPECT_LT(normal.y, -0.9f) << "from the sphere down into the prism";
    EXPECT_NEAR(jxgl::GeoDot(jxgl::GeoSub(onShape, onPrism), normal), 0.2f, 2e-3f);
    const jxgl::Obb box = geometry_test::MakeAxisBox(V(0.5f, 0.4f, 0.5f), V(0.2f, 0.5f, 0.2f));
    EXPECT_TRUE(jxgl::ShapePrismPenetration(onShape, onPrism, box, prism, nullptr));
    const auto capsule = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0.5f, 2, 0.5f), V(0, 1, 0), 0.5f, 0.3f);
    onShape = V(9, 9, 9);
    EXPECT_FALSE(jxgl::ShapePrismPenetration(onShape, onPrism, capsule, prism, nullptr));
    EXPECT_EQ(onShape.x, 9.0f);
    const auto cylinder = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0.5f, 0.1f, 0.5f), V(0, 1, 0), 0.5f, 0.3f);
    EXPECT_TRUE(jxgl::ShapePrismPenetration(onShape, onPrism, cylinder, prism, nullptr));
    const jxgl::Triangle below = jxgl::TriangleFromPoints(V(0.2f, -0.5f, 0.2f), V(0.6f, -0.5f, 0.2f), V(0.2f, -0.5f, 0.6f));
    EXPECT_TRUE(jxgl::ShapePrismPenetration(onShape, onPrism, below, prism, nullptr));
}

} // namespace triangle_prism_test

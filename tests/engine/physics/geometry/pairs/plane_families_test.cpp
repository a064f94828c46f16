// Tests of engine/physics/geometry/pairs/plane_families.cpp: the listed sphere heights, the
// strict sign rule of box supports, the plane handed back, and every member against its
// primitive's lowest point.

#include "engine/physics/geometry/pairs/plane_families.h"

#include "engine/physics/geometry/primitive_setup.h"
#include "tests/engine/physics/geometry/hull/hull_test_support.h"
#include "tests/engine/physics/geometry/mesh/mesh_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace plane_families_test {

using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;

using hull_test::HullFixture;

const jxgl::Plane kGround{0.0f, 1.0f, 0.0f, 0.0f};

TEST(PlaneFamilies, SphereAtAndAboveItsRadius) {
    S_FLOAT_VECTOR4 a = V(9, 9, 9), b = V(9, 9, 9);
    const jxgl::Sphere touching{V(2, 1, 3), 1.0f};
    EXPECT_FALSE(jxgl::SpherePlaneClosestPoints(a, b, touching, kGround));
    geometry_test::ExpectNear3(a, V(2, 0, 3), 0.0f);
    geometry_test::ExpectNear3(b, V(2, 0, 3), 0.0f);
    EXPECT_EQ(a.w, 1.0f);
    EXPECT_TRUE(jxgl::SpherePlanePenetration(a, b, touching, kGround, nullptr));
    EXPECT_TRUE(jxgl::SphereOverlapsPlane(touching, kGround));

    const jxgl::Sphere above{V(2, 1.5f, 3), 1.0f};
    EXPECT_TRUE(jxgl::SpherePlaneClosestPoints(a, b, above, kGround));
    geometry_test::ExpectNear3(a, V(2, 0.5f, 3), 0.0f);
    geometry_test::ExpectNear3(b, V(2, 0, 3), 0.0f);
    a = b = V(7, 7, 7);
    EXPECT_FALSE(jxgl::SpherePlanePenetration(a, b, above, kGround, nullptr));
    EXPECT_EQ(a.x, 7.0f);
    EXPECT_FALSE(jxgl::SphereOverlapsPlane(above, kGround));
}

TEST(PlaneFamilies, BoxFlatOnThePlaneTakesTheMinimumOnZeroComponents) {
    S_FLOAT_VECTOR4 a, b;
    jxgl::Aabb box;
    box.max = V(1, 2, 1);
    box.min = V(-1, 0, -1);
    jxgl::Plane planeOut{};
    const jxgl::Plane raised{0.0f, 1.0f, 0.0f, -0.25f};
    ASSERT_TRUE(jxgl::AabbPlanePenetration(a, b, box, raised, &planeOut));
    geometry_test::ExpectNear3(a, V(-1, 0, -1), 0.0f);
    geometry_test::ExpectNear3(b, V(-1, 0.25f, -1), 0.0f);
    EXPECT_EQ(planeOut.d, -0.25f);
    const jxgl::Obb obb = geometry_test::MakeAxisBox(V(0, 1, 0), V(1, 1, 1));
    ASSERT_TRUE(jxgl::ObbPlanePenetration(a, b, obb, kGround, nullptr));
    geometry_test::ExpectNear3(a, V(-1, 0, -1), 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const jxgl::Plane broken{nan, nan, nan, 0.0f};
    EXPECT_FALSE(jxgl::ObbPlaneClosestPoints(a, b, obb, broken));
    EXPECT_TRUE(jxgl::ObbOverlapsPlane(obb, broken));
}

// Every primitive moved so that its lowest point is at height h: closest points answer for
// h > 0 with the deepest point at h, penetration for h ≤ 0 with the foot on the plane.
TEST_F(HullFixture, EveryMemberMeasuresTheLowestPoint) {
    jxgl::HullData* hull = LoadHull(hull_test::BoxCorners(1, 1, 1), true);
    jxgl::BvhMeshData* mesh = nullptr;
    {
        tools::BvhMeshSpec spec = mesh_test::Row(4, 1, 2);
        const std::vector<uint8_t> blob = tools::BuildBvhMeshBlob(spec);
        mesh = jxgl::ParseBvhBlob(blob.data(), blob.size(), &heap);
        ASSERT_NE(mesh, nullptr);
    }
    struct Member {
        const char* name;
        std::function<bool(float h, S_FLOAT_VECTOR4&, S_FLOAT_VECTOR4&)> closest, penetration;
        std::function<bool(float h)> overlap;
    };
    const auto place = [](float h) {
        return hull_test::Placement(geometry_test::AxisAngle(0, 1, 0, 0.3f), 1.0f, V(0.5f, h, -2));
    };
    const auto obb = [](float h) { return geometry_test::MakeBox(V(0, h + 1.0f, 0), geometry_test::AxisAngle(0, 1, 0, 0.5f), V(1, 1, 2)); };
    const auto cylinder = [](float h) { return geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0, h + 2.0f, 0), V(0, 1, 0), 2.0f, 0.5f); };
    const auto capsule = [](float h) { return geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, h + 0.5f, 0), V(1, 0, 0), 2.0f, 0.5f); };
    const auto triangle = [](float h) { return jxgl::TriangleFromPoints(V(0, h, 0), V(1, h + 1, 0), V(0, h + 2, 1)); };
    const auto convex = [&](float h) {
        const jxgl::S_FLOAT_MATRIX44 m = place(h + 1.0f);
        return hull_test::Place(hull, &m);
    };
    const auto meshAt = [&](float h) {
        jxgl::CollisionMesh m{};
        m.placement = place(h);
        m.mesh = mesh;
        return m;
    };
    const Member members[] = {
        {"obb", [&](float h, auto& a, auto& b) { return jxgl::ObbPlaneClosestPoints(a, b, obb(h), kGround); },
         [&](float h, auto& a, auto& b) { return jxgl::ObbPlanePenetration(a, b, obb(h), kGround, nullptr); },
         [&](float h) { return jxgl::ObbOverlapsPlane(obb(h), kGround); }},
        {"cylinder", [&](float h, auto& a, auto& b) { return jxgl::CylinderPlaneClosestPoints(a, b, cylinder(h), kGround); },
         [&](float h, auto& a, auto& b) { return jxgl::CylinderPlanePenetration(a, b, cylinder(h), kGround, nullptr); },
         [&](float h) { return jxgl::CylinderOverlapsPlane(cylinder(h), kGround); }},
        {"capsule", [&](float h, auto& a, auto& b) { return jxgl::CapsulePlaneClosestPoints(a, b, capsule(h), kGround); },
         [&](float h, auto& a, auto& b) { return jxgl::CapsulePlanePenetration(a, b, capsule(h), kGround, nullptr); },
         [&](float h) { return jxgl::CapsuleOverlapsPlane(capsule(h), kGround); }},
        {"triangle", [&](float h, auto& a, auto& b) { return jxgl::TrianglePlaneClosestPoints(a, b, triangle(h), kGround); },
         [&](float h, auto& a, auto& b) { return jxgl::TrianglePlanePenetration(a, b, triangle(h), kGround, nullptr); },
         [&](float h) { return jxgl::TriangleOverlapsPlane(triangle(h), kGround); }},
        {"convex", [&](float h, auto& a, auto& b) { return jxgl::ConvexPlaneClosestPoints(a, b, convex(h), kGround); },
         [&](float h, auto& a, auto& b) { return jxgl::ConvexPlanePenetration(a, b, convex(h), kGround, nullptr); },
         [&](float h) { return jxgl::ConvexOverlapsPlane(convex(h), kGround); }},
        {"mesh", [&](float h, auto& a, auto& b) { return jxgl::MeshPlaneClosestPoints(a, b, meshAt(h), kGround); },
         [&](float h, auto& a, auto& b) { return jxgl::MeshPlanePenetration(a, b, meshAt(h), kGround, nullptr); },
         [&](float h) { return jxgl::MeshOverlapsPlane(meshAt(h), kGround); }},
    };
    for (const Member& m : members) {
        S_FLOAT_VECTOR4 a, b;
        EXPECT_TRUE(m.closest(0.5f, a, b)) << m.name;
        EXPECT_NEAR(a.y, 0.5f, 1e-5f) << m.name;
        EXPECT_EQ(b.y, 0.0f) << m.name;
        EXPECT_FALSE(m.penetration(0.5f, a, b)) << m.name;
        EXPECT_FALSE(m.overlap(0.5f)) << m.name;
        EXPECT_TRUE(m.penetration(-0.25f, a, b)) << m.name;
        EXPECT_NEAR(a.y, -0.25f, 1e-5f) << m.name;
        EXPECT_NEAR(b.y, 0.0f, 1e-6f) << m.name;
        EXPECT_NEAR(b.x, a.x, 1e-6f) << m.name;
        EXPECT_TRUE(m.overlap(-0.25f)) << m.name;
    }
    mesh->Release();
}

} // namespace plane_families_test

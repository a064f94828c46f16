// Tests of the frustum culling tests on a box frustum (identity matrix) and a pyramid, and of
// collision meshes against the box frustum.

#include "engine/core/math/float_matrix44.h"
#include "engine/physics/culling/frustum_culling.h"
#include "tests/engine/physics/geometry/mesh/mesh_test_support.h"

#include <gtest/gtest.h>

namespace frustum_culling_test {

using jxgl::S_FLOAT_VECTOR4;

jxgl::Frustum IdentityFrustum() {
    const jxgl::S_FLOAT_MATRIX44 m = jxgl::IdentityMatrix44();
    jxgl::Frustum f;
    jxgl::FrustumSetFromMatrix(&f, &m, false, 2);
    return f;
}

// x, y in [−z, z], depth 0.1 .. 10 (w = z).
jxgl::Frustum Pyramid() {
    jxgl::S_FLOAT_MATRIX44 m = jxgl::IdentityMatrix44();
    const float a = 10.0f / 9.9f;
    m.at(2, 2) = a;
    m.at(2, 3) = 1.0f;
    m.at(3, 2) = -0.1f * a;
    m.at(3, 3) = 0.0f;
    jxgl::Frustum f;
    jxgl::FrustumSetFromMatrix(&f, &m, false, 2);
    return f;
}

TEST(FrustumCulling, CornerBoundsSupportAndEdges) {
    const jxgl::Frustum f = IdentityFrustum();
    jxgl::Aabb box;
    S_FLOAT_VECTOR4 corners[8];
    jxgl::FrustumGetCornerBounds(f, &box, corners);
    EXPECT_FLOAT_EQ(box.max.x, 1.0f);
    EXPECT_FLOAT_EQ(box.max.z, 1.0f);
    EXPECT_FLOAT_EQ(box.min.y, -1.0f);
    EXPECT_FLOAT_EQ(box.min.z, 0.0f);
    EXPECT_FLOAT_EQ(corners[0].x, -1.0f);
    EXPECT_FLOAT_EQ(corners[0].y, 1.0f);
    EXPECT_FLOAT_EQ(corners[0].z, 0.0f);
    EXPECT_FLOAT_EQ(corners[6].x, 1.0f);
    EXPECT_FLOAT_EQ(corners[6].y, -1.0f);
    EXPECT_FLOAT_EQ(corners[6].z, 1.0f);
    const S_FLOAT_VECTOR4 s = jxgl::FrustumSupport(f, {1, 1, 1, 0});
    EXPECT_FLOAT_EQ(s.x + s.y + s.z, 3.0f);
    const jxgl::Segment edge = jxgl::FrustumEdgeSegment(f, 0, 3);  // x = −1, y = 1, from z = 0 to 1
    EXPECT_FLOAT_EQ(edge.p0.z, 0.0f);
    EXPECT_FLOAT_EQ(edge.p1.z, 1.0f);
    EXPECT_FLOAT_EQ(edge.p1.x, -1.0f);
}

TEST(FrustumCulling, TouchTestsAcceptTouchingFromOutside) {
    const jxgl::Frustum f = IdentityFrustum();
    jxgl::Capsule capsule{};
    capsule.centre = {1.5f, 0, 0.5f, 0};
    capsule.axis = {0, 1, 0, 0};
    capsule.halfLength = 0.2f;
    capsule.radius = 0.5f;
    EXPECT_TRUE(jxgl::CapsuleTouchesFrustum(capsule, f)) << "n·s + d = 0 counts as touching";
    capsule.centre.x = 1.51f;
    EXPECT_FALSE(jxgl::CapsuleTouchesFrustum(capsule, f));
    jxgl::Cylinder cylinder{};
    cylinder.centre = {0, 0, 2.2f, 0};
    cylinder.axis = {0, 0, 1, 0};
    cylinder.halfLength = 1.0f;
    cylinder.radius = 0.1f;
    EXPECT_FALSE(jxgl::FrustumTouchesCylinder(f, cylinder));
    cylinder.halfLength = 1.3f;
    EXPECT_TRUE(jxgl::CylinderTouchesFrustum(cylinder, f));
    EXPECT_TRUE(jxgl::FrustumTouchesTriangle(
        f, jxgl::Triangle{{0.9f, 0, 0.5f, 0}, {3, 0, 0.5f, 0}, {3, 1, 0.5f, 0}, {}}));
    EXPECT_FALSE(jxgl::FrustumTouchesTriangle(
        f, jxgl::Triangle{{1.1f, 0, 0.5f, 0}, {3, 0, 0.5f, 0}, {3, 1, 0.5f, 0}, {}}));
    EXPECT_FALSE(jxgl::FrustumTouchesAabb(f, {{2, 0.5f, 0.75f, 0}, {1, 0, 0.25f, 0}})) << "deepest corner on plane 1";
    EXPECT_TRUE(jxgl::FrustumTouchesAabb(f, {{2, 0.5f, 0.75f, 0}, {0.999f, 0, 0.25f, 0}}));
}

TEST(FrustumCulling, SphereBeyondACornerIsRejectedOnlyByTheIntersectionTest) {
    const jxgl::Frustum f = IdentityFrustum();
    const jxgl::Sphere sphere{{-1.3f, 1.3f, -0.3f, 0}, 0.4f};
    EXPECT_TRUE(jxgl::SphereTouchesFrustum(sphere, f));
    EXPECT_FALSE(jxgl::FrustumIntersectsSphere(f, sphere, false)) << "farther than its radius from corner 0";
    EXPECT_TRUE(jxgl::FrustumIntersectsSphere(f, {{-1.2f, 1.2f, -0.2f, 0}, 0.4f}, false));
    // Beyond an edge (two planes): the edge's nearest point decides.
    EXPECT_FALSE(jxgl::FrustumIntersectsSphere(f, {{-1.3f, 1.3f, 0.5f, 0}, 0.4f}, false));
    EXPECT_TRUE(jxgl::FrustumIntersectsSphere(f, {{-1.2f, 1.2f, 0.5f, 0}, 0.4f}, false));
    EXPECT_TRUE(jxgl::FrustumIntersectsSphere(f, {{0, 0, 0.5f, 0}, 0.1f}, false));
}

TEST(FrustumCulling, IntersectionTestsOfBoxesAndCapsules) {
    const jxgl::Frustum f = Pyramid();
    const jxgl::Aabb inside{{0.2f, 0.2f, 2.0f, 0}, {-0.2f, -0.2f, 1.5f, 0}};
    EXPECT_TRUE(jxgl::FrustumIntersectsAabb(f, inside, true)) << "no face touches it, its centre is inside";
    EXPECT_TRUE(jxgl::FrustumIntersectsAabb(f, inside, false));
    const jxgl::Aabb beyond{{12, 1, 12, 0}, {10.5f, -1, 10.5f, 0}};
    EXPECT_FALSE(jxgl::FrustumIntersectsAabb(f, beyond, true));
    const jxgl::Aabb across{{3, 0.2f, 2.0f, 0}, {1.5f, -0.2f, 1.5f, 0}};  // through the side x = z
    EXPECT_TRUE(jxgl::FrustumIntersectsAabb(f, across, true));
    jxgl::Obb obb;
    obb.centre = {0, 0, 5, 0};
    obb.halfExtents = {0.5f, 0.5f, 0.5f, 0};
    EXPECT_TRUE(jxgl::FrustumIntersectsObb(f, obb, true));
    obb.centre = {0, 0, -5, 0};
    EXPECT_FALSE(jxgl::FrustumIntersectsObb(f, obb, true));

    jxgl::Capsule capsule{};
    capsule.centre = {0, 0, 5, 0};
    capsule.axis = {0, 1, 0, 0};
    capsule.halfLength = 0.5f;
    capsule.radius = 100.0f;
    EXPECT_TRUE(jxgl::FrustumIntersectsCapsule(f, capsule, true)) << "segment inside all six planes";
    capsule.centre = {4, 0, 3, 0};
    capsule.radius = 0.5f;  // 1 unit beyond x = z measured along x: about 0.71 from the side
    EXPECT_FALSE(jxgl::FrustumIntersectsCapsule(f, capsule, true));
    capsule.radius = 0.8f;
    EXPECT_TRUE(jxgl::FrustumIntersectsCapsule(f, capsule, true));
}

} // namespace frustum_culling_test

namespace frustum_culling_mesh_test {

// A collision mesh (one triangle, or a tetrahedron) moved across the box frustum's x = 1 plane.
class FrustumMesh : public mesh_test::MeshFixture {};

TEST_F(FrustumMesh, MeshesTouchUntilTheirFarthestPointLeavesAPlane) {
    tools::BvhMeshSpec spec;
    spec.vertices = {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}};
    spec.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    jxgl::BvhMeshData* data = LoadMesh(spec);
    ASSERT_NE(data, nullptr);
    jxgl::CollisionMesh mesh = Place(data);
    const jxgl::Frustum f = frustum_culling_test::IdentityFrustum();
    const struct {
        float x;
        bool touches;
    } cases[] = {{0.0f, true}, {1.0f, true} /* the near corner lies on x = 1 */, {1.01f, false}, {-1.4f, true},
                 {-1.51f, false}};
    for (const auto& c : cases) {
        mesh.placement.r[3] = {c.x, 0.1f, 0.2f, 1.0f};
        EXPECT_EQ(jxgl::MeshTouchesFrustum(mesh, f), c.touches) << "x " << c.x;
    }
    // Scaled by 3 from x = -2 the mesh reaches into the frustum again.
    mesh.placement.r[3] = {-2.0f, 0.1f, 0.2f, 1.0f};
    for (int i = 0; i < 3; ++i) mesh.placement.r[i] = jxgl::S_FLOAT_VECTOR4{i == 0 ? 3.0f : 0.0f, i == 1 ? 3.0f : 0.0f, i == 2 ? 3.0f : 0.0f, 0.0f};
    EXPECT_TRUE(jxgl::MeshTouchesFrustum(mesh, f)) << "reaches x = -0.5";
    // No data or no inverse: nothing to show.
    mesh.placement.r[0] = {0, 0, 0, 0};
    EXPECT_FALSE(jxgl::MeshTouchesFrustum(mesh, f));
    mesh = Place(nullptr);
    EXPECT_FALSE(jxgl::MeshTouchesFrustum(mesh, f));
}

} // namespace frustum_culling_mesh_test

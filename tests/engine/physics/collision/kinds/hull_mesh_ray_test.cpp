// Tests of engine/physics/collision/kinds/hull_mesh_ray.cpp: mesh casts with and without back-face
// culling, winding flip, ties and placements; convex casts from outside and inside; the
// refusals of singular placements and non-finite rays; and a world ray cast reaching the new
// kinds through the shape handlers.

#include "tests/engine/physics/collision/collision_test_support.h"

#include "engine/core/math/matrix_math.h"
#include "engine/physics/collision/kinds/hull_mesh_ray.h"
#include "engine/physics/geometry/geometry_vector.h"

#include <cmath>
#include <limits>

namespace hull_mesh_ray_test {

using collision_test_support::CollisionFixture;
using jxgl::S_FLOAT_VECTOR4;

using collision_test_support::ExpectNear3;

// Two squares of two triangles each: at y = 0 facing down, at y = −1 facing up.
tools::BvhMeshSpec TwoLayers() {
    tools::BvhMeshSpec spec;
    for (float y : {0.0f, -1.0f}) {
        for (auto [x, z] : {std::pair{-1.0f, -1.0f}, std::pair{1.0f, -1.0f}, std::pair{1.0f, 1.0f}, std::pair{-1.0f, 1.0f}})
            spec.vertices.push_back({x, y, z});
    }
    spec.triangles = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}};
    spec.leafTriangles = 1;
    spec.branching = 2;
    return spec;
}

jxgl::CollisionMesh Place(jxgl::BvhMeshData* data, const jxgl::S_FLOAT_MATRIX44& placement, bool flip = false) {
    jxgl::CollisionMesh mesh{};
    mesh.placement = placement;
    mesh.scale = 1.0f;
    mesh.flipWinding = flip ? 1 : 0;
    mesh.mesh = data;
    mesh.localBounds = data->Root().box;
    return mesh;
}

TEST_F(CollisionFixture, MeshCastsFindTheNearestTriangleOrSkipTheBackFaces) {
    jxgl::BvhMeshData* data = LoadMesh(TwoLayers());
    ASSERT_NE(data, nullptr);
    const jxgl::CollisionMesh mesh = Place(data, jxgl::IdentityMatrix44());
    const jxgl::Ray down{{0.2f, 2, 0.3f, 1}, {0, -1, 0, 0}};
    S_FLOAT_VECTOR4 p, n;
    ASSERT_TRUE(jxgl::RayIntersectMesh(&p, &n, mesh, down, nullptr));
    ExpectNear3(p, {0.2f, 0, 0.3f, 0}, 1e-6f, "the first layer");
    EXPECT_EQ(p.w, 1.0f);
    ExpectNear3(n, {0, -1, 0, 0}, 1e-6f, "its own plane normal");
    jxgl::RayCastOptions cull{};
    cull.cullBackFaces = 1;
    ASSERT_TRUE(jxgl::RayIntersectMesh(&p, &n, mesh, down, &cull));
    ExpectNear3(p, {0.2f, -1, 0.3f, 0}, 1e-6f, "through the back face to the layer behind");
    ExpectNear3(n, {0, 1, 0, 0}, 1e-6f, "facing the ray");

    // The flipped mesh: the same hits with the normals the other way.
    const jxgl::CollisionMesh flipped = Place(data, jxgl::IdentityMatrix44(), true);
    ASSERT_TRUE(jxgl::RayIntersectMesh(&p, &n, flipped, down, nullptr));
    ExpectNear3(n, {0, 1, 0, 0}, 1e-6f, "flipped");

    // Placed: scaled 2, turned a quarter about z, moved; the hit comes back in the world.
    jxgl::S_FLOAT_MATRIX44 m;
    const S_FLOAT_VECTOR4 two{2, 2, 2, 0}, quarter{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}, at{5, 0, 0, 1};
    jxgl::MatrixFromScaleRotationTranslation(&m, &two, &quarter, &at);
    const jxgl::CollisionMesh placed = Place(data, m);
    // The layers are now the planes x = 5 (facing +x) and x = 7 (facing −x).
    const jxgl::Ray across{{10, 0.5f, 0.5f, 1}, {-1, 0, 0, 0}};
    ASSERT_TRUE(jxgl::RayIntersectMesh(&p, &n, placed, across, nullptr));
    ExpectNear3(p, {7, 0.5f, 0.5f, 0}, 1e-5f, "placed hit");
    EXPECT_NEAR(jxgl::GeoLength(n), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(n.x), 1.0f, 1e-5f);

    // Nothing in the way, a singular placement, non-finite rays.
    EXPECT_FALSE(jxgl::RayIntersectMesh(&p, &n, mesh, {{5, 2, 0, 1}, {0, -1, 0, 0}}, nullptr));
    EXPECT_FALSE(jxgl::RayIntersectMesh(&p, &n, mesh, {{0, 2, 0, 1}, {0, 1, 0, 0}}, nullptr));
    jxgl::S_FLOAT_MATRIX44 singular{};
    EXPECT_FALSE(jxgl::RayIntersectMesh(&p, &n, Place(data, singular), down, nullptr));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(jxgl::RayIntersectMesh(&p, &n, mesh, {{nan, 2, 0, 1}, {0, -1, 0, 0}}, nullptr));
    EXPECT_FALSE(jxgl::RayIntersectMesh(&p, &n, mesh, {{0, 2, 0, 1}, {0, nan, 0, 0}}, nullptr));
    data->Release();
}

TEST_F(CollisionFixture, EqualDistanceHitsKeepTheFirstTriangleOfTheWalk) {
    tools::BvhMeshSpec spec;
    spec.vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    spec.triangles = {{0, 2, 1}, {0, 1, 2}};  // the same triangle facing up, then down
    spec.leafTriangles = 2;
    jxgl::BvhMeshData* data = LoadMesh(spec);
    ASSERT_NE(data, nullptr);
    S_FLOAT_VECTOR4 p, n;
    ASSERT_TRUE(jxgl::RayIntersectMesh(&p, &n, Place(data, jxgl::IdentityMatrix44()), {{0.5f, 1, -0.2f, 1}, {0, -1, 0, 0}},
                                       nullptr));
    ExpectNear3(n, {0, 1, 0, 0}, 1e-6f, "the first triangle's normal");
    data->Release();
}

TEST_F(CollisionFixture, ConvexCastsReportTheEntryOrTheExitFace) {
    jxgl::HullData* hull = LoadHull(CubePoints(1.0f));
    ASSERT_NE(hull, nullptr);
    jxgl::ConvexPrimitive convex{};
    const S_FLOAT_VECTOR4 two{2, 2, 2, 0}, q{0, 0, 0, 1}, at{0, 3, 0, 1};
    jxgl::MatrixFromScaleRotationTranslation(&convex.placement, &two, &q, &at);
    convex.scale = 2.0f;
    convex.hull = hull;
    S_FLOAT_VECTOR4 p, n;
    ASSERT_TRUE(jxgl::RayIntersectConvex(&p, &n, convex, {{0.5f, 10, 0.5f, 1}, {0, -1, 0, 0}}));
    ExpectNear3(p, {0.5f, 5, 0.5f, 0}, 1e-5f, "entry through the top");
    ExpectNear3(n, {0, 1, 0, 0}, 1e-5f, "outward");
    EXPECT_EQ(p.w, 1.0f);
    ASSERT_TRUE(jxgl::RayIntersectConvex(&p, &n, convex, {{0.5f, 3, 0.5f, 1}, {1, 0, 0, 0}}));
    ExpectNear3(p, {2, 3, 0.5f, 0}, 1e-5f, "exit from inside");
    ExpectNear3(n, {1, 0, 0, 0}, 1e-5f, "the exit face's outward normal");
    EXPECT_FALSE(jxgl::RayIntersectConvex(&p, &n, convex, {{5, 10, 0, 1}, {0, -1, 0, 0}}));
    jxgl::ConvexPrimitive singular = convex;
    singular.placement = jxgl::S_FLOAT_MATRIX44{};
    EXPECT_FALSE(jxgl::RayIntersectConvex(&p, &n, singular, {{0.5f, 10, 0.5f, 1}, {0, -1, 0, 0}}));
    hull->Release();
}

TEST_F(CollisionFixture, AWorldRayCastReachesMeshAndConvexShapes) {
    jxgl::BvhMeshData* data = LoadMesh(CubeMesh(1.0f));
    jxgl::HullData* hull = LoadHull(CubePoints(1.0f));
    ASSERT_TRUE(data && hull);
    jxgl::CCollisionShape* mesh = system->CreateMeshShapeFromBvh(data);
    jxgl::CCollisionShape* convex = system->CreateConvexShapeFromHull(hull);
    data->Release();
    hull->Release();
    mesh->SetPosition({0, 0, 0, 0});
    convex->SetPosition({0, 5, 0, 0});
    S_FLOAT_VECTOR4 p, n;
    ASSERT_TRUE(mesh->RayCast(&p, &n, {{0, 0, -5, 1}, {0, 0, 1, 0}}, 0));
    ExpectNear3(p, {0, 0, -1, 0}, 1e-5f, "mesh entry");
    ASSERT_TRUE(mesh->RayCast(&p, &n, {{0, 0, 0, 1}, {0, 0, 1, 0}}, 0));
    ExpectNear3(p, {0, 0, 1, 0}, 1e-5f, "mesh exit from inside");
    EXPECT_FALSE(mesh->RayCast(&p, &n, {{0, 0, 0, 1}, {0, 0, 1, 0}}, 1)) << "culling: from inside every face is a back face";
    ASSERT_TRUE(convex->RayCast(&p, &n, {{0, 10, 0, 1}, {0, -1, 0, 0}}, 0));
    ExpectNear3(p, {0, 6, 0, 0}, 1e-5f, "convex top");

    jxgl::CCollisionWorld* world = system->CreateWorld(8, nullptr);
    ASSERT_NE(world, nullptr);
    ASSERT_TRUE(world->AddShape(mesh));
    ASSERT_TRUE(world->AddShape(convex));
    world->UpdateBroadPhase(false, nullptr, nullptr, 0, false);
    EXPECT_EQ(world->RayCastWithResult(&p, &n, {{0, 20, 0, 1}, {0, -1, 0, 0}}, 100.0f), convex) << "the nearer shape";
    ExpectNear3(p, {0, 6, 0, 0}, 1e-5f, "world hit");
    EXPECT_EQ(world->RayCastWithResult(&p, &n, {{0, 20, 0.0f, 1}, {0, -1, 0, 0}}, 5.0f), nullptr) << "too short";
    mesh->Release();
    convex->Release();
}

} // namespace hull_mesh_ray_test

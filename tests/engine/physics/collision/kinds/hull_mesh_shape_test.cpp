// Tests of the convex and mesh shape kinds (engine/physics/collision/kinds/hull_mesh_shape.cpp and
// their entries in the shape handler table): bounds and scale of a placed hull, uniform
// scaling, rotation from non-unit quaternions, creation reading the placement's rotation,
// shared data kept alive by clones, frame changes and the volume-grid bounds.

#include "tests/engine/physics/collision/collision_test_support.h"

#include "engine/core/math/matrix_math.h"
#include "engine/core/math/vector_math.h"
#include "engine/physics/collision/kinds/hull_mesh_shape.h"
#include "engine/physics/geometry/geometry_vector.h"

#include <cmath>

namespace hull_mesh_shape_test {

using collision_test_support::CollisionFixture;
using jxgl::S_FLOAT_VECTOR4;

using collision_test_support::ExpectNear3;

// Rows 0..2 of a placement are unit axes times the scale, at right angles.
void ExpectScaledRotation(const jxgl::S_FLOAT_MATRIX44& m, float scale, const char* what) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(jxgl::GeoLength(m.r[i]), scale, 1e-5f) << what << " row " << i;
        EXPECT_NEAR(jxgl::GeoDot(m.r[i], m.r[(i + 1) % 3]), 0.0f, 1e-5f) << what;
    }
}

TEST_F(CollisionFixture, AConvexShapeOverAUnitCubeHullScaledTwice) {
    jxgl::HullData* hull = LoadHull(CubePoints(1.0f));
    ASSERT_NE(hull, nullptr);
    jxgl::CCollisionShape* shape = system->CreateConvexShapeFromHull(hull);
    hull->Release();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->kind, jxgl::kShapeConvex);
    shape->SetPosition({3, 1, 0, 0});
    shape->ScaleUniform(2.0f);
    const jxgl::ConvexPrimitive& convex = shape->Data<jxgl::ConvexPrimitive>();
    EXPECT_EQ(convex.scale, 2.0f);
    ExpectNear3(convex.placement.r[0], {2, 0, 0, 0}, 0.0f, "axis rows doubled");
    ExpectNear3(convex.placement.r[3], {3, 1, 0, 1}, 0.0f, "translation kept");
    EXPECT_EQ(convex.placement.r[3].w, 1.0f);

    const jxgl::Aabb local = shape->GetLocalAabb();
    ExpectNear3(local.max, {2.002f, 2.002f, 2.002f, 0}, 1e-5f, "the hull bounds carry the 1.001 growth");
    ExpectNear3(local.min, {-2.002f, -2.002f, -2.002f, 0}, 1e-5f, "local min");
    const jxgl::Aabb world = shape->GetWorldAabb();
    ExpectNear3(world.max, {5.002f, 3.002f, 2.002f, 0}, 1e-5f, "world max");
    ExpectNear3(shape->GetScale(), {2.002f, 2.002f, 2.002f, 0}, 1e-5f, "half the world box");
    ExpectNear3(shape->GetCenter(), {3, 1, 0, 1}, 0.0f, "centre");
    EXPECT_TRUE(shape->ContainsPoint({4.9f, 2.9f, 1.9f, 1}));
    EXPECT_FALSE(shape->ContainsPoint({5.1f, 1, 0, 1}));
    shape->Release();
}

TEST_F(CollisionFixture, RotationsAreNormalisedAndCreationReadsThePlacement) {
    jxgl::HullData* hull = LoadHull(CubePoints(0.5f));
    jxgl::BvhMeshData* data = LoadMesh(CubeMesh(0.5f));
    ASSERT_TRUE(hull && data);
    // A placement of scale 3 turned a quarter about y.
    const S_FLOAT_VECTOR4 q{0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
    const S_FLOAT_VECTOR4 scale{3, 3, 3, 0}, at{1, 2, 3, 1};
    jxgl::ConvexPrimitive convex{};
    jxgl::MatrixFromScaleRotationTranslation(&convex.placement, &scale, &q, &at);
    convex.localBounds = jxgl::ConvexShapeSourceBox(convex);
    convex.scale = 3.0f;
    convex.hull = hull;
    jxgl::CCollisionShape* c = system->CreateConvexShapeAddRef(convex);
    jxgl::CCollisionShape* m = system->CreateMeshShapeFromBvh(data);
    ASSERT_TRUE(c && m);
    EXPECT_NEAR(std::fabs(jxgl::GeoDot(c->rotation, q) + c->rotation.w * q.w), 1.0f, 1e-5f)
        << "the placement's rotation with the scale divided out";

    // A quaternion of length 2 still gives a proper rotation, for both kinds.
    const S_FLOAT_VECTOR4 twice{0.0f, 0.0f, 2.0f * std::sqrt(0.5f), 2.0f * std::sqrt(0.5f)};
    c->SetRotation(twice);
    m->SetRotation(twice);
    ExpectScaledRotation(c->Data<jxgl::ConvexPrimitive>().placement, 3.0f, "convex");
    ExpectScaledRotation(m->Data<jxgl::CollisionMesh>().placement, 1.0f, "mesh");
    ExpectNear3(c->Data<jxgl::ConvexPrimitive>().placement.r[3], {1, 2, 3, 1}, 0.0f, "translation kept");
    // A zero quaternion leaves the placement as it was.
    const jxgl::S_FLOAT_MATRIX44 before = m->Data<jxgl::CollisionMesh>().placement;
    m->SetRotation({0, 0, 0, 0});
    ExpectNear3(m->Data<jxgl::CollisionMesh>().placement.r[0], before.r[0], 0.0f, "zero quaternion");

    // The mesh bounds itself by its root box.
    m->SetPosition({0, 5, 0, 0});
    const jxgl::Aabb world = m->GetWorldAabb();
    EXPECT_NEAR(world.max.y, 5.5f, 1e-5f);
    EXPECT_NEAR(world.min.y, 4.5f, 1e-5f);
    EXPECT_TRUE(m->ContainsPoint({0.1f, 5.2f, 0.0f, 1}));
    EXPECT_FALSE(m->ContainsPoint({0.0f, 4.0f, 0.0f, 1}));

    hull->Release();
    data->Release();
    c->Release();
    m->Release();
}

TEST_F(CollisionFixture, ClonesKeepTheSharedDataAndReleaseItAtTheEnd) {
    Ball({0, 0, 0, 0}, 1.0f)->Release();  // the pool's first block stays with the system
    const uint64_t before = heap.GetUsedSize();
    jxgl::BvhMeshData* data = LoadMesh(CubeMesh(1.0f));
    jxgl::HullData* hull = LoadHull(CubePoints(1.0f));
    ASSERT_TRUE(data && hull);
    jxgl::CCollisionShape* mesh = system->CreateMeshShapeFromBvh(data);
    jxgl::CCollisionShape* convex = system->CreateConvexShapeFromHull(hull);
    data->Release();
    hull->Release();
    jxgl::CCollisionShape* meshClone = system->CloneShape(*mesh);
    jxgl::CCollisionShape* convexClone = system->CloneShape(*convex);
    ASSERT_TRUE(meshClone && convexClone);
    mesh->Release();
    convex->Release();
    EXPECT_TRUE(meshClone->ContainsPoint({0, 0, 0, 1})) << "the data outlives the first shape";
    EXPECT_TRUE(convexClone->ContainsPoint({0, 0, 0, 1}));
    meshClone->Release();
    convexClone->Release();
    EXPECT_EQ(heap.GetUsedSize(), before) << "both data objects went back to the heap";
    EXPECT_EQ(system->CreateMeshShapeFromBvh(nullptr), nullptr);
    EXPECT_EQ(system->CreateConvexShapeFromHull(nullptr), nullptr);
}

TEST(HullMeshShape, PlacementIntoAnotherFrame) {
    jxgl::ConvexPrimitive convex{};
    const S_FLOAT_VECTOR4 one{1, 1, 1, 0}, q{0, 0, 0, 1}, at{2, 0, 0, 1};
    jxgl::MatrixFromScaleRotationTranslation(&convex.placement, &one, &q, &at);
    convex.scale = 1.0f;
    jxgl::S_FLOAT_MATRIX44 frame;
    const S_FLOAT_VECTOR4 two{2, 2, 2, 0}, quarter{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}, origin{0, 1, 0, 1};
    jxgl::MatrixFromScaleRotationTranslation(&frame, &two, &quarter, &origin);
    jxgl::ConvexPrimitive local{};
    ASSERT_TRUE(jxgl::PlacementIntoFrameOf(frame, local, convex));
    // A point of the hull, placed in the world, equals the frame applied to the copy's point.
    const S_FLOAT_VECTOR4 p{0.5f, 0.25f, -1.0f, 1.0f};
    S_FLOAT_VECTOR4 world, inFrame, back;
    jxgl::TransformVector4(&world, &convex.placement, &p);
    jxgl::TransformVector4(&inFrame, &local.placement, &p);
    jxgl::TransformVector4(&back, &frame, &inFrame);
    ExpectNear3(back, world, 1e-5f, "through the frame and back");

    jxgl::S_FLOAT_MATRIX44 singular{};
    local.scale = 7.0f;
    EXPECT_FALSE(jxgl::PlacementIntoFrameOf(singular, local, convex));
    EXPECT_EQ(local.scale, 7.0f) << "untouched";
}

TEST(HullMeshShape, VolumeGridBounds) {
    jxgl::GridVolume volume;
    volume.nx = 0;
    volume.ny = 4;
    volume.nz = 4;
    volume.cellSize = 0.5f;
    volume.cornerX = 1.0f;
    const jxgl::Aabb local = jxgl::GridVolumeLocalBounds(volume);
    EXPECT_NEAR(local.max.x - local.min.x, 0.0011920929f, 1e-9f) << "made non-empty";
    EXPECT_EQ(local.max.y, 2.0f);
    volume.nx = 2;
    jxgl::S_FLOAT_MATRIX44 m;
    const S_FLOAT_VECTOR4 one{1, 1, 1, 0}, quarter{0, std::sqrt(0.5f), 0, std::sqrt(0.5f)}, at{10, 0, 0, 1};
    jxgl::MatrixFromScaleRotationTranslation(&m, &one, &quarter, &at);
    const jxgl::Aabb world = jxgl::GridVolumeWorldBounds(volume, m);
    // x in [1, 2] turns about y to z in [−2, −1]; z in [0, 2] to x in [0, 2], then moved by 10.
    ExpectNear3(world.max, {12, 2, -1, 0}, 1e-5f, "max");
    ExpectNear3(world.min, {10, 0, -2, 0}, 1e-5f, "min");
}

} // namespace hull_mesh_shape_test

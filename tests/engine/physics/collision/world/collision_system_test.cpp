// Tests of the collision system and its shapes.

#include "tests/engine/physics/collision/collision_test_support.h"

#include "engine/physics/geometry/geometry_vector.h"

#include <cmath>

namespace collision_system_test {

using collision_test_support::CollisionFixture;
using jxgl::S_FLOAT_VECTOR4;

TEST_F(CollisionFixture, ListenerIdsRunFromFourToFifteenThenRunOut) {
    for (uint16_t expected = 4; expected <= 15; ++expected) EXPECT_EQ(system->NextListenerId(), expected);
    EXPECT_EQ(system->NextListenerId(), 0xFFFF);
    EXPECT_EQ(system->NextListenerId(), 0xFFFF);
}

TEST_F(CollisionFixture, OnlyOneSystemAtATimeAndAShareSourceIsReturned) {
    EXPECT_EQ(jxgl::CreateCollisionSystem(&heap, 1, nullptr, 8, false, nullptr), nullptr);
    EXPECT_EQ(jxgl::GetCollisionSystem(), system);
    jxgl::CCollisionSystem* shared = jxgl::CreateCollisionSystem(&heap, 1, system, 8, false, nullptr);
    EXPECT_EQ(shared, system);
    EXPECT_EQ(system->PeekRefCount(), 2);
    shared->Release();
}

TEST_F(CollisionFixture, CreationLeavesBoxAxesOrthonormalAndScalesFollowTheKind) {
    jxgl::Obb skewed;
    skewed.centre = {1, 2, 3, 0};
    skewed.axis[0] = {2, 0, 0, 0};
    skewed.axis[1] = {0.1f, 1, 0, 0};
    skewed.axis[2] = {0, 0, 3, 0};
    skewed.halfExtents = {1, 1, 1, 0};
    jxgl::CCollisionShape* box = system->CreateBoxShape(skewed);
    ASSERT_NE(box, nullptr);
    const jxgl::Obb& made = box->Data<jxgl::Obb>();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(jxgl::GeoLength(made.axis[i]), 1.0f, 1e-5f) << i;
        for (int j = i + 1; j < 3; ++j) EXPECT_NEAR(jxgl::GeoDot(made.axis[i], made.axis[j]), 0.0f, 1e-5f) << i << j;
    }
    const S_FLOAT_VECTOR4 centre = box->GetCenter();
    EXPECT_EQ(centre.w, 1.0f);
    EXPECT_EQ(centre.y, 2.0f);

    jxgl::CCollisionShape* ball = Ball({0, 0, 0, 0}, 0.5f);
    ball->SetScale({1, 1, 1, 0});
    EXPECT_EQ(ball->Data<jxgl::Sphere>().radius, 0.5f) << "no component differs from 1";
    ball->SetScale({1, 2, 3, 0});
    EXPECT_EQ(ball->Data<jxgl::Sphere>().radius, 2.0f);
    jxgl::CCollisionShape* capsule = Capsule({0, 0, 0, 0}, 1.0f, 0.25f);
    capsule->SetScale({1, 5, 3, 0});
    EXPECT_EQ(capsule->Data<jxgl::Capsule>().radius, 3.0f);
    EXPECT_EQ(capsule->Data<jxgl::Capsule>().halfLength, 5.0f);
    const jxgl::Aabb local = capsule->GetLocalAabb();
    EXPECT_EQ(local.max.y, 8.0f);
    EXPECT_EQ(local.min.x, -3.0f);
    capsule->ScaleUniform(2.0f);
    EXPECT_EQ(capsule->Data<jxgl::Capsule>().radius, 6.0f);
    for (jxgl::CCollisionShape* s : {box, ball, capsule}) s->Release();
}

TEST_F(CollisionFixture, CapsuleAndCylinderAxesNearStraightDownAreKeptAsGiven) {
    // Directions within a few degrees of -y, -y itself, +y and one above the horizon: each
    // comes back as given (normalised), none rounded onto -y.
    const S_FLOAT_VECTOR4 given[] = {{0.0372f, -0.9992f, 0.0125f, 0}, {-0.01f, -2.0f, 0.003f, 0}, {0, -1, 0, 0},
                                     {0.0001f, -1, 0, 0}, {0, 1, 0, 0}, {0.6f, 0.1f, -0.3f, 0}, {1, 0, 0, 0}};
    for (const S_FLOAT_VECTOR4& axis : given) {
        const S_FLOAT_VECTOR4 unit = jxgl::GeoScale(axis, 1.0f / jxgl::GeoLength(axis));
        jxgl::Capsule capsule{};
        capsule.axis = axis;
        capsule.halfLength = 1.0f;
        capsule.radius = 0.3f;
        jxgl::Cylinder cylinder{};
        cylinder.axis = axis;
        cylinder.halfLength = 1.0f;
        cylinder.radius = 0.3f;
        jxgl::CCollisionShape* made[] = {system->CreateCapsuleShape(capsule), system->CreateCylinderShape(cylinder)};
        for (jxgl::CCollisionShape* shape : made) {
            ASSERT_NE(shape, nullptr);
            const S_FLOAT_VECTOR4 kept = shape->Data<jxgl::AxisShape>().axis;
            for (int k = 0; k < 3; ++k) EXPECT_NEAR((&kept.x)[k], (&unit.x)[k], 2e-6f) << axis.x << " " << axis.y << " " << k;
            shape->Release();
        }
    }
}

TEST_F(CollisionFixture, AxisShapeBoundingBoxesUseAPerpendicularBasis) {
    jxgl::CCollisionShape* along = Capsule({0, 0, 0, 0}, 1.0f, 0.5f, {1, 0, 0, 0});
    const jxgl::Obb obb = along->GetBoundingObb();
    EXPECT_NEAR(obb.axis[1].x, 1.0f, 1e-6f) << "the second axis is the shape's";
    EXPECT_NEAR(obb.axis[0].z, 1.0f, 1e-6f) << "reference (0, 0, 1) for an x axis";
    EXPECT_EQ(obb.halfExtents.y, 1.5f);
    along->Release();
}

TEST_F(CollisionFixture, ClonesShareHeightDataAndAWorldKeepsReleasedMembers) {
    jxgl::HeightGridData* data = FlatGridData(4, 4, 0.0f);
    ASSERT_NE(data, nullptr);
    jxgl::CCollisionShape* grid = system->CreateHeightGridShapeFromData(data);
    data->Release();
    jxgl::CCollisionShape* clone = system->CloneShape(*grid);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->listenerBits, 1);
    EXPECT_EQ(clone->dirty, 1);
    grid->Release();
    EXPECT_EQ(clone->Data<jxgl::HeightGrid>().data->PeekRefCount(), 1) << "the clone holds the data";
    EXPECT_TRUE(clone->ContainsPoint({2, -1, 2, 0}));
    EXPECT_FALSE(clone->ContainsPoint({2, 1, 2, 0}));

    jxgl::CCollisionWorld* world = system->CreateWorld(4, nullptr);
    ASSERT_TRUE(world->AddShape(clone));
    EXPECT_FALSE(world->AddShape(clone)) << "already a member";
    clone->Release();
    EXPECT_EQ(clone->PeekRefCount(), 1) << "the world's reference keeps it";
    EXPECT_EQ(world->Member(0), clone);
}

TEST_F(CollisionFixture, PoolGrowsByBlocksAndFailsCleanlyWhenMemoryRunsOut) {
    std::vector<jxgl::CCollisionShape*> shapes;
    for (int i = 0; i < 130; ++i) shapes.push_back(Ball({float(i), 0, 0, 0}, 0.5f));
    EXPECT_EQ(system->PoolBlockCount(), 3u) << "64 items a block";
    // A released item is reused before a new block is taken: 62 items are left in the newest
    // block, and the 63rd creation takes the released one.
    shapes[5]->Release();
    shapes.erase(shapes.begin() + 5);
    for (int i = 0; i < 63; ++i) shapes.push_back(Ball({0, 0, 0, 0}, 1.0f));
    EXPECT_EQ(system->PoolBlockCount(), 3u);
    shapes.push_back(Ball({0, 0, 0, 0}, 1.0f));
    EXPECT_EQ(system->PoolBlockCount(), 4u);
    // Fill the heap, then creation answers null instead of crashing.
    std::vector<void*> hog;
    while (void* p = heap.Allocate(1 << 16, {}))
        hog.push_back(p);
    while (void* p = heap.Allocate(1 << 10, {}))
        hog.push_back(p);
    std::vector<jxgl::CCollisionShape*> more;
    jxgl::CCollisionShape* last = nullptr;
    while ((last = Ball({0, 0, 0, 0}, 1.0f)) != nullptr) more.push_back(last);
    EXPECT_EQ(last, nullptr);
    for (void* p : hog) heap.Free(p);
    for (jxgl::CCollisionShape* s : more) s->Release();
    for (jxgl::CCollisionShape* s : shapes) s->Release();
}

} // namespace collision_system_test

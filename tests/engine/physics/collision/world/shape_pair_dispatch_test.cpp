// Tests of the shape-pair dispatch: every row this build has routines for (the primitive
// kinds, the convex kind, each against the mesh and the height grid), in both orders, for the
// four questions; unsupported pairs leave their outputs alone.

#include "tests/engine/physics/collision/collision_test_support.h"

#include "engine/physics/collision/world/shape_pair_dispatch.h"
#include "engine/physics/geometry/geometry_vector.h"

#include <functional>

namespace shape_pair_dispatch_test {

using collision_test_support::CollisionFixture;
using jxgl::S_FLOAT_VECTOR4;

class ShapePairDispatch : public CollisionFixture {
protected:
    // A shape of `kind` centred at `centre`, about one unit across.
    jxgl::CCollisionShape* Make(uint8_t kind, S_FLOAT_VECTOR4 centre) {
        switch (kind) {
        case jxgl::kShapeBox: return Box(centre, {0.5f, 0.5f, 0.5f, 0});
        case jxgl::kShapeSphere: return Ball(centre, 0.5f);
        case jxgl::kShapeCylinder: return Cylinder(centre, 0.5f, 0.5f);
        case jxgl::kShapeCapsule: return Capsule(centre, 0.2f, 0.5f);
        case jxgl::kShapeConvex: {
            jxgl::HullData* hull = LoadHull(CubePoints(0.5f));
            jxgl::CCollisionShape* convex = system->CreateConvexShapeFromHull(hull);
            hull->Release();
            convex->SetPosition(centre);
            return convex;
        }
        case jxgl::kShapeMesh: {
            jxgl::BvhMeshData* data = LoadMesh(CubeMesh(0.5f));
            jxgl::CCollisionShape* mesh = system->CreateMeshShapeFromBvh(data);
            data->Release();
            mesh->SetPosition(centre);
            return mesh;
        }
        default: {
            jxgl::HeightGridData* data = FlatGridData(8, 8, 0.0f);
            jxgl::CCollisionShape* grid = system->CreateHeightGridShapeFromData(data);
            data->Release();
            return grid;
        }
        }
    }
};

TEST_F(ShapePairDispatch, TheRowTableListsThirtyFourPairsWithoutMeshMeshAndGridGrid) {
    int rows = 0;
    for (uint8_t lower = 0; lower < 8; ++lower) {
        for (uint8_t higher = lower; higher < 8; ++higher) {
            const int index = jxgl::FindShapePairIndex(lower, higher);
            EXPECT_EQ(index, jxgl::FindShapePairIndex(higher, lower));
            if ((lower == 6 && higher == 6) || (lower == 7 && higher == 7)) {
                EXPECT_EQ(index, -1);
                continue;
            }
            ASSERT_EQ(index, rows);
            EXPECT_EQ(jxgl::ShapePairKindTable[index], uint32_t(higher) * 65536u + lower);
            ++rows;
        }
    }
    EXPECT_EQ(rows, jxgl::kShapePairCount);
}

TEST_F(ShapePairDispatch, EveryRowAnswersAllFourQuestionsInBothOrders) {
    const uint8_t kinds[] = {jxgl::kShapeBox, jxgl::kShapeSphere, jxgl::kShapeCylinder, jxgl::kShapeCapsule,
                             jxgl::kShapeConvex, jxgl::kShapeMesh, jxgl::kShapeHeightGrid};
    for (uint8_t ka : kinds) {
        for (uint8_t kb : kinds) {
            // No routines: grid–grid, mesh–mesh and mesh–grid.
            if ((ka == jxgl::kShapeHeightGrid || ka == jxgl::kShapeMesh) &&
                (kb == jxgl::kShapeHeightGrid || kb == jxgl::kShapeMesh))
                continue;
            SCOPED_TRACE(testing::Message() << "kinds " << int(ka) << ", " << int(kb));
            const bool gridA = ka == jxgl::kShapeHeightGrid, gridB = kb == jxgl::kShapeHeightGrid;
            // Convex pairs sit side by side along x; a shape meets the grid from above.
            const S_FLOAT_VECTOR4 nearA = gridB ? S_FLOAT_VECTOR4{4, 0.3f, 4, 0} : S_FLOAT_VECTOR4{0, 0, 0, 0};
            const S_FLOAT_VECTOR4 nearB = gridA ? S_FLOAT_VECTOR4{4, 0.3f, 4, 0} : S_FLOAT_VECTOR4{0.7f, 0, 0, 0};
            jxgl::CCollisionShape* a = Make(ka, nearA);
            jxgl::CCollisionShape* b = Make(kb, nearB);
            ASSERT_TRUE(a && b);
            ASSERT_TRUE(jxgl::ShapePairHasRoutines(jxgl::FindShapePairIndex(ka, kb)));
            // The expected direction of the normal from A towards B.
            const S_FLOAT_VECTOR4 towardsB = gridB ? S_FLOAT_VECTOR4{0, -1, 0, 0}
                                             : gridA ? S_FLOAT_VECTOR4{0, 1, 0, 0}
                                                     : S_FLOAT_VECTOR4{1, 0, 0, 0};

            EXPECT_TRUE(jxgl::TestShapeOverlap(*a, *b));
            EXPECT_TRUE(jxgl::TestShapeOverlap(*b, *a));
            S_FLOAT_VECTOR4 pa{}, pb{}, n{}, qa{}, qb{}, m{};
            ASSERT_TRUE(jxgl::ComputeShapePenetration(&pa, &pb, *a, *b, &n));
            ASSERT_TRUE(jxgl::ComputeShapePenetration(&qb, &qa, *b, *a, &m));
            EXPECT_GT(jxgl::GeoDot(n, towardsB), 0.3f) << "normal from A towards B";
            EXPECT_NEAR(n.x, -m.x, 1e-4f);
            EXPECT_NEAR(n.y, -m.y, 1e-4f);
            EXPECT_NEAR(jxgl::GeoLength(jxgl::GeoSub(pa, qa)), 0.0f, 1e-3f) << "A's point stays A's";
            EXPECT_NEAR(jxgl::GeoLength(jxgl::GeoSub(pb, qb)), 0.0f, 1e-3f);
            EXPECT_TRUE(a->ContainsPoint(jxgl::GeoMulAdd(pa, towardsB, -1e-3f)) || gridA || gridB ||
                        jxgl::GeoLength(jxgl::GeoSub(pa, a->GetCenter())) < 1.0f);

            jxgl::ContactManifold ab{}, ba{};
            jxgl::ContactManifoldPrepare(ab);
            jxgl::ContactManifoldPrepare(ba);
            EXPECT_EQ(jxgl::GenerateShapeContacts(ab, *a, *b), 1u);
            EXPECT_EQ(jxgl::GenerateShapeContacts(ba, *b, *a), 1u);
            EXPECT_EQ(ab.hasContacts, 1);
            EXPECT_EQ(ab.againstMeshOrGrid, (gridA || gridB || ka == jxgl::kShapeMesh || kb == jxgl::kShapeMesh) ? 1 : 0);
            EXPECT_GT(jxgl::GeoDot(ab.contacts[0].normal, towardsB), 0.3f);
            EXPECT_NEAR(ab.contacts[0].pointA.x, ba.contacts[0].pointB.x, 1e-3f) << "contacts read in the caller's order";
            EXPECT_NEAR(ab.contacts[0].normal.y, -ba.contacts[0].normal.y, 1e-4f);

            // Apart: closest points, mirrored between the orders; no overlap, no contact.
            const S_FLOAT_VECTOR4 away = gridA || gridB ? S_FLOAT_VECTOR4{4, 2.5f, 4, 0} : S_FLOAT_VECTOR4{3, 0, 0, 0};
            (gridB ? a : b)->SetPosition(away);  // the grid stays, the other shape moves
            EXPECT_FALSE(jxgl::TestShapeOverlap(*a, *b));
            EXPECT_FALSE(jxgl::TestShapeOverlap(*b, *a));
            EXPECT_FALSE(jxgl::ComputeShapePenetration(&pa, &pb, *a, *b, nullptr)) << "a null normal is allowed";
            ASSERT_TRUE(jxgl::ComputeShapeClosestPoints(&pa, &pb, *a, *b));
            ASSERT_TRUE(jxgl::ComputeShapeClosestPoints(&qb, &qa, *b, *a));
            EXPECT_GT(jxgl::GeoDot(jxgl::GeoSub(pb, pa), towardsB), 0.5f) << "A's point first";
            EXPECT_NEAR(jxgl::GeoLength(jxgl::GeoSub(pa, qa)), 0.0f, 1e-3f);
            jxgl::ContactManifoldPrepare(ab);
            EXPECT_EQ(jxgl::GenerateShapeContacts(ab, *b, *a), 0u);
            EXPECT_EQ(ab.hasContacts, 0);
            a->Release();
            b->Release();
        }
    }
}

TEST_F(ShapePairDispatch, UnsupportedPairsLeaveEveryOutputUntouched) {
    jxgl::CCollisionShape* g1 = Make(jxgl::kShapeHeightGrid, {});
    jxgl::CCollisionShape* g2 = Make(jxgl::kShapeHeightGrid, {});
    const S_FLOAT_VECTOR4 sentinel{7, 7, 7, 7};
    S_FLOAT_VECTOR4 pa = sentinel, pb = sentinel, n = sentinel;
    EXPECT_FALSE(jxgl::TestShapeOverlap(*g1, *g2));
    EXPECT_FALSE(jxgl::ComputeShapePenetration(&pa, &pb, *g1, *g2, &n));
    EXPECT_FALSE(jxgl::ComputeShapeClosestPoints(&pa, &pb, *g1, *g2));
    EXPECT_EQ(pa.x, 7.0f);
    EXPECT_EQ(n.y, 7.0f);
    jxgl::ContactManifold manifold{};
    manifold.count = 3;
    manifold.againstMeshOrGrid = 9;
    EXPECT_EQ(jxgl::GenerateShapeContacts(manifold, *g1, *g2), 0u);
    EXPECT_EQ(manifold.count, 3);
    EXPECT_EQ(manifold.againstMeshOrGrid, 9);
    g1->Release();
    g2->Release();
}

TEST_F(ShapePairDispatch, AShapeBesideTheGridHasNoGridAnswer) {
    // No grid triangle lies under or near the shape: no invented "apart" points.
    jxgl::CCollisionShape* grid = Make(jxgl::kShapeHeightGrid, {});
    jxgl::CCollisionShape* ball = Ball({50, 0, 50, 0}, 0.5f);
    S_FLOAT_VECTOR4 pa{7, 7, 7, 7}, pb{7, 7, 7, 7};
    EXPECT_FALSE(jxgl::ComputeShapeClosestPoints(&pa, &pb, *ball, *grid));
    EXPECT_EQ(pa.x, 7.0f);
    EXPECT_FALSE(jxgl::TestShapeOverlap(*ball, *grid));
    grid->Release();
    ball->Release();
}

} // namespace shape_pair_dispatch_test

// Tests of engine/physics/collision/kinds/grid_pairs.cpp: shapes against flat and sloped grids
// (penetration from the deepest lowest point, the point contacts and their keys, closest
// points against the surface, shapes outside the grid), the capsule's extreme points, and
// the mesh against the grid.

#include "tests/engine/physics/collision/collision_test_support.h"

#include "engine/physics/collision/kinds/grid_pairs.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "tests/engine/physics/geometry/geometry_test_support.h"

#include <cmath>

namespace grid_pairs_test {

using collision_test_support::ExpectNear3;
using jxgl::S_FLOAT_VECTOR4;

class GridPairs : public collision_test_support::CollisionFixture {
protected:
    void TearDown() override {
        for (jxgl::CCollisionShape* s : shapes) s->Release();
        CollisionFixture::TearDown();
    }
    // A grid shape of 8 × 8 unit cells with heights slope·x (corner at the origin).
    const jxgl::HeightGrid& Grid(float slope) {
        tools::HeightGridSpec spec;
        spec.columns = 8;
        spec.rows = 8;
        spec.cellSize = 1.0f;
        spec.minHeight = -10.0f;
        spec.maxHeight = 10.0f;
        for (int r = 0; r <= 8; ++r)
            for (int c = 0; c <= 8; ++c) spec.heights.push_back(slope * float(c));
        const std::vector<uint8_t> image = tools::BuildHeightGridImage(spec);
        jxgl::HeightGridData* data = jxgl::CreateHeightGridData(image.data(), image.size(), &heap);
        jxgl::CCollisionShape* shape = system->CreateHeightGridShapeFromData(data);
        data->Release();
        shapes.push_back(shape);
        return shape->Data<jxgl::HeightGrid>();
    }
    std::vector<jxgl::CCollisionShape*> shapes;
};

TEST_F(GridPairs, AFlatBoxWithItsCornersJustUnderTheGround) {
    const jxgl::HeightGrid& grid = Grid(0.0f);
    const jxgl::Obb box = geometry_test::MakeAxisBox({4.2f, 0.49f, 3.7f, 0}, {0.5f, 0.5f, 0.5f, 0});
    S_FLOAT_VECTOR4 onBox, onGrid, n;
    ASSERT_TRUE(jxgl::GridPenetration(&onBox, &onGrid, box, grid, &n));
    const S_FLOAT_VECTOR4 first = jxgl::ObbGetSupportFace(box, {0, -1, 0, 0}).points[0];
    ExpectNear3(onBox, first, 1e-6f, "the first of the equally deep corners");
    EXPECT_NEAR(onGrid.y, 0.0f, 1e-6f);
    ExpectNear3(n, {0, -1, 0, 0}, 1e-6f, "from the box towards the grid");
    EXPECT_TRUE(jxgl::GridOverlap(box, grid));
    EXPECT_FALSE(jxgl::GridClosestPoints(&onBox, &onGrid, box, grid));

    jxgl::ContactManifold manifold{};
    ASSERT_EQ(jxgl::ObbGridContacts(manifold, box, grid), 1);
    const jxgl::CollisionContact& c = manifold.contacts[0];
    ExpectNear3(c.pointA, first, 1e-6f, "the first corner keeps the slot");
    EXPECT_NEAR(c.pointB.y - c.pointA.y, 0.01f, 1e-5f);
    ExpectNear3(c.normal, {0, -1, 0, 0}, 1e-6f, "contact normal");
    EXPECT_EQ(jxgl::FeatureKeyType(c.featureA), uint64_t{jxgl::kFeatureVertex});
    EXPECT_EQ(jxgl::FeatureKeySecond(c.featureA), 0u) << "no second index";
    EXPECT_EQ(jxgl::FeatureKeyType(c.featureB), uint64_t{jxgl::kFeatureGridCell});
    EXPECT_EQ((c.featureB >> 8) & 0x1FFFFFF, uint64_t(std::floor(first.x)) + 8u * uint64_t(std::floor(first.z)))
        << "the cell under the corner";

    // Lifted: apart, with the closest points 0.51 apart vertically.
    const jxgl::Obb lifted = geometry_test::MakeAxisBox({4.2f, 1.01f, 3.7f, 0}, {0.5f, 0.5f, 0.5f, 0});
    ASSERT_TRUE(jxgl::GridClosestPoints(&onBox, &onGrid, lifted, grid));
    EXPECT_NEAR(onBox.y - onGrid.y, 0.51f, 1e-5f);
    EXPECT_EQ(onBox.w, 1.0f);
    EXPECT_FALSE(jxgl::GridOverlap(lifted, grid));
    EXPECT_FALSE(jxgl::GridPenetration(&onBox, &onGrid, lifted, grid, &n));
    EXPECT_EQ(jxgl::ObbGridContacts(manifold, lifted, grid), 0);
}

TEST_F(GridPairs, ShapesBesideTheGridGetNoAnswer) {
    const jxgl::HeightGrid& grid = Grid(0.0f);
    const jxgl::Obb far = geometry_test::MakeAxisBox({50, -1, 50, 0}, {0.5f, 0.5f, 0.5f, 0});
    S_FLOAT_VECTOR4 a{7, 7, 7, 7}, b = a, n = a;
    EXPECT_FALSE(jxgl::GridClosestPoints(&a, &b, far, grid)) << "no triangle gathered: no invented pair";
    EXPECT_FALSE(jxgl::GridOverlap(far, grid));
    EXPECT_FALSE(jxgl::GridPenetration(&a, &b, far, grid, &n));
    EXPECT_EQ(a.x, 7.0f);
    jxgl::ContactManifold manifold{};
    EXPECT_EQ(jxgl::ObbGridContacts(manifold, far, grid), 0);
}

TEST_F(GridPairs, SpheresCapsulesAndConvexShapesOnTheGround) {
    const jxgl::HeightGrid& grid = Grid(0.0f);
    jxgl::CollisionContact contact{};
    EXPECT_EQ(jxgl::SphereGridContact(contact, jxgl::Sphere{{2.5f, 0.5f, 2.5f, 0}, 0.5f}, grid, 0), 0)
        << "the lowest point exactly on the surface";
    ASSERT_EQ(jxgl::SphereGridContact(contact, jxgl::Sphere{{2.5f, 0.4f, 2.5f, 0}, 0.5f}, grid, 0), 1);
    EXPECT_EQ(contact.featureA, 2u);
    EXPECT_NEAR(contact.pointA.y, -0.1f, 1e-6f);

    // A capsule lying along x with both ends equally deep: one contact, the first end's.
    auto capsule = geometry_test::MakeAxisShape<jxgl::Capsule>({3, 0.3f, 3, 0}, {1, 0, 0, 0}, 1.0f, 0.4f);
    jxgl::ContactManifold manifold{};
    ASSERT_EQ(jxgl::CapsuleGridContacts(manifold, capsule, grid), 1);
    EXPECT_NEAR(manifold.contacts[0].pointA.y, -0.1f, 1e-6f);
    capsule.axis = {0.0f, 0.1f, 0.99498744f, 0};
    ASSERT_EQ(jxgl::CapsuleGridContacts(manifold, capsule, grid), 1);
    EXPECT_EQ(jxgl::FeatureKeyFirst(manifold.contacts[0].featureA), 0u) << "the lower end, end 0";

    // A convex cube sunk 0.05: the feature facing the ground, deepest vertex kept.
    jxgl::HullData* hull = LoadHull(CubePoints(0.5f));
    ASSERT_NE(hull, nullptr);
    jxgl::CCollisionShape* convex = system->CreateConvexShapeFromHull(hull);
    hull->Release();
    shapes.push_back(convex);
    convex->SetPosition({5.3f, 0.45f, 5.6f, 0});
    const auto& record = convex->Data<jxgl::ConvexPrimitive>();
    ASSERT_EQ(jxgl::ConvexGridContacts(manifold, record, grid), 1);
    EXPECT_NEAR(manifold.contacts[0].pointA.y, -0.05f, 1e-3f);
    EXPECT_EQ(jxgl::FeatureKeyType(manifold.contacts[0].featureA), uint64_t{jxgl::kFeatureVertex});
    S_FLOAT_VECTOR4 a, b, n;
    ASSERT_TRUE(jxgl::GridPenetration(&a, &b, record, grid, &n));
    EXPECT_NEAR(n.y, -1.0f, 1e-4f);
}

TEST_F(GridPairs, ClosestPointsAndPenetrationOnASlope) {
    const jxgl::HeightGrid& grid = Grid(0.5f);  // y = 0.5 x: normal (−0.5, 1, 0)/|…|
    const float norm = std::sqrt(1.25f);
    const S_FLOAT_VECTOR4 up{-0.5f / norm, 1.0f / norm, 0, 0};
    const jxgl::Sphere above{{4.0f, 3.5f, 4.0f, 0}, 0.5f};  // 1.5 above the surface
    S_FLOAT_VECTOR4 a, b, n;
    ASSERT_TRUE(jxgl::GridClosestPoints(&a, &b, above, grid));
    EXPECT_NEAR(jxgl::GeoLength(jxgl::GeoSub(a, b)), 1.5f / norm - 0.5f, 1e-4f);
    const jxgl::Sphere sunk{{4.0f, 2.3f, 4.0f, 0}, 0.5f};  // 0.3 above: reaches 0.5 − 0.3/|n|
    ASSERT_TRUE(jxgl::GridPenetration(&a, &b, sunk, grid, &n));
    ExpectNear3(n, jxgl::GeoNegate3(up), 1e-3f, "against the surface normal");
    EXPECT_NEAR(jxgl::GeoDot(jxgl::GeoSub(a, b), n), 0.5f - 0.3f / norm, 1e-3f);
    EXPECT_TRUE(jxgl::GridOverlap(sunk, grid));
}

TEST_F(GridPairs, AMeshAgainstTheGrid) {
    const jxgl::HeightGrid& grid = Grid(0.0f);
    jxgl::BvhMeshData* data = LoadMesh(CubeMesh(0.5f));
    ASSERT_NE(data, nullptr);
    jxgl::CCollisionShape* mesh = system->CreateMeshShapeFromBvh(data);
    data->Release();
    shapes.push_back(mesh);
    mesh->SetPosition({3.5f, 0.4f, 3.5f, 0});
    const auto& record = mesh->Data<jxgl::CollisionMesh>();
    S_FLOAT_VECTOR4 a, b, n;
    EXPECT_TRUE(jxgl::GridOverlap(record, grid));
    ASSERT_TRUE(jxgl::GridPenetration(&a, &b, record, grid, &n));
    EXPECT_NEAR(n.y, -1.0f, 1e-4f);
    EXPECT_NEAR(a.y, -0.1f, 1e-4f);
    mesh->SetPosition({3.5f, 1.5f, 3.5f, 0});
    ASSERT_TRUE(jxgl::GridClosestPoints(&a, &b, mesh->Data<jxgl::CollisionMesh>(), grid));
    EXPECT_NEAR(a.y - b.y, 1.0f, 1e-4f);
}

TEST(CapsuleExtremePoints, LyingTiltedAndUpright) {
    const S_FLOAT_VECTOR4 down{0, -1, 0, 0};
    const auto make = [](S_FLOAT_VECTOR4 axis) {
        return geometry_test::MakeAxisShape<jxgl::Capsule>({0, 0, 0, 0}, axis, 1.0f, 0.5f);
    };
    // Lying exactly across: the two side points.
    jxgl::CapsuleExtremePoints e = jxgl::GetCapsuleExtremePoints(make({1, 0, 0, 0}), down);
    ASSERT_EQ(e.count, 2u);
    ExpectNear3(e.points[0], {-1, -0.5f, 0, 0}, 1e-6f, "side point at the minus end");
    ExpectNear3(e.points[1], {1, -0.5f, 0, 0}, 1e-6f, "side point at the plus end");
    // Slightly tilted (still within the lying band): the two side points and the lower end's.
    const float tilt = 0.005f;
    e = jxgl::GetCapsuleExtremePoints(make({std::sqrt(1 - tilt * tilt), -tilt, 0, 0}), down);
    ASSERT_GE(e.count, 3u);
    EXPECT_NEAR(e.points[2].x, std::sqrt(1 - tilt * tilt), 1e-5f) << "the plus end is the lower one";
    // Upright: one point, r beyond the lower end.
    e = jxgl::GetCapsuleExtremePoints(make({0, 1, 0, 0}), down);
    ASSERT_EQ(e.count, 1u);
    ExpectNear3(e.points[0], {0, -1.5f, 0, 0}, 1e-6f, "below the minus end");
    // Tilted: every point lies on the capsule's surface.
    const auto tilted = make({0.6f, 0.8f, 0, 0});
    e = jxgl::GetCapsuleExtremePoints(tilted, down);
    ASSERT_GE(e.count, 2u);
    for (uint64_t i = 0; i < e.count; ++i) {
        const S_FLOAT_VECTOR4 q = jxgl::SegmentClosestPoint(jxgl::CapsuleGetSegment(tilted), e.points[i]);
        EXPECT_NEAR(jxgl::GeoLength(jxgl::GeoSub(e.points[i], q)), 0.5f, 1e-4f) << i;
    }
}

} // namespace grid_pairs_test

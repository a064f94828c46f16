// Which polygon lies under a point: cell grid lookup, shared sides and the toward rule,
// the 3D height band, floors out of range and coordinates no cell can hold.

#include "engine/ai/nav/mesh/nav_mesh.h"

#include "tests/engine/ai/nav/nav_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nav_point_queries_test {

namespace {

using nav_test::BoundMesh;
using nav_test::Heap;

TEST(NavPointQueries, ASharedSideGoesToTheLowerPolygonUnlessTheTowardPointSaysOtherwise) {
    Heap heap;
    BoundMesh m(tools::BuildNavMeshImage(nav_test::Grid(5, 2)), heap);  // 4 and 9 share z = 100
    ASSERT_TRUE(m.bound);
    const jxgl::NavPoint2 onSide{450, 100};
    EXPECT_EQ(m.mesh.LocatePolygon(onSide, 0), 4);
    EXPECT_EQ(m.mesh.LocatePolygonToward(onSide, {450, 150}, 0), 9);
    EXPECT_EQ(m.mesh.LocatePolygonToward(onSide, {450, 50}, 0), 4);
    EXPECT_EQ(m.mesh.AcceptPolygonToward(4, onSide, {450, 150}), 0xFFFF);
    EXPECT_EQ(m.mesh.AcceptPolygonToward(9, onSide, {450, 150}), 9);
    EXPECT_EQ(m.mesh.PortalSideAt(4, onSide), 9);
    EXPECT_EQ(m.mesh.PortalSideAt(4, {450, 50}), -1);
}

TEST(NavPointQueries, CellsTruncateTowardZeroAndCornersAreInside) {
    Heap heap;
    BoundMesh m(tools::BuildNavMeshImage(nav_test::Grid(5, 2)), heap);
    ASSERT_TRUE(m.bound);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, z;
        int32_t floor;
        uint16_t polygon;
    } cases[] = {
        {-0.5f, 50, 0, 0xFFFF},   // column 0, but outside polygon 0's side
        {0.0f, 0.0f, 0, 0},       // a corner
        {100, 100, 0, 0},         // a corner shared by four: the lowest
        {-100, 50, 0, 0xFFFF},    // outside the grid
        {250, 50, 3, 0xFFFF},     // no such floor
        {250, 50, -1, 0xFFFF},
        {nan, 50, 0, 0xFFFF},
        {50, inf, 0, 0xFFFF},
        {-inf, 50, 0, 0xFFFF},
        {3e38f, 50, 0, 0xFFFF},
        {250, 150, 0, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.mesh.LocatePolygon({c.x, c.z}, c.floor), c.polygon) << c.x << ", " << c.z << " floor " << c.floor;
    // x = -0.5 maps to column 0: a polygon whose side reaches it is found there.
    tools::NavMeshSpec spec = nav_test::Grid(2, 1);
    spec.floors[0].vertices[0].first = -1.0f;
    spec.floors[0].vertices[3].first = -1.0f;
    BoundMesh wide(tools::BuildNavMeshImage(spec), heap);
    ASSERT_TRUE(wide.bound);
    EXPECT_EQ(wide.mesh.LocatePolygon({-0.5f, 50}, 0), 0);
    EXPECT_EQ(wide.mesh.LocatePolygon({-100.0f, 50}, 0), 0xFFFF);
}

TEST(NavPointQueries, ThreeDimensionalLookupKeepsToTheBandAndPrefersTheLaterOnTies) {
    Heap heap;
    BoundMesh m(tools::BuildNavMeshImage(nav_test::ThreeFloors(8, 12, 16)), heap);
    ASSERT_TRUE(m.bound);
    const float p[3] = {50, 10, 50};
    float height = 0;
    EXPECT_EQ(m.mesh.LocatePolygon3DWithHeight(p, 5, 5, &height), 2);  // floor 1 (12) after floor 0 (8)
    EXPECT_FLOAT_EQ(height, 12.0f);
    const float high[3] = {50, 15, 50};
    EXPECT_EQ(m.mesh.LocatePolygon3D(high, 1, 1), 4);
    const float none[3] = {50, 30, 50};
    EXPECT_EQ(m.mesh.LocatePolygon3D(none, 5, 5), 0xFFFF);
}

TEST(NavPointQueries, StoredAndCompactImagesAnswerAlike) {
    Heap heap;
    const tools::NavMeshSpec specs[] = {nav_test::Grid(7, 5, 37.0f, 3), nav_test::ThreeFloors(),
                                        nav_test::LCorridor(), nav_test::TrianglesAndQuad()};
    for (tools::NavMeshSpec spec : specs) {
        BoundMesh compact(tools::BuildNavMeshImage(spec), heap);
        spec.stored = true;
        BoundMesh stored(tools::BuildNavMeshImage(spec), heap);
        ASSERT_TRUE(compact.bound && stored.bound);
        for (float x = -5; x < 310; x += 12.5f) {
            for (float z = -5; z < 310; z += 12.5f) {
                for (int32_t f = -1; f <= compact.mesh.FloorCount(); ++f) {
                    EXPECT_EQ(compact.mesh.LocatePolygon({x, z}, f), stored.mesh.LocatePolygon({x, z}, f));
                    EXPECT_EQ(compact.mesh.LocatePolygonToward({x, z}, {z, x}, f),
                              stored.mesh.LocatePolygonToward({x, z}, {z, x}, f));
                    jxgl::NavPoint2 a, b;
                    EXPECT_EQ(compact.mesh.FirstMeshHit(a, {x, z}, f, {z, x}, true),
                              stored.mesh.FirstMeshHit(b, {x, z}, f, {z, x}, true));
                }
                const float p[3] = {x, 3, z};
                EXPECT_EQ(compact.mesh.LocatePolygon3D(p, 10, 10), stored.mesh.LocatePolygon3D(p, 10, 10));
            }
        }
    }
}

TEST(NavPointQueries, FloorsOverTheInlineSetBorrowWordsAndGiveThemBack) {
    Heap heap;
    BoundMesh m(tools::BuildNavMeshImage(nav_test::Grid(80, 70, 10.0f, 8)), heap);  // 5600 polygons
    ASSERT_TRUE(m.bound);
    const uint64_t before = heap->GetUsedSize();
    EXPECT_EQ(m.mesh.LocatePolygon({795, 695}, 0), 69 * 80 + 79);
    EXPECT_EQ(m.mesh.LocatePolygon({5, 5}, 0), 0);
    EXPECT_EQ(heap->GetUsedSize(), before);
}

} // namespace

}  // namespace nav_point_queries_test

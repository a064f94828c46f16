// The Nav entry points: element accessors, floor choices, visitors, requests and worlds
// opened and closed with the engine services.

#include "engine/ai/nav/api/nav_entry_points.h"

#include "engine/ai/nav/world/nav_path_follower.h"
#include "tests/engine/ai/nav/nav_test_fixture.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace nav_entry_points_test {

namespace {

using nav_test::WorldFixture;

TEST(NavEntryPoints, EdgeAndPolygonAccessorsAnswerNoneOutsideTheirTables) {
    WorldFixture w(nav_test::TrianglesAndQuad());
    ASSERT_NE(w.handle, nullptr);
    const jxgl::NavWorldHandle h = w.handle;
    const int32_t edges = jxgl::NavGetEdgeCount(h);
    ASSERT_GT(edges, 0);
    float a[4], b[4];
    int32_t floor = 9;
    EXPECT_FALSE(jxgl::NavGetEdgeEnds(h, edges, a, b, &floor));
    EXPECT_FALSE(jxgl::NavGetEdgeEnds(h, -1, a, b, &floor));
    EXPECT_TRUE(jxgl::NavGetEdgeEnds(h, 0, a, b, &floor));
    EXPECT_EQ(floor, 0);
    EXPECT_TRUE(jxgl::NavIsEdgeOpen(h, edges));
    EXPECT_EQ(jxgl::NavGetPolygonSide(h, a, b, 0, 2), 2);  // last side of a triangle: corners 2 and 0
    EXPECT_EQ(a[0], 100.0f);
    EXPECT_EQ(a[1], 100.0f);
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_EQ(b[1], 0.0f);
    EXPECT_EQ(jxgl::NavCountRegionEdgesAtPolygon(h, -1), 0);
    EXPECT_EQ(jxgl::NavCountRegionEdgesAtPolygon(h, 2), 1);  // the quad's side shared with triangle 0
    EXPECT_EQ(jxgl::NavGetRegionEdgeAtPolygon(h, 2, 1), -1);
    EXPECT_EQ(jxgl::NavGetPolygonCornerCount(h, 2), 4);
    EXPECT_EQ(jxgl::NavGetPolygonCorner(h, 2, 4), nullptr);
    EXPECT_EQ(jxgl::NavGetPolygonCorner(h, 2, 1)->x, 200.0f);
    EXPECT_EQ(jxgl::NavGetPolygonNeighbour(h, 0, 1), 2);
    EXPECT_EQ(jxgl::NavGetTriangleIndexCount(h, -1), 12);
    EXPECT_EQ(jxgl::NavGetVertexCount(h, -1), 6);
    EXPECT_EQ(jxgl::NavGetPolygonFloor(h, 3), -1);
}

TEST(NavEntryPoints, FloorsAreChosenByHeight) {
    WorldFixture w(nav_test::ThreeFloors(0, 4, 9));
    ASSERT_NE(w.handle, nullptr);
    const jxgl::NavWorldHandle h = w.handle;
    int32_t polygon = -1;
    EXPECT_EQ(jxgl::NavChooseFloorBelow(h, 50, 5, 50, &polygon), 1);
    EXPECT_EQ(polygon, 2);
    EXPECT_EQ(jxgl::NavChooseFloorBelowElseAbove(h, 50, -1, 50, &polygon), 0);
    EXPECT_EQ(polygon, 0);
    EXPECT_EQ(jxgl::NavChooseFloorNearest(h, 50, 7, 50, nullptr), 2);
    EXPECT_EQ(jxgl::NavChooseFloorBelow(h, 50, -1, 50, nullptr), -1);
    EXPECT_EQ(jxgl::NavChooseFloorNearest(h, 500, 7, 50, nullptr), -1);
    const float p[2] = {150, 50};
    float height = 0;
    EXPECT_FALSE(jxgl::NavIsPointOnMesh(h, p, 0, nullptr));
    EXPECT_TRUE(jxgl::NavIsPointOnMesh(h, p, 1, &height));
    EXPECT_EQ(height, 4.0f);
    int32_t found = 0;
    EXPECT_TRUE(jxgl::NavLocatePolygonWithHint(h, p, 2, 5, &found, &height));
    EXPECT_EQ(found, 5);
    EXPECT_TRUE(jxgl::NavLocatePolygonWithHint(h, p, 2, 0, &found, nullptr));  // a wrong hint
    EXPECT_EQ(found, 5);
    float plane[4];
    EXPECT_TRUE(jxgl::NavPlaneAtPoint(h, p, 0, plane));
    EXPECT_EQ(plane[1], 1.0f);
    EXPECT_EQ(jxgl::NavFindPolygonAtPoint(h, p, 7), -1);
}

struct SideLog {
    std::vector<std::pair<float, float>> starts, ends;
};

TEST(NavEntryPoints, SideVisitorsCloseEachPolygon) {
    tools::NavMeshSpec spec;
    spec.floors.resize(1);
    spec.floors[0].vertices = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    spec.floors[0].polygons = {nav_test::Poly({0, 1, 2, 3})};
    WorldFixture w(spec);
    ASSERT_NE(w.handle, nullptr);
    SideLog log;
    jxgl::NavVisitSides(
        w.handle,
        [](const jxgl::NavVertex* a, const jxgl::NavVertex* b, bool shared, uint64_t user) {
            auto* l = reinterpret_cast<SideLog*>(user);
            l->starts.push_back({a->x, a->z});
            l->ends.push_back({b->x, b->z});
            EXPECT_FALSE(shared);
        },
        reinterpret_cast<uint64_t>(&log), -1);
    ASSERT_EQ(log.starts.size(), 4u);
    EXPECT_EQ(log.starts[3], (std::pair<float, float>{0, 100}));
    EXPECT_EQ(log.ends[3], (std::pair<float, float>{0, 0}));
    int lists = 0;
    jxgl::NavVisitPolygonIndexLists(
        w.handle, [](int32_t n, const int32_t*, void* user) { *static_cast<int*>(user) += n; }, &lists, 0);
    EXPECT_EQ(lists, 4);
    const float p[2] = {50, 50};
    EXPECT_TRUE(jxgl::NavVisitPolygonAt(w.handle, p, 0, nullptr, 0));
}

TEST(NavEntryPoints, RequestsAndObstaclesGoThroughTheHandle) {
    WorldFixture w(nav_test::Grid(4, 1), 8, 4);
    ASSERT_NE(w.handle, nullptr);
    const jxgl::NavWorldHandle h = w.handle;
    jxgl::NavPathFollower f;
    f.Init(1.0f, 0, 0);
    const float start[2] = {50, 50}, goal[2] = {350, 50};
    jxgl::NavRequestHandle handle;
    ASSERT_TRUE(jxgl::NavRequestPathWithHandle(h, &f, start, 0, goal, 0, &handle, 2));
    EXPECT_EQ(jxgl::NavPendingRequestCount(h), 1u);
    jxgl::NavCancelRequest(h, jxgl::NavRequestHandle{}, true);  // an empty handle does nothing
    jxgl::NavProcessRequests(h, 1.0f, 100);
    EXPECT_EQ(jxgl::NavPendingRequestCount(h), 0u);
    EXPECT_EQ(f.pathReady, 1);
    EXPECT_GT(jxgl::NavGetPoolBytesInUse(h), 0u);
    EXPECT_EQ(jxgl::NavAddPolygonObstacle(h, nullptr, 3), nullptr);
    const float square[8] = {-1, -1, -1, 1, 1, 1, 1, -1};
    EXPECT_EQ(jxgl::NavAddPolygonObstacle(h, square, 0), nullptr);
    jxgl::NavObstacle* o = jxgl::NavAddPolygonObstacle(h, square, 4);
    ASSERT_NE(o, nullptr);
    const float at[2] = {150, 50};
    jxgl::NavPlaceObstacleByAngle(h, o, at, 0, 0.0f);
    EXPECT_TRUE(jxgl::NavPointBlocked(h, at, 0, 0.5f, nullptr));
    int32_t count = 0;
    float vertices[16];
    EXPECT_EQ(jxgl::NavGetObstacleShape(h, o, nullptr, &count, vertices), 2);
    EXPECT_EQ(count, 4);
    jxgl::NavRemoveObstacle(h, nullptr);
    jxgl::NavRemoveObstacle(h, o);
    EXPECT_FALSE(jxgl::NavPointBlocked(h, at, 0, 0.5f, nullptr));
}

TEST(NavEntryPoints, OpeningAndClosingAWorldCountsTheServices) {
    test::ServicesInBlock services(std::size_t{8} << 20);
    jxgl::CCoreServices* s = jxgl::EngineServices();
    ASSERT_NE(s, nullptr);
    const std::vector<uint8_t> bytes = tools::BuildNavMeshImage(nav_test::Grid(3, 1));
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
    const uint64_t used = s->GetAllocator()->GetUsedSize();
    jxgl::NavWorldHandle h = jxgl::NavOpenWorld(stream, jxgl::NavCreateParams{4, 0, 0, 0}, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(s->GetRefCount(), 2);
    EXPECT_EQ(jxgl::NavGetPolygonCount(h), 3);
    jxgl::NavCloseWorld(h);
    EXPECT_EQ(s->GetRefCount(), 1);
    EXPECT_EQ(s->GetAllocator()->GetUsedSize(), used);
    jxgl::CMemoryInputStream empty;
    jxgl::OpenMemoryInputStream(empty, bytes.data(), 0, 10);
    EXPECT_EQ(jxgl::NavOpenWorld(empty, jxgl::NavCreateParams{4, 0, 0, 0}, nullptr, nullptr), nullptr);
    EXPECT_EQ(s->GetRefCount(), 1);
}

} // namespace

}  // namespace nav_entry_points_test

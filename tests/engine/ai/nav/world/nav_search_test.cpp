// The uniform-cost search, the paths it builds, straight paths and goal moves.

#include "engine/ai/nav/world/nav_path_follower.h"
#include "engine/ai/nav/world/nav_world.h"

#include "tests/engine/ai/nav/nav_test_fixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace nav_search_test {

namespace {

using jxgl::NavPathFollower;
using jxgl::NavPathPoint;
using jxgl::NavWorld;
using nav_test::Heap;
using nav_test::WorldFixture;

struct Pt {
    float x, z;
    int polygon, edge;
};

std::vector<Pt> Points(const NavPathFollower& f) {
    std::vector<Pt> out;
    if (f.path == nullptr) return out;
    for (const NavPathPoint* p = f.path->first; p != nullptr; p = p->next) out.push_back({p->x, p->z, p->polygon, p->edge});
    return out;
}

TEST(NavSearch, TiesExpandTheLowerIndexFirst) {
    WorldFixture w(nav_test::Grid(2, 2));
    ASSERT_NE(w.handle, nullptr);
    NavPathFollower f;
    f.Init(1.0f, 0, 0);
    ASSERT_TRUE(w.World().FindPath(&f, {50, 50}, 0, {150, 150}, 0));
    const std::vector<Pt> points = Points(f);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[1].x, 100.0f);  // through the east side of square 0 (edge 0), not the north one
    EXPECT_EQ(points[1].z, 50.0f);
    EXPECT_EQ(points[1].edge, 0);
    EXPECT_EQ(points[1].polygon, 1);
    EXPECT_EQ(points[3].polygon, -1);
    EXPECT_EQ(jxgl::GetPathPointCount(&f), 4);
    EXPECT_EQ(f.path->searched, 1);
    EXPECT_FLOAT_EQ(f.path->length, 50.0f + 70.710678f + 50.0f);
    EXPECT_EQ(f.cursor, f.path->first);
}

float HugeDiscount(const jxgl::NavCostRecord&, uint64_t) { return -1e30f; }

TEST(NavSearch, ArcsThatCannotBeTravelledNeverWinWhateverTheCallbacksSay) {
    tools::NavMeshSpec spec = nav_test::Grid(2, 2);
    spec.floors[0].polygons[1].clearance = 1.0f;
    WorldFixture w(spec);
    ASSERT_NE(w.handle, nullptr);
    w.World().firstCostCallback = HugeDiscount;
    NavPathFollower f;
    f.Init(5.0f, 0, 0);
    ASSERT_TRUE(w.World().FindPath(&f, {50, 50}, 0, {150, 150}, 0));
    const std::vector<Pt> points = Points(f);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[1].x, 50.0f);  // north, around the narrow square
    EXPECT_EQ(points[1].z, 100.0f);
    EXPECT_GE(f.path->cost, 0.0f);
    // Every route blocked: no path.
    spec.floors[0].polygons[2].clearance = 1.0f;
    WorldFixture blocked(spec);
    NavPathFollower g;
    g.Init(5.0f, 0, 0);
    EXPECT_FALSE(blocked.World().FindPath(&g, {50, 50}, 0, {150, 150}, 0));
    EXPECT_EQ(g.path, nullptr);
    EXPECT_EQ(g.pathReady, 0);
}

/// The edge whose crossing point is (x, z), or -1.
int32_t EdgeAt(const NavWorld& world, float x, float z) {
    const jxgl::NavMesh& mesh = world.Mesh();
    for (int32_t e = 0; e < mesh.EdgeCount(); ++e)
        if (mesh.Edge(e).x == x && mesh.Edge(e).z == z) return e;
    return -1;
}

bool Crosses(const std::vector<Pt>& points, float x, float z) {
    for (const Pt& p : points)
        if (p.x == x && p.z == z) return true;
    return false;
}

// Two squares side by side under two more; the only short way from square 0 to square 1 is
// their shared side at (100, 50). Closed, or one-way against the route, the search goes round
// through the upper squares.
TEST(NavSearch, ClosedAndOneWayEdgesAreNeverCrossedAgainstTheirState) {
    tools::NavMeshSpec spec = nav_test::Grid(2, 2);
    spec.floors[0].regions.clear();
    spec.floors[0].polygons[1].attribute = 5;  // one-way needs differing attributes
    WorldFixture w(spec);
    ASSERT_NE(w.handle, nullptr);
    NavWorld& world = w.World();
    const int32_t shared = EdgeAt(world, 100.0f, 50.0f);
    ASSERT_GE(shared, 0);
    const jxgl::NavPoint2 inZero{50, 50}, inOne{150, 50};
    const auto route = [&](jxgl::NavPoint2 from, jxgl::NavPoint2 to) {
        NavPathFollower f;
        f.Init(1.0f, 0, 0);
        EXPECT_TRUE(world.FindPath(&f, from, 0, to, 0));
        return Points(f);
    };
    ASSERT_TRUE(Crosses(route(inZero, inOne), 100.0f, 50.0f));

    ASSERT_TRUE(world.SetEdgeEnabled(shared, false));
    for (const auto& [from, to] : {std::pair{inZero, inOne}, std::pair{inOne, inZero}}) {
        const std::vector<Pt> around = route(from, to);
        EXPECT_FALSE(Crosses(around, 100.0f, 50.0f));
        EXPECT_TRUE(Crosses(around, 50.0f, 100.0f));
        EXPECT_TRUE(Crosses(around, 150.0f, 100.0f));
    }
    ASSERT_TRUE(world.SetEdgeEnabled(shared, true));

    // One way, from the side of square 0 only: straight across one way, round the other.
    const uint8_t sideOfZero = world.Mesh().Edge(shared).polygon0 == 0 ? 0 : 1;
    ASSERT_TRUE(world.SetEdgeOneWay(shared, 1, sideOfZero));
    EXPECT_TRUE(Crosses(route(inZero, inOne), 100.0f, 50.0f));
    EXPECT_FALSE(Crosses(route(inOne, inZero), 100.0f, 50.0f));
    ASSERT_TRUE(world.SetEdgeOneWay(shared, 1, uint8_t(1 - sideOfZero)));
    EXPECT_FALSE(Crosses(route(inZero, inOne), 100.0f, 50.0f));
    EXPECT_TRUE(Crosses(route(inOne, inZero), 100.0f, 50.0f));
}

float UnitStep(const jxgl::NavCostRecord& r, uint64_t) { return 1.0f - r.base; }

// With every step costing 1, the side between the middle square and its east neighbour is
// offered at equal cost from the middle square's south and west sides. The first offer (from
// the side expanded first: the lower index) stays; an equal later one does not replace it.
TEST(NavSearch, AnEqualCostOfferKeepsTheFirstParent) {
    tools::NavMeshSpec spec = nav_test::Grid(3, 3);
    spec.floors[0].polygons[2].clearance = 0.5f;  // no way round through the south-east square
    WorldFixture w(spec);
    ASSERT_NE(w.handle, nullptr);
    NavWorld& world = w.World();
    world.firstCostCallback = UnitStep;
    const int32_t south = EdgeAt(world, 150.0f, 100.0f), west = EdgeAt(world, 100.0f, 150.0f);
    ASSERT_GE(south, 0);
    ASSERT_GE(west, 0);
    const int32_t first = std::min(south, west);
    NavPathFollower f;
    f.Init(1.0f, 0, 0);
    ASSERT_TRUE(world.FindPath(&f, {50, 50}, 0, {250, 150}, 0));
    const std::vector<Pt> points = Points(f);
    ASSERT_GE(points.size(), 3u);
    const Pt& beforeEast = points[points.size() - 3];
    EXPECT_EQ(points[points.size() - 2].x, 200.0f);
    EXPECT_EQ(points[points.size() - 2].z, 150.0f);
    EXPECT_EQ(beforeEast.edge, first) << "south " << south << ", west " << west;
}

TEST(NavSearch, APortGivesPolygonMinusOneThenTheLinkedEdgesPoint) {
    WorldFixture w(nav_test::ThreeFloors());
    ASSERT_NE(w.handle, nullptr);
    NavPathFollower f;
    f.Init(1.0f, 0, 0);
    ASSERT_TRUE(w.World().FindPath(&f, {50, 50}, 0, {150, 50}, 2));
    const std::vector<Pt> points = Points(f);
    bool sawPort = false;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        if (points[i].polygon != -1) continue;
        sawPort = true;
        EXPECT_EQ(points[i].x, 200.0f);     // the east wall of the lower floor's second square
        EXPECT_EQ(points[i + 1].x, 0.0f);   // the west wall on the floor above
        EXPECT_NE(points[i + 1].polygon, -1);
    }
    EXPECT_TRUE(sawPort);
    EXPECT_EQ(f.path->first->floor, 0);
    EXPECT_EQ(f.path->Last()->floor, 2);
}

TEST(NavSearch, StartAndGoalInOneRegionStillLetACheaperRouteWin) {
    WorldFixture w(nav_test::Grid(4, 1, 100.0f, 4));
    ASSERT_NE(w.handle, nullptr);
    NavPathFollower f;
    f.Init(1.0f, 0, 0);
    ASSERT_TRUE(w.World().FindPath(&f, {50, 50}, 0, {350, 50}, 0));
    const std::vector<Pt> points = Points(f);
    ASSERT_EQ(points.size(), 5u);  // start, three crossing points, goal
    EXPECT_EQ(points[1].x, 100.0f);
    EXPECT_EQ(points[1].polygon, 1);
    EXPECT_FLOAT_EQ(f.path->length, 300.0f);
    // The same polygon: start and goal only.
    ASSERT_TRUE(w.World().FindPath(&f, {10, 50}, 0, {90, 50}, 0));
    EXPECT_EQ(jxgl::GetPathPointCount(&f), 2);
}

TEST(NavSearch, AStepBudgetOfZeroDoesNothing) {
    WorldFixture w(nav_test::Grid(3, 1));
    ASSERT_NE(w.handle, nullptr);
    NavPathFollower f;
    f.Init(1.0f, 0, 0);
    jxgl::NavPathRequest request;
    jxgl::NavSearch& search = w.World().SearchA();
    ASSERT_TRUE(search.Setup(request, &f, {50, 50}, 0, {250, 50}, 0));
    search.Init(&request);
    search.Step(0);
    EXPECT_EQ(request.state, jxgl::kNavRequestSearching);
    EXPECT_TRUE(search.RunToEnd());
    EXPECT_EQ(request.state, jxgl::kNavRequestFinished);
    search.Reset();
}

TEST(NavSearch, PolygonsWithoutARegionOrOffTheMeshGiveNoPath) {
    tools::NavMeshSpec spec = nav_test::Grid(3, 1);
    spec.floors[0].regions = {{1, 1, -1}, {2, 1, -1}};  // square 0 has none
    WorldFixture w(spec);
    ASSERT_NE(w.handle, nullptr);
    NavPathFollower f;
    f.Init(1.0f, 0, 0);
    EXPECT_FALSE(w.World().FindPath(&f, {50, 50}, 0, {250, 50}, 0));
    EXPECT_FALSE(w.World().FindPath(&f, {250, 50}, 0, {50, 50}, 0));
    EXPECT_FALSE(w.World().FindPath(&f, {150, 50}, 0, {950, 50}, 0));
    EXPECT_FALSE(w.World().FindPath(&f, {150, 50}, 3, {250, 50}, 0));
    EXPECT_TRUE(w.World().FindPath(&f, {150, 50}, 0, {250, 50}, 0));
    jxgl::NavPath empty;
    float x = 7, z = 7;
    EXPECT_FALSE(empty.PointAt(-1, x, z));
    EXPECT_EQ(x, 7.0f);
    ASSERT_TRUE(f.path->PointAt(99, x, z));
    EXPECT_EQ(x, 250.0f);
}

TEST(NavSearch, StraightPathsSampleAtLeastAHundredTimes) {
    const struct {
        int32_t columns;
        float secondX;
    } cases[] = {{30, 10.0f + 4 * 29.8f}, {80, 10.0f + 2 * 49.875f}};
    for (const auto& c : cases) {
        WorldFixture w(nav_test::Grid(c.columns, 1));
        ASSERT_NE(w.handle, nullptr);
        NavPathFollower f;
        f.Init(1.0f, 0, 0);
        const float goalX = c.columns * 100.0f - 10.0f;
        ASSERT_TRUE(w.World().MakeStraightPath(&f, {10, 50}, {goalX, 50}, 0));
        const std::vector<Pt> points = Points(f);
        ASSERT_EQ(points.size(), size_t(c.columns) + 1);
        EXPECT_NEAR(points[1].x, c.secondX, 1e-2f) << c.columns;
        EXPECT_EQ(points[1].polygon, 1);
        EXPECT_EQ(f.path->searched, 0);
        EXPECT_FLOAT_EQ(f.path->length, goalX - 10.0f);
    }
}

TEST(NavSearch, MovingTheGoalIntoAPolygonAheadCutsThePathThere) {
    WorldFixture w(nav_test::Grid(5, 1));
    ASSERT_NE(w.handle, nullptr);
    NavPathFollower f;
    f.Init(1.0f, 0, 0);
    ASSERT_TRUE(w.World().FindPath(&f, {50, 50}, 0, {450, 50}, 0));
    ASSERT_TRUE(w.World().MovePathGoal(&f, {260, 40}, 0));
    std::vector<Pt> points = Points(f);
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(points[points.size() - 2].polygon, 2);
    EXPECT_EQ(points.back().x, 260.0f);
    EXPECT_EQ(points.back().polygon, -1);
    EXPECT_EQ(jxgl::GetPathPointCount(&f), points.size());
    // Off the mesh: unchanged.
    EXPECT_FALSE(w.World().MovePathGoal(&f, {900, 40}, 0));
    EXPECT_EQ(Points(f).size(), points.size());
    // Behind the path's polygons: a joining search extends it.
    f.cursor = f.path->Last();
    ASSERT_TRUE(w.World().MovePathGoal(&f, {450, 50}, 0));
    points = Points(f);
    EXPECT_EQ(points.back().x, 450.0f);
    EXPECT_EQ(jxgl::GetPathPointCount(&f), points.size());
}

TEST(NavSearch, PathsHoldTheirWorldAndGiveTheirBlocksBack) {
    WorldFixture w(nav_test::Grid(3, 1));
    ASSERT_NE(w.handle, nullptr);
    const uint32_t before = w.World().Pool().UsedBytes();
    {
        NavPathFollower f;
        f.Init(1.0f, 0, 0);
        ASSERT_TRUE(w.World().FindPath(&f, {50, 50}, 0, {250, 50}, 0));
        EXPECT_EQ(w.World().PeekRefCount(), 2);
    }
    EXPECT_EQ(w.World().PeekRefCount(), 1);
    EXPECT_EQ(w.World().Pool().UsedBytes(), before);
}

} // namespace

namespace {

// The open heap expands entries in exactly the order of a scan over all entries: lowest
// cost first, the lower index on ties (a grid of equal squares has many ties).
TEST(NavSearch, TheOpenHeapFollowsTheScanningReference) {
    tools::NavMeshSpec spec = nav_test::Grid(12, 9, 100.0f, 3);
    for (size_t i = 0; i < spec.floors[0].polygons.size(); i += 7) spec.floors[0].polygons[i].clearance = 0.5f;
    WorldFixture w(spec);
    ASSERT_NE(w.handle, nullptr);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> cell(0, 8);
    for (int q = 0; q < 60; ++q) {
        const jxgl::NavPoint2 start{50.0f + 100.0f * cell(random), 50.0f + 100.0f * (cell(random) % 9)};
        const jxgl::NavPoint2 goal{50.0f + 100.0f * cell(random) + 200.0f, 50.0f + 100.0f * (cell(random) % 9)};
        NavPathFollower heap, scan;
        heap.Init(1.0f, 0, 0);
        scan.Init(1.0f, 0, 0);
        const bool foundByHeap = w.World().FindPath(&heap, start, 0, goal, 0);
        w.World().SearchA().SetScanning(true);
        const bool foundByScan = w.World().FindPath(&scan, start, 0, goal, 0);
        w.World().SearchA().SetScanning(false);
        ASSERT_EQ(foundByHeap, foundByScan) << q;
        if (!foundByHeap) continue;
        const std::vector<Pt> a = Points(heap), b = Points(scan);
        ASSERT_EQ(a.size(), b.size()) << q;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].x, b[i].x) << q;
            EXPECT_EQ(a[i].z, b[i].z) << q;
            EXPECT_EQ(a[i].edge, b[i].edge) << q;
        }
        EXPECT_EQ(heap.path->cost, scan.path->cost);
    }
}

} // namespace

}  // namespace nav_search_test

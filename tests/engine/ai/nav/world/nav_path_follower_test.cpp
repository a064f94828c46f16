// The path follower: stepping, port jumps, closed edges, peeking and remaining distance.

#include "engine/ai/nav/world/nav_path_follower.h"
#include "engine/ai/nav/world/nav_world.h"

#include "tests/engine/ai/nav/nav_test_fixture.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace nav_path_follower_test {

namespace {

using jxgl::NavPath;
using jxgl::NavPathFollower;
using jxgl::NavPoint2;
using nav_test::WorldFixture;

struct ManualPoint {
    float x, z;
    int floor, polygon, edge;
};

// A path built point by point, owned by the follower.
void GivePath(jxgl::NavWorld& world, NavPathFollower& f, std::initializer_list<ManualPoint> points, uint8_t searched) {
    NavPath* path = world.NewPath();
    path->owner = &world;
    path->searched = searched;
    for (const ManualPoint& p : points) world.AppendPoint(path, {p.x, p.z}, p.floor, p.polygon, p.edge);
    f.Reset();
    f.TakePath(path);
}

TEST(NavPathFollower, OnePointPathsHaveArrived) {
    WorldFixture w(nav_test::Grid(3, 1));
    ASSERT_NE(w.handle, nullptr);
    NavPathFollower f;
    f.Init(1.0f, 0, 0);
    NavPoint2 position{};
    int32_t floor = -1;
    EXPECT_EQ(f.Advance(position, floor, nullptr), 0);
    EXPECT_EQ(f.RemainingDistance({0, 0}, 0), FLT_MAX);
    GivePath(w.World(), f, {{50, 50, 0, -1, -1}}, 1);
    EXPECT_EQ(f.Advance(position, floor, nullptr), 2);
    EXPECT_EQ(f.cursor, f.path->first);
    EXPECT_EQ(f.RemainingDistance({10, 10}, 0), 0.0f);
    EXPECT_EQ(f.RemainingDistance({10, 10}, 1), FLT_MAX);
}

TEST(NavPathFollower, APortPointJumpsToTheNextFloor) {
    WorldFixture w(nav_test::ThreeFloors());
    ASSERT_NE(w.handle, nullptr);
    NavPathFollower f;
    f.Init(1.0f, 0, 0);
    GivePath(w.World(), f, {{50, 50, 0, 0, -1}, {200, 50, 0, -1, -1}, {0, 50, 1, 2, -1}, {50, 50, 1, -1, -1}}, 1);
    NavPoint2 position{50, 50};
    int32_t floor = 0;
    EXPECT_EQ(f.Advance(position, floor, nullptr), 1);
    EXPECT_EQ(f.Advance(position, floor, nullptr), 3);
    EXPECT_EQ(floor, 1);
    EXPECT_EQ(position.x, 0.0f);
    // On a searched path MoveToward jumps the same way.
    f.RewindCursor();
    f.cursor = f.cursor->next;
    position = {200, 50};
    floor = 0;
    EXPECT_EQ(f.MoveToward(position, floor, 0.5f), 3);
    EXPECT_EQ(floor, 1);
    // The segment after the port point adds nothing to the remaining distance.
    f.RewindCursor();
    EXPECT_FLOAT_EQ(f.RemainingDistance({50, 50}, 0), 150.0f + 50.0f);
}

TEST(NavPathFollower, AClosedEdgeStopsTheStepIntoItsPolygonInEitherDirection) {
    WorldFixture w(nav_test::Grid(3, 1));
    ASSERT_NE(w.handle, nullptr);
    jxgl::NavWorld& world = w.World();
    ASSERT_TRUE(world.SetEdgeEnabled(0, false));  // between squares 0 and 1
    const struct {
        NavPoint2 start, goal;
    } cases[] = {{{50, 50}, {150, 50}}, {{150, 50}, {50, 50}}};
    for (const auto& c : cases) {
        NavPathFollower f;
        f.Init(1.0f, 0, 0);
        world.SetEdgeEnabled(0, true);
        ASSERT_TRUE(world.FindPath(&f, c.start, 0, c.goal, 0));
        world.SetEdgeEnabled(0, false);
        NavPoint2 position = c.start;
        int32_t floor = 0;
        EXPECT_EQ(f.MoveToward(position, floor, 500.0f), -3);
        EXPECT_EQ(position.x, c.start.x);
        EXPECT_EQ(f.cursor, f.path->first);
        position = c.start;
        EXPECT_EQ(f.MoveAlong(position, floor, 500.0f, false), -3);
        EXPECT_EQ(f.Advance(position, floor, nullptr), -3);
    }
    world.SetEdgeEnabled(0, true);
}

TEST(NavPathFollower, PeekingPastEitherEndAnswersMinusOne) {
    WorldFixture w(nav_test::Grid(3, 1));
    ASSERT_NE(w.handle, nullptr);
    NavPathFollower f;
    f.Init(1.0f, 0, 0);
    ASSERT_TRUE(w.World().FindPath(&f, {50, 50}, 0, {250, 50}, 0));
    NavPoint2 p;
    int32_t floor;
    EXPECT_EQ(f.PeekPoint(p, floor, -1), -1);
    EXPECT_EQ(f.PeekPoint(p, floor, f.path->count), -1);
    EXPECT_EQ(f.PeekPoint(p, floor, f.path->count - 1), 2);
    EXPECT_EQ(p.x, 250.0f);
    EXPECT_EQ(f.PeekPoint(p, floor, 1), 1);
    EXPECT_EQ(f.PointPolygonCornerCount(1), 4);
    EXPECT_EQ(f.PointAttributeIndex(1), -1);
    EXPECT_EQ(f.LastPoint()->x, 250.0f);
    EXPECT_EQ(f.FirstFloor(), 0);
    EXPECT_TRUE(f.GetPointAt(1, p, floor));
    EXPECT_EQ(p.x, 100.0f);
    NavPoint2 a, b;
    EXPECT_EQ(f.NearestSidePreciseAtPoint(a, b, floor, 1, true), 1);
    EXPECT_EQ(a.x, 100.0f);
    EXPECT_EQ(b.x, 100.0f);
    int32_t segments = 0;
    f.ForEachSegment([](const NavPoint2*, const NavPoint2*, void* user) { ++*static_cast<int32_t*>(user); }, &segments,
                     -1);
    EXPECT_EQ(segments, f.path->count - 1);
}

TEST(NavPathFollower, ResetWithoutPathOnlyClearsPointers) {
    NavPathFollower f;
    f.Init(3.0f, 1, 77);
    f.groupMask = 5;
    f.Reset();
    EXPECT_EQ(f.radius, 3.0f);
    EXPECT_EQ(f.userValue, 77u);
    EXPECT_EQ(f.groupMask, 5);
    EXPECT_EQ(f.requestIdle, 1);
    EXPECT_EQ(f.path, nullptr);
    EXPECT_EQ(jxgl::GetPathPointCount(&f), 0);
}

TEST(NavPathFollower, MovingAlongReachesTheGoal) {
    WorldFixture w(nav_test::LCorridor());
    ASSERT_NE(w.handle, nullptr);
    NavPathFollower f;
    f.Init(2.0f, 1, 0);
    ASSERT_TRUE(w.World().FindPath(&f, {50, 50}, 0, {250, 250}, 0));
    f.SmoothAhead(3);
    NavPoint2 position{50, 50};
    int32_t floor = 0;
    int32_t status = 1;
    for (int i = 0; i < 200 && status == 1; ++i) status = f.MoveAlong(position, floor, 10.0f, true);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(position.x, 250.0f);
    EXPECT_EQ(position.z, 250.0f);
    EXPECT_TRUE(f.Resync(position, 0));
}

TEST(NavPathFollower, SmoothingAheadLeavesUnsearchedPathsAlone) {
    WorldFixture w(nav_test::LCorridor());
    ASSERT_NE(w.handle, nullptr);
    NavPathFollower f;
    f.Init(2.0f, 0, 0);
    ASSERT_TRUE(w.World().FindPath(&f, {50, 50}, 0, {250, 250}, 0));
    f.path->searched = 0;
    const float x = f.path->first->next->x;
    f.SmoothAhead(3);
    EXPECT_EQ(f.path->first->next->x, x);
    f.path->searched = 1;
    f.keepClearance = 1;
    f.SmoothAhead(3);
    EXPECT_EQ(f.path->first->x, 50.0f);
    EXPECT_EQ(f.path->Last()->z, 250.0f);
    f.cursor = f.path->Last();
    f.RebuildWithClearance(2.0f);
    EXPECT_EQ(f.path->count, 1);
}

} // namespace

namespace {

bool LeaveAlone(const jxgl::NavPortRecord& record, uint64_t, int32_t) {
    EXPECT_EQ(record.jumpPoint[0], 200.0f);
    EXPECT_EQ(record.landPoint[0], 0.0f);
    return true;
}

TEST(NavPathFollower, PortEndsLandOnOneLineTheRadiusFromThePortsEnds) {
    WorldFixture w(nav_test::ThreeFloors());
    ASSERT_NE(w.handle, nullptr);
    NavPathFollower f;
    f.Init(60.0f, 0, 0);
    ASSERT_TRUE(w.World().FindPath(&f, {50, 50}, 0, {150, 50}, 1));
    jxgl::NavPathPoint* jump = f.path->first;
    while (jump->polygon != -1) jump = jump->next;
    f.PlacePortCrossings(LeaveAlone);
    EXPECT_EQ(jump->z, 50.0f);
    // The port side is 100 long, shorter than twice the radius: the point ends 60 from the
    // nearer end, past the middle.
    f.PlacePortCrossings(nullptr);
    EXPECT_EQ(jump->x, 200.0f);
    EXPECT_FLOAT_EQ(jump->z, 60.0f);
    EXPECT_EQ(jump->next->x, 0.0f);
}

} // namespace

}  // namespace nav_path_follower_test

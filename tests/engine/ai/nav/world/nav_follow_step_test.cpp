// The following step's result codes: no length, at the end, port jumps, plain moves, moves
// around obstacles, and blocked steps.

#include "engine/ai/nav/world/nav_follow_step.h"
#include "engine/ai/nav/world/nav_obstacle.h"
#include "engine/ai/nav/world/nav_path_follower.h"
#include "engine/ai/nav/world/nav_world.h"

#include "tests/engine/ai/nav/nav_test_fixture.h"

#include <gtest/gtest.h>

namespace nav_follow_step_test {

namespace {

using jxgl::NavFollowStep;
using jxgl::NavPathFollower;
using jxgl::NavPoint2;
using nav_test::WorldFixture;

NavFollowStep Step(jxgl::NavWorld& world, const NavPoint2& position, jxgl::NavPathPoint* cursor, float step,
                   uint8_t avoid, float radius = 2.0f) {
    NavFollowStep s;
    s.position = &position;
    s.cursor = cursor;
    s.step = step;
    s.radius = radius;
    s.avoid = avoid;
    s.searched = 1;
    world.FollowStep(s);
    return s;
}

TEST(NavFollowStep, ResultCodesForLengthEndAndPorts) {
    WorldFixture w(nav_test::ThreeFloors(), 8, 4);
    ASSERT_NE(w.handle, nullptr);
    NavPathFollower f;
    f.Init(2.0f, 0, 0);
    ASSERT_TRUE(w.World().FindPath(&f, {50, 50}, 0, {150, 50}, 1));
    jxgl::NavPathPoint* first = f.path->first;
    EXPECT_EQ(Step(w.World(), {50, 50}, first, 0.0f, 0).result, jxgl::kNavStepNoLength);
    EXPECT_EQ(Step(w.World(), {50, 50}, f.path->Last(), 5.0f, 0).result, jxgl::kNavStepAtEnd);
    jxgl::NavPathPoint* port = first;
    while (port->polygon != -1) port = port->next;
    const NavFollowStep jump = Step(w.World(), {200, 50}, port, 0.5f, 0);
    EXPECT_EQ(jump.result, jxgl::kNavStepJumped);
    EXPECT_EQ(jump.reached, port->next);
    EXPECT_EQ(jump.newPosition.x, port->next->x);
}

TEST(NavFollowStep, MovesPlainlyOrAroundAnObstacleOrIsBlocked) {
    WorldFixture w(nav_test::Grid(3, 1), 8, 4);
    ASSERT_NE(w.handle, nullptr);
    jxgl::NavWorld& world = w.World();
    NavPathFollower f;
    f.Init(2.0f, 0, 0);
    ASSERT_TRUE(world.FindPath(&f, {20, 50}, 0, {250, 50}, 0));
    jxgl::NavPathPoint* start = f.path->first;
    NavFollowStep plain = Step(world, {20, 50}, start, 10.0f, 0);
    EXPECT_EQ(plain.result, jxgl::kNavStepMoved);
    EXPECT_FLOAT_EQ(plain.newPosition.x, 30.0f);
    EXPECT_EQ(plain.reached, start);
    plain = Step(world, {20, 50}, start, 100.0f, 0);
    EXPECT_EQ(plain.reached, start->next);

    jxgl::NavObstacle* o = world.AddCircleObstacle(10.0f);
    world.PlaceObstacleByAngle(o, {50, 50}, 0, 0.0f);
    // A step short of the obstacle is a plain move; one into it slides or detours.
    EXPECT_EQ(Step(world, {30, 50}, start, 5.0f, 0).result, jxgl::kNavStepMoved);
    for (uint8_t avoid : {0, 1}) {
        const NavFollowStep around = Step(world, {30, 50}, start, 10.0f, avoid);
        EXPECT_EQ(around.result, jxgl::kNavStepMovedAround) << int(avoid);
        EXPECT_LE(jxgl::NavDistance({30, 50}, around.newPosition), 10.0f + 1e-3f) << int(avoid);
        EXPECT_GT(jxgl::NavDistance({30, 50}, around.newPosition), 1.0f) << int(avoid);
    }
    // The detour leaves the straight line and keeps out of the grown circle.
    const NavFollowStep detour = Step(world, {30, 50}, start, 10.0f, 1);
    EXPECT_NE(detour.newPosition.z, 50.0f);
    EXPECT_FALSE(o->ContainsPoint(detour.newPosition, 2.0f));
    // An obstacle filling the corridor leaves no way round.
    world.PlaceObstacleByAngle(o, {0, 0}, 0, 0.0f);
    static_cast<jxgl::NavCircleObstacle*>(o)->radius = 400.0f;
    world.PlaceObstacleByAngle(o, {50, 50}, 0, 0.0f);
    for (uint8_t avoid : {0, 1}) {
        const NavFollowStep blocked = Step(world, {30, 50}, start, 5.0f, avoid);
        EXPECT_EQ(blocked.result, jxgl::kNavStepBlocked) << int(avoid);
        EXPECT_EQ(blocked.newPosition.x, 30.0f);
        EXPECT_EQ(blocked.reached, start);
    }
}

TEST(NavFollowStep, NearestCircleAheadAndPushingClear) {
    WorldFixture w(nav_test::Grid(5, 1), 8, 4);
    ASSERT_NE(w.handle, nullptr);
    jxgl::NavWorld& world = w.World();
    jxgl::NavObstacle* near = world.AddCircleObstacle(5.0f);
    jxgl::NavObstacle* far = world.AddCircleObstacle(5.0f);
    world.PlaceObstacleByAngle(near, {100, 52}, 0, 0.0f);
    world.PlaceObstacleByAngle(far, {300, 50}, 0, 0.0f);
    EXPECT_EQ(world.NearestCircleObstacleAhead({20, 50}, {400, 50}, 1.0f, 500.0f), near);
    EXPECT_EQ(world.NearestCircleObstacleAhead({20, 50}, {400, 50}, 1.0f, 50.0f), nullptr);
    NavPoint2 out;
    ASSERT_TRUE(world.PushPointClear(out, {100, 50}, {0, 1}, 0, 1.0f, world.PolygonObstacleList(1), 0));
    EXPECT_GT(out.z, 58.0f);
    EXPECT_FALSE(world.PushPointClear(out, {100, 50}, {0, 0}, 0, 1.0f, world.PolygonObstacleList(1), 0));
}

} // namespace

}  // namespace nav_follow_step_test

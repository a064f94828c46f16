// Dynamic obstacles: shapes grown by the agent's radius, the world's list, and registration
// in the polygons an obstacle overlaps.

#include "engine/ai/nav/world/nav_obstacle.h"
#include "engine/ai/nav/world/nav_world.h"

#include "tests/engine/ai/nav/nav_test_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace nav_obstacle_test {

namespace {

using jxgl::NavObstacle;
using jxgl::NavPoint2;
using nav_test::WorldFixture;

// A square of side 2 around the origin, vertices in the outward-left-normal order.
const NavPoint2 kSquare[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};

std::vector<int> Registered(jxgl::NavWorld& world, const NavObstacle* o) {
    std::vector<int> polygons;
    for (int p = 0; p < world.Mesh().PolygonCount(); ++p)
        if (world.PolygonHasObstacle(o, p)) polygons.push_back(p);
    return polygons;
}

TEST(NavObstacle, ObstaclesRegisterOnlyOncePlacedAndFollowTheirMoves) {
    WorldFixture w(nav_test::Grid(5, 2), 4, 8, 1);
    ASSERT_NE(w.handle, nullptr);
    jxgl::NavWorld& world = w.World();
    NavObstacle* first = world.AddCircleObstacle(20.0f);
    NavObstacle* second = world.AddCircleObstacle(5.0f);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(world.ObstacleHeadPointer(), first);
    EXPECT_EQ(first->next, second);
    EXPECT_TRUE(Registered(world, first).empty());
    world.PlaceObstacleByAngle(first, {100, 100}, 0, 0.0f);  // on the corner of 0, 1, 5, 6
    EXPECT_EQ(Registered(world, first), (std::vector<int>{0, 1, 5, 6}));
    world.PlaceObstacleByAngle(first, {450, 150}, 0, 0.0f);
    EXPECT_EQ(Registered(world, first), (std::vector<int>{9}));
    EXPECT_EQ(world.PolygonObstacleList(9)->count, 1u);
    world.RemoveObstacle(first);
    EXPECT_EQ(world.PolygonObstacleList(9)->count, 0u);
    EXPECT_EQ(world.ObstacleHeadPointer(), second);
    world.RemoveObstacle(second);
    EXPECT_EQ(world.ObstacleHeadPointer(), nullptr);
}

TEST(NavObstacle, AnObstacleOverTheGridBorderRegistersInTheCellsItCovers) {
    WorldFixture w(nav_test::Grid(5, 2), 4, 8);
    ASSERT_NE(w.handle, nullptr);
    NavObstacle* o = w.World().AddCircleObstacle(30.0f);
    w.World().PlaceObstacleByAngle(o, {-20, 50}, 0, 0.0f);  // reaches column -1
    EXPECT_EQ(Registered(w.World(), o), (std::vector<int>{0}));
    w.World().PlaceObstacleByAngle(o, {-500, 50}, 0, 0.0f);  // wholly outside
    EXPECT_TRUE(Registered(w.World(), o).empty());
}

TEST(NavObstacle, PolygonsAreGrownByTheRadiusAndTestedStrictlyOrInclusively) {
    WorldFixture w(nav_test::Grid(5, 2), 4, 8);
    ASSERT_NE(w.handle, nullptr);
    jxgl::NavWorld& world = w.World();
    const NavPoint2 nine[9] = {};
    EXPECT_EQ(world.AddPolygonObstacle(nine, 9), nullptr);  // more than the record holds
    EXPECT_EQ(world.AddPolygonObstacle(kSquare, 0), nullptr);
    auto* square = static_cast<jxgl::NavPolygonObstacle*>(world.AddPolygonObstacle(kSquare, 4));
    ASSERT_NE(square, nullptr);
    world.PlaceObstacleByAngle(square, {250, 50}, 0, 0.0f);
    NavPoint2 grown[8];
    ASSERT_EQ(square->GrownWorldVertices(1.0f, grown), 4);
    EXPECT_FLOAT_EQ(grown[0].x, 248.0f);
    EXPECT_FLOAT_EQ(grown[0].z, 48.0f);
    EXPECT_FLOAT_EQ(grown[2].x, 252.0f);
    EXPECT_FLOAT_EQ(grown[2].z, 52.0f);
    EXPECT_TRUE(square->Contains({252, 50}, 1.0f, true));
    EXPECT_FALSE(square->Contains({252, 50}, 1.0f, false));
    EXPECT_TRUE(square->ContainsPoint({251, 50}, 1.0f));
    EXPECT_TRUE(square->SegmentHits({{240, 50}, {260, 50}}, 0.0f));
    EXPECT_FALSE(square->SegmentHits({{240, 60}, {260, 60}}, 0.0f));
    EXPECT_NEAR(square->PointClearance({255, 50}, 0.0f), 4.0f, 1e-4f);
    NavPoint2 out;
    ASSERT_TRUE(square->PushOut({250, 50}, out, {270, 50}, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(out.x, 252.0f);
    world.SetObstacleEnabled(square, false);
    EXPECT_FALSE(square->ContainsPoint({250, 50}, 1.0f));
    ASSERT_TRUE(square->PushOut({250, 50}, out, {270, 50}, 1.0f, 0.0f));
    EXPECT_EQ(out.x, 250.0f);
    float radius = 0;
    int32_t count = 0;
    NavPoint2 vertices[8];
    EXPECT_EQ(world.GetObstacleShape(square, &radius, &count, vertices), 2);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(vertices[1].z, 1.0f);
}

TEST(NavObstacle, CirclesTouchedWithinTheToleranceAreNotHit) {
    WorldFixture w(nav_test::Grid(5, 2), 4, 8);
    ASSERT_NE(w.handle, nullptr);
    jxgl::NavWorld& world = w.World();
    NavObstacle* o = world.AddCircleObstacle(10.0f);
    world.PlaceObstacleByAngle(o, {150, 50}, 0, 0.0f);
    EXPECT_FALSE(o->SegmentHits({{100, 62}, {200, 62}}, 2.0f));  // exactly touching
    EXPECT_TRUE(o->SegmentHits({{100, 61}, {200, 61}}, 2.0f));
    EXPECT_TRUE(o->ContainsPoint({150, 62}, 2.0f));
    EXPECT_TRUE(world.PointBlocked({155, 50}, 0, 0.0f, nullptr));
    EXPECT_FALSE(world.PointBlocked({155, 50}, 1, 0.0f, nullptr));
    EXPECT_TRUE(world.SegmentBlocked({100, 50}, {200, 50}, 0, 0.0f, nullptr));
    world.SetObstacleMask(o, 4);
    EXPECT_EQ(world.GetObstacleMask(o), 4);
    EXPECT_EQ(world.ObstaclesAtPoint({150, 50}, 0.0f, world.PolygonObstacleList(1), nullptr, 2), 0);
    EXPECT_EQ(world.ObstaclesAtPoint({150, 50}, 0.0f, world.PolygonObstacleList(1), nullptr, 6), 1);
    NavPoint2 out;
    ASSERT_TRUE(o->PushOut({150, 50}, out, {300, 50}, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(out.x, 160.0f);
    int sides = 0;
    world.VisitObstacleOutline(o, [](const NavPoint2*, const NavPoint2*, void* user) { ++*static_cast<int*>(user); },
                               &sides);
    EXPECT_EQ(sides, 8);
    // Removing all keeps the blocks: the caller may still free them one by one.
    world.RemoveAllObstacles();
    EXPECT_EQ(world.ObstacleHeadPointer(), nullptr);
    EXPECT_FALSE(world.PolygonHasObstacle(o, 1));
    world.RemoveObstacle(o);
}

} // namespace

}  // namespace nav_obstacle_test

// The spline path curve: its ends, a degree that drops to fit the points, and stepping.

#include "engine/ai/nav/world/nav_spline.h"
#include "engine/ai/nav/world/nav_world.h"

#include "tests/engine/ai/nav/nav_test_fixture.h"

#include <gtest/gtest.h>

namespace nav_spline_test {

namespace {

TEST(NavSpline, TwoPointsGiveTheStraightSegmentWhateverTheDegree) {
    nav_test::WorldFixture w(nav_test::Grid(3, 1));
    ASSERT_NE(w.handle, nullptr);
    jxgl::NavWorld& world = w.World();
    jxgl::NavPath* path = world.NewPath();
    path->owner = &world;
    world.AppendPoint(path, {10, 20}, 0, 0, -1);
    world.AppendPoint(path, {110, 60}, 0, -1, -1);
    jxgl::NavSplineCurve* curve = world.CreateSpline(path, 4, 3);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->degree, 1);
    const jxgl::NavPoint2 mid = curve->Evaluate(0.5f);
    EXPECT_FLOAT_EQ(mid.x, 60.0f);
    EXPECT_FLOAT_EQ(mid.z, 40.0f);
    EXPECT_FLOAT_EQ(curve->Evaluate(0.0f).x, 10.0f);
    EXPECT_FLOAT_EQ(curve->Evaluate(1.0f).x, 110.0f);
    for (int i = 0; i < 10; ++i) curve->Advance();
    EXPECT_EQ(curve->step, 4);
    EXPECT_FLOAT_EQ(curve->PositionAtStep().x, 110.0f);
    curve->steps = 0;
    curve->step = 0;
    EXPECT_FLOAT_EQ(curve->PositionAtStep().z, 60.0f);
    jxgl::NavWorld::DestroySpline(curve);
    world.FreePath(path);
}

TEST(NavSpline, CurvesStartAndEndOnThePathAndGiveTheirMemoryBack) {
    nav_test::WorldFixture w(nav_test::Grid(3, 1));
    ASSERT_NE(w.handle, nullptr);
    jxgl::NavWorld& world = w.World();
    jxgl::NavPath* path = world.NewPath();
    path->owner = &world;
    const jxgl::NavPoint2 points[] = {{0, 0}, {100, 0}, {100, 100}, {200, 100}, {200, 200}};
    for (const auto& p : points) world.AppendPoint(path, p, 0, 0, -1);
    const uint64_t used = w.heap->GetUsedSize();
    jxgl::NavSplineCurve* curve = world.CreateSpline(path, 10, 3);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->degree, 3);
    EXPECT_NEAR(curve->Evaluate(0.0f).x, 0.0f, 1e-4f);
    EXPECT_NEAR(curve->Evaluate(1.0f).x, 200.0f, 1e-3f);
    EXPECT_NEAR(curve->Evaluate(1.0f).z, 200.0f, 1e-3f);
    jxgl::NavWorld::DestroySpline(curve);
    EXPECT_EQ(w.heap->GetUsedSize(), used);
    jxgl::NavPath empty;
    EXPECT_EQ(world.CreateSpline(&empty, 10, 3), nullptr);
    world.FreePath(path);
}

} // namespace

}  // namespace nav_spline_test

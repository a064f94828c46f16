// Path smoothing: the string pulled through the corridor, corners, radius and ports.

#include "engine/ai/nav/world/nav_path_follower.h"
#include "engine/ai/nav/world/nav_world.h"

#include "tests/engine/ai/nav/nav_test_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace nav_smoothing_test {

namespace {

using jxgl::NavPath;
using jxgl::NavPathFollower;
using jxgl::NavPathPoint;
using nav_test::WorldFixture;

std::vector<jxgl::NavPathPoint> Copy(const NavPath* path) {
    std::vector<NavPathPoint> out;
    for (const NavPathPoint* p = path->first; p != nullptr; p = p->next) out.push_back(*p);
    return out;
}

TEST(NavSmoothing, AStraightCorridorKeepsOnlyItsEnds) {
    WorldFixture w(nav_test::Grid(5, 1), 16);
    ASSERT_NE(w.handle, nullptr);
    NavPathFollower f;
    f.Init(1.0f, 0, 0);
    ASSERT_TRUE(w.World().FindPath(&f, {50, 50}, 0, {450, 50}, 0));
    ASSERT_EQ(f.path->count, 6);
    NavPath* smooth = w.World().SmoothPath(f.path, 0.0f);
    ASSERT_NE(smooth, nullptr);
    ASSERT_EQ(smooth->count, 2);
    EXPECT_EQ(smooth->first->x, 50.0f);
    EXPECT_EQ(smooth->Last()->x, 450.0f);
    EXPECT_FLOAT_EQ(smooth->length, 400.0f);
    EXPECT_EQ(smooth->cost, smooth->length);
    EXPECT_EQ(f.path->count, 6);  // the input is untouched
    w.World().FreePath(smooth);
}

TEST(NavSmoothing, CornersSitOnVerticesOrTheRadiusOffThem) {
    WorldFixture w(nav_test::LCorridor(), 16);
    ASSERT_NE(w.handle, nullptr);
    NavPathFollower f;
    f.Init(1.0f, 0, 0);
    ASSERT_TRUE(w.World().FindPath(&f, {50, 50}, 0, {250, 250}, 0));
    NavPath* tight = w.World().SmoothPath(f.path, 0.0f);
    ASSERT_NE(tight, nullptr);
    std::vector<NavPathPoint> points = Copy(tight);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].x, 200.0f);
    EXPECT_EQ(points[1].z, 100.0f);
    w.World().FreePath(tight);
    NavPath* wide = w.World().SmoothPath(f.path, 10.0f);
    ASSERT_NE(wide, nullptr);
    points = Copy(wide);
    ASSERT_EQ(points.size(), 3u);
    // Pushed off the inner corner, into the corridor.
    EXPECT_GT(points[1].x, 200.0f);
    EXPECT_LT(points[1].z, 100.0f);
    EXPECT_NEAR(jxgl::NavDistance({points[1].x, points[1].z}, {200, 100}), 10.0f, 1e-3f);
    w.World().FreePath(wide);
}

TEST(NavSmoothing, ShortPathsAreCopiedAndPortsSplitThePieces) {
    WorldFixture w(nav_test::ThreeFloors(), 16);
    ASSERT_NE(w.handle, nullptr);
    NavPathFollower f;
    f.Init(1.0f, 0, 0);
    ASSERT_TRUE(w.World().FindPath(&f, {10, 50}, 0, {90, 50}, 0));
    NavPath* copy = w.World().SmoothPath(f.path, 0.0f);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->count, 2);
    w.World().FreePath(copy);
    ASSERT_TRUE(w.World().FindPath(&f, {50, 50}, 0, {150, 50}, 2));
    NavPath* smooth = w.World().SmoothPath(f.path, 0.0f);
    ASSERT_NE(smooth, nullptr);
    const std::vector<NavPathPoint> points = Copy(smooth);
    int ports = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        if (points[i].polygon != -1) continue;
        ++ports;
        EXPECT_EQ(points[i].x, 200.0f);
        EXPECT_EQ(points[i + 1].x, 0.0f);
        EXPECT_EQ(points[i + 1].floor, points[i].floor + 1);
    }
    EXPECT_EQ(ports, 2);
    w.World().FreePath(smooth);
}

TEST(NavSmoothing, ExhaustedMemoryGivesNoPathAndKeepsNothing) {
    WorldFixture w(nav_test::Grid(8, 1), 1);
    ASSERT_NE(w.handle, nullptr);
    NavPathFollower f;
    f.Init(1.0f, 0, 0);
    ASSERT_TRUE(w.World().FindPath(&f, {50, 50}, 0, {750, 50}, 0));
    // With only a few blocks left the smoothing runs out part way: it must keep nothing.
    for (int spare = 0; spare < 12; ++spare) {
        std::vector<void*> taken;
        while (void* block = w.World().Pool().Alloc(32)) taken.push_back(block);
        for (int i = 0; i < spare && !taken.empty(); ++i) {
            w.World().Pool().Free(taken.back());
            taken.pop_back();
        }
        const uint32_t used = w.World().Pool().UsedBytes();
        NavPath* smooth = w.World().SmoothPath(f.path, 0.0f);
        if (smooth == nullptr) {
            EXPECT_EQ(w.World().Pool().UsedBytes(), used) << spare;
            EXPECT_EQ(w.World().PeekRefCount(), 2) << spare;
        } else {
            EXPECT_EQ(smooth->count, 2);
            w.World().FreePath(smooth);
        }
        for (void* block : taken) w.World().Pool().Free(block);
    }
}

} // namespace

}  // namespace nav_smoothing_test

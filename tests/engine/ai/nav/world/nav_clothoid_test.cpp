// Clothoid path curves: straight two-point curves stepped by 25 units, continuity through the
// path points, port jumps kept straight, the repair of segments that leave the mesh, the
// curvature limit, coincident points, and memory given back (also through the follower).

#include "engine/ai/nav/world/nav_clothoid.h"
#include "engine/ai/nav/world/nav_path_follower.h"
#include "engine/ai/nav/world/nav_world.h"

#include "tests/engine/ai/nav/nav_test_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace nav_clothoid_test {

using jxgl::NavClothoidCurve;
using jxgl::NavClothoidTriple;
using jxgl::NavPath;
using jxgl::NavPoint2;
using jxgl::NavWorld;

struct PathPoint {
    float x, z;
    int32_t floor;
    int32_t polygon;   ///< -1 with a successor: a port jump
};

NavPath* MakePath(NavWorld& world, const std::vector<PathPoint>& points) {
    NavPath* path = world.NewPath();
    path->owner = &world;
    for (const PathPoint& p : points) world.AppendPoint(path, {p.x, p.z}, p.floor, p.polygon, -1);
    return path;
}

bool Finite(const NavPoint2& p) { return std::isfinite(p.x) && std::isfinite(p.z); }

float Distance(const NavPoint2& a, const NavPoint2& b) { return std::hypot(a.x - b.x, a.z - b.z); }

/// Largest distance of a segment's curve from the line through the segment's ends.
float Bulge(const NavClothoidCurve& curve, int32_t segment) {
    const NavPoint2 a = curve.PositionAtParameter(segment, 0.0f), b = curve.PositionAtParameter(segment, 1.0f);
    const float len = Distance(a, b);
    float most = 0.0f;
    for (int j = 0; j <= 200; ++j) {
        const NavPoint2 p = curve.PositionAtParameter(segment, float(j) / 200.0f);
        most = std::max(most, std::fabs((b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x)) / len);
    }
    return most;
}

/// Whether 400 straight steps along the segment's curve can all be walked on the floor.
bool Walkable(const NavWorld& world, const NavClothoidCurve& curve, int32_t segment, int32_t floor) {
    NavPoint2 from = curve.PositionAtParameter(segment, 0.0f);
    for (int j = 1; j <= 400; ++j) {
        const NavPoint2 to = curve.PositionAtParameter(segment, float(j) / 400.0f);
        if (!world.Mesh().CanWalkStraightBetween(from, to, floor)) return false;
        from = to;
    }
    return true;
}

/// Curvature at a triple's start and end.
float StartCurvature(const NavClothoidTriple& t) { return t.first.b / t.first.length; }
float EndCurvature(const NavClothoidTriple& t) { return t.last.b / t.last.length; }

TEST(NavClothoid, TwoPointsGiveTheStraightSegmentSteppedBy25Units) {
    nav_test::WorldFixture w(nav_test::Grid(3, 1));
    ASSERT_NE(w.handle, nullptr);
    struct Case {
        NavPoint2 a, b;
    };
    for (const Case& c : {Case{{10, 20}, {210, 20}}, Case{{10, 20}, {130, 70}}, Case{{280, 90}, {20, 10}}}) {
        SCOPED_TRACE(c.b.x);
        NavPath* path = MakePath(w.World(), {{c.a.x, c.a.z, 0, 0}, {c.b.x, c.b.z, 0, -1}});
        NavClothoidCurve* curve = w.World().CreateClothoid(path, 0.0f);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->PointCount(), 2);
        const float len = Distance(c.a, c.b);
        const NavPoint2 chord{(c.b.x - c.a.x) / len, (c.b.z - c.a.z) / len};
        EXPECT_FLOAT_EQ(curve->tangents[0].start.x, chord.x);
        EXPECT_FLOAT_EQ(curve->tangents[0].end.z, chord.z);
        EXPECT_NEAR(Bulge(*curve, 0), 0.0f, 1e-3f);
        // Each step is 25 units further along the chord until the end point is given exactly.
        for (int32_t k = 0; 25.0f * float(k) < len; ++k) {
            const NavPoint2 p = curve->PositionAtCursor();
            EXPECT_NEAR(Distance(c.a, p), 25.0f * float(k), 2e-3f) << k;
            curve->NextStep();
        }
        EXPECT_EQ(curve->PositionAtCursor().x, c.b.x);
        EXPECT_EQ(curve->PositionAtCursor().z, c.b.z);
        curve->NextSegment();   // there is no next segment
        EXPECT_EQ(curve->segmentIndex, 0);
        EXPECT_EQ(curve->PositionAt(5, 0).x, c.b.x);   // past the last segment: the last point
        curve->Rewind();
        EXPECT_EQ(curve->step, 0);
        NavWorld::DestroyClothoid(curve);
        w.World().FreePath(path);
    }
}

TEST(NavClothoid, TheCurvePassesThroughEveryPointWithContinuousHeadingAndCurvature) {
    nav_test::WorldFixture w(nav_test::Grid(4, 4));
    ASSERT_NE(w.handle, nullptr);
    NavPath* path = MakePath(w.World(), {{50, 50, 0, 0}, {250, 50, 0, 2}, {250, 250, 0, 10}, {350, 350, 0, -1}});
    NavClothoidCurve* curve = w.World().CreateClothoid(path, 0.0f);
    ASSERT_NE(curve, nullptr);
    const NavPoint2 points[] = {{50, 50}, {250, 50}, {250, 250}, {350, 350}};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const NavClothoidTriple& t = curve->triples[i];
        EXPECT_GT(Bulge(*curve, i), 1.0f);   // a real curve, not the chord
        EXPECT_LT(Distance(curve->PositionAtParameter(i, 0.0f), points[i]), 1e-3f);
        EXPECT_LT(Distance(curve->PositionAtParameter(i, 1.0f), points[i + 1]), 1e-2f);
        // No gap inside the triple: neighbouring samples are never further apart than the
        // length they span (with room for rounding).
        const float step = t.Length() / 1000.0f;
        for (int j = 0; j < 1000; ++j)
            ASSERT_LE(Distance(curve->PositionAtParameter(i, float(j) / 1000.0f),
                               curve->PositionAtParameter(i, float(j + 1) / 1000.0f)),
                      step * 1.01f + 1e-3f)
                << j;
        if (i > 0) {
            const NavClothoidTriple& before = curve->triples[i - 1];
            EXPECT_NEAR(before.last.angle, t.first.angle, 1e-5f);
            EXPECT_NEAR(EndCurvature(before), StartCurvature(t), 1e-5f);
        }
    }
    // Stepping walks each segment and moves on; the last segment does not move on.
    int32_t steps = 0;
    while (curve->segmentIndex < 2 || Distance(curve->PositionAtCursor(), points[3]) > 0.0f) {
        const NavPoint2 before = curve->PositionAtCursor();
        curve->NextStep();
        if (Distance(curve->PositionAtCursor(), before) == 0.0f) curve->NextSegment();
        ASSERT_LT(++steps, 100);
    }
    curve->NextSegment();
    EXPECT_EQ(curve->segmentIndex, 2);
    NavWorld::DestroyClothoid(curve);
    w.World().FreePath(path);
}

TEST(NavClothoid, PortJumpsKeepTheirStraightChords) {
    nav_test::WorldFixture w(nav_test::ThreeFloors());
    ASSERT_NE(w.handle, nullptr);
    // Bending toward the east wall of floor 0, jumping through its port to floor 1's west wall.
    NavPath* path =
        MakePath(w.World(), {{50, 20, 0, 0}, {150, 50, 0, 1}, {200, 50, 0, -1}, {0, 50, 1, 0}, {150, 80, 1, -1}});
    NavClothoidCurve* curve = w.World().CreateClothoid(path, 0.0f);
    ASSERT_NE(curve, nullptr);
    const NavPoint2 east{1, 0}, west{-1, 0};
    EXPECT_EQ(curve->tangents[1].end.x, east.x);     // ends at the jump point: the chord
    EXPECT_EQ(curve->tangents[2].start.x, west.x);   // the jump itself
    EXPECT_EQ(curve->tangents[2].end.x, west.x);
    const float along = std::hypot(150.0f, 30.0f);   // after the jump: the chord
    EXPECT_FLOAT_EQ(curve->tangents[3].start.x, 150.0f / along);
    EXPECT_FLOAT_EQ(curve->tangents[3].end.z, 30.0f / along);
    EXPECT_NEAR(Bulge(*curve, 2), 0.0f, 1e-3f);
    EXPECT_NEAR(Bulge(*curve, 3), 0.0f, 1e-3f);
    EXPECT_GT(Bulge(*curve, 0), 1.0f);   // away from the port the curve bends
    NavWorld::DestroyClothoid(curve);
    w.World().FreePath(path);
}

TEST(NavClothoid, SegmentsThatLeaveTheMeshAreFlattenedThenMadeStraight) {
    // The L corridor turns north at x = 200..300; the first segment runs east at height z. Its
    // start tangent points pi/4 south of the chord, so the fitted curve bows 41 units south,
    // towards the wall at z = 0. Each refit keeps 0.5, 0.25, then 0.0625 of that angle.
    constexpr float kQuarter = 0.785398163f;
    struct Case {
        float z;
        float startAngle;   // of the triple kept; 0 with a straight triple
        bool straight;
    };
    const Case cases[] = {
        {50.0f, -kQuarter, false},          // fits as fitted
        {25.0f, -kQuarter / 2.0f, false},   // first refit
        {10.0f, -kQuarter / 4.0f, false},   // second refit
        {2.0f, -kQuarter / 16.0f, false},   // third refit
        {0.2f, 0.0f, true},                 // nothing curved fits: straight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        nav_test::WorldFixture w(nav_test::LCorridor());
        ASSERT_NE(w.handle, nullptr);
        NavPath* path = MakePath(w.World(), {{50, c.z, 0, 0}, {250, c.z, 0, 2}, {250, 250, 0, -1}});
        NavClothoidCurve* curve = w.World().CreateClothoid(path, 0.0f);
        ASSERT_NE(curve, nullptr);
        const NavClothoidTriple& t = curve->triples[0];
        EXPECT_NEAR(t.first.angle, c.startAngle, 1e-5f);
        if (c.straight)
            EXPECT_NEAR(Bulge(*curve, 0), 0.0f, 1e-3f);
        else
            EXPECT_GT(Bulge(*curve, 0), 1.0f);
        EXPECT_TRUE(Walkable(w.World(), *curve, 0, 0));
        EXPECT_TRUE(Walkable(w.World(), *curve, 1, 0));
        // In straight-line mode a segment that leaves the mesh goes straight at once.
        curve->triples[0] = NavClothoidCurve::FitTriple({50, c.z}, -1.2f, 0.0f, {250, c.z}, 1.2f, 0.0f);
        ASSERT_GT(Bulge(*curve, 0), 60.0f);
        curve->Repair(w.World().Mesh(), true, 3);
        EXPECT_NEAR(Bulge(*curve, 0), 0.0f, 1e-3f);
        NavWorld::DestroyClothoid(curve);
        w.World().FreePath(path);
    }
}

TEST(NavClothoid, BoundaryCurvaturesStayWithinTheMinimumRadius) {
    nav_test::WorldFixture w(nav_test::Grid(4, 4));
    ASSERT_NE(w.handle, nullptr);
    NavPath* path = MakePath(w.World(), {{50, 50, 0, 0},
                                         {150, 50, 0, 1},
                                         {150, 150, 0, 5},
                                         {250, 150, 0, 6},
                                         {250, 250, 0, 10},
                                         {350, 250, 0, -1}});
    for (const float radius : {0.0f, 150.0f, -150.0f}) {
        SCOPED_TRACE(radius);
        NavClothoidCurve* curve = w.World().CreateClothoid(path, radius);
        ASSERT_NE(curve, nullptr);
        float most = 0.0f;
        for (int32_t i = 0; i < 5; ++i)
            most = std::max({most, std::fabs(StartCurvature(curve->triples[i])),
                             std::fabs(EndCurvature(curve->triples[i]))});
        if (radius == 0.0f)
            EXPECT_GT(most, 1.0f / 100.0f);   // the turns ask for more than the limit below
        else
            EXPECT_LE(most, 1.0f / 150.0f + 1e-6f);
        NavWorld::DestroyClothoid(curve);
    }
    w.World().FreePath(path);
}

TEST(NavClothoid, CoincidentPointsGiveAZeroLengthStraightPiece) {
    nav_test::WorldFixture w(nav_test::Grid(3, 3));
    ASSERT_NE(w.handle, nullptr);
    struct Case {
        std::vector<PathPoint> points;
        int32_t zeroSegment;
    };
    const Case cases[] = {
        {{{50, 50, 0, 0}, {150, 50, 0, 1}, {150, 50, 0, 1}, {150, 250, 0, -1}}, 1},   // in the middle
        {{{50, 50, 0, 0}, {50, 50, 0, 0}, {250, 250, 0, -1}}, 0},                       // at the start
        {{{50, 50, 0, 0}, {250, 50, 0, 2}, {250, 50, 0, -1}}, 1},                       // at the end
        {{{150, 150, 0, 4}, {150, 150, 0, -1}}, 0},                                     // only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zeroSegment);
        NavPath* path = MakePath(w.World(), c.points);
        NavClothoidCurve* curve = w.World().CreateClothoid(path, 50.0f);
        ASSERT_NE(curve, nullptr);
        const int32_t segments = path->count - 1;
        EXPECT_EQ(curve->segments[c.zeroSegment].length, 0.0f);
        EXPECT_EQ(curve->triples[c.zeroSegment].Length(), 0.0f);
        const NavPoint2 at = curve->PositionAtParameter(c.zeroSegment, 0.0f);
        for (const float t : {0.0f, 0.5f, 1.0f}) {
            EXPECT_EQ(curve->PositionAtParameter(c.zeroSegment, t).x, at.x);
            EXPECT_EQ(curve->PositionAtParameter(c.zeroSegment, t).z, at.z);
        }
        for (int32_t i = 0; i < segments; ++i)
            for (int32_t k = 0; k < 20; ++k) {
                ASSERT_TRUE(Finite(curve->PositionAt(i, k))) << i << " " << k;
                ASSERT_TRUE(Finite(curve->PositionAtParameter(i, float(k) / 19.0f))) << i << " " << k;
            }
        for (int32_t i = 0; i < segments; ++i) {
            const NavClothoidTriple& t = curve->triples[i];
            for (const float v : {t.first.angle, t.first.b, t.first.c, t.middle.x0, t.middle.angle, t.last.b, t.last.c})
                ASSERT_TRUE(std::isfinite(v)) << i;
        }
        NavWorld::DestroyClothoid(curve);
        w.World().FreePath(path);
    }
}

TEST(NavClothoid, ShortPathsAreRefusedAndCurvesGiveTheirMemoryBack) {
    nav_test::WorldFixture w(nav_test::Grid(3, 1));
    ASSERT_NE(w.handle, nullptr);
    NavWorld& world = w.World();
    const uint64_t used = w.heap->GetUsedSize();
    EXPECT_EQ(world.CreateClothoid(nullptr, 0.0f), nullptr);
    NavPath* one = MakePath(world, {{50, 50, 0, -1}});
    EXPECT_EQ(world.CreateClothoid(one, 0.0f), nullptr);
    // A count the point list does not hold is refused.
    one->count = 3;
    EXPECT_EQ(world.CreateClothoid(one, 0.0f), nullptr);
    one->count = 1;
    world.FreePath(one);
    EXPECT_EQ(w.heap->GetUsedSize(), used);
    NavWorld::DestroyClothoid(nullptr);

    jxgl::NavPathFollower follower;
    follower.Init(10.0f, 0, 0);
    ASSERT_TRUE(world.MakeStraightPath(&follower, {20, 50}, {280, 50}, 0));
    const uint64_t withPath = w.heap->GetUsedSize();
    follower.clothoid = world.CreateClothoid(follower.path, 0.0f);
    ASSERT_NE(follower.clothoid, nullptr);
    EXPECT_GT(w.heap->GetUsedSize(), withPath);
    follower.Reset();
    EXPECT_EQ(follower.clothoid, nullptr);
    EXPECT_EQ(w.heap->GetUsedSize(), used);
}

} // namespace nav_clothoid_test

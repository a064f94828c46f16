// Segment primitives and the mesh's segment, walk and reachability queries.

#include "engine/ai/nav/mesh/nav_geometry.h"
#include "engine/ai/nav/mesh/nav_mesh.h"
#include "engine/ai/nav/mesh/nav_working_set.h"

#include "tests/engine/ai/nav/nav_test_fixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace nav_segment_queries_test {

namespace {

using jxgl::NavPoint2;
using nav_test::BoundMesh;
using nav_test::Heap;

TEST(NavGeometry, SegmentsCrossTouchOrMiss) {
    struct Case {
        NavPoint2 p0, p1, q0, q1;
        int expected;
    } cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1},     // crossing at the midpoints
        {{0, 0}, {2, 0}, {1, 0}, {1, 5}, 0},     // an end on the other segment
        {{0, 0}, {2, 0}, {1, 1}, {1, 5}, -1},    // apart
        {{0, 0}, {2, 0}, {3, 0}, {5, 0}, -1},    // one line, apart
        {{0, 0}, {2, 0}, {2, 0}, {5, 0}, 0},     // one line, touching
    };
    for (const Case& c : cases) EXPECT_EQ(jxgl::NavSegmentsMeet(c.p0, c.p1, c.q0, c.q1), c.expected);
    NavPoint2 out{7, 7};
    EXPECT_FALSE(jxgl::NavLineIntersection({{0, 0}, {2, 0}}, out, {{2, 0}, {5, 0}}));  // touching, parallel
    EXPECT_TRUE(jxgl::NavLineIntersection({{0, 0}, {2, 2}}, out, {{0, 2}, {2, 0}}));
    EXPECT_NEAR(out.x, 1.0f, 1e-5f);
    EXPECT_NEAR(out.z, 1.0f, 1e-5f);
    out = {7, 7};
    EXPECT_FALSE(jxgl::NavLineMeetingPoint(out, {0, 0}, {1, 1}, {0, 1}, {1, 2}));
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.z, 7.0f);
}

TEST(NavGeometry, StepsBoxesAndDistances) {
    NavPoint2 p{0, 0};
    EXPECT_FALSE(jxgl::NavStepToward(p, {10, 0}, 4));
    EXPECT_FLOAT_EQ(p.x, 4.0f);
    EXPECT_TRUE(jxgl::NavStepToward(p, {10, 0}, 6));
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    NavPoint2 a{5, 0}, b{0, 5};
    EXPECT_TRUE(jxgl::NavPointInBox(a, {2, 2}, b));
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(b.x, 5.0f);
    EXPECT_FLOAT_EQ(jxgl::NavDistanceToSegment({{0, 0}, {10, 0}}, {5, 3}), 3.0f);
    EXPECT_FLOAT_EQ(jxgl::NavDistanceToSegment({{0, 0}, {10, 0}}, {13, 4}), 5.0f);
    NavPoint2 v;
    jxgl::NavClampLength(v, {6, 8}, 5);
    EXPECT_FLOAT_EQ(v.x, 3.0f);
    jxgl::NavClampLength(v, {0, 0}, 5);
    EXPECT_EQ(v.x, 0.0f);
}

TEST(NavSegmentQueries, StraightWalksHonourClearanceAndStopAtWalls) {
    Heap heap;
    tools::NavMeshSpec spec = nav_test::Grid(5, 2);
    spec.floors[0].polygons[4].clearance = 10.0f;
    spec.floors[0].polygons[9].clearance = 20.0f;
    BoundMesh m(tools::BuildNavMeshImage(spec), heap);
    ASSERT_TRUE(m.bound);
    int16_t end = -1;
    EXPECT_TRUE(m.mesh.CanWalkStraight({450, 50}, {450, 150}, 0, 10.0f, &end));
    EXPECT_EQ(end, 9);
    EXPECT_FALSE(m.mesh.CanWalkStraight({450, 50}, {450, 150}, 0, 11.0f, nullptr));
    EXPECT_TRUE(m.mesh.CanWalkStraight({50, 50}, {350, 150}, 0, 5.0f, nullptr));
    // Out through the east wall.
    int16_t startHint = -1, endHint = -1, last = -1;
    EXPECT_FALSE(m.mesh.WalkStraight({450, 50}, {550, 50}, 0, 1.0f, startHint, endHint, &last));
    EXPECT_EQ(startHint, 4);
    EXPECT_EQ(endHint, -1);
    EXPECT_EQ(last, -1);
    startHint = endHint = -1;
    EXPECT_TRUE(m.mesh.WalkStraight({50, 50}, {450, 150}, 0, 1.0f, startHint, endHint, &last));
    EXPECT_EQ(startHint, 0);
    EXPECT_EQ(endHint, 9);
    EXPECT_EQ(last, 9);
    EXPECT_TRUE(m.mesh.CanWalkStraightBetween({50, 50}, {450, 150}, 0));
    EXPECT_TRUE(m.mesh.WalkBetweenPolygons({50, 50}, {450, 150}, 0, 9));
}

TEST(NavSegmentQueries, WalkStraightFarthestStopsAtTheWallOfTheLastPolygon) {
    Heap heap;
    jxgl::NavCreateParams params{4, 0, 0, 0};
    void* image = nav_test::LoadImage(tools::BuildNavMeshImage(nav_test::LCorridor(50.0f)), heap.Get());
    jxgl::NavWorldHandle handle = jxgl::NavCreateWorld(image, params, &heap.Get());
    ASSERT_NE(handle, nullptr);
    jxgl::NavWorld& world = **handle;
    NavPoint2 out{-1, -1};
    EXPECT_FALSE(world.WalkStraightFarthest(out, {50, 50}, {250, 250}, 0, 1.0f));
    EXPECT_NEAR(out.x, 100.0f, 1e-3f);  // leaves polygon 0 through its top wall at (100, 100)
    EXPECT_NEAR(out.z, 100.0f, 1e-3f);
    EXPECT_TRUE(world.WalkStraightFarthest(out, {50, 50}, {250, 50}, 0, 1.0f));
    EXPECT_FALSE(world.WalkStraightFarthest(out, {-50, 50}, {250, 50}, 0, 1.0f));
    EXPECT_EQ(out.x, -50.0f);
    world.Release();
}

TEST(NavSegmentQueries, OpeningsNeedTwiceTheWidthAndPassOnlyThroughTheirMiddle) {
    Heap heap;
    BoundMesh m(tools::BuildNavMeshImage(nav_test::Grid(2, 1, 10.0f)), heap);  // shared side x = 10, length 10
    ASSERT_TRUE(m.bound);
    EXPECT_FALSE(m.mesh.CrossesOpening({5, 5}, {15, 5}, 0, 1, 6.0f));
    struct Case {
        float z;
        bool crosses;
    } cases[] = {{5.0f, true}, {4.0f, true}, {6.0f, true}, {3.5f, false}, {6.5f, false}, {1.0f, false}};
    for (const Case& c : cases) EXPECT_EQ(m.mesh.CrossesOpening({5, c.z}, {15, c.z}, 0, 1, 4.0f), c.crosses) << c.z;
    EXPECT_FALSE(m.mesh.CrossesOpening({5, 5}, {15, 5}, 0, 7, 1.0f));  // not a neighbour
}

TEST(NavSegmentQueries, EdgeLinksAreFoundFromEitherEnd) {
    Heap heap;
    BoundMesh m(tools::BuildNavMeshImage(nav_test::Grid(6, 4, 100.0f, 3)), heap);
    ASSERT_TRUE(m.bound);
    ASSERT_GT(m.mesh.EdgeCount(), 9);
    int found = 0;
    for (int32_t lo = 0; lo < m.mesh.EdgeCount(); ++lo) {
        for (int32_t hi = lo; hi < m.mesh.EdgeCount(); ++hi) {
            const int32_t link = m.mesh.FindEdgeLink(lo, hi);
            EXPECT_EQ(link, m.mesh.FindEdgeLink(hi, lo));
            if (link < 0) continue;
            ++found;
            EXPECT_EQ(m.mesh.EdgeLink(link).otherEdge, hi);
            EXPECT_EQ(m.mesh.EdgeLinkDistance(lo, hi, 1.0f), m.mesh.EdgeLink(link).distance);
            EXPECT_EQ(m.mesh.EdgeLinkDistance(hi, lo, 1e9f), FLT_MAX);
        }
    }
    EXPECT_GT(found, 0);
    // The last edge's links end at the link count, not at a first-link word read past the
    // edge table. Give the last edge the last link (pointing at itself) and put 0 where a
    // record past the table would hold its first link: only the link count finds it.
    const int32_t last = m.mesh.EdgeCount() - 1;
    const int32_t linkCount = m.mesh.Header().edgeLinkCount;
    ASSERT_GT(linkCount, 0);
    auto& lastEdge = const_cast<jxgl::NavEdge&>(m.mesh.Edge(last));
    auto& lastLink = const_cast<jxgl::NavEdgeLink&>(m.mesh.EdgeLink(linkCount - 1));
    int32_t* pastTable = &(&lastEdge)[1].firstLink;  // bytes of the table after the edges
    const int32_t keptFirst = lastEdge.firstLink, keptOther = lastLink.otherEdge, keptPast = *pastTable;
    lastEdge.firstLink = linkCount - 1;
    lastLink.otherEdge = last;
    *pastTable = 0;
    EXPECT_EQ(m.mesh.FindEdgeLink(last, last), linkCount - 1);
    EXPECT_EQ(m.mesh.FindEdgeLink(last, m.mesh.EdgeCount()), -1);
    lastEdge.firstLink = keptFirst;
    lastLink.otherEdge = keptOther;
    *pastTable = keptPast;
    EXPECT_EQ(m.mesh.FindEdgeLink(last, last), -1);
}

TEST(NavSegmentQueries, RegionChainDistanceWalksTheCrossingPointsAndRefusesWideAgents) {
    Heap heap;
    tools::NavMeshSpec spec = nav_test::Grid(4, 1, 100.0f, 4);  // one region of four squares
    spec.floors[0].polygons[2].clearance = 5.0f;
    BoundMesh m(tools::BuildNavMeshImage(spec), heap);
    ASSERT_TRUE(m.bound);
    EXPECT_FLOAT_EQ(m.mesh.RegionChainDistance(0, {50, 50}, {350, 50}, 0, 3, 1.0f), 300.0f);
    EXPECT_FLOAT_EQ(m.mesh.RegionChainDistance(0, {350, 50}, {50, 50}, 3, 0, 1.0f), 300.0f);
    EXPECT_EQ(m.mesh.RegionChainDistance(0, {50, 50}, {350, 50}, 0, 3, 6.0f), FLT_MAX);
    EXPECT_FLOAT_EQ(m.mesh.RegionChainDistanceWithSides(0, {50, 50}, {350, 50}, 0, 3, 6.0f, true), 300.0f);
    EXPECT_EQ(m.mesh.RegionChainDistanceWithSides(0, {50, 50}, {350, 50}, 0, 3, 60.0f, false), FLT_MAX);
}

TEST(NavSegmentQueries, CandidatesComeFromTheGridAndBorderCirclesChangeNothing) {
    Heap heap;
    BoundMesh m(tools::BuildNavMeshImage(nav_test::Grid(5, 2)), heap);
    ASSERT_TRUE(m.bound);
    jxgl::NavWorkingSet set;
    ASSERT_TRUE(set.InitEmpty(10, nullptr));
    m.mesh.SegmentCandidates(set.Set(), {50, 50}, {250, 50}, 0);
    for (uint32_t k = 0; k < 10; ++k) EXPECT_EQ(set.Set().GetBit(k), k <= 2) << k;
    set.Set().Fill(0);
    set.Set().SetBit(7, 1);
    m.mesh.CircleCandidates(set.Set(), jxgl::NavCircleRecord{20, 50, {0, 0}, 130}, 0);  // reaches column -1
    for (uint32_t k = 0; k < 10; ++k) EXPECT_EQ(set.Set().GetBit(k), k == 7);
    m.mesh.CircleCandidates(set.Set(), jxgl::NavCircleRecord{150, 100, {0, 0}, 10}, 0);
    // Squares touch the cells their sides lie on: column 1 also holds squares 0 and 5.
    for (uint32_t k = 0; k < 10; ++k) EXPECT_EQ(set.Set().GetBit(k), k == 0 || k == 1 || k == 5 || k == 6) << k;
    jxgl::NavShapeRecord shape;
    shape.cx = 250;
    shape.cz = 50;
    shape.count = 3;
    shape.points[0] = {-10, -10};
    shape.points[1] = {10, -10};
    shape.points[2] = {0, 10};
    m.mesh.ShapeCandidates(set.Set(), shape, 0);
    for (uint32_t k = 0; k < 10; ++k) EXPECT_EQ(set.Set().GetBit(k), k == 1 || k == 2) << k;
}

TEST(NavSegmentQueries, FirstMeshHitsFindTheNearestBoundaryCrossing) {
    Heap heap;
    BoundMesh m(tools::BuildNavMeshImage(nav_test::Grid(5, 2)), heap);
    ASSERT_TRUE(m.bound);
    NavPoint2 out;
    // From outside (beyond the east border, still on the grid's last column range) toward the mesh.
    EXPECT_EQ(m.mesh.FirstMeshHit(out, {480, 300}, 0, {480, 0}, false), 9);
    EXPECT_NEAR(out.z, 200.0f, 1e-3f);
    const uint16_t settled = m.mesh.FirstMeshHit(out, {480, 300}, 0, {480, 0}, true);
    EXPECT_EQ(settled, 9);
    EXPECT_EQ(m.mesh.FirstMeshHitOnRay(out, {250, 150}, 0, 0.0f, false), 7);
    EXPECT_EQ(m.mesh.FirstMeshHit(out, {50, 50}, 4, {60, 60}, true), 0xFFFF);
    EXPECT_EQ(out.x, 50.0f);
    const float a[3] = {480, 0, 300}, b[3] = {480, 0, 0};
    float out3[4];
    EXPECT_EQ(m.mesh.FirstMeshHit3D(out3, a, b, 1, 1, true), 9);
    EXPECT_NEAR(out3[2], 200.0f, 1e-2f);
}

TEST(NavSegmentQueries, NearestSidesAndClipping) {
    Heap heap;
    BoundMesh m(tools::BuildNavMeshImage(nav_test::Grid(5, 2)), heap);
    ASSERT_TRUE(m.bound);
    jxgl::NavSegment side;
    ASSERT_TRUE(m.mesh.NearestSide(side, 4, {450, 90}, false));
    EXPECT_EQ(side.a.z, 100.0f);
    EXPECT_EQ(side.b.z, 100.0f);
    ASSERT_TRUE(m.mesh.NearestSidePrecise(side, 4, {405, 50}, false));
    EXPECT_EQ(side.a.x, 400.0f);
    EXPECT_EQ(side.b.x, 400.0f);
    ASSERT_TRUE(m.mesh.NearestSide(side, 4, {495, 50}, true));  // the east wall is skipped
    EXPECT_EQ(side.a.z, 100.0f);
    EXPECT_EQ(side.b.z, 100.0f);
    NavPoint2 a{350, 50}, b{450, 150};
    EXPECT_TRUE(m.mesh.ClipSegmentToPortals(a, b, 8));
}

struct OutlineCount {
    int sides = 0;
};

TEST(NavSegmentQueries, RegionOutlinesVisitWallsAndLeavingEdges) {
    Heap heap;
    BoundMesh m(tools::BuildNavMeshImage(nav_test::Grid(3, 1, 100.0f, 3)), heap);
    ASSERT_TRUE(m.bound);
    OutlineCount count;
    m.mesh.VisitAllRegionOutlines(
        [](const jxgl::NavVertex*, const jxgl::NavVertex*, void* user, const int32_t*) {
            ++static_cast<OutlineCount*>(user)->sides;
        },
        &count);
    EXPECT_EQ(count.sides, 8);  // one region of three squares: eight wall sides
}

} // namespace

}  // namespace nav_segment_queries_test

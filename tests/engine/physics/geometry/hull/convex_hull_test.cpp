// Tests of engine/physics/geometry/hull/convex_hull.cpp: bounds, octants, support points
// against a brute-force scan (hull frame and placed), containment and closest surface points
// against double-precision references, hulls answering alike with and without octant
// directories, the facing-feature scan and its tolerances, and singular placements.

#include "engine/physics/geometry/hull/convex_hull.h"

#include "engine/physics/geometry/primitive_queries.h"
#include "tests/engine/physics/geometry/hull/hull_test_support.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace convex_hull_test {

using geometry_test::V;
using hull_test::HullFixture;
using jxgl::S_FLOAT_VECTOR4;

TEST_F(HullFixture, BoundsGrowTheVertexBoxByOneTenthPercent) {
    const jxgl::Aabb box = jxgl::ConvexHullComputeBounds(*LoadHull(hull_test::BoxCorners(1, 1, 1), false));
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ((&box.max.x)[a], 1.001f);
        EXPECT_EQ((&box.min.x)[a], -1.001f);
    }
    EXPECT_EQ(box.max.w, 0.0f);
}

TEST(HullOctant, ZeroAndNaNComponentsCountAsNotPositive) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(jxgl::HullOctant(V(1, 1, 1)), 7u);
    EXPECT_EQ(jxgl::HullOctant(V(0, 2, -0.0f)), 2u);
    EXPECT_EQ(jxgl::HullOctant(V(nan, -1, 3)), 4u);
    EXPECT_EQ(jxgl::HullOctant(V(1e-30f, 0, 0)), 1u);
}

// The brute-force support projection over the stored vertices.
float BestProjection(const jxgl::HullData& hull, const S_FLOAT_VECTOR4& d) {
    float best = -FLT_MAX;
    for (uint32_t i = 0; i < hull.VertexCount(); ++i) {
        const S_FLOAT_VECTOR4& v = hull.Vertex(i);
        best = std::fmax(best, v.x * d.x + v.y * d.y + v.z * d.z);
    }
    return best;
}

TEST_F(HullFixture, SupportMatchesABruteForceScanAndTheDirectoryNeverChangesIt) {
    const auto points = hull_test::Blob(7, 60, 2.0f, 1.0f, 3.0f);
    jxgl::HullData* plain = LoadHull(points, false);
    jxgl::HullData* listed = LoadHull(points, true);
    ASSERT_EQ(plain->VertexCount(), listed->VertexCount());
    geometry_test::Lcg rng{11};
    for (int k = 0; k < 400; ++k) {
        S_FLOAT_VECTOR4 d = rng.UnitVector();
        if (k % 10 == 0) d.y = 0.0f;  // a zero component picks the octant with that bit clear
        int32_t i0 = -1, i1 = -1;
        const S_FLOAT_VECTOR4 s0 = jxgl::ConvexHullLocalSupport(*plain, d, &i0);
        const S_FLOAT_VECTOR4 s1 = jxgl::ConvexHullLocalSupport(*listed, d, &i1);
        EXPECT_EQ(i0, i1) << k;
        EXPECT_EQ(s0.x * d.x + s0.y * d.y + s0.z * d.z, BestProjection(*plain, d)) << k;
        EXPECT_EQ(s1.x, listed->Vertex(uint32_t(i1)).x);
    }
}

TEST_F(HullFixture, SupportTiesKeepTheLowestIndexOrTheFirstListed) {
    for (bool directories : {false, true}) {
        jxgl::HullData* hull = LoadHull(hull_test::BoxCorners(1, 1, 1), directories);
        int32_t index = -1;
        // Along +x four corners tie; 1 is the lowest index with x = +1 and the first listed.
        jxgl::ConvexHullLocalSupport(*hull, V(1, 0, 0), &index);
        EXPECT_EQ(index, 1) << directories;
    }
}

TEST_F(HullFixture, PlacedSupportMatchesTheBruteForceScanOfThePlacedVertices) {
    jxgl::HullData* hull = LoadHull(hull_test::Blob(3, 40, 1.0f, 2.0f, 1.5f), true);
    const jxgl::S_FLOAT_MATRIX44 m = hull_test::Placement(geometry_test::AxisAngle(0.6f, 0.0f, 0.8f, 1.1f), 2.5f, V(4, -1, 2));
    const jxgl::ConvexPrimitive convex = hull_test::Place(hull, &m);
    geometry_test::Lcg rng{5};
    for (int k = 0; k < 200; ++k) {
        const S_FLOAT_VECTOR4 d = rng.UnitVector();
        double best = -1e300;
        for (uint32_t i = 0; i < hull->VertexCount(); ++i) {
            const S_FLOAT_VECTOR4& v = hull->Vertex(i);
            double w[3];
            for (int a = 0; a < 3; ++a)
                w[a] = v.x * double((&m.r[0].x)[a]) + v.y * double((&m.r[1].x)[a]) + v.z * double((&m.r[2].x)[a]) +
                       double((&m.r[3].x)[a]);
            best = std::fmax(best, w[0] * d.x + w[1] * d.y + w[2] * d.z);
        }
        S_FLOAT_VECTOR4 s;
        ASSERT_TRUE(jxgl::ConvexPrimitiveSupport(convex, d, s, nullptr));
        EXPECT_NEAR(double(s.x) * d.x + double(s.y) * d.y + double(s.z) * d.z, best, 1e-4) << k;
        EXPECT_EQ(s.w, 0.0f);
    }
}

// Inside by the signed distances of the hull's own face planes in double precision.
bool InsideReference(const jxgl::HullData& hull, const S_FLOAT_VECTOR4& p) {
    for (uint32_t f = 0; f < hull.FaceCount(); ++f) {
        const S_FLOAT_VECTOR4 &a = hull.Vertex(hull.FaceIndex(f, 0)), &b = hull.Vertex(hull.FaceIndex(f, 1)),
                              &c = hull.Vertex(hull.FaceIndex(f, 2));
        const double e1[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
        const double e2[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        if (n[0] * (p.x - a.x) + n[1] * (p.y - a.y) + n[2] * (p.z - a.z) > 1e-9) return false;
    }
    return true;
}

TEST_F(HullFixture, ContainmentMatchesTheFacePlanesWithAndWithoutDirectories) {
    const auto points = hull_test::Blob(21, 50, 1.5f, 1.0f, 2.0f);
    jxgl::HullData* plain = LoadHull(points, false);
    jxgl::HullData* listed = LoadHull(points, true);
    const jxgl::S_FLOAT_MATRIX44 m = hull_test::Placement(geometry_test::AxisAngle(0, 1, 0, 0.4f), 1.0f, V(10, 0, 0));
    geometry_test::Lcg rng{4};
    int inside = 0;
    for (int k = 0; k < 600; ++k) {
        const S_FLOAT_VECTOR4 p = rng.Point(-2.2f, 2.2f);
        const bool expected = InsideReference(*plain, p);
        inside += expected;
        EXPECT_EQ(jxgl::ConvexPrimitiveContainsPoint(hull_test::Place(plain), p), expected) << k;
        EXPECT_EQ(jxgl::ConvexPrimitiveContainsPoint(hull_test::Place(listed), p), expected) << k;
        const S_FLOAT_VECTOR4 world = jxgl::ShapePointToWorld(hull_test::Place(plain, &m), p);
        EXPECT_EQ(jxgl::ConvexPrimitiveContainsPoint(hull_test::Place(listed, &m), world), expected) << k;
    }
    EXPECT_GT(inside, 50);
    // On a face plane counts as inside.
    jxgl::HullData* cube = LoadHull(hull_test::BoxCorners(1, 1, 1), true);
    EXPECT_TRUE(jxgl::ConvexPrimitiveContainsPoint(hull_test::Place(cube), V(1, 0.5f, -0.25f)));
    EXPECT_FALSE(jxgl::ConvexPrimitiveContainsPoint(hull_test::Place(cube), V(1.0001f, 0.5f, -0.25f)));
}

TEST_F(HullFixture, ClosestSurfacePointIsNoFartherThanTheSampledSurface) {
    const auto points = hull_test::Blob(8, 24, 1.0f, 1.5f, 1.0f);
    for (bool directories : {false, true}) {
        jxgl::HullData* hull = LoadHull(points, directories);
        const jxgl::ConvexPrimitive convex = hull_test::Place(hull);
        geometry_test::Lcg rng{9};
        for (int k = 0; k < 40; ++k) {
            // Points around the hull, along the octant diagonals' neighbourhood.
            const S_FLOAT_VECTOR4 u = rng.UnitVector();
            const S_FLOAT_VECTOR4 p = V(u.x * 2.5f, u.y * 2.5f, u.z * 2.5f);
            double sampled = 1e300;
            for (uint32_t f = 0; f < hull->FaceCount(); ++f)
                sampled = std::fmin(sampled, geometry_test::TriangleDistanceBySampling(
                                                 hull->Vertex(hull->FaceIndex(f, 0)), hull->Vertex(hull->FaceIndex(f, 1)),
                                                 hull->Vertex(hull->FaceIndex(f, 2)), p, 60));
            S_FLOAT_VECTOR4 q;
            uint32_t face = 9999;
            ASSERT_TRUE(jxgl::ConvexPrimitiveClosestSurfacePoint(convex, p, q, &face));
            ASSERT_LT(face, hull->FaceCount());
            const double d = geometry_test::DistanceD(geometry_test::ToD(q), geometry_test::ToD(p));
            EXPECT_LE(d, sampled + 1e-5) << k << " dirs " << directories;
            EXPECT_GE(d, sampled - 0.05) << k;
            EXPECT_TRUE(jxgl::ConvexPrimitiveContainsPoint(convex, V(q.x * 0.999f, q.y * 0.999f, q.z * 0.999f)));
        }
    }
}

// A cube's top is two coplanar triangles: along the normal they tie, so the feature is the
// pair of top vertices of largest and smallest projection; along a corner diagonal it is
// one vertex; straight along the side normal (every top vertex projecting alike) one vertex.
TEST_F(HullFixture, FacingFeatureOfTiedFacesIsAnEdgeOrAVertex) {
    for (bool directories : {false, true}) {
        const jxgl::ConvexPrimitive cube = hull_test::Place(LoadHull(hull_test::BoxCorners(1, 1, 1), directories));
        jxgl::HullFeature feature{};
        uint32_t ids[3] = {99, 99, 99};
        ASSERT_TRUE(jxgl::ConvexPrimitiveFaceFeatureIds(cube, V(0.001f, 1, 0), feature, ids));
        ASSERT_EQ(feature.count, 2u);
        EXPECT_EQ(feature.points[0].x, 1.0f);
        EXPECT_EQ(feature.points[0].y, 1.0f);
        EXPECT_EQ(feature.points[1].x, -1.0f);
        EXPECT_EQ(feature.points[1].y, 1.0f);
        EXPECT_EQ(cube.hull->Vertex(ids[0]).x, 1.0f);
        EXPECT_EQ(ids[2], 99u);
        ASSERT_TRUE(jxgl::ConvexPrimitiveFaceFeature(cube, V(0, 1, 0), feature));
        EXPECT_EQ(feature.count, 1u);
        EXPECT_EQ(feature.points[0].y, 1.0f);
    }
}

TEST(HullFaceScan, AlignmentBetweenTheTwoTolerancesIsIgnored) {
    const uint32_t first[3] = {0, 1, 2}, second[3] = {3, 4, 5}, third[3] = {6, 7, 8};
    auto face = [](float nz) {
        jxgl::Triangle t{};
        t.a = V(0, 0, 0);
        t.b = V(1, 0, 0);
        t.c = V(0, 1, 0);
        t.plane = {std::sqrt(1.0f - nz * nz), 0.0f, nz, 0.0f};
        return t;
    };
    jxgl::HullFaceScan scan = jxgl::HullFaceScanStart(V(0, 0, 1));
    jxgl::HullFaceScanVisit(scan, face(0.9f), first);
    jxgl::HullFaceScanVisit(scan, face(0.9005f), second);  // better by 0.0005: ignored
    EXPECT_EQ(scan.tieCount, 1u);
    EXPECT_EQ(scan.bestFace[0], 0u);
    jxgl::HullFaceScanVisit(scan, face(0.900005f), third);  // within 1.19e-5: a tie
    EXPECT_EQ(scan.tieCount, 2u);
    jxgl::HullFaceScanVisit(scan, face(0.95f), second);  // better by more than 0.0012: restarts
    EXPECT_EQ(scan.tieCount, 1u);
    EXPECT_EQ(scan.bestFace[0], 3u);
    jxgl::HullFaceScanVisit(scan, face(-0.1f), first);  // facing away
    EXPECT_EQ(scan.tieCount, 1u);
}

TEST_F(HullFixture, ASingularPlacementGivesNoResult) {
    jxgl::ConvexPrimitive convex = hull_test::Place(LoadHull(hull_test::BoxCorners(1, 1, 1), true));
    convex.placement.r[2] = V(0, 0, 0);
    S_FLOAT_VECTOR4 out = V(5, 5, 5);
    jxgl::HullFeature feature{};
    EXPECT_FALSE(jxgl::ConvexPrimitiveSupport(convex, V(1, 0, 0), out, nullptr));
    EXPECT_FALSE(jxgl::ConvexPrimitiveContainsPoint(convex, V(0, 0, 0)));
    EXPECT_FALSE(jxgl::ConvexPrimitiveClosestSurfacePoint(convex, V(3, 0, 0), out, nullptr));
    EXPECT_FALSE(jxgl::ConvexPrimitiveFaceFeature(convex, V(1, 0, 0), feature));
    EXPECT_EQ(out.x, 5.0f);
}

TEST_F(HullFixture, ExtentsBoundThePlacedLocalBounds) {
    const jxgl::S_FLOAT_MATRIX44 m = hull_test::Placement(geometry_test::AxisAngle(0, 0, 1, 0.785398f), 2.0f, V(1, 2, 3));
    const jxgl::ConvexPrimitive convex = hull_test::Place(LoadHull(hull_test::BoxCorners(1, 1, 1), false), &m);
    const S_FLOAT_VECTOR4 e = jxgl::ConvexGetExtents(convex);
    EXPECT_NEAR(e.x, 2.0 * 1.001 * std::sqrt(2.0), 1e-4);
    EXPECT_NEAR(e.y, 2.0 * 1.001 * std::sqrt(2.0), 1e-4);
    EXPECT_NEAR(e.z, 2.0 * 1.001, 1e-4);
}

} // namespace convex_hull_test

// Tests of engine/physics/geometry/box_triangle.cpp: overlap, closest points and penetration
// of random box–triangle pairs against a double-precision reference (the triangle sampled
// densely, each sample's distance to the box or depth inside it), and the fixed cases of
// the separating axes.

#include "engine/physics/geometry/box_triangle.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "tests/engine/physics/geometry/geometry_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace box_triangle_test {

using geometry_test::D3;
using geometry_test::ExpectNear3;
using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;

// Signed distance of p from the box: positive outside, minus the depth inside.
double BoxSignedDistance(const jxgl::Obb& box, const D3& p) {
    const D3 c = geometry_test::ToD(box.centre);
    double outside = 0, inside = -1e300;
    for (int k = 0; k < 3; ++k) {
        const D3 a = geometry_test::ToD(box.axis[k]);
        const double d = std::fabs((p.x - c.x) * a.x + (p.y - c.y) * a.y + (p.z - c.z) * a.z) - (&box.halfExtents.x)[k];
        if (d > 0) outside += d * d;
        inside = std::fmax(inside, d);
    }
    return outside > 0 ? std::sqrt(outside) : inside;
}

// The smallest signed distance over a dense sampling of the triangle.
double ReferenceGap(const jxgl::Obb& box, const jxgl::Triangle& t) {
    double best = 1e300;
    const int n = 120;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; i + j <= n; ++j) {
            const double u = double(i) / n, v = double(j) / n, w = 1 - u - v;
            best = std::fmin(best, BoxSignedDistance(box, {w * t.a.x + u * t.b.x + v * t.c.x, w * t.a.y + u * t.b.y + v * t.c.y,
                                                           w * t.a.z + u * t.b.z + v * t.c.z}));
        }
    return best;
}

TEST(BoxTriangle, RandomPairsAgreeWithTheSampledReference) {
    geometry_test::Lcg rng{53};
    int apart = 0, overlapping = 0;
    for (int i = 0; i < 250; ++i) {
        const jxgl::Obb box = geometry_test::MakeBox(rng.Point(-0.5f, 0.5f), rng.Rotation(), rng.Point(0.3f, 1.0f));
        const jxgl::Triangle tri = jxgl::TriangleFromPoints(rng.Point(-2, 2), rng.Point(-2, 2), rng.Point(-2, 2));
        if (!jxgl::TriangleIsValid(tri.a, tri.b, tri.c)) continue;
        const double gap = ReferenceGap(box, tri);
        if (gap > -0.03 && gap < 0.03) continue;  // touching or only grazing: the sampling cannot tell
        const std::string what = "case " + std::to_string(i) + " gap " + std::to_string(gap);
        EXPECT_EQ(jxgl::ObbOverlapsTriangle(box, tri), gap < 0) << what;
        S_FLOAT_VECTOR4 onBox{}, onTri{}, normal{};
        const bool closest = jxgl::ObbTriangleClosestPoints(&onBox, &onTri, box, tri);
        EXPECT_EQ(closest, gap > 0) << what;
        const bool penetrates = jxgl::ObbTrianglePenetration(&onBox, &onTri, box, tri, &normal);
        EXPECT_EQ(penetrates, gap < 0) << what;
        if (gap > 0) {
            ++apart;
            jxgl::ObbTriangleClosestPoints(&onBox, &onTri, box, tri);
            const double d = geometry_test::DistanceD(geometry_test::ToD(onBox), geometry_test::ToD(onTri));
            EXPECT_GE(d, gap - 1e-3) << what;
            EXPECT_LT(BoxSignedDistance(box, geometry_test::ToD(onBox)), 1e-4) << what;
            EXPECT_LT(geometry_test::TriangleDistanceBySampling(tri.a, tri.b, tri.c, onTri, 60), 0.05) << what;
        } else {
            ++overlapping;
            EXPECT_NEAR(jxgl::GeoLength(normal), 1.0f, 1e-4f) << what;
            EXPECT_EQ(onBox.w, 1.0f);
            EXPECT_LT(geometry_test::TriangleDistanceBySampling(tri.a, tri.b, tri.c, onTri, 60), 0.05) << what;
            // The normal leads from the box towards the triangle.
            EXPECT_GE(jxgl::GeoDot(normal, jxgl::GeoSub(jxgl::TriangleCentroid(tri), box.centre)), -1e-4f) << what;
        }
    }
    EXPECT_GT(apart, 40);
    EXPECT_GT(overlapping, 40);
}

TEST(BoxTriangle, TouchingAndPlaneOnlyCases) {
    const jxgl::Aabb box{V(1, 1, 1), V(-1, -1, -1)};
    // One vertex on the top face.
    EXPECT_TRUE(jxgl::AabbOverlapsTriangle(box, jxgl::TriangleFromPoints(V(0, 1, 0), V(0, 3, 1), V(1, 3, 0))));
    // The plane cuts the box but every vertex lies beyond x = 1.
    EXPECT_FALSE(jxgl::AabbOverlapsTriangle(box, jxgl::TriangleFromPoints(V(1.5f, -5, -5), V(1.5f, 5, 0), V(3, 0, 5))));
    // Flat on the top face, just overlapping: the box's y axis wins its tie with the plane.
    const jxgl::Triangle flat = jxgl::TriangleFromPoints(V(-0.5f, 0.9f, -0.5f), V(-0.5f, 0.9f, 0.5f), V(0.5f, 0.9f, -0.5f));
    S_FLOAT_VECTOR4 onBox, onTri, normal;
    ASSERT_TRUE(jxgl::AabbTrianglePenetration(&onBox, &onTri, box, flat, &normal));
    ExpectNear3(normal, V(0, 1, 0), 1e-6f, "box y axis");
    EXPECT_NEAR(onBox.y, 1.0f, 1e-5f);
    EXPECT_NEAR(onTri.y, 0.9f, 1e-5f);
    // Closest points of an overlapping pair: false, nothing written.
    S_FLOAT_VECTOR4 untouched{7, 7, 7, 7};
    EXPECT_FALSE(jxgl::AabbTriangleClosestPoints(&untouched, &untouched, box, flat));
    EXPECT_EQ(untouched.x, 7.0f);
    // Triangle first: the points exchanged.
    const jxgl::Triangle above = jxgl::TriangleFromPoints(V(0, 2, 0), V(0, 2, 1), V(1, 2, 0));
    S_FLOAT_VECTOR4 a, b, c, d;
    ASSERT_TRUE(jxgl::AabbTriangleClosestPoints(&a, &b, box, above));
    ASSERT_TRUE(jxgl::TriangleAabbClosestPoints(&c, &d, above, box));
    ExpectNear3(c, b, 0.0f, "triangle point");
    ExpectNear3(d, a, 0.0f, "box point");
    EXPECT_NEAR(b.y - a.y, 1.0f, 1e-6f);
}

TEST(BoxTriangle, EdgeParallelToABoxAxisNeverChoosesItsDegenerateAxes) {
    const jxgl::Aabb box{V(1, 1, 1), V(-1, -1, -1)};
    // An edge along x crossing the box's upper front edge region.
    const jxgl::Triangle tri = jxgl::TriangleFromPoints(V(-3, 0.9f, 0.9f), V(3, 0.9f, 0.9f), V(0, 3, 3));
    jxgl::BoxTriangleSatRecord record{};
    record.box = &box;
    record.triangle = &tri;
    ASSERT_TRUE(jxgl::AabbTriangleSatDepths(record));
    EXPECT_EQ(record.depths[3][0], -FLT_MAX) << "x × e0 with e0 along x";
    S_FLOAT_VECTOR4 m;
    float depth = 0;
    int position = -1;
    jxgl::BoxTriangleChooseAxis(record, &m, &depth, &position);
    EXPECT_NE(position, 3);
    EXPECT_LE(depth, 0.0f);
}

} // namespace box_triangle_test

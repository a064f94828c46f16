// Tests of engine/physics/geometry/triangle_triangle.cpp: overlap against a double-precision
// reference over random pairs, the exact section test (a single touching vertex outside T1
// and coplanar pairs), closest points and penetration bounds.

#include "engine/physics/geometry/triangle_triangle.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/segment_capsule_pairs.h"
#include "tests/engine/physics/geometry/geometry_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace triangle_triangle_test {

using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;

// Smallest distance between two triangles that do not cross: the least of each vertex's
// distance to the other triangle and the nine edge–edge distances (the single-primitive and
// segment queries, tested on their own against sampling).
double ReferenceDistance(const jxgl::Triangle& a, const jxgl::Triangle& b) {
    double best = 1e300;
    for (const auto& [x, y] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        for (const S_FLOAT_VECTOR4& v : {x->a, x->b, x->c})
            best = std::fmin(best, geometry_test::DistanceD(geometry_test::ToD(v), geometry_test::ToD(jxgl::TriangleClosestPoint(*y, v))));
    }
    const S_FLOAT_VECTOR4 va[3] = {a.a, a.b, a.c}, vb[3] = {b.a, b.b, b.c};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const jxgl::Segment ea{va[i], va[(i + 1) % 3]}, eb{vb[j], vb[(j + 1) % 3]};
            S_FLOAT_VECTOR4 p, q;
            jxgl::SegmentSegmentClosestPoints({&ea, &eb}, &p, &q, nullptr);
            best = std::fmin(best, geometry_test::DistanceD(geometry_test::ToD(p), geometry_test::ToD(q)));
        }
    return best;
}

// True when an edge of one triangle passes through the other clearly inside it.
bool ReferenceCrossing(const jxgl::Triangle& a, const jxgl::Triangle& b) {
    for (const auto& [x, y] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        const S_FLOAT_VECTOR4 v[3] = {x->a, x->b, x->c};
        for (int k = 0; k < 3; ++k) {
            const double d0 = jxgl::PlaneDistance(y->plane, v[k]), d1 = jxgl::PlaneDistance(y->plane, v[(k + 1) % 3]);
            if (!(d0 * d1 < 0) || std::fabs(d0) < 0.01 || std::fabs(d1) < 0.01) continue;
            const float t = float(d0 / (d0 - d1));
            const S_FLOAT_VECTOR4 p = jxgl::GeoMulAdd(v[k], jxgl::GeoSub(v[(k + 1) % 3], v[k]), t);
            // Inside y with a margin: its distance to y's nearest edge point exceeds 0.01.
            bool inside = jxgl::TriangleEdgesContainPoint(*y, p);
            const S_FLOAT_VECTOR4 w[3] = {y->a, y->b, y->c};
            for (int e = 0; e < 3 && inside; ++e) {
                const jxgl::Segment edge{w[e], w[(e + 1) % 3]};
                inside = jxgl::GeoLength(jxgl::GeoSub(jxgl::SegmentClosestPoint(edge, p), p)) > 0.01f;
            }
            if (inside) return true;
        }
    }
    return false;
}

TEST(TriangleTriangle, RandomPairsAgreeWithTheReference) {
    geometry_test::Lcg rng{61};
    int apart = 0, crossing = 0;
    for (int i = 0; i < 400; ++i) {
        const jxgl::Triangle t1 = jxgl::TriangleFromPoints(rng.Point(-1, 1), rng.Point(-1, 1), rng.Point(-1, 1));
        const jxgl::Triangle t2 = jxgl::TriangleFromPoints(rng.Point(-1.5f, 1.5f), rng.Point(-1.5f, 1.5f), rng.Point(-1.5f, 1.5f));
        const double distance = ReferenceDistance(t1, t2);
        const bool crosses = ReferenceCrossing(t1, t2);
        if (!crosses && distance < 0.02) continue;
        const std::string what = "case " + std::to_string(i);
        EXPECT_EQ(jxgl::TriangleOverlapsTriangle(t1, t2), crosses) << what;
        EXPECT_EQ(jxgl::TriangleOverlapsTriangle(t2, t1), crosses) << "swapped " << what;
        S_FLOAT_VECTOR4 p, q, n;
        if (crosses) {
            ++crossing;
            EXPECT_FALSE(jxgl::TriangleTriangleClosestPoints(&p, &q, t1, t2)) << what;
            ASSERT_TRUE(jxgl::TriangleTrianglePenetration(&p, &q, t1, t2, &n)) << what;
            EXPECT_NEAR(jxgl::GeoLength(n), 1.0f, 1e-4f) << what;
            EXPECT_LE(jxgl::GeoDot(n, jxgl::GeoSub(jxgl::TriangleCentroid(t1), jxgl::TriangleCentroid(t2))), 1e-5f)
                << "from T1 towards T2: " << what;
        } else {
            ++apart;
            ASSERT_TRUE(jxgl::TriangleTriangleClosestPoints(&p, &q, t1, t2)) << what;
            EXPECT_GE(geometry_test::DistanceD(geometry_test::ToD(p), geometry_test::ToD(q)), distance - 1e-3) << what;
            EXPECT_EQ(p.w, 1.0f);
        }
    }
    EXPECT_GT(apart, 60);
    EXPECT_GT(crossing, 60);
}

TEST(TriangleTriangle, SingleVertexTouchCountsOnlyOnT1) {
    const jxgl::Triangle t1 = jxgl::TriangleFromPoints(V(0, 0, 0), V(0, 0, 2), V(2, 0, 0));
    // The vertex at (1.5, 0, 1.5) passes T1's first edge test but lies beyond its hypotenuse.
    const jxgl::Triangle outside = jxgl::TriangleFromPoints(V(1.5f, 0, 1.5f), V(1.5f, 1, 3), V(3, 1, 1.5f));
    EXPECT_FALSE(jxgl::TriangleOverlapsTriangle(t1, outside));
    const jxgl::Triangle inside = jxgl::TriangleFromPoints(V(0.5f, 0, 0.5f), V(0.5f, 1, 2), V(2, 1, 0.5f));
    EXPECT_TRUE(jxgl::TriangleOverlapsTriangle(t1, inside));
    // Far apart along T1's normal: rejected by the plane sides.
    const jxgl::Triangle high = jxgl::TriangleFromPoints(V(0, 5, 0), V(0, 5, 2), V(2, 6, 0));
    jxgl::TriangleOverlapRecord record{&t1, &high, {}, {}};
    EXPECT_FALSE(jxgl::TrianglePlaneSides(record));
}

TEST(TriangleTriangle, CoplanarPairsCompareTheirAreas) {
    const jxgl::Triangle small = jxgl::TriangleFromPoints(V(0.2f, 0, 0.2f), V(0.2f, 0, 0.4f), V(0.4f, 0, 0.2f));
    const jxgl::Triangle large = jxgl::TriangleFromPoints(V(-5, 0, -5), V(-5, 0, 10), V(10, 0, -5));
    EXPECT_TRUE(jxgl::TriangleOverlapsTriangle(small, large)) << "inside the other";
    EXPECT_TRUE(jxgl::TriangleOverlapsTriangle(large, small));
    const jxgl::Triangle beside = jxgl::TriangleFromPoints(V(3, 0, 3), V(3, 0, 4), V(4, 0, 3));
    EXPECT_FALSE(jxgl::TriangleOverlapsTriangle(small, beside));
    const jxgl::Triangle sharing = jxgl::TriangleFromPoints(V(0.4f, 0, 0.2f), V(0.2f, 0, 0.4f), V(0.6f, 0, 0.6f));
    EXPECT_TRUE(jxgl::TriangleOverlapsTriangle(small, sharing)) << "a shared edge touches";
}

TEST(TriangleTriangle, EdgeThroughEdgePenetrationUsesTheEdges) {
    const jxgl::Triangle t1 = jxgl::TriangleFromPoints(V(-1, 0, -1), V(-1, 0, 1), V(1, 0, 0));
    const jxgl::Triangle t2 = jxgl::TriangleFromPoints(V(0.9f, -1, 0), V(0.9f, 1, 0), V(3, 0, 0.2f));
    S_FLOAT_VECTOR4 p, q, n;
    ASSERT_TRUE(jxgl::TriangleTrianglePenetration(&p, &q, t1, t2, &n));
    // Both points lie on an edge of their triangle.
    const auto onBoundary = [](const jxgl::Triangle& t, const S_FLOAT_VECTOR4& x) {
        const S_FLOAT_VECTOR4 v[3] = {t.a, t.b, t.c};
        float best = 1e30f;
        for (int k = 0; k < 3; ++k)
            best = std::fmin(best, jxgl::GeoLength(jxgl::GeoSub(jxgl::SegmentClosestPoint({v[k], v[(k + 1) % 3]}, x), x)));
        return best < 1e-5f;
    };
    EXPECT_TRUE(onBoundary(t1, p));
    EXPECT_TRUE(onBoundary(t2, q));
    // Parallel triangles far apart are apart; closest points refine onto both.
    const jxgl::Triangle up = jxgl::TriangleFromPoints(V(-1, 2, -1), V(-1, 2, 1), V(1, 2, 0));
    ASSERT_TRUE(jxgl::TriangleTriangleClosestPoints(&p, &q, t1, up));
    EXPECT_NEAR(q.y - p.y, 2.0f, 1e-5f);
    EXPECT_FALSE(jxgl::TriangleTrianglePenetration(&p, &q, t1, up, &n));
}

} // namespace triangle_triangle_test

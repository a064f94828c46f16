// Tests of engine/physics/geometry/ray_closest_points.cpp: ray–ray clamping, segment–ray
// parameters against dense sampling, planes, triangles and the box cases with their special
// directions.

#include "engine/physics/geometry/ray_closest_points.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "tests/engine/physics/geometry/geometry_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ray_closest_points_test {

using geometry_test::ExpectNear3;
using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;

TEST(RayClosestPoints, RayPairsClampBehindTheirStarts) {
    float sA = -1, sB = -1;
    // Parallel, same way, B starting behind A: sA = 0, sB the distance to A's start.
    jxgl::RayRayClosestParameters(&sA, &sB, {V(0, 0, 0), V(1, 0, 0)}, {V(-3, 1, 0), V(1, 0, 0)});
    EXPECT_EQ(sA, 0.0f);
    EXPECT_FLOAT_EQ(sB, 3.0f);
    // Crossing lines that meet behind A's start (at x = -2): sA clamps to 0.
    jxgl::RayRayClosestParameters(&sA, &sB, {V(0, 0, 0), V(1, 0, 0)}, {V(-2, -5, 1), V(0, 1, 0)});
    EXPECT_EQ(sA, 0.0f);
    EXPECT_FLOAT_EQ(sB, 5.0f);
    // Opposite parallel rays: sA = max(p, 0), sB = 0.
    jxgl::RayRayClosestParameters(&sA, &sB, {V(0, 0, 0), V(1, 0, 0)}, {V(4, 1, 0), V(-1, 0, 0)});
    EXPECT_FLOAT_EQ(sA, 4.0f);
    EXPECT_EQ(sB, 0.0f);
}

TEST(RayClosestPoints, SegmentParametersMatchDenseSampling) {
    geometry_test::Lcg rng{31};
    for (int i = 0; i < 200; ++i) {
        const jxgl::Segment seg{rng.Point(-2, 2), rng.Point(-2, 2)};
        const jxgl::Ray ray{rng.Point(-3, 3), rng.UnitVector()};
        float s = 0, u = 0;
        jxgl::SegmentRayClosestParameters(&s, &u, seg, ray);
        ASSERT_GE(s, 0.0f);
        ASSERT_LE(s, 1.0f);
        ASSERT_GE(u, 0.0f);
        const S_FLOAT_VECTOR4 onSeg = jxgl::SegmentPointAt(seg, s), onRay = jxgl::GeoMulAdd(ray.start, ray.direction, u);
        const double got = geometry_test::DistanceD(geometry_test::ToD(onSeg), geometry_test::ToD(onRay));
        double best = 1e300;
        for (int a = 0; a <= 400; ++a) {
            const S_FLOAT_VECTOR4 p = jxgl::SegmentPointAt(seg, a / 400.0f);
            best = std::fmin(best, geometry_test::DistanceD(geometry_test::ToD(p), geometry_test::ToD(jxgl::RayClosestPoint(ray, p))));
        }
        EXPECT_NEAR(got, best, 0.01) << i;
    }
    // Closest point beyond p1: s = 1 and the ray parameter of the point nearest p1.
    float s = 0, u = 0;
    jxgl::SegmentRayClosestParameters(&s, &u, {V(0, 1, 0), V(1, 1, 0)}, {V(5, 0, -3), V(0, 0, 1)});
    EXPECT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(u, 3.0f);
    // A zero-length segment is its point.
    jxgl::SegmentRayClosestParameters(&s, &u, {V(2, 1, 0), V(2, 1, 0)}, {V(0, 0, 0), V(1, 0, 0)});
    EXPECT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(u, 2.0f);
}

TEST(RayClosestPoints, PlanesFromEitherSide) {
    const jxgl::Plane floor{0, 1, 0, -1};  // y = 1
    S_FLOAT_VECTOR4 p, n;
    ASSERT_TRUE(jxgl::RayIntersectPlane(&p, &n, floor, {V(3, 1.0005f, 0), V(1, 0, 0)}));
    ExpectNear3(p, V(3, 1.0005f, 0), 0.0f, "start on the plane");
    EXPECT_FALSE(jxgl::RayIntersectPlane(&p, &n, floor, {V(0, 2, 0), V(1, 0, 0)})) << "parallel";
    EXPECT_FALSE(jxgl::RayIntersectPlane(&p, &n, floor, {V(0, 2, 0), V(0, 1, 0)})) << "heading away";
    ASSERT_TRUE(jxgl::RayIntersectPlane(&p, &n, floor, {V(0, -2, 0), V(0, 1, 0)}));
    ExpectNear3(p, V(0, 1, 0), 1e-6f, "from below");
    EXPECT_EQ(p.w, 1.0f);
    float distance = -1;
    EXPECT_FALSE(jxgl::PlaneClosestPointToRay(&p, &distance, floor, {V(4, 3, 0), V(1, 0, 0)}));
    ExpectNear3(p, V(4, 1, 0), 0.0f, "foot of the start");
    EXPECT_EQ(distance, 0.0f);
}

TEST(RayClosestPoints, TrianglesReportTheHitOrTheNearestEdgePoint) {
    const jxgl::Triangle tri = jxgl::TriangleFromPoints(V(0, 0, 0), V(0, 0, 2), V(2, 0, 0));
    S_FLOAT_VECTOR4 p;
    float u = 0;
    jxgl::TriangleClosestPointToRay(&p, &u, tri, {V(0.5f, 3, 0.5f), V(0, -1, 0)});
    ExpectNear3(p, V(0.5f, 0, 0.5f), 1e-6f, "through");
    EXPECT_FLOAT_EQ(u, 3.0f);
    jxgl::TriangleClosestPointToRay(&p, &u, tri, {V(3, 1, 3), V(0, -1, 0)});
    ExpectNear3(p, V(1, 0, 1), 1e-5f, "hypotenuse");
    EXPECT_NEAR(u, 1.0f, 1e-5f);
}

TEST(RayClosestPoints, BoxPassedByAndHeadOn) {
    const jxgl::Obb box = geometry_test::MakeAxisBox(V(0, 0, 0), V(1, 1, 1));
    S_FLOAT_VECTOR4 p;
    float u = 0;
    jxgl::ObbClosestPointToRay(&p, &u, box, {V(2, 2, 5), V(0, 0.6f, -0.8f)});
    ExpectNear3(p, V(1, 1, 1), 1e-5f, "corner");
    EXPECT_NEAR(u, 2.6f, 1e-5f);
    EXPECT_EQ(p.w, 1.0f);
    // Straight at the centre: the special direction picks the z axis; a point of the +z face
    // on the ray's line, with u measured from the caller's start.
    jxgl::ObbClosestPointToRay(&p, &u, box, {V(5, 0, 0), V(-1, 0, 0)});
    EXPECT_FLOAT_EQ(p.z, 1.0f);
    EXPECT_NEAR(p.y, 0.0f, 1e-6f);
    EXPECT_GE(p.x, -1.0f);
    EXPECT_LE(p.x, 1.0f);
    EXPECT_NEAR(u, 5.0f - p.x, 1e-5f);
    // The axis-aligned form agrees.
    S_FLOAT_VECTOR4 q;
    float v = 0;
    jxgl::AabbClosestPointToRay(&q, &v, {V(1, 1, 1), V(-1, -1, -1)}, {V(2, 2, 5), V(0, 0.6f, -0.8f)});
    ExpectNear3(q, V(1, 1, 1), 1e-5f, "aabb corner");
    EXPECT_NEAR(v, 2.6f, 1e-5f);
}

} // namespace ray_closest_points_test

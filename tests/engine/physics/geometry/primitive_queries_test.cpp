// Tests of engine/physics/geometry/primitive_queries.cpp: bounds, containment margins,
// closest points against double-precision sampling, support points and features, faces.

#include "engine/physics/geometry/primitive_queries.h"

#include "engine/core/math/math_kernels.h"
#include "tests/engine/physics/geometry/geometry_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace primitive_queries_test {

using geometry_test::ExpectNear3;
using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;

const jxgl::Aabb kUnitCube{V(1, 1, 1), V(-1, -1, -1)};

TEST(PrimitiveQueries, AabbClosestPointOfInsidePointsGoesToTheNearestFaceWithTiesToZAndMax) {
    // The centre ties on all three axes: the max-z face.
    ExpectNear3(jxgl::AabbClosestPoint(kUnitCube, V(0, 0, 0)), V(0, 0, 1), 0.0f, "centre");
    // 1 inside the min-x face, 2 inside every other face of a 3-wide box.
    const jxgl::Aabb box{V(3, 3, 3), V(0, 0, 0)};
    ExpectNear3(jxgl::AabbClosestPoint(box, V(1, 1.5f, 1.5f)), V(0, 1.5f, 1.5f), 0.0f, "min x");
    // Outside points clamp per axis; NaN takes the minimum.
    ExpectNear3(jxgl::AabbClosestPoint(kUnitCube, V(5, -0.5f, -7)), V(1, -0.5f, -1), 0.0f, "outside");
    ExpectNear3(jxgl::AabbClosestPoint(kUnitCube, V(NAN, 0, 5)), V(-1, 0, 1), 0.0f, "nan");
}

TEST(PrimitiveQueries, ObbContainsPointMarginsAndFlatAxes) {
    const jxgl::Obb box = geometry_test::MakeAxisBox(V(0, 0, 0), V(1, 1, 1));
    EXPECT_TRUE(jxgl::ObbContainsPoint(box, V(1.001f, 0, 0)));
    EXPECT_FALSE(jxgl::ObbContainsPoint(box, V(1.0f + jxgl::GeometryTolerance, 0, 0)));
    const jxgl::Obb flat = geometry_test::MakeAxisBox(V(0, 0, 0), V(0, 1, 1));
    EXPECT_TRUE(jxgl::ObbContainsPoint(flat, V(-0.0023f, 0, 0)));
    EXPECT_FALSE(jxgl::ObbContainsPoint(flat, V(-0.0024f, 0, 0)));
    EXPECT_TRUE(jxgl::ObbContainsPoint(flat, V(0.00119f, 0, 0)));
    EXPECT_FALSE(jxgl::ObbContainsPoint(flat, V(0.0011921f, 0, 0)));
}

TEST(PrimitiveQueries, EnsureNonEmptyThickensOnlyFlatAxes) {
    jxgl::Aabb box{V(2, 5, 3), V(1, 5, -3)};
    jxgl::AabbEnsureNonEmpty(box);
    EXPECT_FLOAT_EQ(box.min.y, 4.9988079f);
    EXPECT_EQ(box.min.x, 1.0f);
    EXPECT_EQ(box.min.z, -3.0f);
}

TEST(PrimitiveQueries, SupportPointsPickMinimumOnZeroComponents) {
    const jxgl::Aabb box{V(1, 2, 3), V(-1, -2, -3)};
    ExpectNear3(jxgl::AabbSupport(box, V(0, 1, 0)), V(-1, 2, -3), 0.0f, "aabb");
    const jxgl::Obb obb = geometry_test::MakeAxisBox(V(0, 0, 0), V(1, 2, 3));
    EXPECT_EQ(jxgl::ObbSupport(obb, V(0, 1, 1)).x, -1.0f);

    const jxgl::Triangle tri = jxgl::TriangleFromPoints(V(1, 0, 0), V(1, 5, 0), V(0, 0, 0));
    EXPECT_EQ(jxgl::TriangleSupportIndex(tri, V(1, 0, 0)), 0) << "a ties with b: a";
    const jxgl::Triangle tri2 = jxgl::TriangleFromPoints(V(1, 0, 0), V(0, 5, 0), V(1, 1, 0));
    EXPECT_EQ(jxgl::TriangleSupportIndex(tri2, V(1, 0, 0)), 2) << "a ties with c: c";
}

TEST(PrimitiveQueries, SegmentAndSphereDegenerateCases) {
    const jxgl::Segment point{V(1, 2, 3), V(1, 2, 3)};
    ExpectNear3(jxgl::SegmentClosestPoint(point, V(9, 9, 9)), V(1, 2, 3), 0.0f, "zero-length");
    const jxgl::Segment seg{V(0, 0, 0), V(2, 0, 0)};
    ExpectNear3(jxgl::SegmentPointAt(seg, 1.5f), V(2, 0, 0), 0.0f, "t 1.5");
    const jxgl::Sphere sphere{V(1, 1, 1), 2.0f};
    ExpectNear3(jxgl::SphereClosestSurfacePoint(sphere, V(1, 1, 1)), V(3, 1, 1), 0.0f, "centre");
}

TEST(PrimitiveQueries, AxisShapeClosestSurfacePoints) {
    const auto cap = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 0, 0), V(0, 1, 0), 1.0f, 0.5f);
    S_FLOAT_VECTOR4 perp;
    jxgl::MakePerpendicularVector(&perp, &cap.axis);
    ExpectNear3(jxgl::CapsuleClosestSurfacePoint(cap, V(0, 0.3f, 0)), V(perp.x * 0.5f, 0.3f, perp.z * 0.5f), 1e-6f,
                "capsule axis point");

    const auto shortCyl = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0, 0, 0), V(0, 1, 0), 1.0f, 2.0f);
    ExpectNear3(jxgl::CylinderClosestSurfacePoint(shortCyl, V(0, 0, 0)), V(0, -1, 0), 0.0f, "minus cap centre");
    const auto longCyl = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0, 0, 0), V(0, 1, 0), 3.0f, 2.0f);
    const S_FLOAT_VECTOR4 side = jxgl::CylinderClosestSurfacePoint(longCyl, V(0, 0, 0));
    EXPECT_NEAR(std::hypot(side.x, side.z), 2.0f, 1e-6f);
    EXPECT_EQ(side.y, 0.0f);
    // Off-axis inside point nearer a cap than the wall goes to the cap; outside beyond a cap
    // clamps to the rim.
    ExpectNear3(jxgl::CylinderClosestSurfacePoint(longCyl, V(0.5f, 2.9f, 0)), V(0.5f, 3, 0), 1e-6f, "cap");
    ExpectNear3(jxgl::CylinderClosestSurfacePoint(longCyl, V(4, 5, 0)), V(2, 3, 0), 1e-6f, "rim");
}

TEST(PrimitiveQueries, CylinderSupportAlongAndAcrossTheAxis) {
    const auto cyl = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0, 0, 0), V(0, 1, 0), 2.0f, 1.0f);
    ExpectNear3(jxgl::CylinderSupport(cyl, V(0, 1, 0)), V(0, 2, 0), 0.0f, "plus");
    ExpectNear3(jxgl::CylinderSupport(cyl, V(0, -1, 0)), V(0, -2, 0), 0.0f, "minus");
    ExpectNear3(jxgl::CylinderSupport(cyl, V(1, 0, 0)), V(1, -2, 0), 0.0f, "d = 0 is the minus rim");
    const jxgl::Aabb bounds = jxgl::CylinderComputeAabb(cyl);
    ExpectNear3(bounds.max, V(1, 2, 1), 0.0f, "max");
    ExpectNear3(bounds.min, V(-1, -2, -1), 0.0f, "min");
}

TEST(PrimitiveQueries, SideEdgeOnlyNearPerpendicular) {
    const auto cap = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 0, 0), V(0, 1, 0), 1.0f, 1.0f);
    struct Row {
        float axisComponent;
        bool edge;
    } rows[] = {{0.0174f, true}, {-0.0174f, true}, {0.0175f, false}, {1.0f, false}};
    for (const Row& row : rows) {
        const float y = row.axisComponent;
        const S_FLOAT_VECTOR4 dir = V(std::sqrt(1 - y * y), y, 0);
        jxgl::SupportFeature f{};
        float axisDot = 0;
        EXPECT_EQ(jxgl::AxisShapeGetSideEdge(cap, dir, f, axisDot), row.edge) << y;
        EXPECT_FLOAT_EQ(axisDot, y);
        if (row.edge) {
            ExpectNear3(f.points[0], V(1, -1, 0), 1e-6f, "edge start");
            ExpectNear3(f.points[1], V(1, 1, 0), 1e-6f, "edge end");
        }
    }
    const jxgl::SupportFeature tip = jxgl::CapsuleGetSupportFeature(cap, V(0, 1, 0));
    EXPECT_EQ(tip.count, 1u);
    ExpectNear3(tip.points[0], V(0, 2, 0), 0.0f, "pole");
}

TEST(PrimitiveQueries, ContainmentBoundaries) {
    const auto cap = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 0, 0), V(0, 1, 0), 1.0f, 0.5f);
    EXPECT_TRUE(jxgl::CapsuleContainsPoint(cap, V(0, 1.5f, 0)));
    EXPECT_FALSE(jxgl::CylinderContainsPoint(cap, V(0, 1.0001f, 0)));
    const jxgl::Triangle tri = jxgl::TriangleFromPoints(V(0, 0, 0), V(0, 0, 2), V(2, 0, 0));
    EXPECT_TRUE(jxgl::TriangleEdgesContainPoint(tri, V(1, 0, 0)));
    EXPECT_TRUE(jxgl::TriangleEdgesContainPoint(tri, V(0.5f, 3, 0.5f)));
    EXPECT_FALSE(jxgl::TriangleContainsPoint(tri, V(0.5f, 0.002f, 0.5f)));
    EXPECT_TRUE(jxgl::TriangleContainsPoint(tri, V(0.5f, 0.001f, 0.5f)));
}

TEST(PrimitiveQueries, TriangleClosestPointMatchesDenseSampling) {
    geometry_test::Lcg rng{7};
    for (int i = 0; i < 60; ++i) {
        const jxgl::Triangle tri = jxgl::TriangleFromPoints(rng.Point(-2, 2), rng.Point(-2, 2), rng.Point(-2, 2));
        const S_FLOAT_VECTOR4 p = rng.Point(-4, 4);
        const S_FLOAT_VECTOR4 q = jxgl::TriangleClosestPoint(tri, p);
        const double reference = geometry_test::TriangleDistanceBySampling(tri.a, tri.b, tri.c, p);
        const double got = geometry_test::DistanceD(geometry_test::ToD(q), geometry_test::ToD(p));
        EXPECT_LE(got, reference + 1e-4) << i;
        EXPECT_GE(got, reference - 0.05) << i;  // sampling grid spacing bounds the reference
        EXPECT_LE(geometry_test::TriangleDistanceBySampling(tri.a, tri.b, tri.c, q), 0.05) << "on the triangle " << i;
    }
}

TEST(PrimitiveQueries, ObbClosestPointOfOutsidePointsIsTheNearestBoxPoint) {
    geometry_test::Lcg rng{11};
    for (int i = 0; i < 40; ++i) {
        const jxgl::Obb box = geometry_test::MakeBox(rng.Point(-1, 1), rng.Rotation(), V(0.5f, 1, 1.5f));
        const S_FLOAT_VECTOR4 p = rng.Point(-5, 5);
        if (jxgl::ObbContainsPoint(box, p)) continue;
        const S_FLOAT_VECTOR4 q = jxgl::ObbClosestPoint(box, p);
        // Reference: the nearest point of a dense grid over the box.
        double best = 1e300;
        const int n = 40;
        for (int a = 0; a <= n; ++a)
            for (int b = 0; b <= n; ++b)
                for (int c = 0; c <= n; ++c) {
                    const S_FLOAT_VECTOR4 local = V(-0.5f + a / float(n), -1 + 2 * b / float(n), -1.5f + 3 * c / float(n));
                    best = std::fmin(best, geometry_test::DistanceD(geometry_test::ToD(jxgl::ObbLocalToWorldPoint(box, local)),
                                                                    geometry_test::ToD(p)));
                }
        const double got = geometry_test::DistanceD(geometry_test::ToD(q), geometry_test::ToD(p));
        EXPECT_LE(got, best + 1e-4) << i;
        EXPECT_GE(got, best - 0.06) << i;
    }
}

TEST(PrimitiveQueries, FacesAndPlanes) {
    const jxgl::Obb box = geometry_test::MakeAxisBox(V(1, 0, 0), V(1, 2, 3));
    const jxgl::SupportFeature face = jxgl::ObbGetSupportFace(box, V(0.1f, -0.9f, 0.2f));
    EXPECT_EQ(face.count, 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(face.points[i].y, -2.0f);
    const jxgl::Plane plane = jxgl::ObbGetFacePlane(box, 3);  // minus x face
    EXPECT_EQ(plane.nx, -1.0f);
    EXPECT_FLOAT_EQ(jxgl::PlaneDistance(plane, V(0, 0, 0)), 0.0f);
    S_FLOAT_VECTOR4 corners[4];
    jxgl::AabbGetFace(kUnitCube, 2, -1.0f, corners);
    ExpectNear3(corners[0], V(-1, -1, -1), 0.0f, "z face u = y");
    ExpectNear3(corners[1], V(-1, 1, -1), 0.0f, "z face second corner");
    const jxgl::Plane cap = jxgl::AxisShapeGetCapPlane(
        geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0, 1, 0), V(0, 1, 0), 2.0f, 1.0f), false);
    EXPECT_EQ(cap.ny, -1.0f);
    EXPECT_FLOAT_EQ(cap.d, -1.0f);
}

} // namespace primitive_queries_test

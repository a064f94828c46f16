// Tests of engine/physics/geometry/pairs/convex_pairs.cpp against the support-function
// reference (tests/engine/physics/geometry/support_reference.h): every pair family over
// random placements agrees on overlap, keeps closest points in their shapes and not nearer
// than the true gap, and reports penetration depths not below the true one; then the listed
// capsule cases, the exchanged forms and singular placements.

#include "engine/physics/geometry/pairs/convex_pairs.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "tests/engine/physics/geometry/hull/hull_test_support.h"
#include "tests/engine/physics/geometry/support_reference.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace convex_pairs_test {

using geometry_test::D3;
using geometry_test::V;
using hull_test::HullFixture;
using jxgl::S_FLOAT_VECTOR4;
using Support = std::function<double(const D3&)>;

using hull_test::ConvexSupport;

// One family: its reference support and the three queries against the convex.
struct Family {
    std::string name;
    Support h;
    std::function<bool(S_FLOAT_VECTOR4&, S_FLOAT_VECTOR4&)> closest;
    std::function<bool(S_FLOAT_VECTOR4&, S_FLOAT_VECTOR4&, S_FLOAT_VECTOR4*)> penetration;  // null: none
    std::function<bool()> overlap;
};

std::vector<Family> Families(geometry_test::Lcg& rng, const jxgl::ConvexPrimitive& convex, const jxgl::ConvexPrimitive& other) {
    const jxgl::Obb box = geometry_test::MakeBox(rng.Point(-2.5f, 2.5f), rng.Rotation(), rng.Point(0.2f, 1.0f));
    const auto cyl = geometry_test::MakeAxisShape<jxgl::Cylinder>(rng.Point(-2.5f, 2.5f), rng.UnitVector(), rng.Next(0.2f, 1.0f), rng.Next(0.2f, 0.7f));
    const auto cap = geometry_test::MakeAxisShape<jxgl::Capsule>(rng.Point(-2.5f, 2.5f), rng.UnitVector(), rng.Next(0.2f, 1.0f), rng.Next(0.2f, 0.7f));
    const jxgl::Triangle tri = jxgl::TriangleFromPoints(rng.Point(-2.5f, 2.5f), rng.Point(-2.5f, 2.5f), rng.Point(-2.5f, 2.5f));
    const jxgl::Segment seg{rng.Point(-2.5f, 2.5f), rng.Point(-2.5f, 2.5f)};
    jxgl::Aabb aabb;
    const S_FLOAT_VECTOR4 c = rng.Point(-2.5f, 2.5f), e = rng.Point(0.2f, 1.0f);
    aabb.max = jxgl::GeoAdd(c, e);
    aabb.min = jxgl::GeoSub(c, e);
    const jxgl::Obb aabbBox = jxgl::ObbFromAabb(aabb);
    const auto& cv = convex;
    return {
        {"box", support_reference::BoxSupportFunction(box),
         [=](auto& a, auto& b) { return jxgl::ObbConvexClosestPoints(a, b, box, cv); },
         [=](auto& a, auto& b, auto* n) { return jxgl::ObbConvexPenetration(a, b, box, cv, n); },
         [=] { return jxgl::ObbOverlapsConvex(box, cv); }},
        {"aabb", support_reference::BoxSupportFunction(aabbBox),
         [=](auto& a, auto& b) { return jxgl::AabbConvexClosestPoints(a, b, aabb, cv); }, nullptr,
         [=] { return jxgl::AabbOverlapsConvex(aabb, cv); }},
        {"cylinder", support_reference::CylinderSupportFunction(cyl),
         [=](auto& a, auto& b) { return jxgl::CylinderConvexClosestPoints(a, b, cyl, cv); },
         [=](auto& a, auto& b, auto* n) { return jxgl::CylinderConvexPenetration(a, b, cyl, cv, n); },
         [=] { return jxgl::CylinderOverlapsConvex(cyl, cv); }},
        {"capsule", support_reference::CapsuleSupportFunction(cap),
         [=](auto& a, auto& b) { return jxgl::CapsuleConvexClosestPoints(a, b, cap, cv); },
         [=](auto& a, auto& b, auto* n) { return jxgl::CapsuleConvexPenetration(a, b, cap, cv, n); },
         [=] { return jxgl::CapsuleOverlapsConvex(cap, cv); }},
        {"triangle", support_reference::TriangleSupportFunction(tri),
         [=](auto& a, auto& b) { return jxgl::TriangleConvexClosestPoints(a, b, tri, cv); },
         [=](auto& a, auto& b, auto* n) { return jxgl::TriangleConvexPenetration(a, b, tri, cv, n); },
         [=] { return jxgl::TriangleOverlapsConvex(tri, cv); }},
        {"segment", support_reference::CapsuleSupportFunction(geometry_test::MakeAxisShape<jxgl::Capsule>(
                        jxgl::GeoScale(jxgl::GeoAdd(seg.p0, seg.p1), 0.5f),
                        jxgl::GeoScale(jxgl::GeoSub(seg.p1, seg.p0), 1.0f / jxgl::GeoLength(jxgl::GeoSub(seg.p1, seg.p0))),
                        0.5f * jxgl::GeoLength(jxgl::GeoSub(seg.p1, seg.p0)), 0.0f)),
         [=](auto& a, auto& b) { return jxgl::SegmentConvexClosestPoints(a, b, seg, cv); }, nullptr, nullptr},
        {"convex", ConvexSupport(other),
         [=](auto& a, auto& b) { return jxgl::ConvexConvexClosestPoints(a, b, other, cv); },
         [=](auto& a, auto& b, auto* n) { return jxgl::ConvexConvexPenetration(a, b, other, cv, n); },
         [=] { return jxgl::ConvexOverlapsConvex(other, cv); }},
    };
}

TEST_F(HullFixture, EveryFamilyAgreesWithTheSupportFunctionReference) {
    jxgl::HullData* hull = LoadHull(hull_test::Blob(31, 30, 1.2f, 0.8f, 1.0f), true);
    jxgl::HullData* small = LoadHull(hull_test::Blob(32, 16, 0.5f, 0.7f, 0.4f), false);
    geometry_test::Lcg rng{77};
    int apart = 0, overlapping = 0;
    for (int round = 0; round < 8; ++round) {
        const jxgl::S_FLOAT_MATRIX44 m = hull_test::Placement(rng.Rotation(), rng.Next(0.8f, 1.5f), rng.Point(-0.5f, 0.5f));
        const jxgl::S_FLOAT_MATRIX44 m2 = hull_test::Placement(rng.Rotation(), rng.Next(0.8f, 1.5f), rng.Point(-2.5f, 2.5f));
        const jxgl::ConvexPrimitive convex = hull_test::Place(hull, &m), other = hull_test::Place(small, &m2);
        const Support hb = ConvexSupport(convex);
        for (const Family& f : Families(rng, convex, other)) {
            const double gap = support_reference::SignedGap(f.h, hb);
            if (std::fabs(gap) < 0.02) continue;
            const std::string what = f.name + " round " + std::to_string(round) + " gap " + std::to_string(gap);
            S_FLOAT_VECTOR4 a = V(9, 9, 9), b = V(9, 9, 9), n{};
            if (f.overlap) {
                ASSERT_EQ(f.overlap(), gap < 0) << what;
            }
            if (gap > 0) {
                ++apart;
                ASSERT_TRUE(f.closest(a, b)) << what;
                EXPECT_EQ(a.w, 1.0f);
                EXPECT_TRUE(support_reference::InSupport(f.h, geometry_test::ToD(a), 2e-3)) << what;
                EXPECT_TRUE(support_reference::InSupport(hb, geometry_test::ToD(b), 2e-3)) << what;
                EXPECT_GE(geometry_test::DistanceD(geometry_test::ToD(a), geometry_test::ToD(b)), gap - 2e-3) << what;
                if (f.penetration) {
                    EXPECT_FALSE(f.penetration(a, b, &n)) << what;
                }
            } else {
                ++overlapping;
                EXPECT_FALSE(f.closest(a, b)) << what;
                EXPECT_EQ(a.x, 9.0f) << what;
                if (!f.penetration) continue;
                ASSERT_TRUE(f.penetration(a, b, &n)) << what;
                EXPECT_NEAR(jxgl::GeoLength(n), 1.0f, 1e-4f) << what;
                const S_FLOAT_VECTOR4 delta = jxgl::GeoSub(a, b);
                const float depth = jxgl::GeoDot(delta, n);
                geometry_test::ExpectNear3(delta, jxgl::GeoScale(n, depth), 3e-3f, what);
                EXPECT_GE(depth, -gap - 2e-3) << what;
                EXPECT_TRUE(support_reference::InSupport(hb, geometry_test::ToD(b), 3e-3)) << what;
            }
        }
    }
    EXPECT_GT(apart, 10);
    EXPECT_GT(overlapping, 10);
}

// The cube hull [-1, 1]³ at the origin.
class CubeFixture : public HullFixture {
protected:
    void SetUp() override {
        HullFixture::SetUp();
        cube = hull_test::Place(LoadHull(hull_test::BoxCorners(1, 1, 1), true));
    }
    jxgl::ConvexPrimitive cube{};
};

TEST_F(CubeFixture, CapsuleWithAnEndInsideSkipsTheSolver) {
    const auto cap = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0.5f, 2.0f, 0), V(0, 1, 0), 1.5f, 0.2f);
    S_FLOAT_VECTOR4 a = V(9, 9, 9), b = a, n{};
    EXPECT_FALSE(jxgl::CapsuleConvexClosestPoints(a, b, cap, cube));
    EXPECT_EQ(a.x, 9.0f);
    EXPECT_TRUE(jxgl::CapsuleOverlapsConvex(cap, cube));
    EXPECT_TRUE(jxgl::CapsuleConvexPenetration(a, b, cap, cube, &n));
}

TEST_F(CubeFixture, CapsuleAxisOutsideButRadiusReaching) {
    const auto cap = geometry_test::MakeAxisShape<jxgl::Capsule>(V(1.4f, 0, 0), V(0, 1, 0), 0.5f, 0.5f);
    S_FLOAT_VECTOR4 a, b, n;
    EXPECT_FALSE(jxgl::CapsuleConvexClosestPoints(a, b, cap, cube));
    EXPECT_TRUE(jxgl::CapsuleOverlapsConvex(cap, cube));
    ASSERT_TRUE(jxgl::CapsuleConvexPenetration(a, b, cap, cube, &n));
    geometry_test::ExpectNear3(n, V(-1, 0, 0), 1e-3f);
    EXPECT_NEAR(a.x, 0.9f, 1e-3f);
    EXPECT_NEAR(b.x, 1.0f, 1e-3f);
    const auto far = geometry_test::MakeAxisShape<jxgl::Capsule>(V(1.6f, 0, 0), V(0, 1, 0), 0.5f, 0.5f);
    EXPECT_FALSE(jxgl::CapsuleConvexPenetration(a, b, far, cube, &n));
    ASSERT_TRUE(jxgl::CapsuleConvexClosestPoints(a, b, far, cube));
    EXPECT_NEAR(a.x, 1.1f, 1e-3f);
    EXPECT_NEAR(b.x, 1.0f, 1e-3f);
}

TEST_F(CubeFixture, CapsuleAxisTouchingTheSurfaceUsesClosestPoints) {
    const auto cap = geometry_test::MakeAxisShape<jxgl::Capsule>(V(1.0f, 0, 0), V(0, 0, 1), 0.5f, 0.25f);
    S_FLOAT_VECTOR4 a, b, n;
    ASSERT_TRUE(jxgl::CapsuleConvexPenetration(a, b, cap, cube, &n));
    EXPECT_NEAR(std::fmax(std::fabs(b.x), std::fmax(std::fabs(b.y), std::fabs(b.z))), 1.0f, 1e-4f) << "on the cube";
    const float fromAxis = std::sqrt((a.x - 1.0f) * (a.x - 1.0f) + a.y * a.y);
    EXPECT_NEAR(fromAxis, 0.25f, 1e-4f) << "on the capsule";
    EXPECT_NEAR(jxgl::GeoLength(n), 1.0f, 1e-5f);
}

TEST_F(CubeFixture, ConvexFirstFormsExchangeTheirOutputs) {
    const jxgl::Triangle tri = jxgl::TriangleFromPoints(V(0.5f, 0.8f, -1), V(0.5f, 0.8f, 1), V(3, 1.3f, 0));
    S_FLOAT_VECTOR4 a, b, n, c, d, m;
    ASSERT_TRUE(jxgl::TriangleConvexPenetration(a, b, tri, cube, &n));
    ASSERT_TRUE(jxgl::ConvexTrianglePenetration(c, d, cube, tri, &m));
    geometry_test::ExpectNear3(c, b, 0.0f);
    geometry_test::ExpectNear3(d, a, 0.0f);
    geometry_test::ExpectNear3(m, jxgl::GeoNegate3(n), 0.0f);
    EXPECT_TRUE(jxgl::ConvexOverlapsTriangle(cube, tri));
    jxgl::Aabb box;
    box.max = V(4, 3, 1);
    box.min = V(2, 2, -1);
    ASSERT_TRUE(jxgl::AabbConvexClosestPoints(a, b, box, cube));
    ASSERT_TRUE(jxgl::ConvexAabbClosestPoints(c, d, cube, box));
    geometry_test::ExpectNear3(c, b, 0.0f);
    geometry_test::ExpectNear3(d, a, 0.0f);
    EXPECT_FALSE(jxgl::ConvexOverlapsAabb(cube, box));
}

TEST_F(CubeFixture, AConvexAgainstItselfOverlaps) {
    S_FLOAT_VECTOR4 a, b, n;
    EXPECT_TRUE(jxgl::ConvexOverlapsConvex(cube, cube));
    ASSERT_TRUE(jxgl::ConvexConvexPenetration(a, b, cube, cube, &n));
    EXPECT_GE(jxgl::GeoDot(jxgl::GeoSub(a, b), n), 2.0f - 1e-3f);
}

TEST_F(CubeFixture, ASingularPlacementAnswersNothing) {
    jxgl::ConvexPrimitive flat = cube;
    flat.placement.r[1] = V(0, 0, 0);
    const auto cap = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 0, 0), V(0, 1, 0), 0.5f, 0.5f);
    const jxgl::Obb box = geometry_test::MakeAxisBox(V(0, 0, 0), V(1, 1, 1));
    S_FLOAT_VECTOR4 a = V(9, 9, 9), b = a, n = a;
    EXPECT_FALSE(jxgl::ObbOverlapsConvex(box, flat));
    EXPECT_FALSE(jxgl::CapsuleOverlapsConvex(cap, flat));
    EXPECT_FALSE(jxgl::ObbConvexPenetration(a, b, box, flat, &n));
    EXPECT_FALSE(jxgl::CapsuleConvexPenetration(a, b, cap, flat, &n));
    EXPECT_FALSE(jxgl::ConvexConvexClosestPoints(a, b, flat, cube));
    EXPECT_FALSE(jxgl::ConvexOverlapsConvex(flat, cube));
    EXPECT_EQ(a.x, 9.0f);
    EXPECT_EQ(n.x, 9.0f);
}

} // namespace convex_pairs_test

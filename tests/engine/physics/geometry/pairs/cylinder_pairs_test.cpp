// Tests of engine/physics/geometry/pairs/cylinder_pairs.cpp against the support-function
// reference: the solver-answered families over random placements in both argument orders,
// the cylinder–capsule radius tolerance, and the contact builders' keys and refusals.

#include "engine/physics/geometry/pairs/cylinder_pairs.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "tests/engine/physics/geometry/support_reference.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace cylinder_pairs_test {

using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;
using Support = std::function<double(const geometry_test::D3&)>;

struct Family {
    std::string name;
    Support ha, hb;
    std::function<bool(S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*)> closest;
    std::function<bool(S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*)> penetration;  // null: none
    std::function<bool()> overlap;                                                      // null: none
};

jxgl::Cylinder RandomCylinder(geometry_test::Lcg& rng) {
    return geometry_test::MakeAxisShape<jxgl::Cylinder>(rng.Point(-0.8f, 0.8f), rng.UnitVector(), rng.Next(0.2f, 1.0f),
                                                        rng.Next(0.2f, 0.8f));
}

TEST(CylinderPairs, SolverFamiliesAgreeWithTheSupportFunctionReference) {
    geometry_test::Lcg rng{51};
    int apart = 0, overlapping = 0;
    for (int round = 0; round < 10; ++round) {
        const jxgl::Cylinder c1 = RandomCylinder(rng), c2 = RandomCylinder(rng);
        const auto cap = geometry_test::MakeAxisShape<jxgl::Capsule>(rng.Point(-1.0f, 1.0f), rng.UnitVector(),
                                                                     rng.Next(0.2f, 1.0f), rng.Next(0.2f, 0.6f));
        const jxgl::Triangle tri = jxgl::TriangleFromPoints(rng.Point(-2, 2), rng.Point(-2, 2), rng.Point(-2, 2));
        const Support h1 = support_reference::CylinderSupportFunction(c1);
        const Family families[] = {
            {"cylinder-cylinder", h1, support_reference::CylinderSupportFunction(c2),
             [&](auto* a, auto* b) { return jxgl::CylinderCylinderClosestPoints(a, b, c1, c2); },
             [&](auto* a, auto* b, auto* n) { return jxgl::CylinderCylinderPenetration(a, b, c1, c2, n); },
             [&] { return jxgl::CylinderCylinderOverlap(c1, c2); }},
            {"cylinder-capsule", h1, support_reference::CapsuleSupportFunction(cap),
             [&](auto* a, auto* b) { return jxgl::CylinderCapsuleClosestPoints(a, b, c1, cap); },
             [&](auto* a, auto* b, auto* n) { return jxgl::CylinderCapsuleSolverPenetration(a, b, c1, cap, n); },
             [&] { return jxgl::CylinderCapsuleOverlap(c1, cap); }},
            {"triangle-cylinder", support_reference::TriangleSupportFunction(tri), h1,
             [&](auto* a, auto* b) { return jxgl::TriangleCylinderClosestPoints(a, b, tri, c1); },
             [&](auto* a, auto* b, auto* n) { return jxgl::TriangleCylinderPenetration(a, b, tri, c1, n); },
             [&] { return jxgl::TriangleCylinderOverlap(tri, c1); }},
            {"cylinder-triangle", h1, support_reference::TriangleSupportFunction(tri),
             [&](auto* a, auto* b) { return jxgl::CylinderTriangleClosestPoints(a, b, c1, tri); },
             [&](auto* a, auto* b, auto* n) { return jxgl::CylinderTrianglePenetration(a, b, c1, tri, n); }, nullptr},
        };
        for (const Family& f : families) {
            const double gap = support_reference::SignedGap(f.ha, f.hb);
            if (std::fabs(gap) < 0.02) continue;
            const std::string what = f.name + " round " + std::to_string(round) + " gap " + std::to_string(gap);
            S_FLOAT_VECTOR4 a = V(9, 9, 9), b = a, n{};
            if (f.overlap) {
                EXPECT_EQ(f.overlap(), gap < 0) << what;
            }
            if (gap > 0) {
                ++apart;
                ASSERT_TRUE(f.closest(&a, &b)) << what;
                EXPECT_EQ(a.w, 1.0f);
                EXPECT_TRUE(support_reference::InSupport(f.ha, geometry_test::ToD(a), 2e-3)) << what;
                EXPECT_TRUE(support_reference::InSupport(f.hb, geometry_test::ToD(b), 2e-3)) << what;
                EXPECT_GE(geometry_test::DistanceD(geometry_test::ToD(a), geometry_test::ToD(b)), gap - 2e-3) << what;
                EXPECT_FALSE(f.penetration(&a, &b, &n)) << what;
            } else {
                ++overlapping;
                EXPECT_FALSE(f.closest(&a, &b)) << what;
                EXPECT_EQ(a.x, 9.0f) << what;
                ASSERT_TRUE(f.penetration(&a, &b, &n)) << what;
                const S_FLOAT_VECTOR4 delta = jxgl::GeoSub(a, b);
                const float depth = jxgl::GeoDot(delta, n);
                geometry_test::ExpectNear3(delta, jxgl::GeoScale(n, depth), 3e-3f, what);
                EXPECT_GE(depth, -gap - 2e-3) << what;
            }
        }
    }
    EXPECT_GT(apart, 5);
    EXPECT_GT(overlapping, 5);
}

// The side of an upright cylinder of radius 1 is at x = 1; a capsule's axis 0.5 beyond it.
TEST(CylinderPairs, CapsuleRadiusReachingTheSideWithinTheSquaredTolerance) {
    const auto cyl = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0, 0, 0), V(0, 1, 0), 1.0f, 1.0f);
    for (const auto& [radius, overlapping] : {std::pair{0.5f + 1e-6f, true}, std::pair{0.5f, true}, std::pair{0.45f, false}}) {
        const auto cap = geometry_test::MakeAxisShape<jxgl::Capsule>(V(1.5f, 0, 0), V(0, 1, 0), 0.5f, radius);
        S_FLOAT_VECTOR4 a, b;
        EXPECT_EQ(jxgl::CylinderCapsuleOverlap(cyl, cap), overlapping) << radius;
        EXPECT_EQ(jxgl::CylinderCapsuleClosestPoints(&a, &b, cyl, cap), !overlapping) << radius;
        if (!overlapping) {
            EXPECT_NEAR(a.x, 1.0f, 1e-3f);
            EXPECT_NEAR(b.x, 1.05f, 1e-3f);
        }
    }
}

TEST(CylinderPairs, ContactBuildersNameBothFeaturesOrLeaveTheContact) {
    const auto lower = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0, 0, 0), V(0, 1, 0), 1.0f, 1.0f);
    const auto upper = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0.2f, 1.9f, 0.1f), V(0, 1, 0), 1.0f, 0.5f);
    jxgl::CollisionContact contact{};
    ASSERT_EQ(jxgl::CylinderCylinderContacts(contact, lower, upper), 1);
    EXPECT_EQ(contact.featureA, 0x104u) << "the lower cylinder's plus cap";
    EXPECT_EQ(contact.featureB, 0x4u) << "the upper cylinder's minus cap";
    EXPECT_GT(contact.normal.y, 0.99f);
    EXPECT_EQ(contact.pointA.w, 1.0f);

    const auto a = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 0, 0), V(1, 0, 0), 1.0f, 0.5f);
    const auto b = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 0.9f, 0), V(0, 0, 1), 1.0f, 0.5f);
    ASSERT_EQ(jxgl::CapsuleCapsuleContacts(contact, a, b), 1);
    EXPECT_EQ(jxgl::FeatureKeyType(contact.featureA), uint64_t{jxgl::kFeatureEdge});
    EXPECT_EQ(jxgl::FeatureKeyType(contact.featureB), uint64_t{jxgl::kFeatureEdge});

    const jxgl::Obb box = geometry_test::MakeAxisBox(V(0, -1, 0), V(2, 1, 2));
    const auto standing = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0.3f, 0.9f, 0), V(0, 1, 0), 0.5f, 0.5f);
    ASSERT_EQ(jxgl::ObbCapsuleContacts(contact, box, standing), 1);
    EXPECT_EQ(contact.featureA, uint64_t{16} << 8) << "the box's top face";
    EXPECT_EQ(contact.featureB, 0x2u) << "the capsule's lower end";

    contact.pointA = V(7, 7, 7, 1);
    const auto far = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(5, 0, 0), V(0, 1, 0), 1.0f, 1.0f);
    EXPECT_EQ(jxgl::CylinderCylinderContacts(contact, lower, far), 0);
    EXPECT_EQ(jxgl::CapsuleCapsuleContacts(contact, a, geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 5, 0), V(1, 0, 0), 1.0f, 0.5f)), 0);
    EXPECT_EQ(contact.pointA.x, 7.0f);
}

} // namespace cylinder_pairs_test

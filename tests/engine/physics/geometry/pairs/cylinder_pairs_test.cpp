// Tests of engine/physics/geometry/pairs/cylinder_pairs.cpp against the support-function
// reference: every family over random placements in both argument orders, discs (half length
// 0) among them, the listed box–cylinder and cylinder–capsule cases, the cylinder–capsule
// radius tolerance, and the contact builders' keys and refusals.

#include "engine/physics/geometry/pairs/cylinder_pairs.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "tests/engine/physics/geometry/support_reference.h"

#include <gtest/gtest.h>

#include <cmath>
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
    // Box–cylinder: closest points refined to the true gap; the penetration's cylinder point
    // is the box point moved by the depth, not a point of the cylinder.
    bool boxCylinder = false;
};

jxgl::Cylinder RandomCylinder(geometry_test::Lcg& rng) {
    return geometry_test::MakeAxisShape<jxgl::Cylinder>(rng.Point(-0.8f, 0.8f), rng.UnitVector(), rng.Next(0.2f, 1.0f),
                                                        rng.Next(0.2f, 0.8f));
}

TEST(CylinderPairs, SolverFamiliesAgreeWithTheSupportFunctionReference) {
    geometry_test::Lcg rng{51};
    int apart = 0, overlapping = 0;
    for (int round = 0; round < 16; ++round) {
        jxgl::Cylinder c1 = RandomCylinder(rng);
        const jxgl::Cylinder c2 = RandomCylinder(rng);
        if (round >= 10) c1.halfLength = 0.0f;  // a disc: its axis segment is a point
        const jxgl::Obb box = geometry_test::MakeBox(rng.Point(-0.8f, 0.8f), rng.Rotation(), rng.Point(0.2f, 0.9f));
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
            {"cylinder-capsule exits", h1, support_reference::CapsuleSupportFunction(cap),
             [&](auto* a, auto* b) { return jxgl::CylinderCapsuleClosestPoints(a, b, c1, cap); },
             [&](auto* a, auto* b, auto* n) { return jxgl::CylinderCapsulePenetration(a, b, c1, cap, n); }, nullptr},
            {"box-cylinder", support_reference::BoxSupportFunction(box), h1,
             [&](auto* a, auto* b) { return jxgl::ObbCylinderClosestPoints(a, b, box, c1); },
             [&](auto* a, auto* b, auto* n) { return jxgl::ObbCylinderPenetration(a, b, box, c1, n); },
             [&] { return jxgl::ObbCylinderOverlap(box, c1); }, true},
            {"cylinder-box", h1, support_reference::BoxSupportFunction(box),
             [&](auto* a, auto* b) { return jxgl::CylinderObbClosestPoints(a, b, c1, box); },
             [&](auto* a, auto* b, auto* n) { return jxgl::CylinderObbPenetration(a, b, c1, box, n); },
             [&] { return jxgl::CylinderObbOverlap(c1, box); }, true},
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
                if (f.boxCylinder) {
                    EXPECT_LE(geometry_test::DistanceD(geometry_test::ToD(a), geometry_test::ToD(b)), gap + 1e-2) << what;
                }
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
                EXPECT_GE(depth, -gap - 3e-3) << what;
                EXPECT_NEAR(jxgl::GeoLength(n), 1.0f, 1e-4f) << what;
                const bool inA = support_reference::InSupport(f.ha, geometry_test::ToD(a), 2e-3);
                const bool inB = support_reference::InSupport(f.hb, geometry_test::ToD(b), 2e-3);
                EXPECT_TRUE(f.boxCylinder ? inA || inB : inA && inB) << what;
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

TEST(CylinderPairs, ACylinderAboveOrSunkIntoABox) {
    const jxgl::Obb box = geometry_test::MakeAxisBox(V(0, -1, 0), V(2, 1, 2));
    const auto above = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0.3f, 1.5f, 0.2f), V(0, 1, 0), 0.5f, 0.4f);
    S_FLOAT_VECTOR4 onBox, onCylinder, n;
    ASSERT_TRUE(jxgl::ObbCylinderClosestPoints(&onBox, &onCylinder, box, above));
    EXPECT_NEAR(jxgl::GeoLength(jxgl::GeoSub(onBox, onCylinder)), 1.0f, 1e-5f);
    EXPECT_NEAR(onCylinder.y, 1.0f, 1e-6f) << "on the lower cap";
    EXPECT_NEAR(onBox.y, 0.0f, 1e-6f);
    EXPECT_EQ(onBox.w, 1.0f);
    EXPECT_FALSE(jxgl::ObbCylinderOverlap(box, above));
    EXPECT_FALSE(jxgl::ObbCylinderPenetration(&onBox, &onCylinder, box, above, &n));

    const auto sunk = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0.3f, 0.3f, 0.2f), V(0, 1, 0), 0.5f, 0.4f);
    ASSERT_TRUE(jxgl::ObbCylinderPenetration(&onBox, &onCylinder, box, sunk, &n));
    geometry_test::ExpectNear3(n, V(0, 1, 0), 1e-5f, "from the box towards the cylinder");
    EXPECT_NEAR(jxgl::GeoDot(jxgl::GeoSub(onBox, onCylinder), n), 0.2f, 1e-5f);
    EXPECT_TRUE(jxgl::ObbCylinderOverlap(box, sunk));
    EXPECT_FALSE(jxgl::ObbCylinderClosestPoints(&onBox, &onCylinder, box, sunk));
    ASSERT_TRUE(jxgl::CylinderObbPenetration(&onCylinder, &onBox, sunk, box, &n));
    geometry_test::ExpectNear3(n, V(0, -1, 0), 1e-5f, "cylinder first: from the cylinder towards the box");

    const jxgl::Aabb bounds{V(2, 0, 2), V(-2, -2, -2)};
    EXPECT_TRUE(jxgl::AabbCylinderOverlap(bounds, sunk));
    ASSERT_TRUE(jxgl::AabbCylinderClosestPoints(&onBox, &onCylinder, bounds, above));
    EXPECT_NEAR(onCylinder.y - onBox.y, 1.0f, 1e-5f);
}

TEST(CylinderPairs, CapsulePenetrationLeavesThroughTheShorterWay) {
    const auto cyl = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0, 0, 0), V(0, 1, 0), 1.0f, 1.0f);
    struct Row {
        const char* what;
        jxgl::Capsule capsule;
        S_FLOAT_VECTOR4 normal;
        float depth;
        S_FLOAT_VECTOR4 onCylinder;
    };
    const Row rows[] = {
        // Wholly inside, parallel to the axis, nearer the plus cap: out through it from the
        // end farther from it (y 0.1: 0.9 to the cap, plus the radius).
        {"inside near the plus cap", geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 0.4f, 0), V(0, 1, 0), 0.3f, 0.1f),
         V(0, 1, 0), 1.0f, V(0, 1, 0)},
        {"inside near the minus cap", geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, -0.4f, 0), V(0, 1, 0), 0.3f, 0.1f),
         V(0, -1, 0), 1.0f, V(0, -1, 0)},
        // One end inside near the top, the other above it: out through the plus cap.
        {"one end above", geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 1.1f, 0), V(0, 1, 0), 0.3f, 0.1f),
         V(0, 1, 0), 0.3f, V(0, 1, 0)},
        // Through the side from one side to the other at height 0.5: the solver's way, up.
        {"side to side", geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 0.5f, 0), V(1, 0, 0), 2.0f, 0.1f),
         V(0, 1, 0), 0.6f, V(0, 1, 0)},
        // The segment outside, the radius reaching the side.
        {"beside", geometry_test::MakeAxisShape<jxgl::Capsule>(V(1.2f, 0, 0), V(0, 1, 0), 0.5f, 0.3f), V(1, 0, 0),
         0.1f, V(1, 0, 0)},
    };
    for (const Row& row : rows) {
        S_FLOAT_VECTOR4 onCylinder, onCapsule, n;
        ASSERT_TRUE(jxgl::CylinderCapsulePenetration(&onCylinder, &onCapsule, cyl, row.capsule, &n)) << row.what;
        geometry_test::ExpectNear3(n, row.normal, 1e-3f, row.what);
        EXPECT_NEAR(jxgl::GeoDot(jxgl::GeoSub(onCylinder, onCapsule), n), row.depth, 1e-3f) << row.what;
        const float onAxis = jxgl::GeoDot(onCylinder, row.normal);
        EXPECT_NEAR(onAxis, jxgl::GeoDot(row.onCylinder, row.normal), 1e-3f) << row.what << ": on the exit face";
        EXPECT_EQ(onCylinder.w, 1.0f);
        EXPECT_EQ(onCapsule.w, 1.0f);
    }
    S_FLOAT_VECTOR4 a = V(9, 9, 9), b, n;
    const auto far = geometry_test::MakeAxisShape<jxgl::Capsule>(V(3, 0, 0), V(0, 1, 0), 0.5f, 0.3f);
    EXPECT_FALSE(jxgl::CylinderCapsulePenetration(&a, &b, cyl, far, &n));
    EXPECT_EQ(a.x, 9.0f);
}

// A disc (half length 0) is a sound cylinder; a record with a zero axis vector (which shape
// creation never makes) answers as the ball its support function describes, never NaN.
TEST(CylinderPairs, DegenerateAxesGiveFiniteAnswers) {
    const jxgl::Obb box = geometry_test::MakeAxisBox(V(0, -1, 0), V(2, 1, 2));
    const auto capsule = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0.1f, 0.1f, 0), V(1, 0, 0), 0.5f, 0.3f);
    const auto other = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0.2f, 0.1f, 0), V(0, 1, 0), 0.3f, 0.3f);
    const auto finite = [](const S_FLOAT_VECTOR4& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    for (const auto& axis : {V(0, 1, 0), V(0, 0, 0)}) {
        const bool ball = axis.y == 0.0f;
        const std::string what = ball ? "zero axis" : "disc";
        const auto disc = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0, -0.1f, 0), axis, 0.0f, 0.5f);
        S_FLOAT_VECTOR4 a, b, n;
        jxgl::CollisionContact contact{};
        if (jxgl::ObbCylinderPenetration(&a, &b, box, disc, &n)) {
            EXPECT_TRUE(finite(a) && finite(b) && finite(n)) << what;
            EXPECT_NEAR(jxgl::GeoDot(jxgl::GeoSub(a, b), n), ball ? 0.6f : 0.1f, 1e-3f) << what;
        } else {
            ADD_FAILURE() << what << ": the disc sinks 0.1 into the box";
        }
        if (jxgl::CylinderCapsulePenetration(&a, &b, disc, capsule, &n)) {
            EXPECT_TRUE(finite(a) && finite(b) && finite(n)) << what;
        } else {
            ADD_FAILURE() << what << ": the capsule crosses the disc";
        }
        EXPECT_EQ(jxgl::ObbCylinderContacts(contact, box, disc), 1) << what;
        EXPECT_TRUE(finite(contact.pointA) && finite(contact.pointB) && finite(contact.normal)) << what;
        EXPECT_EQ(jxgl::CylinderCapsuleContacts(contact, disc, capsule), 1) << what;
        EXPECT_TRUE(finite(contact.pointA) && finite(contact.pointB) && finite(contact.normal)) << what;
        EXPECT_TRUE(jxgl::CylinderCylinderOverlap(disc, other)) << what;
        const auto lifted = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0, 2.1f, 0), axis, 0.0f, 0.5f);
        ASSERT_TRUE(jxgl::ObbCylinderClosestPoints(&a, &b, box, lifted)) << what;
        EXPECT_NEAR(b.y - a.y, ball ? 1.6f : 2.1f, 1e-4f) << what;
        ASSERT_TRUE(jxgl::CylinderCapsuleClosestPoints(&a, &b, lifted, capsule)) << what;
        EXPECT_TRUE(finite(a) && finite(b)) << what;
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

    const auto onBox = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0.3f, 0.4f, 0), V(0, 1, 0), 0.5f, 0.5f);
    ASSERT_EQ(jxgl::ObbCylinderContacts(contact, box, onBox), 1);
    EXPECT_EQ(contact.featureA, uint64_t{16} << 8) << "the box's top face";
    EXPECT_EQ(contact.featureB, 0x4u) << "the cylinder's minus cap";
    geometry_test::ExpectNear3(contact.normal, V(0, 1, 0), 1e-5f);

    const auto inside = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 0.4f, 0), V(0, 1, 0), 0.3f, 0.1f);
    ASSERT_EQ(jxgl::CylinderCapsuleContacts(contact, lower, inside), 1);
    EXPECT_EQ(contact.featureA, 0x104u) << "out through the plus cap";
    EXPECT_EQ(contact.featureB, 0x2u) << "the capsule's lower end";

    contact.pointA = V(7, 7, 7, 1);
    EXPECT_EQ(jxgl::ObbCylinderContacts(contact, box, geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0, 3, 0), V(0, 1, 0), 0.5f, 0.5f)), 0);
    EXPECT_EQ(jxgl::CylinderCapsuleContacts(contact, lower, geometry_test::MakeAxisShape<jxgl::Capsule>(V(4, 0, 0), V(0, 1, 0), 0.5f, 0.5f)), 0);
    const auto far = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(5, 0, 0), V(0, 1, 0), 1.0f, 1.0f);
    EXPECT_EQ(jxgl::CylinderCylinderContacts(contact, lower, far), 0);
    EXPECT_EQ(jxgl::CapsuleCapsuleContacts(contact, a, geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 5, 0), V(1, 0, 0), 1.0f, 0.5f)), 0);
    EXPECT_EQ(contact.pointA.x, 7.0f);
}

} // namespace cylinder_pairs_test

// Tests of engine/physics/geometry/pairs/sphere_pairs.cpp: every kind against a sphere over
// random placements compared with the support-function reference (overlap, exact closest
// points, penetration depth), the listed touching, inside, same-centre and fallback cases,
// the triangle's plane rule, and the contact generators' normals and keys.

#include "engine/physics/geometry/pairs/sphere_pairs.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "tests/engine/physics/geometry/hull/hull_test_support.h"
#include "tests/engine/physics/geometry/support_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace sphere_pairs_test {

using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;
using Support = std::function<double(const geometry_test::D3&)>;

struct Member {
    std::string name;
    Support h;
    std::function<bool()> overlap;
    std::function<bool(S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*)> closest;
    std::function<bool(S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*)> penetration;
};

using hull_test::HullFixture;

TEST_F(HullFixture, EveryKindAgainstASphereAgreesWithTheReference) {
    jxgl::HullData* hull = LoadHull(hull_test::Blob(41, 24, 0.9f, 0.6f, 0.8f), true);
    ASSERT_NE(hull, nullptr);
    geometry_test::Lcg rng{127};
    int apart = 0, overlapping = 0;
    for (int round = 0; round < 12; ++round) {
        jxgl::Sphere sphere{rng.Point(-1.5f, 1.5f), rng.Next(0.2f, 0.8f)};
        const jxgl::Obb box = geometry_test::MakeBox(rng.Point(-0.5f, 0.5f), rng.Rotation(), rng.Point(0.2f, 0.9f));
        const jxgl::Aabb aabb{rng.Point(0.1f, 0.9f), rng.Point(-0.9f, -0.1f)};
        const auto capsule = geometry_test::MakeAxisShape<jxgl::Capsule>(rng.Point(-0.5f, 0.5f), rng.UnitVector(),
                                                                         rng.Next(0.2f, 0.8f), rng.Next(0.2f, 0.5f));
        const auto cylinder = geometry_test::MakeAxisShape<jxgl::Cylinder>(rng.Point(-0.5f, 0.5f), rng.UnitVector(),
                                                                           rng.Next(0.2f, 0.8f), rng.Next(0.2f, 0.6f));
        const jxgl::Sphere other{rng.Point(-0.5f, 0.5f), rng.Next(0.3f, 0.9f)};
        const jxgl::Triangle tri = jxgl::TriangleFromPoints(rng.Point(-1, 1), rng.Point(-1, 1), rng.Point(-1, 1));
        const jxgl::S_FLOAT_MATRIX44 m = hull_test::Placement(rng.Rotation(), rng.Next(0.8f, 1.3f), rng.Point(-0.4f, 0.4f));
        const jxgl::ConvexPrimitive convex = hull_test::Place(hull, &m);
        jxgl::Obb aabbBox = jxgl::ObbFromAabb(aabb);
        const Member members[] = {
            {"box", support_reference::BoxSupportFunction(box), [&] { return jxgl::ObbOverlapsSphere(box, sphere); },
             [&](auto* a, auto* b) { return jxgl::ObbSphereClosestPoints(a, b, box, sphere); },
             [&](auto* a, auto* b, auto* n) { return jxgl::ObbSpherePenetration(a, b, box, sphere, n); }},
            {"aabb", support_reference::BoxSupportFunction(aabbBox), [&] { return jxgl::AabbOverlapsSphere(aabb, sphere); },
             [&](auto* a, auto* b) { return jxgl::AabbSphereClosestPoints(a, b, aabb, sphere); },
             [&](auto* a, auto* b, auto* n) { return jxgl::AabbSpherePenetration(a, b, aabb, sphere, n); }},
            {"capsule", support_reference::CapsuleSupportFunction(capsule),
             [&] { return jxgl::CapsuleOverlapsSphere(capsule, sphere); },
             [&](auto* a, auto* b) { return jxgl::CapsuleSphereClosestPoints(a, b, capsule, sphere); },
             [&](auto* a, auto* b, auto* n) { return jxgl::CapsuleSpherePenetration(a, b, capsule, sphere, n); }},
            {"cylinder", support_reference::CylinderSupportFunction(cylinder),
             [&] { return jxgl::CylinderOverlapsSphere(cylinder, sphere); },
             [&](auto* a, auto* b) { return jxgl::CylinderSphereClosestPoints(a, b, cylinder, sphere); },
             [&](auto* a, auto* b, auto* n) { return jxgl::CylinderSpherePenetration(a, b, cylinder, sphere, n); }},
            {"sphere", support_reference::SphereSupportFunction(other),
             [&] { return jxgl::SphereOverlapsSphere(other, sphere); },
             [&](auto* a, auto* b) { return jxgl::SphereSphereClosestPoints(a, b, other, sphere); },
             [&](auto* a, auto* b, auto* n) { return jxgl::SphereSpherePenetration(a, b, other, sphere, n); }},
            {"triangle", support_reference::TriangleSupportFunction(tri),
             [&] { return jxgl::TriangleOverlapsSphere(tri, sphere); },
             [&](auto* a, auto* b) { return jxgl::TriangleSphereClosestPoints(a, b, tri, sphere); },
             [&](auto* a, auto* b, auto* n) { return jxgl::TriangleSpherePenetration(a, b, tri, sphere, n); }},
            {"convex", hull_test::ConvexSupport(convex), [&] { return jxgl::ConvexOverlapsSphere(convex, sphere); },
             [&](auto* a, auto* b) { return jxgl::ConvexSphereClosestPoints(a, b, convex, sphere); },
             [&](auto* a, auto* b, auto* n) { return jxgl::ConvexSpherePenetration(a, b, convex, sphere, n); }},
        };
        const Support hs = support_reference::SphereSupportFunction(sphere);
        for (const Member& member : members) {
            const double gap = support_reference::SignedGap(member.h, hs);
            if (std::fabs(gap) < 0.01) continue;
            const std::string what = member.name + " round " + std::to_string(round) + " gap " + std::to_string(gap);
            S_FLOAT_VECTOR4 a = V(9, 9, 9), b = a, n = a;
            EXPECT_EQ(member.overlap(), gap < 0) << what;
            if (gap > 0) {
                ++apart;
                ASSERT_TRUE(member.closest(&a, &b)) << what;
                EXPECT_EQ(a.w, 1.0f);
                EXPECT_EQ(b.w, 1.0f);
                EXPECT_NEAR(geometry_test::DistanceD(geometry_test::ToD(a), geometry_test::ToD(b)), gap, 1e-3) << what;
                EXPECT_TRUE(support_reference::InSupport(member.h, geometry_test::ToD(a), 1e-3)) << what;
                EXPECT_TRUE(support_reference::InSupport(hs, geometry_test::ToD(b), 1e-3)) << what;
                EXPECT_FALSE(member.penetration(&a, &b, &n)) << what;
                EXPECT_EQ(n.x, 9.0f) << what;
                continue;
            }
            ++overlapping;
            // The triangle's "inside" is its plane: only the crossing depth is checked there.
            EXPECT_FALSE(member.closest(&a, &b)) << what;
            EXPECT_EQ(a.x, 9.0f) << what;
            ASSERT_TRUE(member.penetration(&a, &b, &n)) << what;
            EXPECT_NEAR(jxgl::GeoLength(n), 1.0f, 1e-5f) << what;
            const S_FLOAT_VECTOR4 delta = jxgl::GeoSub(a, b);
            const float depth = jxgl::GeoDot(delta, n);
            geometry_test::ExpectNear3(delta, jxgl::GeoScale(n, depth), 1e-3f, what);
            if (member.name != "triangle") {
                EXPECT_NEAR(depth, -gap, 2e-3) << what;
            }
            EXPECT_TRUE(support_reference::InSupport(member.h, geometry_test::ToD(a), 1e-3)) << what;
            EXPECT_TRUE(support_reference::InSupport(hs, geometry_test::ToD(b), 1e-3)) << what;
        }
    }
    EXPECT_GT(apart, 10);
    EXPECT_GT(overlapping, 10);
}

TEST(SpherePairs, TouchingInsideAndDegenerateCentres) {
    const jxgl::Obb box = geometry_test::MakeAxisBox(V(0, 0, 0), V(1, 1, 1));
    S_FLOAT_VECTOR4 a = V(9, 9, 9), b = a, n = a;
    // Exactly touching the x face: no overlap, no penetration, and not apart.
    const jxgl::Sphere touching{V(1.5f, 0.2f, 0.1f), 0.5f};
    EXPECT_FALSE(jxgl::ObbOverlapsSphere(box, touching));
    EXPECT_FALSE(jxgl::ObbSpherePenetration(&a, &b, box, touching, &n));
    EXPECT_FALSE(jxgl::ObbSphereClosestPoints(&a, &b, box, touching));
    EXPECT_EQ(a.x, 9.0f);

    // Centre inside, nearest the +y face: out through it, the sphere point on the far side.
    const jxgl::Sphere inside{V(0.1f, 0.8f, 0), 0.5f};
    ASSERT_TRUE(jxgl::ObbSpherePenetration(&a, &b, box, inside, &n));
    geometry_test::ExpectNear3(n, V(0, 1, 0), 1e-6f);
    geometry_test::ExpectNear3(a, V(0.1f, 1, 0), 1e-6f);
    geometry_test::ExpectNear3(b, V(0.1f, 0.3f, 0), 1e-6f);

    // Two spheres on one centre: the first sphere's surface point along +x.
    const jxgl::Sphere first{V(1, 2, 3), 0.7f}, second{V(1, 2, 3), 0.4f};
    ASSERT_TRUE(jxgl::SphereSpherePenetration(&a, &b, first, second, &n));
    geometry_test::ExpectNear3(a, V(1.7f, 2, 3), 1e-6f);
    geometry_test::ExpectNear3(b, V(0.6f, 2, 3), 1e-6f);
    geometry_test::ExpectNear3(n, V(1, 0, 0), 0.0f);

    // A box with no size at the centre: closest and inner points both at the centre, so up.
    const jxgl::Obb point = geometry_test::MakeAxisBox(V(2, 2, 2), V(0, 0, 0));
    ASSERT_TRUE(jxgl::ObbSpherePenetration(&a, &b, point, jxgl::Sphere{V(2, 2, 2), 0.5f}, &n));
    geometry_test::ExpectNear3(n, V(0, -1, 0), 0.0f);
    geometry_test::ExpectNear3(b, V(2, 2.5f, 2), 1e-6f);

    // Just outside a face within the tolerance: the tolerant containment counts it as inside.
    const jxgl::Aabb bounds{V(1, 1, 1), V(-1, -1, -1)};
    EXPECT_TRUE(jxgl::AabbOverlapsSphere(bounds, jxgl::Sphere{V(1.0005f, 0, 0), 0.0001f}));
    EXPECT_FALSE(jxgl::AabbOverlapsSphere(bounds, jxgl::Sphere{V(1.01f, 0, 0), 0.0001f}));
}

TEST(SpherePairs, TheTriangleUsesItsPlane) {
    const jxgl::Triangle tri = jxgl::TriangleFromPoints(V(-1, 0, -1), V(0, 0, 1), V(1, 0, -1));
    const S_FLOAT_VECTOR4 normal = jxgl::PlaneNormal(tri.plane);
    S_FLOAT_VECTOR4 a, b, n;
    const jxgl::Sphere onPlane{V(0, 0, -0.2f), 0.3f};
    ASSERT_TRUE(jxgl::TriangleSpherePenetration(&a, &b, tri, onPlane, &n));
    geometry_test::ExpectNear3(n, normal, 0.0f, "the plane's normal");
    geometry_test::ExpectNear3(b, jxgl::GeoMulAdd(onPlane.centre, normal, -0.3f), 1e-6f);
    // Below the plane by more than the radius, right under the triangle.
    const jxgl::Sphere below{jxgl::GeoMulAdd(V(0, 0, -0.2f), normal, -0.31f), 0.3f};
    EXPECT_FALSE(jxgl::TriangleSpherePenetration(&a, &b, tri, below, &n));
    EXPECT_FALSE(jxgl::TriangleOverlapsSphere(tri, below));
}

TEST(SpherePairs, ContactGeneratorsPointFromAToB) {
    const jxgl::Sphere sphere{V(0, 1.3f, 0), 0.5f};
    const auto capsule = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 0, 0), V(1, 0, 0), 1.0f, 1.0f);
    jxgl::CollisionContact contact{};
    ASSERT_EQ(jxgl::SphereCapsuleContact(contact, sphere, capsule), 1);
    geometry_test::ExpectNear3(contact.normal, V(0, -1, 0), 1e-6f, "from the sphere towards the capsule");
    EXPECT_EQ(contact.featureA, 2u) << "vertex 0";
    EXPECT_EQ(jxgl::FeatureKeyType(contact.featureB), uint64_t{jxgl::kFeatureEdge});
    EXPECT_NEAR(contact.pointA.y, 0.8f, 1e-6f);
    EXPECT_NEAR(contact.pointB.y, 1.0f, 1e-6f);

    const auto cylinder = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0, 0, 0), V(0, 1, 0), 1.0f, 1.0f);
    ASSERT_EQ(jxgl::SphereCylinderContact(contact, sphere, cylinder), 1);
    geometry_test::ExpectNear3(contact.normal, V(0, -1, 0), 1e-6f);
    EXPECT_EQ(contact.featureB, 0x104u) << "the plus cap";

    const jxgl::Obb box = geometry_test::MakeAxisBox(V(0, 0, 0), V(1, 1, 1));
    ASSERT_EQ(jxgl::ObbSphereContact(contact, box, sphere), 1);
    geometry_test::ExpectNear3(contact.normal, V(0, 1, 0), 1e-6f);
    EXPECT_EQ(contact.featureA, uint64_t{16} << 8);
    ASSERT_EQ(jxgl::SphereSphereContact(contact, sphere, jxgl::Sphere{V(0.6f, 1.3f, 0), 0.2f}), 1);
    EXPECT_EQ(contact.featureA, 2u);
    EXPECT_EQ(contact.featureB, 2u);

    const jxgl::Triangle tri = jxgl::TriangleFromPoints(V(-2, 0.9f, -2), V(0, 0.9f, 2), V(2, 0.9f, -2));
    ASSERT_EQ(jxgl::SphereTriangleContact(contact, sphere, tri), 1);
    EXPECT_LT(jxgl::GeoDot(contact.normal, jxgl::PlaneNormal(tri.plane)), -0.999f) << "sphere above, towards it";
    EXPECT_EQ(jxgl::FeatureKeyType(contact.featureB), uint64_t{jxgl::kFeatureFace});
    ASSERT_EQ(jxgl::ObbTriangleContact(contact, box, tri), 1);
    ASSERT_EQ(jxgl::CapsuleTriangleContact(contact, capsule, tri), 1);
    ASSERT_EQ(jxgl::CylinderTriangleContact(contact, cylinder, tri), 1);
    const jxgl::Triangle crossing = jxgl::TriangleFromPoints(V(0, 0, -1), V(0, 2, 0), V(0, 0, 1));
    ASSERT_EQ(jxgl::TriangleTriangleContact(contact, tri, crossing), 1);

    contact.pointA = V(7, 7, 7, 1);
    const jxgl::Sphere far{V(5, 5, 5), 0.5f};
    EXPECT_EQ(jxgl::ObbSphereContact(contact, box, far), 0);
    EXPECT_EQ(jxgl::SphereTriangleContact(contact, far, tri), 0);
    EXPECT_EQ(jxgl::SphereCapsuleContact(contact, far, capsule), 0);
    EXPECT_EQ(contact.pointA.x, 7.0f);
}

} // namespace sphere_pairs_test

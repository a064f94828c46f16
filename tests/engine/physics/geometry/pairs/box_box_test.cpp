// Tests of engine/physics/geometry/pairs/box_box.cpp: the listed box pairs with their points,
// normals and feature keys, the face preference of the axis choice, and random pairs against
// the support-function reference (points on their boxes, depths not below the true one, and
// every kept feature key naming a feature its point lies on).

#include "engine/physics/geometry/pairs/box_box.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/pairs/contact_features.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "tests/engine/physics/geometry/support_reference.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <utility>
#include <string>

namespace box_box_test {

using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;

const jxgl::ShapeFeatureKey kFace = jxgl::kFeatureFace, kEdge = jxgl::kFeatureEdge, kVertex = jxgl::kFeatureVertex;

TEST(BoxBox, FaceContactOfBoxesOnePointEightApart) {
    const jxgl::Obb a = geometry_test::MakeAxisBox(V(0, 0, 0), V(1, 1, 1));
    const jxgl::Obb b = geometry_test::MakeAxisBox(V(1.8f, 0, 0), V(1, 1, 1));
    jxgl::CollisionContact contact{};
    ASSERT_EQ(jxgl::ObbObbContact(contact, a, b), 1);
    geometry_test::ExpectNear3(contact.pointA, V(1, -1, -1), 1e-6f, "A's face point");
    geometry_test::ExpectNear3(contact.pointB, V(0.8f, -1, -1), 1e-6f, "B's support point");
    EXPECT_EQ(contact.pointA.w, 1.0f);
    EXPECT_EQ(contact.pointB.w, 1.0f);
    geometry_test::ExpectNear3(contact.normal, V(1, 0, 0), 0.0f);
    EXPECT_EQ(contact.normal.w, 0.0f);
    EXPECT_EQ(contact.featureA, jxgl::MakeFeatureKey(kFace, 8)) << "A's x-maximum face";
    EXPECT_EQ(contact.featureB, jxgl::MakeFeatureKey(kFace, 1)) << "B's x-minimum face";

    // Exchanged: B's axis wins nothing over A's, the normal still points from A to B.
    ASSERT_EQ(jxgl::ObbObbContact(contact, b, a), 1);
    geometry_test::ExpectNear3(contact.normal, V(-1, 0, 0), 0.0f);
    EXPECT_EQ(contact.featureA, jxgl::MakeFeatureKey(kFace, 1));
    EXPECT_EQ(contact.featureB, jxgl::MakeFeatureKey(kFace, 8));

    S_FLOAT_VECTOR4 onA, onB, n;
    ASSERT_TRUE(jxgl::ObbObbPenetration(&onA, &onB, a, b, &n));
    geometry_test::ExpectNear3(n, V(1, 0, 0), 0.0f);
    EXPECT_NEAR(jxgl::GeoDot(jxgl::GeoSub(onA, onB), n), 0.2f, 1e-6f);
    EXPECT_EQ(onA.w, 1.0f);
    onA = V(9, 9, 9);
    EXPECT_FALSE(jxgl::ObbObbClosestPoints(&onA, &onB, a, b));
    EXPECT_EQ(onA.x, 9.0f) << "overlapping boxes leave the outputs";
}

TEST(BoxBox, ClosestPointsOfBoxesThreeApart) {
    const jxgl::Obb a = geometry_test::MakeAxisBox(V(0, 0, 0), V(1, 1, 1));
    const jxgl::Obb b = geometry_test::MakeAxisBox(V(3, 0, 0), V(1, 1, 1));
    S_FLOAT_VECTOR4 onA, onB;
    ASSERT_TRUE(jxgl::ObbObbClosestPoints(&onA, &onB, a, b));
    geometry_test::ExpectNear3(onA, V(1, -1, -1), 0.0f);
    geometry_test::ExpectNear3(onB, V(2, -1, -1), 0.0f);
    EXPECT_EQ(onA.w, 1.0f);
    jxgl::Aabb bounds{V(4, 1, 1), V(2, -1, -1)};
    ASSERT_TRUE(jxgl::ObbAabbClosestPoints(&onA, &onB, a, bounds));
    geometry_test::ExpectNear3(onB, V(2, -1, -1), 0.0f);

    jxgl::CollisionContact contact{};
    contact.pointA = V(7, 7, 7, 1);
    S_FLOAT_VECTOR4 n = V(5, 5, 5);
    EXPECT_EQ(jxgl::ObbObbContact(contact, a, b), 0);
    EXPECT_FALSE(jxgl::ObbObbPenetration(&onA, &onB, a, b, &n));
    EXPECT_EQ(contact.pointA.x, 7.0f);
    EXPECT_EQ(n.x, 5.0f);
}

TEST(BoxBox, ATiltedCornerDippingIntoATopFaceIsFaceAgainstVertex) {
    const jxgl::Obb ground = geometry_test::MakeAxisBox(V(0, -1, 0), V(4, 1, 4));
    // Turned so that one corner points straight down, then lowered 0.05 into the top face.
    const S_FLOAT_VECTOR4 q1 = geometry_test::AxisAngle(0, 0, 1, 0.7853982f);
    const S_FLOAT_VECTOR4 q2 = geometry_test::AxisAngle(1, 0, 0, -0.6154797f);
    const S_FLOAT_VECTOR4 q{q2.w * q1.x + q2.x * q1.w + q2.y * q1.z - q2.z * q1.y,
                            q2.w * q1.y - q2.x * q1.z + q2.y * q1.w + q2.z * q1.x,
                            q2.w * q1.z + q2.x * q1.y - q2.y * q1.x + q2.z * q1.w,
                            q2.w * q1.w - q2.x * q1.x - q2.y * q1.y - q2.z * q1.z};
    jxgl::Obb small = geometry_test::MakeBox(V(0, 0, 0), q, V(0.5f, 0.5f, 0.5f));
    const float lowest = jxgl::ObbSupport(small, V(0, -1, 0)).y;
    small.centre.y = -lowest - 0.05f;
    jxgl::CollisionContact contact{};
    ASSERT_EQ(jxgl::ObbObbContact(contact, small, ground), 1);
    EXPECT_EQ(jxgl::FeatureKeyType(contact.featureA), kVertex);
    const S_FLOAT_VECTOR4 corner = jxgl::BoxCornerPoint(small, jxgl::BoxCornerCode(jxgl::FeatureKeyFirst(contact.featureA)));
    EXPECT_NEAR(corner.y, -0.05f, 1e-4f) << "the key names the lowest corner";
    EXPECT_EQ(contact.featureB, jxgl::MakeFeatureKey(kFace, 16)) << "the ground's top face";
    geometry_test::ExpectNear3(contact.normal, V(0, -1, 0), 1e-5f);
    EXPECT_NEAR(contact.pointB.y, 0.0f, 1e-5f);
    EXPECT_NEAR(contact.pointA.y, -0.05f, 1e-4f);
}

TEST(BoxBox, CrossedEdgesGiveAnEdgeAxisAndTwoEdgeKeys) {
    // A's edge along z lies across B's edge along x.
    const jxgl::Obb a = geometry_test::MakeBox(V(0, 2.7f, 0), geometry_test::AxisAngle(0, 0, 1, 0.7853982f), V(1, 1, 1));
    const jxgl::Obb b = geometry_test::MakeBox(V(0, 0, 0), geometry_test::AxisAngle(1, 0, 0, 0.7853982f), V(1, 1, 1));
    jxgl::BoxSatContext c{};
    c.boxA = &a;
    c.boxB = &b;
    ASSERT_TRUE(jxgl::ObbSeparatingAxisTest(c, jxgl::GeoSub(b.centre, a.centre)));
    jxgl::CollisionContact contact{};
    jxgl::BoxContactFromSat(c, contact, jxgl::GeoSub(b.centre, a.centre));
    EXPECT_GE(c.bestAxis, 6u);
    for (const jxgl::ShapeFeatureKey key : {contact.featureA, contact.featureB}) {
        EXPECT_EQ(jxgl::FeatureKeyType(key), kEdge);
        EXPECT_LT(jxgl::FeatureKeyFirst(key), jxgl::FeatureKeySecond(key)) << "smaller corner code first";
    }
    geometry_test::ExpectNear3(contact.normal, V(0, -1, 0), 1e-5f);
    const float depth = 2.0f * std::sqrt(2.0f) - 2.7f;
    EXPECT_NEAR(contact.pointA.y - contact.pointB.y, -depth, 1e-4f);
}

// Hand-filled margins: an edge margin whose distance ties a face margin loses to it.
TEST(BoxBox, AFaceAxisWinsATieWithAnEdgeAxis) {
    struct Row {
        float edgeMargin;
        uint64_t expected;
    };
    for (const Row row : {Row{0.25f, 0}, Row{0.2495f, 6}, Row{0.3f, 0}}) {
        jxgl::BoxSatContext c{};
        for (float& m : c.margin) m = FLT_MAX;
        for (int k = 0; k < 6; ++k) c.margin[k] = 10.0f;
        c.margin[0] = 0.5f;
        // Edge A.axis0 × B.axis0 reads R[1][0] and R[2][0]: an axis of length 0.5.
        c.rotation[0] = V(0.0f, 0.3f, 0.4f);
        c.margin[6] = row.edgeMargin;
        jxgl::BoxSatChooseAxis(c);
        EXPECT_EQ(c.bestAxis, row.expected) << row.edgeMargin;
    }
}

jxgl::Obb RandomBox(geometry_test::Lcg& rng) {
    return geometry_test::MakeBox(rng.Point(-0.9f, 0.9f), rng.Rotation(), rng.Point(0.2f, 1.0f));
}

// Distance from p to the feature the key names (face, edge or corner), in double.
double DistanceToFeature(const jxgl::Obb& box, jxgl::ShapeFeatureKey key, const S_FLOAT_VECTOR4& p) {
    jxgl::ShapeFeatureQuery query{};
    query.feature = key;
    const uint64_t n = jxgl::ObbFeatureVertices(query, box);
    if (n == 1) return geometry_test::DistanceD(geometry_test::ToD(query.points[0]), geometry_test::ToD(p));
    if (n == 2) {
        const S_FLOAT_VECTOR4 q = jxgl::SegmentClosestPoint({query.points[0], query.points[1]}, p);
        return geometry_test::DistanceD(geometry_test::ToD(q), geometry_test::ToD(p));
    }
    if (n != 4) return 1e9;
    const double height = std::fabs(jxgl::GeoDot(jxgl::GeoSub(p, query.points[0]), query.faceNormal));
    return jxgl::ObbContainsPoint(box, p) ? height : 1e9;
}

TEST(BoxBox, RandomPairsAgreeWithTheSupportFunctionReference) {
    geometry_test::Lcg rng{126};
    int apart = 0, overlapping = 0, featured = 0;
    for (int round = 0; round < 60; ++round) {
        const jxgl::Obb a = RandomBox(rng), b = RandomBox(rng);
        const auto ha = support_reference::BoxSupportFunction(a), hb = support_reference::BoxSupportFunction(b);
        const double gap = support_reference::SignedGap(ha, hb);
        if (std::fabs(gap) < 0.01) continue;
        const std::string what = "round " + std::to_string(round) + " gap " + std::to_string(gap);
        S_FLOAT_VECTOR4 onA = V(9, 9, 9), onB = onA, n{};
        jxgl::CollisionContact contact{};
        if (gap > 0) {
            ++apart;
            ASSERT_TRUE(jxgl::ObbObbClosestPoints(&onA, &onB, a, b)) << what;
            EXPECT_TRUE(support_reference::InSupport(ha, geometry_test::ToD(onA), 1e-4)) << what;
            EXPECT_TRUE(support_reference::InSupport(hb, geometry_test::ToD(onB), 1e-4)) << what;
            EXPECT_GE(geometry_test::DistanceD(geometry_test::ToD(onA), geometry_test::ToD(onB)), gap - 1e-4) << what;
            EXPECT_EQ(jxgl::ObbObbContact(contact, a, b), 0) << what;
            continue;
        }
        ++overlapping;
        EXPECT_FALSE(jxgl::ObbObbClosestPoints(&onA, &onB, a, b)) << what;
        ASSERT_TRUE(jxgl::ObbObbPenetration(&onA, &onB, a, b, &n)) << what;
        EXPECT_NEAR(jxgl::GeoLength(n), 1.0f, 1e-5f) << what;
        const S_FLOAT_VECTOR4 delta = jxgl::GeoSub(onA, onB);
        const float depth = jxgl::GeoDot(delta, n);
        EXPECT_NEAR(depth, -gap, 2e-3) << what << ": the least overlap is the depth";
        geometry_test::ExpectNear3(delta, jxgl::GeoScale(n, depth), 2e-3f, what);
        // The face's point lies on its box; the other is the deepest point with its lateral
        // coordinates clamped into the face.
        EXPECT_TRUE(support_reference::InSupport(ha, geometry_test::ToD(onA), 1e-4) ||
                    support_reference::InSupport(hb, geometry_test::ToD(onB), 1e-4))
            << what;

        ASSERT_EQ(jxgl::ObbObbContact(contact, a, b), 1) << what;
        for (const S_FLOAT_VECTOR4& p : {contact.pointA, contact.pointB}) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << what;
            EXPECT_EQ(p.w, 1.0f) << what;
        }
        EXPECT_NEAR(jxgl::GeoLength(contact.normal), 1.0f, 1e-5f) << what;
        EXPECT_TRUE(support_reference::InSupport(ha, geometry_test::ToD(contact.pointA), 1e-4)) << what;
        EXPECT_TRUE(support_reference::InSupport(hb, geometry_test::ToD(contact.pointB), 1e-4)) << what;
        const uint64_t ta = jxgl::FeatureKeyType(contact.featureA), tb = jxgl::FeatureKeyType(contact.featureB);
        if (ta != tb || ta == kEdge) {
            ++featured;
            EXPECT_LT(DistanceToFeature(a, contact.featureA, contact.pointA), 1e-4) << what;
            EXPECT_LT(DistanceToFeature(b, contact.featureB, contact.pointB), 1e-4) << what;
        }
    }
    EXPECT_GT(apart, 10);
    EXPECT_GT(overlapping, 10);
    EXPECT_GT(featured, 3);
}

TEST(BoxBox, AnEdgeAxisMustBeatAFaceAxisByMoreThanTheTieFactor) {
    // Edge axis A.x × B.x with a unit cross product: its margin 0.2499 is scaled by 1.0005 to
    // 0.250025, so the face axis of margin 0.25 is chosen; a margin of 0.2495 still wins.
    for (const auto& [edgeMargin, expected] : {std::pair{0.2499f, 0u}, std::pair{0.2495f, 6u}}) {
        jxgl::BoxSatContext c{};
        c.rotation[0] = {0, 1, 0, 0};
        c.rotation[1] = {1, 0, 0, 0};
        c.rotation[2] = {0, 0, 1, 0};
        for (float& m : c.margin) m = FLT_MAX;
        for (int k = 1; k < 6; ++k) c.margin[k] = 10.0f;
        c.margin[0] = 0.25f;
        c.margin[6] = edgeMargin;
        jxgl::BoxSatChooseAxis(c);
        EXPECT_EQ(c.bestAxis, expected) << edgeMargin;
    }
}

} // namespace box_box_test

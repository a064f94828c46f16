// Tests of engine/physics/geometry/segment_capsule_pairs.cpp: every capsule family against a
// double-precision reference (the distance between the axis segment and the other primitive
// by dense sampling of the segment), the capsule-first forms mirroring their outputs, and the
// fixed cases of the segment separating-axis test, touching segments and zero-length axes.

#include "engine/physics/geometry/segment_capsule_pairs.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/core/math/math_kernels.h"
#include "engine/core/math/vector_math.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "tests/engine/physics/geometry/geometry_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace segment_capsule_pairs_test {

using geometry_test::D3;
using geometry_test::ExpectNear3;
using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;

// Distance from a point to an oriented box, in double precision.
double BoxDistance(const jxgl::Obb& box, const D3& p) {
    const D3 c = geometry_test::ToD(box.centre);
    const D3 rel{p.x - c.x, p.y - c.y, p.z - c.z};
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        const D3 a = geometry_test::ToD(box.axis[k]);
        const double along = std::fabs(rel.x * a.x + rel.y * a.y + rel.z * a.z) - (&box.halfExtents.x)[k];
        if (along > 0) sum += along * along;
    }
    return std::sqrt(sum);
}

// Smallest distance from the capsule's axis segment to whatever `distanceTo` measures.
double AxisDistance(const jxgl::Capsule& cap, const std::function<double(const D3&)>& distanceTo) {
    const jxgl::Segment s = jxgl::CapsuleGetSegment(cap);
    double best = 1e300;
    for (int i = 0; i <= 2000; ++i) {
        const double t = i / 2000.0;
        best = std::fmin(best, distanceTo({s.p0.x + t * (s.p1.x - s.p0.x), s.p0.y + t * (s.p1.y - s.p0.y),
                                           s.p0.z + t * (s.p1.z - s.p0.z)}));
    }
    return best;
}

jxgl::Capsule RandomCapsule(geometry_test::Lcg& rng) {
    return geometry_test::MakeAxisShape<jxgl::Capsule>(rng.Point(-2, 2), rng.UnitVector(), rng.Next(0.0f, 1.0f),
                                                       rng.Next(0.1f, 0.7f));
}

// Checks one decided case: overlap agrees, closest points are apart by the gap, the
// capsule-first forms return the same with the outputs exchanged.
struct Family {
    const char* name;
    std::function<bool(const jxgl::Capsule&)> overlap;
    std::function<bool(S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*, const jxgl::Capsule&)> closest;        // other first
    std::function<bool(S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*, const jxgl::Capsule&)> closestMirror;  // capsule first
};

void CheckFamily(const Family& f, const jxgl::Capsule& cap, double gap, int i) {
    const std::string what = std::string(f.name) + " case " + std::to_string(i) + " gap " + std::to_string(gap);
    EXPECT_EQ(f.overlap(cap), gap < 0) << what;
    S_FLOAT_VECTOR4 other{}, onCap{}, mOther{}, mCap{};
    const bool apart = f.closest(&other, &onCap, cap);
    EXPECT_EQ(apart, gap > 0) << what;
    EXPECT_EQ(f.closestMirror(&mCap, &mOther, cap), apart) << what;
    if (!apart) return;
    EXPECT_NEAR(geometry_test::DistanceD(geometry_test::ToD(other), geometry_test::ToD(onCap)), gap, 2e-3) << what;
    EXPECT_NEAR(geometry_test::DistanceD(geometry_test::ToD(onCap),
                                         geometry_test::ToD(jxgl::SegmentClosestPoint(jxgl::CapsuleGetSegment(cap), onCap))),
                cap.radius, 1e-4)
        << "on the capsule surface: " << what;
    ExpectNear3(mOther, other, 1e-4f, what);  // capsule pairs run the segment query the other way
    ExpectNear3(mCap, onCap, 1e-4f, what);
    EXPECT_EQ(other.w, 1.0f);
    EXPECT_EQ(onCap.w, 1.0f);
}

TEST(SegmentCapsulePairs, EveryFamilyAgreesWithTheSampledAxisDistance) {
    geometry_test::Lcg rng{41};
    const jxgl::Obb box = geometry_test::MakeBox(V(0.1f, 0, 0), geometry_test::AxisAngle(0, 0.6f, 0.8f, 0.9f), V(1, 0.5f, 0.8f));
    const jxgl::Aabb aabb{V(1, 0.5f, 0.8f), V(-1, -0.5f, -0.8f)};
    const jxgl::Obb aabbBox = jxgl::ObbFromAabb(aabb);
    const jxgl::Triangle tri = jxgl::TriangleFromPoints(V(-1, 0.2f, -1), V(0.5f, -0.3f, 1.2f), V(1.3f, 0.1f, -0.6f));
    const jxgl::Capsule other = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 0, 0), V(0.6f, 0.8f, 0), 0.8f, 0.4f);
    const Family families[] = {
        {"obb", [&](const jxgl::Capsule& c) { return jxgl::ObbCapsuleOverlap(box, c); },
         [&](S_FLOAT_VECTOR4* o, S_FLOAT_VECTOR4* k, const jxgl::Capsule& c) { return jxgl::ObbCapsuleClosestPoints(o, k, box, c); },
         [&](S_FLOAT_VECTOR4* k, S_FLOAT_VECTOR4* o, const jxgl::Capsule& c) { return jxgl::CapsuleObbClosestPoints(k, o, c, box); }},
        {"aabb", [&](const jxgl::Capsule& c) { return jxgl::AabbCapsuleOverlap(aabb, c); },
         [&](S_FLOAT_VECTOR4* o, S_FLOAT_VECTOR4* k, const jxgl::Capsule& c) { return jxgl::AabbCapsuleClosestPoints(o, k, aabb, c); },
         [&](S_FLOAT_VECTOR4* k, S_FLOAT_VECTOR4* o, const jxgl::Capsule& c) { return jxgl::CapsuleAabbClosestPoints(k, o, c, aabb); }},
        {"triangle", [&](const jxgl::Capsule& c) { return jxgl::TriangleCapsuleOverlap(tri, c); },
         [&](S_FLOAT_VECTOR4* o, S_FLOAT_VECTOR4* k, const jxgl::Capsule& c) { return jxgl::TriangleCapsuleClosestPoints(o, k, tri, c); },
         [&](S_FLOAT_VECTOR4* k, S_FLOAT_VECTOR4* o, const jxgl::Capsule& c) { return jxgl::CapsuleTriangleClosestPoints(k, o, c, tri); }},
        {"capsule", [&](const jxgl::Capsule& c) { return jxgl::CapsuleCapsuleOverlap(other, c); },
         [&](S_FLOAT_VECTOR4* o, S_FLOAT_VECTOR4* k, const jxgl::Capsule& c) { return jxgl::CapsuleCapsuleClosestPoints(o, k, other, c); },
         [&](S_FLOAT_VECTOR4* k, S_FLOAT_VECTOR4* o, const jxgl::Capsule& c) { return jxgl::CapsuleCapsuleClosestPoints(k, o, c, other); }},
    };
    const std::function<double(const D3&)> distances[] = {
        [&](const D3& p) { return BoxDistance(box, p); },
        [&](const D3& p) { return BoxDistance(aabbBox, p); },
        [&](const D3& p) {
            return geometry_test::TriangleDistanceBySampling(tri.a, tri.b, tri.c, V(float(p.x), float(p.y), float(p.z)), 60);
        },
        [&](const D3& p) {
            return AxisDistance(other, [&](const D3& q) { return geometry_test::DistanceD(p, q); }) - other.radius;
        },
    };
    for (int f = 0; f < 4; ++f) {
        int decided = 0;
        for (int i = 0; i < (f >= 2 ? 25 : 120); ++i) {
            const jxgl::Capsule cap = RandomCapsule(rng);
            const double gap = AxisDistance(cap, distances[f]) - cap.radius;
            if (std::fabs(gap) < 0.03) continue;
            ++decided;
            CheckFamily(families[f], cap, gap, i);
        }
        EXPECT_GT(decided, f >= 2 ? 15 : 80) << families[f].name;
    }
}

TEST(SegmentCapsulePairs, PenetrationPointsAndNormalsFaceFromTheOtherPrimitive) {
    const jxgl::Obb box = geometry_test::MakeAxisBox(V(0, 0, 0), V(1, 1, 1));
    const auto cap = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 1.3f, 0), V(1, 0, 0), 0.5f, 0.5f);
    S_FLOAT_VECTOR4 onBox, onCap, normal, mBox, mCap, mNormal;
    ASSERT_TRUE(jxgl::ObbCapsulePenetration(&onBox, &onCap, box, cap, &normal));
    ExpectNear3(normal, V(0, 1, 0), 1e-5f, "box towards capsule");
    EXPECT_NEAR(onBox.y, 1.0f, 1e-5f);
    EXPECT_NEAR(onCap.y, 0.8f, 1e-5f);
    ASSERT_TRUE(jxgl::CapsuleObbPenetration(&mCap, &mBox, cap, box, &mNormal));
    ExpectNear3(mNormal, V(0, -1, 0), 1e-5f, "capsule first");
    ExpectNear3(mBox, onBox, 0.0f, "outputs exchanged");
    const auto far = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 1.6f, 0), V(1, 0, 0), 0.5f, 0.5f);
    EXPECT_FALSE(jxgl::ObbCapsulePenetration(&onBox, &onCap, box, far, &normal));

    // A segment piercing a triangle through an edge point: the closest points coincide and
    // the capsule point moves towards the centroid (1, 0, 1).
    const jxgl::Triangle tri = jxgl::TriangleFromPoints(V(0, 0, 0), V(0, 0, 3), V(3, 0, 0));
    const auto pierce = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0.5f, 0, 0), V(0, 1, 0), 1.0f, 0.2f);
    S_FLOAT_VECTOR4 onTri, onPierce;
    EXPECT_FALSE(jxgl::TriangleSegmentClosestPoints(&onTri, &onPierce, tri, jxgl::CapsuleGetSegment(pierce)));
    ASSERT_TRUE(jxgl::TriangleCapsulePenetration(&onTri, &onPierce, tri, pierce, &normal));
    const float k = 0.2f / std::sqrt(1.25f);
    ExpectNear3(onPierce, V(0.5f + 0.5f * k, 0, k), 1e-5f, "pushed towards the centroid");
    // The axis in the plane through an edge point and the centroid: the centroid direction
    // is zero, and the triangle's normal stands in instead of NaN.
    const auto centred = geometry_test::MakeAxisShape<jxgl::Capsule>(V(1, 0, 1), V(0, 0, 1), 1.0f, 0.2f);
    ASSERT_TRUE(jxgl::TriangleCapsulePenetration(&onTri, &onPierce, tri, centred, &normal));
    EXPECT_FALSE(jxgl::IsVector4NaN(&onPierce));
    EXPECT_FALSE(jxgl::IsVector4NaN(&normal));
}

TEST(SegmentCapsulePairs, SegmentBoxSeparatingAxes) {
    const jxgl::Aabb box{V(1, 1, 1), V(-1, -1, -1)};
    const jxgl::Segment onFace{V(-0.5f, 1, 0), V(0.5f, 1, 0)};
    jxgl::SegmentAabbSat sat{};
    sat.depth = FLT_MAX;
    sat.box = &box;
    sat.segment = &onFace;
    EXPECT_TRUE(jxgl::SegmentAabbSeparation(sat));
    S_FLOAT_VECTOR4 a, b;
    EXPECT_FALSE(jxgl::SegmentAabbQuery(&a, &b, box, onFace));

    const jxgl::Segment through{V(-3, 0.2f, 0.1f), V(3, 0.2f, 0.1f)};
    sat.segment = &through;
    ASSERT_TRUE(jxgl::SegmentAabbSeparation(sat));
    EXPECT_NE(jxgl::SegmentAabbPenetrationAxis(sat), 3) << "x × h is dropped for a segment along x";

    const jxgl::Segment centred{V(0, -3, 0), V(0, 3, 0)};
    sat.segment = &centred;
    jxgl::SegmentAabbSeparation(sat);
    ExpectNear3(jxgl::SegmentAabbAxisNormal(sat, 0), V(-1, 0, 0), 0.0f, "zero offset");

    // A zero-length segment is a point: inside the box it overlaps, outside it measures apart.
    const jxgl::Segment point{V(0.5f, 0, 0), V(0.5f, 0, 0)};
    EXPECT_FALSE(jxgl::SegmentAabbQuery(&a, &b, box, point));
    EXPECT_FALSE(jxgl::IsVector4NaN(&a));
    const jxgl::Segment outside{V(3, 0, 0), V(3, 0, 0)};
    ASSERT_TRUE(jxgl::SegmentAabbQuery(&a, &b, box, outside));
    ExpectNear3(a, V(1, 0, 0), 0.0f, "box point");
}

TEST(SegmentCapsulePairs, CrossingSegmentsTouchWithTheirPlaneNormal) {
    const jxgl::Segment a{V(-1, 0, -1), V(1, 0, 1)}, b{V(-1, 0, 1), V(1, 0, -1)};
    S_FLOAT_VECTOR4 p, q, n;
    EXPECT_FALSE(jxgl::SegmentSegmentClosestPoints({&a, &b}, &p, &q, &n));
    EXPECT_NEAR(std::fabs(n.y), 1.0f, 1e-6f);
    EXPECT_TRUE(jxgl::SegmentsTouch(a, b));
    const jxgl::Segment point{V(0, 0, 0), V(0, 0, 0)};
    EXPECT_TRUE(jxgl::SegmentsTouch(a, point)) << "a zero-length segment on the other";
    EXPECT_FALSE(jxgl::SegmentSegmentClosestPoints({&point, &a}, &p, &q, &n));
    EXPECT_FALSE(jxgl::IsVector4NaN(&n));
}

TEST(SegmentCapsulePairs, CapsulePairsAtTheRadiusSumAndDegenerateNormals) {
    const auto a = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 0, 0), V(1, 0, 0), 1.0f, 1.0f);
    const auto apart = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 2.0001f, 0), V(1, 0, 0), 1.0f, 1.0f);
    const auto touching = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 2, 0), V(1, 0, 0), 1.0f, 1.0f);
    S_FLOAT_VECTOR4 p, q, n;
    ASSERT_TRUE(jxgl::CapsuleCapsuleClosestPoints(&p, &q, a, apart));
    EXPECT_NEAR(q.y - p.y, 0.0001f, 2e-5f);
    EXPECT_TRUE(jxgl::CapsuleCapsuleOverlap(a, touching));

    const auto crossing = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 0, 0), V(0, 0, 1), 1.0f, 0.5f);
    ASSERT_TRUE(jxgl::CapsuleCapsulePenetration(&p, &q, a, crossing, &n));
    EXPECT_NEAR(std::fabs(n.y), 1.0f, 1e-6f) << "from the axes' cross product";
    ASSERT_TRUE(jxgl::CapsuleCapsulePenetration(&p, &q, a, a, &n));
    S_FLOAT_VECTOR4 perp;
    jxgl::MakePerpendicularVector(&perp, &a.axis);
    ExpectNear3(n, jxgl::GeoNegate3(perp), 1e-6f, "equal axes");

    // Half length 0: two spheres.
    const auto ball = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 3, 0), V(0, 1, 0), 0.0f, 0.5f);
    const auto ball2 = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 3.8f, 0), V(0, 1, 0), 0.0f, 0.5f);
    EXPECT_TRUE(jxgl::CapsuleCapsuleOverlap(ball, ball2));
    ASSERT_TRUE(jxgl::CapsuleCapsuleClosestPoints(&p, &q, ball, a));
    ExpectNear3(p, V(0, 2.5f, 0), 1e-5f, "ball surface");
    ExpectNear3(q, V(0, 1, 0), 1e-5f, "capsule surface");
}

TEST(SegmentCapsulePairs, TriangleCapsuleOverlapByRadius) {
    const jxgl::Triangle tri = jxgl::TriangleFromPoints(V(0, 0, 0), V(0, 0, 3), V(3, 0, 0));
    const auto fat = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0.8f, 0.5f, 0.8f), V(1, 0, 0), 0.2f, 0.6f);
    const auto thin = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0.8f, 0.5f, 0.8f), V(1, 0, 0), 0.2f, 0.4f);
    EXPECT_TRUE(jxgl::TriangleCapsuleOverlap(tri, fat));
    EXPECT_FALSE(jxgl::TriangleCapsuleOverlap(tri, thin));
}

} // namespace segment_capsule_pairs_test

// Convex primitive pair queries over the portal solver.
#include "engine/physics/geometry/pairs/convex_pairs.h"

#include "engine/physics/geometry/hull/convex_hull.h"
#include "engine/physics/geometry/pairs/convex_frame.h"
#include "engine/physics/geometry/primitive_queries.h"

namespace jxgl {

namespace convex_pairs {

template <typename Record>
bool Closest(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Record& other, const ConvexPrimitive& convex) {
    CPortalSolver solver;
    return convex_frame::InConvexFrame(other, convex, solver, [&](CPortalSolver& s) {
        if (!s.FindClosestPoints()) return false;
        outA = convex_frame::ToWorldPoint(convex, s.pointA);
        outB = convex_frame::ToWorldPoint(convex, s.pointB);
        return true;
    });
}

template <typename Record>
bool Penetration(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Record& other, const ConvexPrimitive& convex,
                 S_FLOAT_VECTOR4* normalOut) {
    CPortalSolver solver;
    return convex_frame::InConvexFrame(other, convex, solver, [&](CPortalSolver& s) {
        S_FLOAT_VECTOR4 normal{};
        if (!s.Penetrate(normalOut != nullptr ? &normal : nullptr)) return false;
        outA = convex_frame::ToWorldPoint(convex, s.pointA);
        outB = convex_frame::ToWorldPoint(convex, s.pointB);
        if (normalOut != nullptr) *normalOut = convex_frame::ToWorldNormal(convex, normal);
        return true;
    });
}

template <typename Record>
bool Overlap(const Record& other, const ConvexPrimitive& convex) {
    CPortalSolver solver;
    return convex_frame::InConvexFrame(other, convex, solver, [](CPortalSolver& s) { return s.Overlaps(); });
}

bool HasInverse(const ConvexPrimitive& convex) {
    S_FLOAT_MATRIX44 inverse;
    return InvertAffineMatrix(&inverse, &convex.placement);
}

// pA + r·unit(d), with unit(d).w = d.w.
S_FLOAT_VECTOR4 PushOut(const S_FLOAT_VECTOR4& pA, const S_FLOAT_VECTOR4& d, float r, S_FLOAT_VECTOR4* unitOut) {
    const float length = GeoLength(d);
    const S_FLOAT_VECTOR4 u{d.x / length, d.y / length, d.z / length, d.w};
    if (unitOut != nullptr) *unitOut = u;
    return GeoMulAdd(pA, u, r);
}

} // namespace convex_pairs

bool ObbConvexClosestPoints(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Obb& box, const ConvexPrimitive& convex) {
    return convex_pairs::Closest(outA, outB, box, convex);
}
bool AabbConvexClosestPoints(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Aabb& box, const ConvexPrimitive& convex) {
    return convex_pairs::Closest(outA, outB, ObbFromAabb(box), convex);
}
bool CylinderConvexClosestPoints(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Cylinder& cylinder,
                                 const ConvexPrimitive& convex) {
    return convex_pairs::Closest(outA, outB, cylinder, convex);
}
bool SegmentConvexClosestPoints(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Segment& segment,
                                const ConvexPrimitive& convex) {
    return convex_pairs::Closest(outA, outB, segment, convex);
}
bool TriangleConvexClosestPoints(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Triangle& triangle,
                                 const ConvexPrimitive& convex) {
    return convex_pairs::Closest(outA, outB, triangle, convex);
}
bool ConvexConvexClosestPoints(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const ConvexPrimitive& first,
                               const ConvexPrimitive& convex) {
    return convex_pairs::Closest(outA, outB, first, convex);
}
bool ConvexAabbClosestPoints(S_FLOAT_VECTOR4& outConvex, S_FLOAT_VECTOR4& outBox, const ConvexPrimitive& convex,
                             const Aabb& box) {
    return AabbConvexClosestPoints(outBox, outConvex, box, convex);
}
bool ConvexTriangleClosestPoints(S_FLOAT_VECTOR4& outConvex, S_FLOAT_VECTOR4& outTriangle,
                                 const ConvexPrimitive& convex, const Triangle& triangle) {
    return TriangleConvexClosestPoints(outTriangle, outConvex, triangle, convex);
}

bool CapsuleConvexClosestPoints(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Capsule& capsule,
                                const ConvexPrimitive& convex) {
    const Segment axis = CapsuleGetSegment(capsule);
    if (ConvexContainsPoint(convex, axis.p0) || ConvexContainsPoint(convex, axis.p1)) return false;
    S_FLOAT_VECTOR4 pA, pB;
    if (!SegmentConvexClosestPoints(pA, pB, axis, convex)) return false;
    const S_FLOAT_VECTOR4 d = GeoSub(pB, pA);
    if (!(GeoLengthSquared(d) - capsule.radius * capsule.radius >= GeometrySmallTolerance)) return false;
    outA = convex_pairs::PushOut(pA, d, capsule.radius, nullptr);
    outB = pB;
    return true;
}

bool ObbConvexPenetration(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Obb& box, const ConvexPrimitive& convex,
                          S_FLOAT_VECTOR4* normalOut) {
    return convex_pairs::Penetration(outA, outB, box, convex, normalOut);
}
bool CylinderConvexPenetration(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Cylinder& cylinder,
                               const ConvexPrimitive& convex, S_FLOAT_VECTOR4* normalOut) {
    return convex_pairs::Penetration(outA, outB, cylinder, convex, normalOut);
}
bool TriangleConvexPenetration(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Triangle& triangle,
                               const ConvexPrimitive& convex, S_FLOAT_VECTOR4* normalOut) {
    return convex_pairs::Penetration(outA, outB, triangle, convex, normalOut);
}
bool ConvexConvexPenetration(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const ConvexPrimitive& first,
                             const ConvexPrimitive& convex, S_FLOAT_VECTOR4* normalOut) {
    return convex_pairs::Penetration(outA, outB, first, convex, normalOut);
}
bool ConvexTrianglePenetration(S_FLOAT_VECTOR4& outConvex, S_FLOAT_VECTOR4& outTriangle, const ConvexPrimitive& convex,
                               const Triangle& triangle, S_FLOAT_VECTOR4* normalOut) {
    if (!TriangleConvexPenetration(outTriangle, outConvex, triangle, convex, normalOut)) return false;
    if (normalOut != nullptr) *normalOut = GeoNegate3(*normalOut);
    return true;
}

bool SegmentConvexPenetration(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Segment& segment,
                              const ConvexPrimitive& convex) {
    CPortalSolver solver;
    bool hit = false;
    const bool ran = convex_frame::InConvexFrame(segment, convex, solver, [&](CPortalSolver& s) {
        hit = s.Penetrate(nullptr);
        if (!hit) s.RefineClosestPoints();
        outA = convex_frame::ToWorldPoint(convex, s.pointA);
        outB = convex_frame::ToWorldPoint(convex, s.pointB);
        return true;
    });
    return ran && hit;
}

bool CapsuleConvexPenetration(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Capsule& capsule,
                              const ConvexPrimitive& convex, S_FLOAT_VECTOR4* normalOut) {
    if (!convex_pairs::HasInverse(convex)) return false;
    const float r = capsule.radius;
    S_FLOAT_VECTOR4 pA, pB, normal;
    const bool hit = SegmentConvexPenetration(pA, pB, CapsuleGetSegment(capsule), convex);
    if (PointsEqualWithin(pA, pB, GeometryTolerance)) {
        S_FLOAT_VECTOR4 onConvex;
        ConvexClosestPoint(convex, onConvex, GeoWithW(pA, 0.0f), nullptr);
        const S_FLOAT_VECTOR4 onCapsule = CapsuleClosestSurfacePoint(capsule, GeoWithW(pB, 0.0f));
        outA = GeoWithW(onCapsule, 1.0f);
        outB = GeoWithW(onConvex, 1.0f);
        if (normalOut != nullptr) {
            S_FLOAT_VECTOR4 n = GeoSub(onCapsule, onConvex);
            if (GeoNearZero3(n, GeometryTolerance)) n = GeoSub(GeoWithW(convex.placement.r[3], 0.0f), capsule.centre);
            const float length = GeoLength(n);
            *normalOut = {n.x / length, n.y / length, n.z / length, 0.0f};
        }
        return true;
    }
    if (hit) {
        outA = convex_pairs::PushOut(pA, GeoSub(pA, pB), r, &normal);
    } else {
        const S_FLOAT_VECTOR4 d = GeoSub(pB, pA);
        if (!(GeoLengthSquared(d) - r * r < GeometrySmallTolerance)) return false;
        outA = convex_pairs::PushOut(pA, d, r, &normal);
    }
    outB = pB;
    if (normalOut != nullptr) *normalOut = normal;
    return true;
}

bool ObbOverlapsConvex(const Obb& box, const ConvexPrimitive& convex) { return convex_pairs::Overlap(box, convex); }
bool AabbOverlapsConvex(const Aabb& box, const ConvexPrimitive& convex) {
    return convex_pairs::Overlap(ObbFromAabb(box), convex);
}
bool CylinderOverlapsConvex(const Cylinder& cylinder, const ConvexPrimitive& convex) {
    return convex_pairs::Overlap(cylinder, convex);
}
bool TriangleOverlapsConvex(const Triangle& triangle, const ConvexPrimitive& convex) {
    return convex_pairs::Overlap(triangle, convex);
}
bool ConvexOverlapsConvex(const ConvexPrimitive& first, const ConvexPrimitive& convex) {
    return convex_pairs::Overlap(first, convex);
}
bool ConvexOverlapsAabb(const ConvexPrimitive& convex, const Aabb& box) { return AabbOverlapsConvex(box, convex); }
bool ConvexOverlapsTriangle(const ConvexPrimitive& convex, const Triangle& triangle) {
    return TriangleOverlapsConvex(triangle, convex);
}

bool CapsuleOverlapsConvex(const Capsule& capsule, const ConvexPrimitive& convex) {
    if (!convex_pairs::HasInverse(convex)) return false;
    const Segment axis = CapsuleGetSegment(capsule);
    if (ConvexContainsPoint(convex, axis.p0) || ConvexContainsPoint(convex, axis.p1)) return true;
    S_FLOAT_VECTOR4 pA, pB;
    if (!SegmentConvexClosestPoints(pA, pB, axis, convex)) return true;
    return GeoLengthSquared(GeoSub(pB, pA)) - capsule.radius * capsule.radius < GeometrySmallTolerance;
}

} // namespace jxgl

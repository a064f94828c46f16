// Segment and capsule pair queries.
#include "engine/physics/geometry/segment_capsule_pairs.h"

#include "engine/core/math/math_kernels.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "engine/physics/geometry/ray_cast.h"
#include "engine/physics/geometry/ray_closest_points.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace jxgl {

namespace segment_capsule_pairs {

S_FLOAT_VECTOR4 Unit(const S_FLOAT_VECTOR4& v) { return GeoWithW(GeoScale(v, 1.0f / GeoLength(v)), 0.0f); }
S_FLOAT_VECTOR4 Point1(const S_FLOAT_VECTOR4& v) { return GeoWithW(v, 1.0f); }

S_FLOAT_VECTOR4 Perpendicular(const S_FLOAT_VECTOR4& v) {
    S_FLOAT_VECTOR4 out;
    MakePerpendicularVector(&out, &v);
    return out;
}

// The answer of a segment query against the other primitive of a capsule pair.
struct SegmentAnswer {
    bool apart;
    S_FLOAT_VECTOR4 other;    // point on the box or triangle
    S_FLOAT_VECTOR4 onSegment;
};

SegmentAnswer AabbSegment(const Aabb& box, const Segment& s) {
    SegmentAnswer a;
    a.apart = SegmentAabbQuery(&a.other, &a.onSegment, box, s);
    return a;
}

SegmentAnswer ObbSegment(const Obb& box, const Segment& s) {
    ObbSegmentQuery query;
    ObbSegmentQuerySetup(query, box, s);
    SegmentAnswer a;
    a.apart = ObbSegmentQueryRun(query, &a.other, &a.onSegment);
    return a;
}

SegmentAnswer TriangleSegment(const Triangle& tri, const Segment& s) {
    SegmentAnswer a;
    a.apart = TriangleSegmentClosestPoints(&a.other, &a.onSegment, tri, s);
    return a;
}

bool CapsuleClosest(const SegmentAnswer& a, const Capsule& capsule, S_FLOAT_VECTOR4* outOther,
                    S_FLOAT_VECTOR4* outCapsule) {
    if (!a.apart || CapsuleContainsPoint(capsule, a.other)) return false;
    *outOther = Point1(a.other);
    *outCapsule = Point1(GeoMulAdd(a.onSegment, Unit(GeoSub(a.other, a.onSegment)), capsule.radius));
    return true;
}

bool CapsuleOverlap(const SegmentAnswer& a, const Capsule& capsule) {
    return !a.apart || CapsuleContainsPoint(capsule, a.other);
}

// Penetration of a capsule with the primitive whose centre is given; `fallback` is the
// direction used when the segment passes exactly through that centre.
bool CapsulePenetration(const SegmentAnswer& a, const Capsule& capsule, const S_FLOAT_VECTOR4& centre,
                        const S_FLOAT_VECTOR4& fallback, S_FLOAT_VECTOR4* outOther, S_FLOAT_VECTOR4* outCapsule,
                        S_FLOAT_VECTOR4* normalOut) {
    const Segment s = CapsuleGetSegment(capsule);
    S_FLOAT_VECTOR4 dir;
    float sign;
    if (!PointsEqualWithin(a.other, a.onSegment, GeometryTolerance)) {
        dir = GeoSub(a.other, a.onSegment);
        sign = a.apart ? 1.0f : -1.0f;
    } else {
        dir = GeoSub(SegmentClosestPoint(s, centre), centre);
        if (GeoNearZero3(dir, GeometrySmallTolerance)) dir = fallback;
        sign = -1.0f;
    }
    const S_FLOAT_VECTOR4 u = Unit(dir);
    const S_FLOAT_VECTOR4 onCapsule = Point1(GeoMulAdd(a.onSegment, u, sign * capsule.radius));
    if (a.apart && !CapsuleContainsPoint(capsule, a.other)) return false;
    *outOther = Point1(a.other);
    *outCapsule = onCapsule;
    if (normalOut != nullptr) {
        S_FLOAT_VECTOR4 n;
        if (PointsEqualWithin(a.other, onCapsule, GeometryTolerance)) {
            n = Unit(GeoSub(SegmentClosestPoint(s, onCapsule), onCapsule));
        } else {
            n = GeoScale(u, -sign);
            if (GeoDot(GeoSub(a.other, onCapsule), n) < 0.0f) n = GeoNegate3(n);
        }
        *normalOut = GeoWithW(n, 0.0f);
    }
    return true;
}

// Exchanges the two outputs of a pair query and, when given, negates its normal.
void Mirror(S_FLOAT_VECTOR4* first, S_FLOAT_VECTOR4* second, S_FLOAT_VECTOR4* normal) {
    const S_FLOAT_VECTOR4 t = *first;
    *first = *second;
    *second = t;
    if (normal != nullptr) *normal = GeoNegate3(*normal);
}

} // namespace segment_capsule_pairs

using segment_capsule_pairs::Point1;
using segment_capsule_pairs::Unit;

// --- segment against box ---------------------------------------------------------------------

bool SegmentAabbSeparation(SegmentAabbSat& sat) {
    const Segment& s = *sat.segment;
    const Aabb& box = *sat.box;
    const S_FLOAT_VECTOR4 mid = GeoScale(GeoAdd(s.p0, s.p1), 0.5f);
    const S_FLOAT_VECTOR4 centre = GeoScale(GeoAdd(box.max, box.min), 0.5f);
    const S_FLOAT_VECTOR4 m = GeoSub(mid, centre), h = GeoSub(s.p1, mid), e = GeoSub(box.max, centre);
    sat.offset = m;
    sat.half = h;
    const float ahx = std::fabs(h.x), ahy = std::fabs(h.y), ahz = std::fabs(h.z);
    float* sep = sat.separations;
    sep[0] = std::fabs(m.x) - (e.x + ahx);
    sep[1] = std::fabs(m.y) - (e.y + ahy);
    sep[2] = std::fabs(m.z) - (e.z + ahz);
    sep[3] = std::fabs(m.z * h.y - m.y * h.z) - (e.y * ahz + e.z * ahy);
    sep[4] = std::fabs(m.x * h.z - m.z * h.x) - (e.x * ahz + e.z * ahx);
    sep[5] = std::fabs(m.y * h.x - m.x * h.y) - (e.x * ahy + e.y * ahx);
    for (int k = 0; k < 6; ++k) {
        if (sep[k] > 0.0f) return false;
    }
    return true;
}

int SegmentAabbPenetrationAxis(SegmentAabbSat& sat) {
    float* sep = sat.separations;
    const float length = GeoLength(sat.half);
    if (length > 0.0f) {
        for (int k = 3; k < 6; ++k) sep[k] /= length;
        const S_FLOAT_VECTOR4 u = GeoScale(sat.half, 1.0f / length);
        const auto along = [](float c) { return std::fabs(c) >= 0.9f && std::fabs(c) <= 1.1f; };
        if (along(u.x)) {
            sep[3] = -FLT_MAX;
        } else if (along(u.y)) {
            sep[4] = -FLT_MAX;
        } else if (along(u.z)) {
            sep[5] = -FLT_MAX;
        }
    } else {
        // A point has no edge axes.
        sep[3] = sep[4] = sep[5] = -FLT_MAX;
    }
    int axis = 6;
    float best = -FLT_MAX;
    for (int k = 0; k < 6; ++k) {
        if (sep[k] > best) {
            best = sep[k];
            axis = k;
        }
    }
    sat.depth = -best;
    return axis;
}

S_FLOAT_VECTOR4 SegmentAabbAxisNormal(const SegmentAabbSat& sat, int axis) {
    if (axis < 3) {
        S_FLOAT_VECTOR4 n{0, 0, 0, 0};
        (&n.x)[axis] = (&sat.offset.x)[axis] > 0.0f ? 1.0f : -1.0f;
        return n;
    }
    if (axis > 5) return {0, 1, 0, 0};
    const S_FLOAT_VECTOR4 u = Unit(sat.half);
    S_FLOAT_VECTOR4 n = axis == 3 ? S_FLOAT_VECTOR4{0, u.z, -u.y, 0}
                        : axis == 4 ? S_FLOAT_VECTOR4{-u.z, 0, u.x, 0}
                                    : S_FLOAT_VECTOR4{u.y, -u.x, 0, 0};
    if (!(GeoDot(n, sat.offset) > 0.0f)) n = GeoNegate3(n);
    return Unit(n);
}

void SegmentAabbPenetration(SegmentAabbSat& sat, S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outSegment,
                            S_FLOAT_VECTOR4* normalOut) {
    const int axis = SegmentAabbPenetrationAxis(sat);
    const S_FLOAT_VECTOR4 n = SegmentAabbAxisNormal(sat, axis);
    const Aabb& box = *sat.box;
    const Segment& s = *sat.segment;
    const float L = GeoLength(GeoSub(box.max, box.min));
    if (axis >= 3 && axis <= 5) {
        const Segment moved{GeoMulAdd(s.p0, n, L), GeoMulAdd(s.p1, n, L)};
        S_FLOAT_VECTOR4 onMoved;
        SegmentAabbClosestPointsApart(outBox, &onMoved, box, moved);
        *outSegment = Point1(SegmentClosestPoint(s, *outBox));
    } else {
        const S_FLOAT_VECTOR4& end = GeoDot(n, s.p1) < GeoDot(n, s.p0) ? s.p1 : s.p0;
        const S_FLOAT_VECTOR4 q = AabbContainsPointTolerant(box, end) ? end : AabbClosestPoint(box, end);
        *outSegment = Point1(q);
        *outBox = Point1(GeoMulAdd(q, n, sat.depth));
    }
    *outBox = Point1(*outBox);
    if (normalOut != nullptr) *normalOut = n;
}

void SegmentAabbClosestPointsApart(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outSegment, const Aabb& box,
                                   const Segment& segment) {
    // The squared distance from p(t) = p0 + t·d to the box is convex in t and quadratic between
    // the parameters where p(t) crosses a face plane: minimise each piece in closed form, in
    // double precision, and keep the best.
    const double p0[3] = {segment.p0.x, segment.p0.y, segment.p0.z};
    const double d[3] = {double(segment.p1.x) - p0[0], double(segment.p1.y) - p0[1], double(segment.p1.z) - p0[2]};
    const double lo[3] = {box.min.x, box.min.y, box.min.z}, hi[3] = {box.max.x, box.max.y, box.max.z};
    double cuts[8] = {0.0, 1.0};
    int count = 2;
    for (int k = 0; k < 3; ++k) {
        if (d[k] == 0.0) continue;
        for (const double plane : {lo[k], hi[k]}) {
            const double t = (plane - p0[k]) / d[k];
            if (t > 0.0 && t < 1.0) cuts[count++] = t;
        }
    }
    std::sort(cuts, cuts + count);
    const auto gap = [&](double t, double* point, double* onBox) {
        double sum = 0.0;
        for (int k = 0; k < 3; ++k) {
            point[k] = p0[k] + t * d[k];
            onBox[k] = std::clamp(point[k], lo[k], hi[k]);
            sum += (point[k] - onBox[k]) * (point[k] - onBox[k]);
        }
        return sum;
    };
    double best = DBL_MAX, bestPoint[3] = {p0[0], p0[1], p0[2]}, bestBox[3] = {};
    for (int i = 0; i + 1 < count; ++i) {
        const double a = cuts[i], b = cuts[i + 1], mid = 0.5 * (a + b);
        double slope = 0.0, offset = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double x = p0[k] + mid * d[k];
            const double target = x < lo[k] ? lo[k] : x > hi[k] ? hi[k] : x;
            if (target == x) continue;  // inside this slab over the whole piece
            slope += d[k] * d[k];
            offset += d[k] * (p0[k] - target);
        }
        const double t = slope > 0.0 ? std::clamp(-offset / slope, a, b) : a;
        double point[3], onBox[3];
        const double g = gap(t, point, onBox);
        if (g < best) {
            best = g;
            std::copy(point, point + 3, bestPoint);
            std::copy(onBox, onBox + 3, bestBox);
        }
    }
    *outSegment = {float(bestPoint[0]), float(bestPoint[1]), float(bestPoint[2]), 1.0f};
    *outBox = {float(bestBox[0]), float(bestBox[1]), float(bestBox[2]), 1.0f};
}

bool SegmentAabbQuery(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outSegment, const Aabb& box, const Segment& segment) {
    SegmentAabbSat sat{};
    sat.depth = FLT_MAX;
    sat.box = &box;
    sat.segment = &segment;
    if (SegmentAabbSeparation(sat)) {
        SegmentAabbPenetration(sat, outBox, outSegment, nullptr);
        return false;
    }
    SegmentAabbClosestPointsApart(outBox, outSegment, box, segment);
    return true;
}

void ObbSegmentQuerySetup(ObbSegmentQuery& query, const Obb& box, const Segment& segment) {
    const S_FLOAT_VECTOR4& h = box.halfExtents;
    query.localBox = {{h.x, h.y, h.z, 0.0f}, {-h.x, -h.y, -h.z, 0.0f}};
    AabbEnsureNonEmpty(query.localBox);
    query.localSegment = {ObbWorldToLocalPoint(box, segment.p0), ObbWorldToLocalPoint(box, segment.p1)};
    query.box = &box;
    query.segment = &segment;
}

bool ObbSegmentQueryRun(ObbSegmentQuery& query, S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outSegment) {
    S_FLOAT_VECTOR4 b, s;
    const bool apart = SegmentAabbQuery(&b, &s, query.localBox, query.localSegment);
    *outBox = Point1(ObbLocalToWorldPoint(*query.box, b));
    *outSegment = Point1(ObbLocalToWorldPoint(*query.box, s));
    return apart;
}

// --- segment against segment and triangle ----------------------------------------------------

bool SegmentSegmentClosestPoints(const SegmentPair& pair, S_FLOAT_VECTOR4* outFirst, S_FLOAT_VECTOR4* outSecond,
                                 S_FLOAT_VECTOR4* normalOut) {
    const Segment &first = *pair.first, &second = *pair.second;
    const S_FLOAT_VECTOR4 e = GeoWithW(GeoSub(second.p1, second.p0), 0.0f);
    const float L = GeoLength(e);
    S_FLOAT_VECTOR4 g{0, 0, 0, 0};
    if (L > 0.0f) {
        g = GeoScale(e, 1.0f / L);
        float t = 0.0f;
        SegmentClosestPointToRay(outFirst, &t, first, {second.p0, g});
        if (t == 0.0f) {
            *outSecond = second.p0;
        } else if (t > L) {
            *outSecond = second.p1;
            *outFirst = SegmentClosestPoint(first, second.p1);
        } else {
            *outSecond = GeoMulAdd(second.p0, g, t);
        }
    } else {  // the second segment is a point
        *outSecond = second.p0;
        *outFirst = SegmentClosestPoint(first, second.p0);
    }
    *outFirst = Point1(*outFirst);
    *outSecond = Point1(*outSecond);
    const float tol = L * GeometrySmallTolerance;
    if (!PointsEqualWithin(*outFirst, *outSecond, tol)) return true;
    if (normalOut != nullptr) {
        const S_FLOAT_VECTOR4 firstDirection = GeoWithW(GeoSub(first.p1, first.p0), 0.0f);
        const S_FLOAT_VECTOR4 cross = GeoCross(firstDirection, g);
        S_FLOAT_VECTOR4 n;
        if (!GeoNearZero3(cross, tol)) {
            n = Unit(cross);
        } else if (L > 0.0f) {
            n = segment_capsule_pairs::Perpendicular(g);
        } else if (GeoLengthSquared(firstDirection) > 0.0f) {
            n = segment_capsule_pairs::Perpendicular(firstDirection);
        } else {
            n = {0, 1, 0, 0};  // two points: any direction serves
        }
        *normalOut = n;
    }
    return false;
}

bool SegmentsTouch(const Segment& first, const Segment& second) {
    S_FLOAT_VECTOR4 a, b;
    return !SegmentSegmentClosestPoints({&first, &second}, &a, &b, nullptr);
}

bool SegmentCrossesTriangle(const Segment& segment, const Triangle& triangle) {
    const float d0 = PlaneDistance(triangle.plane, segment.p0), d1 = PlaneDistance(triangle.plane, segment.p1);
    if (d0 * d1 > 0.0f) return false;
    const S_FLOAT_VECTOR4 e = GeoWithW(GeoSub(segment.p1, segment.p0), 0.0f);
    const float L = GeoLength(e);
    if (!(L > 0.0f)) return TriangleContainsPoint(triangle, segment.p0);
    S_FLOAT_VECTOR4 point, normal;
    return RayIntersectTriangleShape(&point, &normal, triangle, {segment.p0, GeoScale(e, 1.0f / L)});
}

bool TriangleSegmentClosestPoints(S_FLOAT_VECTOR4* outTriangle, S_FLOAT_VECTOR4* outSegment, const Triangle& triangle,
                                  const Segment& segment) {
    float best = FLT_MAX;
    const Segment edges[3] = {{triangle.b, triangle.a}, {triangle.c, triangle.b}, {triangle.a, triangle.c}};
    for (const Segment& edge : edges) {
        S_FLOAT_VECTOR4 onEdge, onSegment;
        SegmentSegmentClosestPoints({&edge, &segment}, &onEdge, &onSegment, nullptr);
        const float d = GeoLengthSquared(GeoSub(onEdge, onSegment));
        if (d < best) {
            *outTriangle = onEdge;
            *outSegment = onSegment;
            best = d;
        }
    }
    for (const S_FLOAT_VECTOR4* end : {&segment.p0, &segment.p1}) {
        const S_FLOAT_VECTOR4 projection = TriangleProjectPoint(triangle, *end);
        const float d = GeoLengthSquared(GeoSub(*end, projection));
        if (TriangleEdgesContainPoint(triangle, projection) && d < best) {
            *outTriangle = Point1(projection);
            *outSegment = Point1(*end);
            best = d;
        }
    }
    return !SegmentCrossesTriangle(segment, triangle);
}

// --- capsules ----------------------------------------------------------------------------------

bool AabbCapsuleClosestPoints(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outCapsule, const Aabb& box,
                              const Capsule& capsule) {
    return segment_capsule_pairs::CapsuleClosest(segment_capsule_pairs::AabbSegment(box, CapsuleGetSegment(capsule)),
                                                 capsule, outBox, outCapsule);
}

bool ObbCapsuleClosestPoints(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outCapsule, const Obb& box,
                             const Capsule& capsule) {
    return segment_capsule_pairs::CapsuleClosest(segment_capsule_pairs::ObbSegment(box, CapsuleGetSegment(capsule)),
                                                 capsule, outBox, outCapsule);
}

bool TriangleCapsuleClosestPoints(S_FLOAT_VECTOR4* outTriangle, S_FLOAT_VECTOR4* outCapsule, const Triangle& triangle,
                                  const Capsule& capsule) {
    return segment_capsule_pairs::CapsuleClosest(
        segment_capsule_pairs::TriangleSegment(triangle, CapsuleGetSegment(capsule)), capsule, outTriangle, outCapsule);
}

bool AabbCapsuleOverlap(const Aabb& box, const Capsule& capsule) {
    return segment_capsule_pairs::CapsuleOverlap(segment_capsule_pairs::AabbSegment(box, CapsuleGetSegment(capsule)),
                                                 capsule);
}

bool ObbCapsuleOverlap(const Obb& box, const Capsule& capsule) {
    return segment_capsule_pairs::CapsuleOverlap(segment_capsule_pairs::ObbSegment(box, CapsuleGetSegment(capsule)),
                                                 capsule);
}

bool TriangleCapsuleOverlap(const Triangle& triangle, const Capsule& capsule) {
    return segment_capsule_pairs::CapsuleOverlap(
        segment_capsule_pairs::TriangleSegment(triangle, CapsuleGetSegment(capsule)), capsule);
}

bool ObbCapsulePenetration(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outCapsule, const Obb& box,
                           const Capsule& capsule, S_FLOAT_VECTOR4* normalOut) {
    return segment_capsule_pairs::CapsulePenetration(
        segment_capsule_pairs::ObbSegment(box, CapsuleGetSegment(capsule)), capsule, box.centre,
        segment_capsule_pairs::Perpendicular(capsule.axis), outBox, outCapsule, normalOut);
}

bool TriangleCapsulePenetration(S_FLOAT_VECTOR4* outTriangle, S_FLOAT_VECTOR4* outCapsule, const Triangle& triangle,
                                const Capsule& capsule, S_FLOAT_VECTOR4* normalOut) {
    return segment_capsule_pairs::CapsulePenetration(
        segment_capsule_pairs::TriangleSegment(triangle, CapsuleGetSegment(capsule)), capsule,
        TriangleCentroid(triangle), PlaneNormal(triangle.plane), outTriangle, outCapsule, normalOut);
}

namespace segment_capsule_pairs {

// Closest points of the two axis segments widened by the radii; true when apart.
bool CapsuleCapsuleQuery(S_FLOAT_VECTOR4* outFirst, S_FLOAT_VECTOR4* outSecond, const Capsule& first,
                         const Capsule& second, S_FLOAT_VECTOR4* normalOut) {
    const Segment s1 = CapsuleGetSegment(first), s2 = CapsuleGetSegment(second);
    S_FLOAT_VECTOR4 a, b;
    SegmentSegmentClosestPoints({&s1, &s2}, &a, &b, nullptr);
    S_FLOAT_VECTOR4 d = GeoWithW(GeoSub(a, b), 0.0f);
    const float f = GeoLength(d);
    if (GeoNearZero3(d, GeometrySmallTolerance)) {
        d = GeoCross(first.axis, second.axis);
        if (GeoNearZero3(d, GeometrySmallTolerance)) d = Perpendicular(first.axis);
    }
    const S_FLOAT_VECTOR4 n = Unit(d);
    *outFirst = Point1(GeoMulAdd(a, n, -first.radius));
    *outSecond = Point1(GeoMulAdd(b, n, second.radius));
    if (f > first.radius + second.radius) return true;
    if (normalOut != nullptr) *normalOut = GeoNegate3(n);
    return false;
}

} // namespace segment_capsule_pairs

bool CapsuleCapsuleClosestPoints(S_FLOAT_VECTOR4* outFirst, S_FLOAT_VECTOR4* outSecond, const Capsule& first,
                                 const Capsule& second) {
    return segment_capsule_pairs::CapsuleCapsuleQuery(outFirst, outSecond, first, second, nullptr);
}

bool CapsuleCapsulePenetration(S_FLOAT_VECTOR4* outFirst, S_FLOAT_VECTOR4* outSecond, const Capsule& first,
                               const Capsule& second, S_FLOAT_VECTOR4* normalOut) {
    return !segment_capsule_pairs::CapsuleCapsuleQuery(outFirst, outSecond, first, second, normalOut);
}

bool CapsuleCapsuleOverlap(const Capsule& first, const Capsule& second) {
    S_FLOAT_VECTOR4 a, b;
    return !segment_capsule_pairs::CapsuleCapsuleQuery(&a, &b, first, second, nullptr);
}

// --- capsule-first forms -----------------------------------------------------------------------

bool CapsuleAabbClosestPoints(S_FLOAT_VECTOR4* outCapsule, S_FLOAT_VECTOR4* outBox, const Capsule& capsule,
                              const Aabb& box) {
    return AabbCapsuleClosestPoints(outBox, outCapsule, box, capsule);
}

bool CapsuleObbClosestPoints(S_FLOAT_VECTOR4* outCapsule, S_FLOAT_VECTOR4* outBox, const Capsule& capsule,
                             const Obb& box) {
    return ObbCapsuleClosestPoints(outBox, outCapsule, box, capsule);
}

bool CapsuleTriangleClosestPoints(S_FLOAT_VECTOR4* outCapsule, S_FLOAT_VECTOR4* outTriangle, const Capsule& capsule,
                                  const Triangle& triangle) {
    return TriangleCapsuleClosestPoints(outTriangle, outCapsule, triangle, capsule);
}

bool CapsuleObbPenetration(S_FLOAT_VECTOR4* outCapsule, S_FLOAT_VECTOR4* outBox, const Capsule& capsule,
                           const Obb& box, S_FLOAT_VECTOR4* normalOut) {
    if (!ObbCapsulePenetration(outBox, outCapsule, box, capsule, normalOut)) return false;
    if (normalOut != nullptr) *normalOut = GeoNegate3(*normalOut);
    return true;
}

bool CapsuleTrianglePenetration(S_FLOAT_VECTOR4* outCapsule, S_FLOAT_VECTOR4* outTriangle, const Capsule& capsule,
                                const Triangle& triangle, S_FLOAT_VECTOR4* normalOut) {
    if (!TriangleCapsulePenetration(outTriangle, outCapsule, triangle, capsule, normalOut)) return false;
    if (normalOut != nullptr) *normalOut = GeoNegate3(*normalOut);
    return true;
}

bool CapsuleAabbOverlap(const Capsule& capsule, const Aabb& box) { return AabbCapsuleOverlap(box, capsule); }
bool CapsuleObbOverlap(const Capsule& capsule, const Obb& box) { return ObbCapsuleOverlap(box, capsule); }
bool CapsuleTriangleOverlap(const Capsule& capsule, const Triangle& triangle) {
    return TriangleCapsuleOverlap(triangle, capsule);
}

} // namespace jxgl

// Cylinder pairs over the portal solver, and the one-contact builders.
#include "engine/physics/geometry/pairs/cylinder_pairs.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/pairs/contact_features.h"
#include "engine/physics/geometry/pairs/pair_contact.h"
#include "engine/physics/geometry/portal_solver.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/segment_capsule_pairs.h"
#include "engine/physics/geometry/support_shape.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace jxgl {

namespace cylinder_pairs {

enum class Run { kClosest, kPenetration, kOverlap };

template <typename SupportA, typename SupportB, typename RecordA, typename RecordB>
bool Solve(Run run, S_FLOAT_VECTOR4* outA, S_FLOAT_VECTOR4* outB, const RecordA& a, const RecordB& b,
           S_FLOAT_VECTOR4* normalOut) {
    const SupportA sa(&a);
    const SupportB sb(&b);
    CPortalSolver solver;
    solver.Begin(&sa, &sb);
    if (run == Run::kOverlap) return solver.Overlaps();
    S_FLOAT_VECTOR4 normal{};
    const bool answered = run == Run::kClosest ? solver.FindClosestPoints()
                                               : solver.Penetrate(normalOut != nullptr ? &normal : nullptr);
    if (!answered) return false;
    *outA = GeoWithW(solver.pointA, 1.0f);
    *outB = GeoWithW(solver.pointB, 1.0f);
    if (run == Run::kPenetration && normalOut != nullptr) *normalOut = normal;
    return true;
}

using CylSupport = CCylinderSupport;

S_FLOAT_VECTOR4 Unit(const S_FLOAT_VECTOR4& v) { return GeoWithW(GeoScale(v, 1.0f / GeoLength(v)), 0.0f); }

// The box's penetration points along the axis of the largest non-positive separation h
// (axis from the cylinder towards the box): the box point nearest the cylinder pushed back by
// 3h, the cylinder point h beyond it.
void ObbCylinderPenetrationPoints(S_FLOAT_VECTOR4& onBox, S_FLOAT_VECTOR4& onCylinder, const Obb& box,
                                  const Cylinder& cylinder, const S_FLOAT_VECTOR4& axis, float h) {
    const S_FLOAT_VECTOR4 away = GeoMulAdd(cylinder.centre, axis, 3.0f * h);
    S_FLOAT_VECTOR4 p = ObbClosestPoint(box, away);
    p = ObbClosestPoint(box, CylinderClosestSurfacePoint(cylinder, p));
    onBox = p;
    onCylinder = GeoMulAdd(p, axis, -h);
}

// The side a capsule end leaves the cylinder by: the cap (plus or minus) and the depth.
struct CapExit {
    bool found = false;
    bool plus = false;
    float depth = 0.0f;
    const S_FLOAT_VECTOR4* end = nullptr;
};

CapExit ChooseCapExit(const Cylinder& cylinder, const Segment& s) {
    const Plane plus = AxisShapeGetCapPlane(cylinder, true), minus = AxisShapeGetCapPlane(cylinder, false);
    const bool in0 = CylinderContainsPoint(cylinder, s.p0), in1 = CylinderContainsPoint(cylinder, s.p1);
    CapExit exit;
    const auto take = [&](bool toPlus, float depth, const S_FLOAT_VECTOR4& end) {
        exit = {true, toPlus, depth, &end};
    };
    if (in0 && in1) {
        const float C = std::fabs(PlaneDistance(plus, s.p0)), A = std::fabs(PlaneDistance(plus, s.p1));
        const float V = std::fabs(PlaneDistance(minus, s.p0)), G = std::fabs(PlaneDistance(minus, s.p1));
        const float t = cylinder.halfLength;
        if (C <= t && A < t) {
            C > A ? take(true, C, s.p0) : take(true, A, s.p1);
        } else if (V <= t && G < t) {
            V > G ? take(false, V, s.p0) : take(false, G, s.p1);
        } else if (C > t) {
            C < G ? take(true, C, s.p0) : take(false, G, s.p1);
        } else {
            A < V ? take(true, A, s.p1) : take(false, V, s.p0);
        }
    } else if (in0 != in1) {
        const S_FLOAT_VECTOR4& inside = in0 ? s.p0 : s.p1;
        const S_FLOAT_VECTOR4& outside = in0 ? s.p1 : s.p0;
        const float toPlus = std::fabs(PlaneDistance(plus, inside)), toMinus = std::fabs(PlaneDistance(minus, inside));
        if (std::fabs(GeoDot(GeoSub(s.p1, s.p0), cylinder.axis)) > GeometryTolerance) {
            const bool up = GeoDot(GeoSub(outside, inside), cylinder.axis) > 0.0f;
            take(up, up ? toPlus : toMinus, inside);
        } else {
            toPlus < toMinus ? take(true, toPlus, inside) : take(false, toMinus, inside);
        }
    }
    return exit;
}

// The exact distance of a segment and a solid cylinder, in double precision: the distance of
// the segment point p(t) to the cylinder is convex in t, so a golden-section search over
// [0, 1] finds its least value. Sets the nearest points and returns the distance.
double SegmentCylinderDistance(const Cylinder& cylinder, const Segment& s, S_FLOAT_VECTOR4& onCylinder,
                               S_FLOAT_VECTOR4& onSegment) {
    const double c[3] = {cylinder.centre.x, cylinder.centre.y, cylinder.centre.z};
    double a[3] = {cylinder.axis.x, cylinder.axis.y, cylinder.axis.z};
    const double al = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (al > 0.0) {
        for (double& v : a) v /= al;
    } else {
        a[0] = 0.0, a[1] = 1.0, a[2] = 0.0;
    }
    const double h = cylinder.halfLength, r = cylinder.radius;
    const double p0[3] = {s.p0.x, s.p0.y, s.p0.z};
    const double d[3] = {double(s.p1.x) - p0[0], double(s.p1.y) - p0[1], double(s.p1.z) - p0[2]};
    const auto nearest = [&](double t, double* point, double* onCyl) {
        double rel[3], along = 0.0;
        for (int k = 0; k < 3; ++k) {
            point[k] = p0[k] + t * d[k];
            rel[k] = point[k] - c[k];
            along += rel[k] * a[k];
        }
        double radial[3], rl = 0.0;
        for (int k = 0; k < 3; ++k) {
            radial[k] = rel[k] - along * a[k];
            rl += radial[k] * radial[k];
        }
        rl = std::sqrt(rl);
        const double scale = rl > r ? r / rl : 1.0;
        const double clamped = along < -h ? -h : along > h ? h : along;
        double gap = 0.0;
        for (int k = 0; k < 3; ++k) {
            onCyl[k] = c[k] + clamped * a[k] + radial[k] * scale;
            gap += (point[k] - onCyl[k]) * (point[k] - onCyl[k]);
        }
        return gap;
    };
    double point[3], onCyl[3];
    const double golden = 0.6180339887498949;
    double lo = 0.0, hi = 1.0;
    double x1 = hi - golden * (hi - lo), x2 = lo + golden * (hi - lo);
    double f1 = nearest(x1, point, onCyl), f2 = nearest(x2, point, onCyl);
    for (int i = 0; i < 80 && hi - lo > 1e-12; ++i) {
        if (f1 <= f2) {
            hi = x2, x2 = x1, f2 = f1;
            x1 = hi - golden * (hi - lo);
            f1 = nearest(x1, point, onCyl);
        } else {
            lo = x1, x1 = x2, f1 = f2;
            x2 = lo + golden * (hi - lo);
            f2 = nearest(x2, point, onCyl);
        }
    }
    // The ends are candidates too: the search never evaluates them exactly.
    double best = DBL_MAX, bestT = 0.0;
    for (const double t : {0.0, 1.0, 0.5 * (lo + hi)}) {
        const double g = nearest(t, point, onCyl);
        if (g < best) best = g, bestT = t;
    }
    nearest(bestT, point, onCyl);
    onSegment = {float(point[0]), float(point[1]), float(point[2]), 1.0f};
    onCylinder = {float(onCyl[0]), float(onCyl[1]), float(onCyl[2]), 1.0f};
    return std::sqrt(best);
}

// Whether the direction from the cylinder point a to the segment point b proves the capsule
// (the segment widened by r) apart: the gap the pair leaves along it (set in provenGap, a
// lower bound of the distance) exceeds the radius as the apart test asks (gap² − r² ≥
// GeometrySmallTolerance).
bool CapsuleApartProven(const Cylinder& cylinder, const Segment& s, float r, const S_FLOAT_VECTOR4& a,
                        const S_FLOAT_VECTOR4& b, float* provenGap) {
    const S_FLOAT_VECTOR4 v = GeoWithW(GeoSub(b, a), 0.0f);
    const float length = GeoLength(v);
    if (!(length > 0.0f)) return false;
    const S_FLOAT_VECTOR4 n = GeoScale(v, 1.0f / length);
    const float gap = std::fmin(GeoDot(n, s.p0), GeoDot(n, s.p1)) - GeoDot(n, CylinderSupport(cylinder, n));
    *provenGap = gap;
    return gap > 0.0f && gap * gap - r * r >= GeometrySmallTolerance;
}

// The cylinder and capsule-axis points of a pair and whether the capsule is apart: the
// solver's answer when a separating direction proves it, else the exact distance decides.
bool CylinderCapsuleApart(const Cylinder& cylinder, const Capsule& capsule, S_FLOAT_VECTOR4& onCylinder,
                          S_FLOAT_VECTOR4& onSegment) {
    const Segment s = CapsuleGetSegment(capsule);
    const float r = capsule.radius;
    float proven = 0.0f;
    if (CylinderSegmentClosestPoints(&onCylinder, &onSegment, cylinder, s) &&
        CapsuleApartProven(cylinder, s, r, onCylinder, onSegment, &proven) &&
        GeoLength(GeoSub(onSegment, onCylinder)) - proven <= GeometryTolerance) {
        return true;  // proven apart, and the solver's points are the closest within the tolerance
    }
    const double d = SegmentCylinderDistance(cylinder, s, onCylinder, onSegment);
    return d * d - double(r) * r >= GeometrySmallTolerance;
}

} // namespace cylinder_pairs

using cylinder_pairs::Run;
using cylinder_pairs::CylSupport;

Segment CylinderGetSegment(const Cylinder& cylinder) { return CapsuleGetSegment(cylinder); }

bool CylinderCylinderClosestPoints(S_FLOAT_VECTOR4* outFirst, S_FLOAT_VECTOR4* outSecond, const Cylinder& first,
                                   const Cylinder& second) {
    return cylinder_pairs::Solve<CylSupport, CylSupport>(Run::kClosest, outFirst, outSecond, first, second, nullptr);
}
bool CylinderCylinderPenetration(S_FLOAT_VECTOR4* outFirst, S_FLOAT_VECTOR4* outSecond, const Cylinder& first,
                                 const Cylinder& second, S_FLOAT_VECTOR4* normalOut) {
    return cylinder_pairs::Solve<CylSupport, CylSupport>(Run::kPenetration, outFirst, outSecond, first, second, normalOut);
}
bool CylinderCylinderOverlap(const Cylinder& first, const Cylinder& second) {
    return cylinder_pairs::Solve<CylSupport, CylSupport>(Run::kOverlap, nullptr, nullptr, first, second, nullptr);
}
bool CylinderSegmentClosestPoints(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outSegment, const Cylinder& cylinder,
                                  const Segment& segment) {
    return cylinder_pairs::Solve<CylSupport, CSegmentSupport>(Run::kClosest, outCylinder, outSegment, cylinder, segment,
                                                              nullptr);
}
bool CylinderSegmentPenetration(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outSegment, const Cylinder& cylinder,
                                const Segment& segment, S_FLOAT_VECTOR4* normalOut) {
    return cylinder_pairs::Solve<CylSupport, CSegmentSupport>(Run::kPenetration, outCylinder, outSegment, cylinder,
                                                              segment, normalOut);
}
bool CylinderCapsuleSolverPenetration(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outCapsule,
                                      const Cylinder& cylinder, const Capsule& capsule, S_FLOAT_VECTOR4* normalOut) {
    return cylinder_pairs::Solve<CylSupport, CCapsuleSupport>(Run::kPenetration, outCylinder, outCapsule, cylinder,
                                                              capsule, normalOut);
}
bool TriangleCylinderClosestPoints(S_FLOAT_VECTOR4* outTriangle, S_FLOAT_VECTOR4* outCylinder, const Triangle& triangle,
                                   const Cylinder& cylinder) {
    return cylinder_pairs::Solve<CTriangleSupport, CylSupport>(Run::kClosest, outTriangle, outCylinder, triangle,
                                                               cylinder, nullptr);
}
bool TriangleCylinderPenetration(S_FLOAT_VECTOR4* outTriangle, S_FLOAT_VECTOR4* outCylinder, const Triangle& triangle,
                                 const Cylinder& cylinder, S_FLOAT_VECTOR4* normalOut) {
    return cylinder_pairs::Solve<CTriangleSupport, CylSupport>(Run::kPenetration, outTriangle, outCylinder, triangle,
                                                               cylinder, normalOut);
}
bool TriangleCylinderOverlap(const Triangle& triangle, const Cylinder& cylinder) {
    return cylinder_pairs::Solve<CTriangleSupport, CylSupport>(Run::kOverlap, nullptr, nullptr, triangle, cylinder,
                                                               nullptr);
}
bool CylinderTriangleClosestPoints(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outTriangle, const Cylinder& cylinder,
                                   const Triangle& triangle) {
    return TriangleCylinderClosestPoints(outTriangle, outCylinder, triangle, cylinder);
}
bool CylinderTrianglePenetration(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outTriangle, const Cylinder& cylinder,
                                 const Triangle& triangle, S_FLOAT_VECTOR4* normalOut) {
    if (!TriangleCylinderPenetration(outTriangle, outCylinder, triangle, cylinder, normalOut)) return false;
    if (normalOut != nullptr) *normalOut = GeoNegate3(*normalOut);
    return true;
}

bool CylinderCapsuleClosestPoints(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outCapsule, const Cylinder& cylinder,
                                  const Capsule& capsule) {
    S_FLOAT_VECTOR4 a, b;
    if (!cylinder_pairs::CylinderCapsuleApart(cylinder, capsule, a, b)) return false;
    const S_FLOAT_VECTOR4 d = GeoWithW(GeoSub(a, b), 0.0f);
    *outCylinder = GeoWithW(a, 1.0f);
    *outCapsule = GeoWithW(GeoMulAdd(b, d, capsule.radius / GeoLength(d)), 1.0f);
    return true;
}

bool CylinderCapsuleOverlap(const Cylinder& cylinder, const Capsule& capsule) {
    S_FLOAT_VECTOR4 a, b;
    return !cylinder_pairs::CylinderCapsuleApart(cylinder, capsule, a, b);
}

int32_t ObbCapsuleContacts(CollisionContact& contact, const Obb& box, const Capsule& capsule) {
    return pair_contact::ContactOf<ObbCapsulePenetration, ObbContactFeature, CapsuleContactFeature>(
        contact, box, capsule);
}

int32_t CapsuleCapsuleContacts(CollisionContact& contact, const Capsule& first, const Capsule& second) {
    return pair_contact::ContactOf<CapsuleCapsulePenetration, CapsuleContactFeature, CapsuleContactFeature>(
        contact, first, second);
}

int32_t CylinderCylinderContacts(CollisionContact& contact, const Cylinder& first, const Cylinder& second) {
    return pair_contact::ContactOf<CylinderCylinderPenetration, CylinderContactFeature, CylinderContactFeature>(
        contact, first, second);
}

float ObbCylinderSeparation(const Obb& box, const Cylinder& cylinder, S_FLOAT_VECTOR4& axis) {
    const S_FLOAT_VECTOR4 f = GeoSub(box.centre, cylinder.centre);
    if (GeoDot(axis, f) < 0.0f) axis = GeoNegate3(axis);
    const S_FLOAT_VECTOR4 s1 = ObbSupport(box, GeoNegate3(axis)), s2 = CylinderSupport(cylinder, axis);
    return std::fabs(GeoDot(axis, f)) -
           (std::fabs(GeoDot(axis, GeoSub(s1, box.centre))) + std::fabs(GeoDot(axis, GeoSub(s2, cylinder.centre))));
}

namespace cylinder_pairs {

enum class BoxCylinder { kApart, kOverlap, kUndecided };

// The closest points of a box and a cylinder proven apart along `axis`, refined by alternating
// projections.
BoxCylinder ApartPoints(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outCylinder, const Obb& box,
                        const Cylinder& cylinder, const S_FLOAT_VECTOR4& axis) {
    S_FLOAT_VECTOR4 onCylinder = CylinderSupport(cylinder, axis);
    S_FLOAT_VECTOR4 onBox = ObbClosestPoint(box, onCylinder);
    float previous = 0.0f;
    for (int pass = 0; pass < 8; ++pass) {
        onCylinder = CylinderClosestSurfacePoint(cylinder, onBox);
        onBox = ObbClosestPoint(box, onCylinder);
        const float D = GeoLengthSquared(GeoWithW(GeoSub(onBox, onCylinder), 0.0f));
        if (D == previous) break;
        previous = D;
    }
    *outBox = GeoWithW(onBox, 1.0f);
    *outCylinder = GeoWithW(onCylinder, 1.0f);
    return BoxCylinder::kApart;
}

// Alternating projections between the solid box and the solid cylinder (at most 64 rounds):
// true with a unit direction along which the pair is proven apart; false when a box point
// lies in the cylinder or no proof was found (the caller then answers overlap). Each
// round also tries the three box edges crossed with the direction's part across the
// cylinder axis, the axes of an edge against the rim.
bool FindSeparatingDirection(const Obb& box, const Cylinder& cylinder, S_FLOAT_VECTOR4& separating) {
    S_FLOAT_VECTOR4 onBox = ObbClosestPoint(box, cylinder.centre);
    const auto separates = [&](S_FLOAT_VECTOR4 axis) {
        const float length = GeoLength(axis);
        if (!(length > GeometrySmallTolerance)) return false;
        axis = GeoScale(axis, 1.0f / length);
        if (!(ObbCylinderSeparation(box, cylinder, axis) > 0.0f)) return false;
        separating = axis;
        return true;
    };
    int stalled = 0;
    float previous = FLT_MAX;
    for (int round = 0; round < 64 && stalled < 4; ++round) {
        if (CylinderContainsPoint(cylinder, onBox)) return false;
        const S_FLOAT_VECTOR4 onCylinder = CylinderClosestSurfacePoint(cylinder, onBox);
        const S_FLOAT_VECTOR4 v = GeoWithW(GeoSub(onBox, onCylinder), 0.0f);
        const float gap = GeoLengthSquared(v);
        if (!(gap > 0.0f)) return false;
        if (separates(v)) return true;
        const S_FLOAT_VECTOR4 across = GeoWithW(GeoMulAdd(v, cylinder.axis, -GeoDot(v, cylinder.axis)), 0.0f);
        for (const S_FLOAT_VECTOR4& edge : box.axis) {
            const S_FLOAT_VECTOR4 n = GeoWithW(GeoCross(edge, GeoCross(across, edge)), 0.0f);
            if (separates(n)) return true;
        }
        stalled = gap < previous ? 0 : stalled + 1;
        previous = std::fmin(previous, gap);
        onBox = ObbClosestPoint(box, onCylinder);
    }
    // Slow to converge: the nearest box feature is then an edge (a face would have been proven
    // by its axis), so the exact distance of each edge to the cylinder gives the direction.
    const S_FLOAT_VECTOR4* a = box.axis;
    const float* h = &box.halfExtents.x;
    for (int k = 0; k < 3; ++k) {
        const int i = (k + 1) % 3, j = (k + 2) % 3;
        for (const float si : {-1.0f, 1.0f}) {
            for (const float sj : {-1.0f, 1.0f}) {
                const S_FLOAT_VECTOR4 mid = GeoMulAdd(GeoMulAdd(box.centre, a[i], si * h[i]), a[j], sj * h[j]);
                const Segment edge{GeoMulAdd(mid, a[k], -h[k]), GeoMulAdd(mid, a[k], h[k])};
                S_FLOAT_VECTOR4 onCylinder, onEdge;
                if (SegmentCylinderDistance(cylinder, edge, onCylinder, onEdge) > 0.0 &&
                    separates(GeoWithW(GeoSub(onEdge, onCylinder), 0.0f))) {
                    return true;
                }
            }
        }
    }
    return false;
}

BoxCylinder QueryBoxCylinder(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outCylinder, const Obb& box,
                             const Cylinder& cylinder, S_FLOAT_VECTOR4* normalOut) {
    const Segment s = CylinderGetSegment(cylinder);
    ObbSegmentQuery query{};
    ObbSegmentQuerySetup(query, box, s);
    S_FLOAT_VECTOR4 p, q;
    const bool segmentApart = ObbSegmentQueryRun(query, &p, &q);
    S_FLOAT_VECTOR4 axes[6];
    int count = 0;
    const S_FLOAT_VECTOR4 pq = GeoWithW(GeoSub(p, q), 0.0f);
    const S_FLOAT_VECTOR4 centres = GeoWithW(GeoSub(box.centre, cylinder.centre), 0.0f);
    if (!GeoNearZero3(pq, GeometryTolerance)) {
        axes[count++] = GeoScale(cylinder_pairs::Unit(pq), segmentApart ? 1.0f : -1.0f);
    } else if (GeoLengthSquared(centres) > 0.0f) {
        axes[count++] = cylinder_pairs::Unit(centres);
    }
    // A zero-length axis would measure a gap of 0 in every case: such axes are left out.
    for (const S_FLOAT_VECTOR4* a : {&cylinder.axis, &box.axis[0], &box.axis[1], &box.axis[2]}) {
        if (GeoLengthSquared(*a) > 0.0f) axes[count++] = GeoWithW(*a, 0.0f);
    }
    int apartAxis = -1, overlapAxis = -1;
    float apartGap = 0.0f, overlapGap = 0.0f;
    for (int k = 0; k < count; ++k) {
        const float m = ObbCylinderSeparation(box, cylinder, axes[k]);
        if (m > 0.0f) {
            if (apartAxis < 0 || m < apartGap) apartAxis = k, apartGap = m;
        } else if (m <= 0.0f && (overlapAxis < 0 || m > overlapGap)) {
            overlapAxis = k, overlapGap = m;
        }
    }
    if (apartAxis < 0 && overlapAxis >= 0) {
        // Five axes do not prove every apart pair (an edge against the rim needs others):
        // alternating projections between the two solids look for a separating direction.
        S_FLOAT_VECTOR4 separating;
        if (FindSeparatingDirection(box, cylinder, separating)) {
            apartAxis = count;
            axes[count++] = separating;
        }
    }
    if (apartAxis >= 0) return ApartPoints(outBox, outCylinder, box, cylinder, axes[apartAxis]);
    if (overlapAxis < 0) return BoxCylinder::kUndecided;  // non-finite records
    const S_FLOAT_VECTOR4 axis = axes[overlapAxis];
    S_FLOAT_VECTOR4 onBox, onCylinder;
    cylinder_pairs::ObbCylinderPenetrationPoints(onBox, onCylinder, box, cylinder, axis, overlapGap);
    *outBox = GeoWithW(onBox, 1.0f);
    *outCylinder = GeoWithW(onCylinder, 1.0f);
    if (normalOut != nullptr) {
        S_FLOAT_VECTOR4 test = GeoSub(onBox, onCylinder);
        if (PointsEqualWithin(onBox, onCylinder, GeometryTolerance)) test = GeoSub(cylinder.centre, box.centre);
        *normalOut = GeoDot(axis, test) >= 0.0f ? axis : GeoNegate3(axis);
    }
    return BoxCylinder::kOverlap;
}

} // namespace cylinder_pairs

bool ObbCylinderQuery(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outCylinder, const Obb& box, const Cylinder& cylinder,
                      S_FLOAT_VECTOR4* normalOut) {
    return cylinder_pairs::QueryBoxCylinder(outBox, outCylinder, box, cylinder, normalOut) ==
           cylinder_pairs::BoxCylinder::kApart;
}

bool ObbCylinderClosestPoints(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outCylinder, const Obb& box,
                              const Cylinder& cylinder) {
    S_FLOAT_VECTOR4 a, b;
    if (cylinder_pairs::QueryBoxCylinder(&a, &b, box, cylinder, nullptr) != cylinder_pairs::BoxCylinder::kApart) {
        return false;
    }
    *outBox = a;
    *outCylinder = b;
    return true;
}

bool ObbCylinderPenetration(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outCylinder, const Obb& box,
                            const Cylinder& cylinder, S_FLOAT_VECTOR4* normalOut) {
    S_FLOAT_VECTOR4 a, b, n;
    if (cylinder_pairs::QueryBoxCylinder(&a, &b, box, cylinder, &n) != cylinder_pairs::BoxCylinder::kOverlap) {
        return false;
    }
    *outBox = a;
    *outCylinder = b;
    if (normalOut != nullptr) *normalOut = n;
    return true;
}

bool ObbCylinderOverlap(const Obb& box, const Cylinder& cylinder) {
    S_FLOAT_VECTOR4 a, b;
    return cylinder_pairs::QueryBoxCylinder(&a, &b, box, cylinder, nullptr) == cylinder_pairs::BoxCylinder::kOverlap;
}

bool AabbCylinderClosestPoints(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outCylinder, const Aabb& box,
                               const Cylinder& cylinder) {
    return ObbCylinderClosestPoints(outBox, outCylinder, ObbFromAabb(box), cylinder);
}

bool AabbCylinderOverlap(const Aabb& box, const Cylinder& cylinder) {
    return ObbCylinderOverlap(ObbFromAabb(box), cylinder);
}

bool CylinderObbClosestPoints(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outBox, const Cylinder& cylinder,
                              const Obb& box) {
    return ObbCylinderClosestPoints(outBox, outCylinder, box, cylinder);
}

bool CylinderObbPenetration(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outBox, const Cylinder& cylinder,
                            const Obb& box, S_FLOAT_VECTOR4* normalOut) {
    if (!ObbCylinderPenetration(outBox, outCylinder, box, cylinder, normalOut)) return false;
    if (normalOut != nullptr) *normalOut = GeoNegate3(*normalOut);
    return true;
}

bool CylinderObbOverlap(const Cylinder& cylinder, const Obb& box) { return ObbCylinderOverlap(box, cylinder); }

bool CylinderCapsulePenetration(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outCapsule, const Cylinder& cylinder,
                                const Capsule& capsule, S_FLOAT_VECTOR4* normalOut) {
    const float r = capsule.radius;
    const Segment s = CapsuleGetSegment(capsule);
    S_FLOAT_VECTOR4 f, o;
    if (CylinderSegmentPenetration(&f, &o, cylinder, s, nullptr)) {
        if (PointsEqualWithin(f, o, GeometrySmallTolerance)) {
            return CylinderCapsuleSolverPenetration(outCylinder, outCapsule, cylinder, capsule, normalOut);
        }
        const cylinder_pairs::CapExit exit = cylinder_pairs::ChooseCapExit(cylinder, s);
        const S_FLOAT_VECTOR4 side = GeoWithW(GeoSub(o, f), 0.0f);
        if (exit.found && exit.depth * exit.depth < GeoLengthSquared(side)) {
            const S_FLOAT_VECTOR4 n = GeoWithW(exit.plus ? cylinder.axis : GeoNegate3(cylinder.axis), 0.0f);
            *outCylinder = GeoWithW(GeoMulAdd(*exit.end, n, exit.depth), 1.0f);
            *outCapsule = GeoWithW(GeoMulAdd(*exit.end, n, -r), 1.0f);
            if (normalOut != nullptr) *normalOut = n;
            return true;
        }
        const S_FLOAT_VECTOR4 u = cylinder_pairs::Unit(side);
        *outCylinder = GeoWithW(f, 1.0f);
        *outCapsule = GeoWithW(GeoMulAdd(o, u, r), 1.0f);
        if (normalOut != nullptr) *normalOut = GeoNegate3(u);
        return true;
    }
    S_FLOAT_VECTOR4 l, m;
    if (cylinder_pairs::CylinderCapsuleApart(cylinder, capsule, l, m)) return false;
    if (PointsEqualWithin(l, m, GeometrySmallTolerance)) {
        return CylinderCapsuleSolverPenetration(outCylinder, outCapsule, cylinder, capsule, normalOut);
    }
    const S_FLOAT_VECTOR4 d = GeoWithW(GeoSub(l, m), 0.0f);
    const S_FLOAT_VECTOR4 u = cylinder_pairs::Unit(d);
    *outCylinder = GeoWithW(l, 1.0f);
    *outCapsule = GeoWithW(GeoMulAdd(m, u, r), 1.0f);
    if (normalOut != nullptr) *normalOut = GeoNegate3(u);
    return true;
}

int32_t ObbCylinderContacts(CollisionContact& contact, const Obb& box, const Cylinder& cylinder) {
    return pair_contact::ContactOf<ObbCylinderPenetration, ObbContactFeature, CylinderContactFeature>(
        contact, box, cylinder);
}

int32_t CylinderCapsuleContacts(CollisionContact& contact, const Cylinder& cylinder, const Capsule& capsule) {
    return pair_contact::ContactOf<CylinderCapsulePenetration, CylinderContactFeature, CapsuleContactFeature>(
        contact, cylinder, capsule);
}

} // namespace jxgl

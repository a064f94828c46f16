// Single-primitive queries of the geometry library.
#include "engine/physics/geometry/primitive_queries.h"

#include "engine/core/math/math_kernels.h"
#include "engine/physics/geometry/geometry_vector.h"

#include <cmath>
#include <initializer_list>

namespace jxgl {

namespace primitive_queries {

float Component(const S_FLOAT_VECTOR4& v, int i) { return (&v.x)[i]; }
float& Component(S_FLOAT_VECTOR4& v, int i) { return (&v.x)[i]; }

const S_FLOAT_VECTOR4 kAxisDirections[6] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                                            {-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}};

// The box spanned by six support points along +X, +Y, +Z, −X, −Y, −Z.
template <typename SupportFn>
Aabb BoundsFromSupport(SupportFn support) {
    Aabb box{};
    for (int i = 0; i < 3; ++i) {
        Component(box.max, i) = Component(support(kAxisDirections[i]), i);
        Component(box.min, i) = Component(support(kAxisDirections[i + 3]), i);
    }
    return box;
}

S_FLOAT_VECTOR4 PerpendicularUnit(const S_FLOAT_VECTOR4& v) {
    S_FLOAT_VECTOR4 out;
    MakePerpendicularVector(&out, &v);
    return out;
}

} // namespace primitive_queries

using primitive_queries::Component;

// --- bounds -----------------------------------------------------------------------------------

Aabb ObbComputeAabb(const Obb& box) {
    return primitive_queries::BoundsFromSupport([&](const S_FLOAT_VECTOR4& d) { return ObbSupport(box, d); });
}

Aabb CylinderComputeAabb(const Cylinder& cyl) {
    return primitive_queries::BoundsFromSupport([&](const S_FLOAT_VECTOR4& d) { return CylinderSupport(cyl, d); });
}

Aabb CapsuleComputeAabb(const Capsule& cap) {
    const S_FLOAT_VECTOR4 lo = AxisShapeGetEndPoint(cap, false), hi = AxisShapeGetEndPoint(cap, true);
    const float r = cap.radius;
    Aabb box{};
    box.max = {std::fmax(lo.x, hi.x) + r, std::fmax(lo.y, hi.y) + r, std::fmax(lo.z, hi.z) + r, 0.0f};
    box.min = {std::fmin(lo.x, hi.x) - r, std::fmin(lo.y, hi.y) - r, std::fmin(lo.z, hi.z) - r, 0.0f};
    return box;
}

Aabb SphereComputeAabb(const Sphere& sphere) {
    const S_FLOAT_VECTOR4& c = sphere.centre;
    const float r = sphere.radius;
    return {{c.x + r, c.y + r, c.z + r, 0.0f}, {c.x - r, c.y - r, c.z - r, 0.0f}};
}

Aabb TriangleComputeAabb(const Triangle& tri) {
    Aabb box{tri.a, tri.a};
    for (const S_FLOAT_VECTOR4* v : {&tri.b, &tri.c}) {
        for (int i = 0; i < 3; ++i) {
            if (Component(*v, i) > Component(box.max, i)) Component(box.max, i) = Component(*v, i);
            if (Component(*v, i) < Component(box.min, i)) Component(box.min, i) = Component(*v, i);
        }
    }
    return box;
}

void AabbEnsureNonEmpty(Aabb& box) {
    for (int i = 0; i < 3; ++i) {
        const float lo = Component(box.min, i), hi = Component(box.max, i);
        if (!(lo < hi) && !(lo > hi)) Component(box.min, i) = lo - GeometryTolerance;
    }
}

// --- containment --------------------------------------------------------------------------------

bool AabbContainsPointTolerant(const Aabb& box, const S_FLOAT_VECTOR4& p) {
    for (int i = 0; i < 3; ++i) {
        const float v = Component(p, i);
        if (!(Component(box.min, i) - GeometryTolerance < v && v < Component(box.max, i) + GeometryTolerance)) {
            return false;
        }
    }
    return true;
}

bool ObbContainsPoint(const Obb& box, const S_FLOAT_VECTOR4& p) {
    const S_FLOAT_VECTOR4 rel = GeoSub(p, box.centre);
    for (int k = 0; k < 3; ++k) {
        const float c = GeoDot(rel, box.axis[k]);
        const float hi = Component(box.halfExtents, k);
        float lo = -hi;
        if (lo == hi) lo -= GeometryTolerance;
        if (!(lo - GeometryTolerance < c && c < hi + GeometryTolerance)) return false;
    }
    return true;
}

bool CylinderContainsPoint(const AxisShape& cyl, const S_FLOAT_VECTOR4& p) {
    const S_FLOAT_VECTOR4 rel = GeoSub(p, cyl.centre);
    const float a = GeoDot(rel, cyl.axis);
    if (std::fabs(a) > cyl.halfLength) return false;
    return cyl.radius * cyl.radius >= GeoLengthSquared(GeoMulAdd(rel, cyl.axis, -a));
}

bool CapsuleContainsPoint(const AxisShape& cap, const S_FLOAT_VECTOR4& p) {
    if (CylinderContainsPoint(cap, p)) return true;
    const float r2 = cap.radius * cap.radius;
    return GeoLengthSquared(GeoSub(p, AxisShapeGetEndPoint(cap, false))) <= r2 ||
           GeoLengthSquared(GeoSub(p, AxisShapeGetEndPoint(cap, true))) <= r2;
}

bool TriangleContainsPoint(const Triangle& tri, const S_FLOAT_VECTOR4& p) {
    const float distance = PlaneDistance(tri.plane, p);
    if (!(distance >= -GeometryTolerance && distance <= GeometryTolerance)) return false;
    return TriangleEdgesContainPoint(tri, p);
}

bool TriangleEdgesContainPoint(const Triangle& tri, const S_FLOAT_VECTOR4& p) {
    const S_FLOAT_VECTOR4 n = PlaneNormal(tri.plane);
    const S_FLOAT_VECTOR4* v[3] = {&tri.a, &tri.b, &tri.c};
    for (int i = 0; i < 3; ++i) {
        const S_FLOAT_VECTOR4& s = *v[i];
        const S_FLOAT_VECTOR4 e = GeoSub(*v[(i + 1) % 3], s);
        if (GeoDot(GeoSub(p, s), GeoCross(e, n)) > 0.0f) return false;
    }
    return true;
}

bool PointsEqualWithin(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, float tol) {
    for (int i = 0; i < 3; ++i) {
        if (Component(a, i) < Component(b, i) - tol || Component(a, i) > Component(b, i) + tol) return false;
    }
    return true;
}

// --- closest points ----------------------------------------------------------------------------

Segment CapsuleGetSegment(const AxisShape& shape) {
    return {GeoWithW(AxisShapeGetEndPoint(shape, false), 0.0f), GeoWithW(AxisShapeGetEndPoint(shape, true), 0.0f)};
}

float SegmentProjectParameter(const Segment& seg, const S_FLOAT_VECTOR4& p) {
    const S_FLOAT_VECTOR4 e = GeoSub(seg.p1, seg.p0);
    return GeoDot(GeoSub(p, seg.p0), e) / GeoLengthSquared(e);
}

S_FLOAT_VECTOR4 SegmentPointAt(const Segment& seg, float t) {
    if (t < 0.0f || std::isnan(t)) return seg.p0;
    if (t > 1.0f) return seg.p1;
    return GeoAdd(GeoScale(seg.p0, 1.0f - t), GeoScale(seg.p1, t));
}

S_FLOAT_VECTOR4 SegmentClosestPoint(const Segment& seg, const S_FLOAT_VECTOR4& p) {
    return SegmentPointAt(seg, SegmentProjectParameter(seg, p));
}

S_FLOAT_VECTOR4 RayClosestPoint(const Ray& ray, const S_FLOAT_VECTOR4& p) {
    const float c = GeoDot(GeoSub(p, ray.start), ray.direction);
    return c > 0.0f ? GeoMulAdd(ray.start, ray.direction, c) : ray.start;
}

S_FLOAT_VECTOR4 TriangleProjectPoint(const Triangle& tri, const S_FLOAT_VECTOR4& p) {
    return GeoWithW(GeoMulAdd(p, PlaneNormal(tri.plane), -PlaneDistance(tri.plane, p)), 0.0f);
}

S_FLOAT_VECTOR4 TriangleClosestPoint(const Triangle& tri, const S_FLOAT_VECTOR4& p) {
    const S_FLOAT_VECTOR4 &a = tri.a, &b = tri.b, &c = tri.c;
    // "X ≤ 0" below also holds for NaN: written as !(X > 0).
    const float A = GeoDot(GeoSub(b, a), GeoSub(p, a)), D = GeoDot(GeoSub(c, a), GeoSub(p, a));
    if (!(A > 0.0f) && !(D > 0.0f)) return a;
    const float H = GeoDot(GeoSub(a, b), GeoSub(p, b)), I = GeoDot(GeoSub(c, b), GeoSub(p, b));
    if (!(H > 0.0f) && !(I > 0.0f)) return b;
    const float J = GeoDot(GeoSub(a, c), GeoSub(p, c)), K = GeoDot(GeoSub(b, c), GeoSub(p, c));
    if (!(J > 0.0f) && !(K > 0.0f)) return c;
    const float L = GeoDot(GeoSub(b, a), GeoSub(c, p));
    if (!(L * I + K * H > 0.0f) && K >= 0.0f && I >= 0.0f) return GeoMulAdd(b, GeoSub(c, b), I / (K + I));
    if (!(J * A - L * D > 0.0f) && J >= 0.0f && D >= 0.0f) return GeoMulAdd(a, GeoSub(c, a), D / (J + D));
    const float M = GeoDot(GeoSub(c, a), GeoSub(b, p));
    if (!(H * D - M * A > 0.0f) && H >= 0.0f && A >= 0.0f) return GeoMulAdd(a, GeoSub(b, a), A / (H + A));
    return TriangleProjectPoint(tri, p);
}

S_FLOAT_VECTOR4 AabbClosestPoint(const Aabb& box, const S_FLOAT_VECTOR4& p) {
    S_FLOAT_VECTOR4 out{0, 0, 0, 0};
    bool inside = true;
    float faceValue[3], faceDistance[3];
    for (int i = 0; i < 3; ++i) {
        const float v = Component(p, i), lo = Component(box.min, i), hi = Component(box.max, i);
        if (v >= lo) {
            Component(out, i) = v > hi ? hi : v;
            if (v > hi) inside = false;
        } else {
            Component(out, i) = lo;
            inside = false;
        }
        const float dMin = v - lo, dMax = hi - v;
        faceValue[i] = dMin >= dMax ? hi : lo;
        faceDistance[i] = dMin >= dMax ? dMax : dMin;
    }
    if (!inside) return out;
    int k = faceDistance[0] > faceDistance[1] ? 1 : 0;
    if (!(faceDistance[2] > faceDistance[k])) k = 2;
    Component(out, k) = faceValue[k];
    return out;
}

S_FLOAT_VECTOR4 ObbClosestPoint(const Obb& box, const S_FLOAT_VECTOR4& p) {
    const S_FLOAT_VECTOR4 q = ObbWorldToLocalPoint(box, p);
    const S_FLOAT_VECTOR4& h = box.halfExtents;
    Aabb local{{h.x, h.y, h.z, 0.0f}, {-h.x, -h.y, -h.z, 0.0f}};
    AabbEnsureNonEmpty(local);
    return ObbLocalToWorldPoint(box, AabbClosestPoint(local, q));
}

S_FLOAT_VECTOR4 CapsuleClosestSurfacePoint(const AxisShape& cap, const S_FLOAT_VECTOR4& p) {
    const S_FLOAT_VECTOR4 q = SegmentClosestPoint(CapsuleGetSegment(cap), p);
    S_FLOAT_VECTOR4 delta = GeoSub(p, q);
    if (GeoNearZero3(delta, GeometrySmallTolerance)) delta = primitive_queries::PerpendicularUnit(cap.axis);
    return GeoMulAdd(q, delta, cap.radius / GeoLength(delta));
}

S_FLOAT_VECTOR4 CylinderClosestSurfacePoint(const AxisShape& cyl, const S_FLOAT_VECTOR4& p) {
    const S_FLOAT_VECTOR4 v = GeoSub(p, cyl.centre);
    const float a = GeoDot(v, cyl.axis);
    S_FLOAT_VECTOR4 radial = GeoMulAdd(v, cyl.axis, -a);
    const float dCap = cyl.halfLength - std::fabs(a);
    const float s = a > 0.0f ? 1.0f : -1.0f;
    const S_FLOAT_VECTOR4 capCentre = GeoMulAdd(cyl.centre, cyl.axis, s * cyl.halfLength);
    if (!GeoNearZero3(radial, GeometryTolerance)) {
        const float F = GeoLengthSquared(radial);
        if (dCap > 0.0f) {
            const S_FLOAT_VECTOR4 side =
                GeoMulAdd(GeoMulAdd(cyl.centre, cyl.axis, a), radial, cyl.radius / std::sqrt(F));
            if (F < cyl.radius * cyl.radius && dCap * dCap < GeoLengthSquared(GeoSub(side, p))) {
                return GeoAdd(capCentre, radial);
            }
            return side;
        }
        if (F > cyl.radius * cyl.radius) radial = GeoScale(radial, cyl.radius / std::sqrt(F));
        return GeoAdd(capCentre, radial);
    }
    if (dCap <= 0.0f || dCap < cyl.radius) return AxisShapeGetEndPoint(cyl, a > 0.0f);
    return GeoMulAdd(GeoMulAdd(cyl.centre, cyl.axis, a), primitive_queries::PerpendicularUnit(cyl.axis), cyl.radius);
}

S_FLOAT_VECTOR4 SphereClosestSurfacePoint(const Sphere& sphere, const S_FLOAT_VECTOR4& p) {
    S_FLOAT_VECTOR4 delta = GeoSub(p, sphere.centre);
    if (GeoNearZero3(delta, GeometrySmallTolerance)) delta = {1, 0, 0, 0};
    return GeoMulAdd(sphere.centre, delta, sphere.radius / GeoLength(delta));
}

// --- support points ----------------------------------------------------------------------------

S_FLOAT_VECTOR4 AabbSupport(const Aabb& box, const S_FLOAT_VECTOR4& dir) {
    S_FLOAT_VECTOR4 out{0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) Component(out, i) = Component(dir, i) <= 0.0f ? Component(box.min, i) : Component(box.max, i);
    return out;
}

S_FLOAT_VECTOR4 ObbSupport(const Obb& box, const S_FLOAT_VECTOR4& dir) {
    S_FLOAT_VECTOR4 out = box.centre;
    for (int k = 0; k < 3; ++k) {
        const float s = GeoDot(box.axis[k], dir) > 0.0f ? 1.0f : -1.0f;
        out = GeoMulAdd(out, box.axis[k], s * Component(box.halfExtents, k));
    }
    return out;
}

S_FLOAT_VECTOR4 SphereSupport(const Sphere& sphere, const S_FLOAT_VECTOR4& dir) {
    return GeoMulAdd(sphere.centre, dir, sphere.radius);
}

S_FLOAT_VECTOR4 SegmentSupport(const Segment& seg, const S_FLOAT_VECTOR4& dir) {
    return GeoDot(GeoSub(seg.p1, seg.p0), dir) > 0.0f ? seg.p1 : seg.p0;
}

S_FLOAT_VECTOR4 CapsuleSupport(const AxisShape& cap, const S_FLOAT_VECTOR4& dir) {
    const S_FLOAT_VECTOR4 lo = AxisShapeGetEndPoint(cap, false), hi = AxisShapeGetEndPoint(cap, true);
    return GeoMulAdd(GeoDot(GeoSub(hi, lo), dir) > 0.0f ? hi : lo, dir, cap.radius);
}

S_FLOAT_VECTOR4 CylinderSupport(const AxisShape& cyl, const S_FLOAT_VECTOR4& dir) {
    const float d = GeoDot(cyl.axis, dir);
    const float ad = std::fabs(d);
    if (ad >= 1.0f - GeometrySmallTolerance && ad <= 1.0f + GeometrySmallTolerance) {
        return AxisShapeGetEndPoint(cyl, d > 0.0f);
    }
    const S_FLOAT_VECTOR4 q = GeoMulAdd(GeoAdd(cyl.centre, dir), cyl.axis, -d);
    const S_FLOAT_VECTOR4 offset = GeoSub(q, cyl.centre);
    if (q.x == cyl.centre.x && q.y == cyl.centre.y && q.z == cyl.centre.z && q.w == cyl.centre.w) {
        return AxisShapeGetEndPoint(cyl, d > 0.0f);
    }
    const float s = d > 0.0f ? 1.0f : -1.0f;
    return GeoMulAdd(GeoMulAdd(cyl.centre, offset, cyl.radius / GeoLength(offset)), cyl.axis, s * cyl.halfLength);
}

int TriangleSupportIndex(const Triangle& tri, const S_FLOAT_VECTOR4& dir) {
    const float d[3] = {GeoDot(tri.a, dir), GeoDot(tri.b, dir), GeoDot(tri.c, dir)};
    int index = d[0] < d[1] ? 1 : 0;
    if (d[index] <= d[2]) index = 2;
    return index;
}

S_FLOAT_VECTOR4 TriangleSupport(const Triangle& tri, const S_FLOAT_VECTOR4& dir) {
    const S_FLOAT_VECTOR4* v[3] = {&tri.a, &tri.b, &tri.c};
    return *v[TriangleSupportIndex(tri, dir)];
}

// --- support features ---------------------------------------------------------------------------

SupportFeature SphereGetSupportFeature(const Sphere& sphere, const S_FLOAT_VECTOR4& dir) {
    SupportFeature f{};
    f.points[0] = SphereSupport(sphere, dir);
    f.count = 1;
    return f;
}

bool AxisShapeGetSideEdge(const AxisShape& shape, const S_FLOAT_VECTOR4& dir, SupportFeature& feature,
                          float& axisDot) {
    axisDot = GeoDot(shape.axis, dir);
    const S_FLOAT_VECTOR4 perp = GeoCross(GeoCross(shape.axis, dir), shape.axis);
    const float m = GeoLength(perp);
    if (m <= GeometrySmallTolerance) return false;
    if (std::fabs(axisDot) >= 0.034899f * shape.radius / (2.0f * shape.halfLength)) return false;
    const S_FLOAT_VECTOR4 base = GeoMulAdd(shape.centre, perp, shape.radius / m);
    feature.points[0] = GeoMulAdd(base, shape.axis, -shape.halfLength);
    feature.points[1] = GeoMulAdd(base, shape.axis, shape.halfLength);
    feature.count = 2;
    return true;
}

namespace primitive_queries {

// The side edge when dir is nearly perpendicular to the axis, else one point.
template <typename PointFn>
SupportFeature AxisShapeSupportFeature(const AxisShape& shape, const S_FLOAT_VECTOR4& dir, PointFn point) {
    SupportFeature f{};
    float axisDot = 0.0f;
    if (AxisShapeGetSideEdge(shape, dir, f, axisDot)) return f;
    f.points[0] = point(axisDot);
    f.count = 1;
    return f;
}

} // namespace primitive_queries

SupportFeature CapsuleGetSupportFeature(const AxisShape& cap, const S_FLOAT_VECTOR4& dir) {
    return primitive_queries::AxisShapeSupportFeature(cap, dir, [&](float axisDot) {
        const float s = axisDot > 0.0f ? 1.0f : -1.0f;
        return GeoMulAdd(GeoMulAdd(cap.centre, cap.axis, s * cap.halfLength), dir, cap.radius);
    });
}

SupportFeature CylinderGetSupportFeature(const AxisShape& cyl, const S_FLOAT_VECTOR4& dir) {
    return primitive_queries::AxisShapeSupportFeature(cyl, dir, [&](float) { return CylinderSupport(cyl, dir); });
}

SupportFeature ObbGetSupportFace(const Obb& box, const S_FLOAT_VECTOR4& dir) {
    int best = 0;
    float bestT = GeoDot(box.axis[0], dir);
    for (int k = 1; k < 3; ++k) {
        const float t = GeoDot(box.axis[k], dir);
        if (std::fabs(t) > std::fabs(bestT)) {
            best = k;
            bestT = t;
        }
    }
    SupportFeature f{};
    ObbGetFace(box, best, bestT > 0.0f ? 1.0f : -1.0f, f.points);
    f.count = 4;
    return f;
}

// --- faces, caps and frames ---------------------------------------------------------------------

void ObbGetFace(const Obb& box, int a, float side, S_FLOAT_VECTOR4 corners[4]) {
    const int b = (a + 1) % 3, t = (a + 2) % 3;
    const S_FLOAT_VECTOR4 D = GeoScale(box.axis[a], side * Component(box.halfExtents, a));
    const S_FLOAT_VECTOR4 C = GeoScale(box.axis[b], Component(box.halfExtents, b));
    const S_FLOAT_VECTOR4 E = GeoScale(box.axis[t], Component(box.halfExtents, t));
    const S_FLOAT_VECTOR4 base = GeoAdd(box.centre, D);
    corners[0] = GeoAdd(GeoAdd(base, C), E);
    corners[1] = GeoSub(GeoAdd(base, C), E);
    corners[2] = GeoSub(GeoSub(base, C), E);
    corners[3] = GeoAdd(GeoSub(base, C), E);
}

void AabbGetFace(const Aabb& box, int a, float side, S_FLOAT_VECTOR4 corners[4]) {
    static const int kU[3] = {1, 0, 1}, kV[3] = {2, 2, 0};
    const int u = kU[a], v = kV[a];
    const float fixed = side > 0.0f ? Component(box.max, a) : Component(box.min, a);
    const float us[4] = {Component(box.min, u), Component(box.max, u), Component(box.max, u), Component(box.min, u)};
    const float vs[4] = {Component(box.min, v), Component(box.min, v), Component(box.max, v), Component(box.max, v)};
    for (int i = 0; i < 4; ++i) {
        S_FLOAT_VECTOR4 p{0, 0, 0, 0};
        Component(p, a) = fixed;
        Component(p, u) = us[i];
        Component(p, v) = vs[i];
        corners[i] = p;
    }
}

Plane ObbGetFacePlane(const Obb& box, int face) {
    const int k = face % 3;
    const float sign = face < 3 ? 1.0f : -1.0f;
    const S_FLOAT_VECTOR4 n = GeoWithW(GeoScale(box.axis[k], sign), 0.0f);
    const S_FLOAT_VECTOR4 onFace = GeoMulAdd(box.centre, n, Component(box.halfExtents, k));
    return {n.x, n.y, n.z, -GeoDot(n, onFace)};
}

S_FLOAT_VECTOR4 AxisShapeGetEndPoint(const AxisShape& shape, bool plusEnd) {
    return GeoMulAdd(shape.centre, shape.axis, plusEnd ? shape.halfLength : -shape.halfLength);
}

Plane AxisShapeGetCapPlane(const AxisShape& shape, bool plusEnd) {
    const S_FLOAT_VECTOR4 n = GeoWithW(GeoScale(shape.axis, plusEnd ? 1.0f : -1.0f), 0.0f);
    return {n.x, n.y, n.z, -GeoDot(n, AxisShapeGetEndPoint(shape, plusEnd))};
}

int CapsuleGetEndSphere(const AxisShape& cap, bool plusEnd, Sphere& sphere) {
    sphere.centre = GeoWithW(AxisShapeGetEndPoint(cap, plusEnd), 0.0f);
    sphere.radius = cap.radius;
    return plusEnd ? 1 : -1;
}

S_FLOAT_VECTOR4 ObbLocalToWorldPoint(const Obb& box, const S_FLOAT_VECTOR4& q) {
    S_FLOAT_VECTOR4 out = GeoAdd(box.centre, ObbLocalToWorldDirection(box, q));
    out.w = box.centre.w;
    return out;
}

S_FLOAT_VECTOR4 ObbLocalToWorldDirection(const Obb& box, const S_FLOAT_VECTOR4& q) {
    const S_FLOAT_VECTOR4 out =
        GeoAdd(GeoAdd(GeoScale(box.axis[0], q.x), GeoScale(box.axis[1], q.y)), GeoScale(box.axis[2], q.z));
    return GeoWithW(out, 0.0f);
}

S_FLOAT_VECTOR4 SegmentMidpoint(const Segment& seg) { return GeoScale(GeoAdd(seg.p0, seg.p1), 0.5f); }

S_FLOAT_VECTOR4 TriangleCentroid(const Triangle& tri) {
    return GeoScale(GeoAdd(GeoAdd(tri.a, tri.b), tri.c), 1.0f / 3.0f);
}

S_FLOAT_VECTOR4 ObbWorldToLocalPoint(const Obb& box, const S_FLOAT_VECTOR4& p) {
    const S_FLOAT_VECTOR4 rel = GeoSub(p, box.centre);
    return {GeoDot(rel, box.axis[0]), GeoDot(rel, box.axis[1]), GeoDot(rel, box.axis[2]), 0.0f};
}

} // namespace jxgl

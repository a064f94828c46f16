// Ray casts against the simple primitives.
#include "engine/physics/geometry/ray_cast.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"

#include <cmath>

namespace jxgl {

namespace ray_cast {

// A zero or not-a-number direction has no first hit: every cast refuses it up front.
bool DirectionUsable(const Ray& ray) { return GeoLengthSquared(ray.direction) > 0.0f; }

float Component(const S_FLOAT_VECTOR4& v, int i) { return (&v.x)[i]; }

S_FLOAT_VECTOR4 UnitAxis(int k, float sign) {
    S_FLOAT_VECTOR4 n{0, 0, 0, 0};
    (&n.x)[k] = sign;
    return n;
}

bool RayCastAxisShapeCommon(AxisShapeRayState& state, const AxisShape& shape, const Ray& ray) {
    const S_FLOAT_VECTOR4 &o = ray.start, &d = ray.direction, &a = shape.axis;
    const S_FLOAT_VECTOR4 B = AxisShapeGetEndPoint(shape, false), T = AxisShapeGetEndPoint(shape, true);
    const float k = GeoDot(d, a);
    const float k2 = k * k;
    state.parallel = (k2 >= 1.0f - GeometryTolerance && k2 <= 1.0f + GeometryTolerance) ? 1 : 0;
    const S_FLOAT_VECTOR4 ob = GeoSub(o, B);
    float dist;
    if (!state.parallel) {
        const S_FLOAT_VECTOR4 cross = GeoCross(d, a);
        dist = std::fabs(GeoDot(ob, cross)) / GeoLength(cross);
    } else {
        const float along = GeoDot(ob, d);
        dist = std::sqrt(std::fmax(GeoLengthSquared(ob) - along * along, 0.0f));
    }
    if (dist > shape.radius) return false;
    state.belowBottom = GeoDot(ob, a) < 0.0f ? 1 : 0;
    state.aboveTop = GeoDot(GeoSub(o, T), a) > 0.0f ? 1 : 0;
    return true;
}

} // namespace ray_cast

// --- slab tests ----------------------------------------------------------------------------------

bool RayCastObbSlabs(RaySlabHit* hit, const Obb& box, const Ray& ray) {
    if (!ray_cast::DirectionUsable(ray)) return false;
    float tmin = -FLT_MAX, tmax = FLT_MAX;
    S_FLOAT_VECTOR4 entryNormal{0, 0, 0, 0}, exitNormal{0, 0, 0, 0};
    const S_FLOAT_VECTOR4 rel = GeoSub(ray.start, box.centre);
    for (int k = 0; k < 3; ++k) {
        const S_FLOAT_VECTOR4& A = box.axis[k];
        const float h = ray_cast::Component(box.halfExtents, k);
        const float w = GeoDot(A, rel), D = GeoDot(A, ray.direction);
        if (w < -h && D < GeometryTolerance) return false;
        if (w > h && D > -GeometryTolerance) return false;
        if (D >= -GeometryTolerance && D <= GeometryTolerance) continue;
        const float t1 = (h - w) / D, t2 = (-h - w) / D;
        const S_FLOAT_VECTOR4 plusA = GeoWithW(A, 0.0f), minusA = GeoWithW(GeoNegate3(A), 0.0f);
        const bool swap = t1 > t2;
        const float nearT = swap ? t2 : t1, farT = swap ? t1 : t2;
        const S_FLOAT_VECTOR4& nearN = swap ? minusA : plusA;
        const S_FLOAT_VECTOR4& farN = swap ? plusA : minusA;
        if (nearT > tmin) {
            tmin = nearT;
            entryNormal = nearN;
        }
        if (farT < tmax) {
            tmax = farT;
            exitNormal = farN;
        }
        if (tmin > tmax || tmax < 0.0f) return false;
    }
    if (tmin > 0.0f) {
        *hit = {tmin, entryNormal};
    } else {
        *hit = {tmax, exitNormal};
    }
    return true;
}

bool RayCastAabbSlabs(RaySlabHit* hit, const Aabb& box, const Ray& ray) {
    if (!ray_cast::DirectionUsable(ray)) return false;
    float entry[3] = {-1.0f, -1.0f, -1.0f}, exit[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    bool outside = false;
    for (int i = 0; i < 3; ++i) {
        const float lo = ray_cast::Component(box.min, i), hi = ray_cast::Component(box.max, i);
        const float oi = ray_cast::Component(ray.start, i), di = ray_cast::Component(ray.direction, i);
        if (oi < lo) {
            if (di <= GeometrySmallTolerance) return false;
            entry[i] = (lo - oi) / di;
            outside = true;
        } else if (oi > hi) {
            if (di >= -GeometrySmallTolerance) return false;
            entry[i] = (hi - oi) / di;
            outside = true;
        } else if (std::fabs(di) > GeometrySmallTolerance) {
            exit[i] = ((di > 0.0f ? hi : lo) - oi) / di;
        }
    }
    int k = 0;
    if (!outside) {
        if (exit[0] > exit[1]) k = 1;
        if (exit[2] < exit[k]) k = 2;
        *hit = {exit[k], ray_cast::UnitAxis(k, ray_cast::Component(ray.direction, k) > 0.0f ? 1.0f : -1.0f)};
        return true;
    }
    if (entry[1] > entry[0]) k = 1;
    if (entry[2] > entry[k]) k = 2;
    const float t = entry[k];
    for (int step = 1; step <= 2; ++step) {
        const int j = (k + step) % 3;
        const float c = ray_cast::Component(ray.start, j) + t * ray_cast::Component(ray.direction, j);
        if (!(c >= ray_cast::Component(box.min, j) && c <= ray_cast::Component(box.max, j))) return false;
    }
    *hit = {t, ray_cast::UnitAxis(k, ray_cast::Component(ray.direction, k) > 0.0f ? -1.0f : 1.0f)};
    return true;
}

// --- sphere ------------------------------------------------------------------------------------

bool RaySphereHit(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Sphere& sphere, const Ray& ray) {
    if (!ray_cast::DirectionUsable(ray)) return false;
    const S_FLOAT_VECTOR4 &o = ray.start, &d = ray.direction, &c = sphere.centre;
    const S_FLOAT_VECTOR4 co = GeoSub(c, o);
    const float g = GeoDot(co, d);
    const float startDistance2 = GeoLengthSquared(GeoSub(o, c));
    const float r2 = sphere.radius * sphere.radius;
    if (g < -GeometrySmallTolerance && startDistance2 > r2) return false;
    const float q = GeoLengthSquared(GeoSub(GeoScale(d, g), co)) - r2;
    if (q > 0.0f) return false;
    // RaySphereSurfacePoint: the entry point from outside, the exit point from inside.
    float s = std::sqrt(-q);
    if (startDistance2 > r2) s = -s;
    const S_FLOAT_VECTOR4 p = GeoMulAdd(o, d, g + s);
    const S_FLOAT_VECTOR4 n = GeoSub(p, c);
    const float inverseLength = 1.0f / GeoLength(n);
    *point = p;
    *normal = {n.x * inverseLength, n.y * inverseLength, n.z * inverseLength, n.w};
    return true;
}

// --- capsule and cylinder ------------------------------------------------------------------------

bool AxisShapeRaySideHit(const AxisShapeRayState& state, const AxisShape& shape, const Ray& ray,
                         S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal) {
    if (state.parallel) return false;
    const S_FLOAT_VECTOR4 &o = ray.start, &d = ray.direction, &a = shape.axis;
    const S_FLOAT_VECTOR4 B = AxisShapeGetEndPoint(shape, false);
    const S_FLOAT_VECTOR4 w = GeoSub(o, B);
    const float k = GeoDot(d, a), u = GeoDot(w, a);
    const float v = GeoDot(w, d) - k * u;
    const float den = 1.0f - k * k;
    const float r = shape.radius;
    const float disc = v * v - (GeoLengthSquared(w) - u * u - r * r) * den;
    if (disc < 0.0f) return false;
    const float root = std::sqrt(disc);
    const float top = 2.0f * shape.halfLength + GeometrySmallTolerance;
    float s = (-v - root) / den;
    if (!(s > 0.0f)) s = (root - v) / den;
    if (!(s > 0.0f)) return false;
    const float ax = k * s + u;
    if (!(ax >= -GeometrySmallTolerance && ax <= top)) return false;
    const S_FLOAT_VECTOR4 p = GeoMulAdd(o, d, s);
    *point = p;
    *normal = GeoScale(GeoSub(p, GeoMulAdd(B, a, ax)), 1.0f / r);
    return true;
}

bool CapsuleEndSphereRayHit(const AxisShape& capsule, bool plusEnd, bool inside, const Ray& ray,
                            S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal) {
    Sphere end;
    CapsuleGetEndSphere(capsule, plusEnd, end);
    const S_FLOAT_VECTOR4 w = GeoSub(ray.start, end.centre);
    const float v = GeoDot(w, ray.direction);
    const float disc = v * v - (GeoLengthSquared(w) - end.radius * end.radius);
    if (disc < 0.0f) return false;
    const float root = std::sqrt(disc);
    const float s = inside ? root - v : -v - root;
    if (s < 0.0f) return false;
    const S_FLOAT_VECTOR4 M = GeoMulAdd(ray.start, ray.direction, s);
    const S_FLOAT_VECTOR4 e = plusEnd ? capsule.axis : GeoNegate3(capsule.axis);
    const S_FLOAT_VECTOR4 offset = GeoSub(M, end.centre);
    if (GeoDot(e, offset) < -GeometrySmallTolerance) return false;
    *point = M;
    *normal = GeoScale(offset, 1.0f / end.radius);
    return true;
}

bool CapsuleRayEndHit(const AxisShapeRayState& state, const AxisShape& capsule, const Ray& ray,
                      S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal) {
    const bool inside = CapsuleContainsPoint(capsule, ray.start);
    if (inside && (state.belowBottom || state.aboveTop) && AxisShapeRaySideHit(state, capsule, ray, point, normal)) {
        return true;
    }
    const float k = GeoDot(ray.direction, capsule.axis);
    if (!state.belowBottom && !state.aboveTop) return CapsuleEndSphereRayHit(capsule, k > 0.0f, inside, ray, point, normal);
    const bool first = state.aboveTop != 0;  // the end the start lies beyond
    if (CapsuleEndSphereRayHit(capsule, first, inside, ray, point, normal)) return true;
    const bool towardsOther = first ? k < 0.0f : k > 0.0f;
    if (towardsOther && CapsuleEndSphereRayHit(capsule, !first, inside, ray, point, normal)) return true;
    return AxisShapeRaySideHit(state, capsule, ray, point, normal);
}

bool CylinderRayCapHit(const AxisShapeRayState& state, const AxisShape& cylinder, const Ray& ray,
                       S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal) {
    const S_FLOAT_VECTOR4 &o = ray.start, &d = ray.direction, &a = cylinder.axis;
    const float k = GeoDot(d, a);
    if (k >= -GeometryTolerance && k <= GeometryTolerance) return false;
    bool plus;
    if (state.belowBottom) {
        plus = false;
    } else if (state.aboveTop) {
        plus = true;
    } else {
        plus = !(k < 0.0f);
    }
    const float sigma = plus ? 1.0f : -1.0f;
    const S_FLOAT_VECTOR4 P = GeoMulAdd(cylinder.centre, a, sigma * cylinder.halfLength);
    const float s = (GeoDot(P, a) - GeoDot(o, a)) / k;
    if (s < 0.0f) return false;
    const S_FLOAT_VECTOR4 Q = GeoMulAdd(o, d, s);
    if (GeoLengthSquared(GeoSub(Q, P)) <= cylinder.radius * cylinder.radius) {
        *point = {Q.x, Q.y, Q.z, o.w + s * d.w};
        *normal = plus ? a : S_FLOAT_VECTOR4{-a.x, -a.y, -a.z, 0.0f};
        return true;
    }
    if (state.belowBottom || state.aboveTop) return AxisShapeRaySideHit(state, cylinder, ray, point, normal);
    return false;
}

bool RayCastCapsule(AxisShapeRayState& state, const AxisShape& capsule, const Ray& ray) {
    if (!ray_cast::DirectionUsable(ray) || !ray_cast::RayCastAxisShapeCommon(state, capsule, ray)) return false;
    if (!state.belowBottom && !state.aboveTop &&
        AxisShapeRaySideHit(state, capsule, ray, &state.hitPoint, &state.hitNormal)) {
        return true;
    }
    return CapsuleRayEndHit(state, capsule, ray, &state.hitPoint, &state.hitNormal);
}

bool RayCastCylinder(AxisShapeRayState& state, const AxisShape& cylinder, const Ray& ray) {
    if (!ray_cast::DirectionUsable(ray) || !ray_cast::RayCastAxisShapeCommon(state, cylinder, ray)) return false;
    if (!state.belowBottom && !state.aboveTop &&
        AxisShapeRaySideHit(state, cylinder, ray, &state.hitPoint, &state.hitNormal)) {
        return true;
    }
    return CylinderRayCapHit(state, cylinder, ray, &state.hitPoint, &state.hitNormal);
}

// --- triangle ------------------------------------------------------------------------------------

bool RayIntersectTriangle(S_FLOAT_VECTOR4* point, const Triangle& tri, const Ray& ray) {
    if (!ray_cast::DirectionUsable(ray)) return false;
    const S_FLOAT_VECTOR4 e1 = GeoSub(tri.b, tri.a), e2 = GeoSub(tri.c, tri.a);
    const S_FLOAT_VECTOR4 n = GeoCross(e1, e2);
    const float den = -GeoDot(n, ray.direction);
    if (den >= -GeometrySmallTolerance && den <= GeometrySmallTolerance) return false;
    const S_FLOAT_VECTOR4 s = GeoSub(ray.start, tri.a);
    const float t = GeoDot(s, n) / den;
    if (!(t >= 0.0f)) return false;
    const S_FLOAT_VECTOR4 q = GeoCross(s, ray.direction);
    const float u = GeoDot(q, e2) / den, v = -GeoDot(q, e1) / den;
    if (!(u >= -GeometrySmallTolerance && v >= -GeometrySmallTolerance && u + v <= 1.0f + GeometrySmallTolerance)) {
        return false;
    }
    *point = GeoMulAdd(ray.start, ray.direction, t);
    return true;
}

// --- entry points ------------------------------------------------------------------------------

bool RayIntersectAabb(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Aabb& box, const Ray& ray) {
    RaySlabHit hit;
    if (!RayCastAabbSlabs(&hit, box, ray)) return false;
    *point = GeoWithW(GeoMulAdd(ray.start, ray.direction, hit.t), 1.0f);
    *normal = hit.normal;
    return true;
}

bool RayIntersectObb(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Obb& box, const Ray& ray) {
    RaySlabHit hit;
    if (!RayCastObbSlabs(&hit, box, ray)) return false;
    *point = GeoWithW(GeoMulAdd(ray.start, ray.direction, hit.t), 1.0f);
    *normal = hit.normal;
    return true;
}

bool RayHitsObb(const Obb& box, const Ray& ray) {
    RaySlabHit hit;
    return RayCastObbSlabs(&hit, box, ray);
}

bool RayIntersectSphere(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Sphere& sphere, const Ray& ray) {
    S_FLOAT_VECTOR4 p, n;
    if (!RaySphereHit(&p, &n, sphere, ray)) return false;
    *point = GeoWithW(p, 1.0f);
    *normal = n;
    return true;
}

bool RayIntersectCapsule(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Capsule& capsule, const Ray& ray) {
    AxisShapeRayState state{};
    if (!RayCastCapsule(state, capsule, ray)) return false;
    *point = GeoWithW(state.hitPoint, 1.0f);
    *normal = state.hitNormal;
    return true;
}

bool RayIntersectCylinder(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Cylinder& cylinder,
                          const Ray& ray) {
    AxisShapeRayState state{};
    if (!RayCastCylinder(state, cylinder, ray)) return false;
    *point = GeoWithW(state.hitPoint, 1.0f);
    *normal = state.hitNormal;
    return true;
}

bool RayIntersectTriangleShape(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Triangle& tri,
                               const Ray& ray) {
    S_FLOAT_VECTOR4 p;
    if (!RayIntersectTriangle(&p, tri, ray)) return false;
    *point = GeoWithW(p, 1.0f);
    *normal = PlaneNormal(tri.plane);
    return true;
}

} // namespace jxgl

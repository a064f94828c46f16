// Closest points between a ray and a primitive.
#include "engine/physics/geometry/ray_closest_points.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "engine/physics/geometry/ray_cast.h"

#include <cmath>

namespace jxgl {

namespace ray_closest_points {

bool WithinTolerance(float v) { return v >= -GeometryTolerance && v <= GeometryTolerance; }

// The distance along `ray` of its point nearest p.
float ParameterOfNearest(const Ray& ray, const S_FLOAT_VECTOR4& p) {
    return GeoLength(GeoSub(RayClosestPoint(ray, p), ray.start));
}

} // namespace ray_closest_points

void RayRayClosestParameters(float* sA, float* sB, const Ray& a, const Ray& b) {
    const S_FLOAT_VECTOR4 w = GeoSub(b.start, a.start);
    const S_FLOAT_VECTOR4 n = GeoCross(a.direction, b.direction);
    using ray_closest_points::WithinTolerance;
    if (WithinTolerance(n.x) && WithinTolerance(n.y) && WithinTolerance(n.z)) {
        const float p = GeoDot(w, a.direction);
        if (GeoDot(a.direction, b.direction) > 0.0f) {
            *sA = p >= 0.0f ? p : 0.0f;
            *sB = p >= 0.0f ? 0.0f : -p;
        } else {
            *sA = std::fmax(p, 0.0f);
            *sB = 0.0f;
        }
        return;
    }
    const float n2 = GeoLengthSquared(n);
    float ta = GeoDot(GeoCross(w, b.direction), n) / n2;
    float tb = GeoDot(GeoCross(w, a.direction), n) / n2;
    if (!(ta >= 0.0f && tb >= 0.0f)) {
        // Clamp the more negative one (B's on a tie) and recompute the other against the
        // clamped ray's start.
        const bool clampA = (ta < 0.0f && tb < 0.0f) ? ta < tb : ta < 0.0f;
        if (clampA) {
            ta = 0.0f;
            tb = std::fmax(0.0f, GeoDot(GeoSub(a.start, b.start), b.direction));
        } else {
            tb = 0.0f;
            ta = std::fmax(0.0f, GeoDot(GeoSub(b.start, a.start), a.direction));
        }
    }
    *sA = ta;
    *sB = tb;
}

void SegmentRayClosestParameters(float* s, float* u, const Segment& seg, const Ray& ray) {
    const S_FLOAT_VECTOR4 e = GeoWithW(GeoSub(seg.p1, seg.p0), 0.0f);
    const float L = GeoLength(e);
    float sA = 0.0f, sB = 0.0f;
    if (L > 0.0f) {  // a zero-length segment is the point p0
        const Ray R{GeoWithW(seg.p0, 0.0f), GeoScale(e, 1.0f / L)};
        RayRayClosestParameters(&sA, &sB, R, ray);
        const float t = sA / L;
        if (t > 0.0f && t <= 1.0f) {
            *s = t;
            *u = sB;
            return;
        }
        if (t > 1.0f) {
            *s = 1.0f;
            *u = ray_closest_points::ParameterOfNearest(ray, seg.p1);
            return;
        }
    }
    *s = 0.0f;
    *u = ray_closest_points::ParameterOfNearest(ray, seg.p0);
}

void SegmentClosestPointToRay(S_FLOAT_VECTOR4* point, float* u, const Segment& seg, const Ray& ray) {
    float s = 0.0f;
    SegmentRayClosestParameters(&s, u, seg, ray);
    *point = GeoWithW(GeoAdd(GeoScale(seg.p0, 1.0f - s), GeoScale(seg.p1, s)), 1.0f);
}

bool RayIntersectPlane(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Plane& plane, const Ray& ray) {
    const float s = PlaneDistance(plane, ray.start);
    S_FLOAT_VECTOR4 p = ray.start;
    if (!ray_closest_points::WithinTolerance(s)) {
        const float k = GeoDot(PlaneNormal(plane), ray.direction);
        if (ray_closest_points::WithinTolerance(k) || k * s >= 0.0f) return false;
        p = GeoMulAdd(ray.start, ray.direction, std::fabs(s / k));
    }
    *point = GeoWithW(p, 1.0f);
    *normal = PlaneNormal(plane);
    return true;
}

bool PlaneClosestPointToRay(S_FLOAT_VECTOR4* point, float* distance, const Plane& plane, const Ray& ray) {
    S_FLOAT_VECTOR4 normal;
    if (RayIntersectPlane(point, &normal, plane, ray)) {
        *distance = GeoLength(GeoSub(*point, ray.start));
        return true;
    }
    *point = GeoWithW(GeoMulAdd(ray.start, PlaneNormal(plane), -PlaneDistance(plane, ray.start)), 1.0f);
    *distance = 0.0f;
    return false;
}

void TriangleClosestPointToRay(S_FLOAT_VECTOR4* point, float* u, const Triangle& tri, const Ray& ray) {
    S_FLOAT_VECTOR4 p;
    float distance = 0.0f;
    PlaneClosestPointToRay(&p, &distance, tri.plane, ray);
    if (TriangleContainsPoint(tri, GeoWithW(p, 0.0f))) {
        *point = p;
        *u = distance;
        return;
    }
    const S_FLOAT_VECTOR4* v[3] = {&tri.a, &tri.b, &tri.c};
    S_FLOAT_VECTOR4 edgePoint[3];
    float edgeU[3], q[3];
    for (int i = 0; i < 3; ++i) {
        const Segment edge{*v[i], *v[(i + 1) % 3]};
        float s = 0.0f;
        SegmentRayClosestParameters(&s, &edgeU[i], edge, ray);
        edgePoint[i] = GeoWithW(GeoAdd(GeoScale(edge.p0, 1.0f - s), GeoScale(edge.p1, s)), 1.0f);
        q[i] = GeoLengthSquared(GeoSub(edgePoint[i], GeoMulAdd(ray.start, ray.direction, edgeU[i])));
    }
    int k = q[0] > q[1] ? 1 : 0;
    if (!(q[2] > q[k])) k = 2;
    *point = edgePoint[k];
    *u = edgeU[k];
}

void ObbClosestPointToRay(S_FLOAT_VECTOR4* point, float* u, const Obb& box, const Ray& ray) {
    const S_FLOAT_VECTOR4& o = ray.start;
    const S_FLOAT_VECTOR4& dir = ray.direction;
    const float D = 2.0f * GeoLength(box.halfExtents);
    Ray R = ray;
    const bool inside = ObbContainsPoint(box, o);
    RaySlabHit slab;
    S_FLOAT_VECTOR4 B, C;
    bool touching;
    if (inside || RayCastObbSlabs(&slab, box, R)) {
        if (inside) R.start = GeoMulAdd(o, dir, -D);
        B = ObbClosestPoint(box, R.start);
        C = RayClosestPoint(R, B);
        touching = true;
    } else {
        C = RayClosestPoint(R, box.centre);
        B = ObbClosestPoint(box, C);
        touching = false;
    }
    S_FLOAT_VECTOR4 v = GeoSub(C, B);
    if (GeoNearZero3(v, GeometryTolerance)) {
        v = GeoSub(C, box.centre);
        const S_FLOAT_VECTOR4 toCentre = GeoSub(box.centre, C);
        const float along = std::fabs(GeoDot(GeoScale(toCentre, 1.0f / GeoLength(toCentre)), dir));
        if (along >= 1.0f - GeometryTolerance && along <= 1.0f + GeometryTolerance) {
            const S_FLOAT_VECTOR4& h = box.halfExtents;
            int k = h.y < h.x ? 1 : 0;
            if (h.z <= (&h.x)[k]) k = 2;
            v = box.axis[k];
        }
    }
    const S_FLOAT_VECTOR4 m = GeoWithW(GeoScale(v, 1.0f / GeoLength(v)), v.w);
    if (touching) R.start = GeoMulAdd(R.start, m, D);
    const SupportFeature face = ObbGetSupportFace(box, m);
    const Triangle t1 = TriangleFromPoints(face.points[0], face.points[1], face.points[2]);
    const Triangle t2 = TriangleFromPoints(face.points[2], face.points[3], face.points[0]);
    S_FLOAT_VECTOR4 p1, p2;
    float u1 = 0.0f, u2 = 0.0f;
    TriangleClosestPointToRay(&p1, &u1, t1, R);
    TriangleClosestPointToRay(&p2, &u2, t2, R);
    const float e1 = GeoLengthSquared(GeoSub(GeoMulAdd(R.start, dir, u1), p1));
    const float e2 = GeoLengthSquared(GeoSub(GeoMulAdd(R.start, dir, u2), p2));
    S_FLOAT_VECTOR4 p = e1 >= e2 ? p2 : p1;
    float result = e1 >= e2 ? u2 : u1;
    if (touching) result = GeoDot(GeoSub(p, o), dir);
    *point = GeoWithW(p, 1.0f);
    *u = result < 0.0f ? 0.0f : result;
}

void AabbClosestPointToRay(S_FLOAT_VECTOR4* point, float* u, const Aabb& box, const Ray& ray) {
    ObbClosestPointToRay(point, u, ObbFromAabb(box), ray);
}

} // namespace jxgl

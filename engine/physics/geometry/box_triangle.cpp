// Box against triangle.
#include "engine/physics/geometry/box_triangle.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "engine/physics/geometry/ray_cast.h"
#include "engine/physics/geometry/segment_capsule_pairs.h"

#include <cmath>

namespace jxgl {

namespace box_triangle {

float C(const S_FLOAT_VECTOR4& v, int i) { return (&v.x)[i]; }
float& C(S_FLOAT_VECTOR4& v, int i) { return (&v.x)[i]; }
bool NearZero(float v) { return v >= -GeometryTolerance && v <= GeometryTolerance; }

// Box axis `a` crossed with e.
S_FLOAT_VECTOR4 AxisCross(int a, const S_FLOAT_VECTOR4& e) {
    if (a == 0) return {0, -e.z, e.y, 0};
    if (a == 1) return {e.z, 0, -e.x, 0};
    return {-e.y, e.x, 0, 0};
}

// The test state shared by the overlap and depth passes: c, h, u_i and the edges.
struct Frame {
    S_FLOAT_VECTOR4 c, h, u[3], e[3];
    Frame(const Aabb& box, const Triangle& tri) {
        c = GeoScale(GeoAdd(box.max, box.min), 0.5f);
        h = GeoSub(box.max, c);
        u[0] = GeoSub(tri.a, c);
        u[1] = GeoSub(tri.b, c);
        u[2] = GeoSub(tri.c, c);
        e[0] = GeoSub(u[1], u[0]);
        e[1] = GeoSub(u[2], u[1]);
        e[2] = GeoSub(u[0], u[2]);
    }
};

// Runs the thirteen tests in their fixed order; `record`, when given, receives the depths.
bool RunSat(const Aabb& box, const Triangle& tri, BoxTriangleSatRecord* record) {
    const Frame f(box, tri);
    // The vertex pairs projected for each edge axis: one end of the edge, the opposite vertex.
    static const int kProjected[3][2] = {{0, 2}, {0, 2}, {0, 1}};
    for (int k = 0; k < 3; ++k) {
        const S_FLOAT_VECTOR4& e = f.e[k];
        const float ax = std::fabs(e.x), ay = std::fabs(e.y), az = std::fabs(e.z);
        const float radii[3] = {C(f.h, 1) * az + C(f.h, 2) * ay, C(f.h, 0) * az + C(f.h, 2) * ax,
                                C(f.h, 0) * ay + C(f.h, 1) * ax};
        for (int a = 0; a < 3; ++a) {
            const S_FLOAT_VECTOR4 L = AxisCross(a, e);
            const float pa = GeoDot(L, f.u[kProjected[k][0]]), pb = GeoDot(L, f.u[kProjected[k][1]]);
            const float lo = std::fmin(pa, pb), hi = std::fmax(pa, pb), rad = radii[a];
            if (lo > rad || hi < -rad) return false;
            if (record != nullptr) {
                float* d = record->depths[3 + 3 * a + k];
                if (NearZero(rad)) {
                    d[0] = d[1] = -FLT_MAX;
                } else {
                    d[0] = -rad - hi;
                    d[1] = lo - rad;
                }
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        const float lo = std::fmin(C(f.u[0], i), std::fmin(C(f.u[1], i), C(f.u[2], i)));
        const float hi = std::fmax(C(f.u[0], i), std::fmax(C(f.u[1], i), C(f.u[2], i)));
        const float rad = C(f.h, i);
        if (rad < lo || hi < -rad) return false;
        if (record != nullptr) {
            record->depths[i][0] = -rad - hi;
            record->depths[i][1] = lo - rad;
        }
    }
    const S_FLOAT_VECTOR4 n = PlaneNormal(tri.plane);
    const float dPlus = PlaneDistance(tri.plane, AabbSupport(box, n));
    const float dMinus = PlaneDistance(tri.plane, AabbSupport(box, GeoNegate3(n)));
    if (!(dPlus * dMinus <= 0.0f)) return false;
    if (record != nullptr) {
        record->depths[12][0] = -std::fabs(dMinus);
        record->depths[12][1] = -std::fabs(dPlus);
        for (int k = 0; k < 3; ++k) record->edges[k] = f.e[k];
    }
    return true;
}

Triangle ToBoxFrame(const Obb& box, const Triangle& tri) {
    return TriangleFromPoints(ObbWorldToLocalPoint(box, tri.a), ObbWorldToLocalPoint(box, tri.b),
                              ObbWorldToLocalPoint(box, tri.c));
}

Aabb LocalBox(const Obb& box) {
    const S_FLOAT_VECTOR4& h = box.halfExtents;
    return {{h.x, h.y, h.z, 0.0f}, {-h.x, -h.y, -h.z, 0.0f}};
}

const S_FLOAT_VECTOR4& Vertex(const Triangle& tri, int k) {
    const S_FLOAT_VECTOR4* v[3] = {&tri.a, &tri.b, &tri.c};
    return *v[((k % 3) + 3) % 3];
}

} // namespace box_triangle

using box_triangle::C;

bool AabbOverlapsTriangle(const Aabb& box, const Triangle& triangle) {
    return box_triangle::RunSat(box, triangle, nullptr);
}

bool ObbOverlapsTriangle(const Obb& box, const Triangle& triangle) {
    return AabbOverlapsTriangle(box_triangle::LocalBox(box), box_triangle::ToBoxFrame(box, triangle));
}

bool AabbTriangleSatDepths(BoxTriangleSatRecord& record) {
    return box_triangle::RunSat(*record.box, *record.triangle, &record);
}

void BoxTriangleChooseAxis(BoxTriangleSatRecord& record, S_FLOAT_VECTOR4* normal, float* depth, int* position) {
    for (int a = 0; a < 3; ++a) {
        for (int k = 0; k < 3; ++k) {
            const S_FLOAT_VECTOR4& e = record.edges[k];
            const float lengths[3] = {std::sqrt(e.y * e.y + e.z * e.z), std::sqrt(e.x * e.x + e.z * e.z),
                                      std::sqrt(e.x * e.x + e.y * e.y)};
            record.depths[3 + 3 * a + k][0] /= lengths[a];
            record.depths[3 + 3 * a + k][1] /= lengths[a];
        }
    }
    int best = 0;
    bool positive = true;
    float kept = record.depths[0][1];
    for (int q = 0; q < 13; ++q) {
        for (int side = 1; side >= 0; --side) {
            if (record.depths[q][side] > kept) {
                kept = record.depths[q][side];
                best = q;
                positive = side == 1;
            }
        }
    }
    const float sign = positive ? 1.0f : -1.0f;
    S_FLOAT_VECTOR4 m{0, 0, 0, 0};
    if (best <= 2) {
        C(m, best) = sign;
    } else if (best == 12) {
        m = GeoScale(PlaneNormal(record.triangle->plane), sign);
    } else {
        m = box_triangle::AxisCross((best - 3) / 3, record.edges[(best - 3) % 3]);
    }
    if (best >= 3) {
        const Aabb& box = *record.box;
        const S_FLOAT_VECTOR4 c = GeoScale(GeoAdd(box.max, box.min), 0.5f);
        const S_FLOAT_VECTOR4 centroid = GeoScale(GeoAdd(GeoAdd(record.triangle->a, record.triangle->b), record.triangle->c),
                                                  0.33333334f);
        if (GeoDot(m, GeoSub(centroid, c)) < 0.0f) m = GeoNegate3(m);
        for (int i = 0; i < 3; ++i) {
            if (box_triangle::NearZero(C(m, (i + 1) % 3)) && box_triangle::NearZero(C(m, (i + 2) % 3))) {
                best = i;
                C(m, i) = C(m, i) > 0.0f ? 1.0f : -1.0f;
                break;
            }
        }
    }
    *normal = GeoWithW(m, 0.0f);
    *depth = kept;
    *position = best;
}

bool AabbTriangleEdgeRayHit(const BoxTriangleSatRecord& record, S_FLOAT_VECTOR4* point, int k) {
    const Triangle& tri = *record.triangle;
    const int from[3] = {k, k, k + 1}, to[3] = {k + 1, k + 2, k + 2};
    for (int i = 0; i < 3; ++i) {
        const S_FLOAT_VECTOR4& a = box_triangle::Vertex(tri, from[i]);
        const S_FLOAT_VECTOR4 d = GeoWithW(GeoSub(box_triangle::Vertex(tri, to[i]), a), 0.0f);
        const float length = GeoLength(d);
        if (!(length > 0.0f)) continue;
        S_FLOAT_VECTOR4 normal;
        if (RayIntersectAabb(point, &normal, *record.box, {a, GeoScale(d, 1.0f / length)})) return true;
    }
    return false;
}

void BoxTrianglePenetrationFromSat(const BoxTriangleSatRecord& record, const S_FLOAT_VECTOR4& m, float depth,
                                   int q, S_FLOAT_VECTOR4* onBox, S_FLOAT_VECTOR4* onTriangle,
                                   S_FLOAT_VECTOR4* normalOut) {
    const Aabb& box = *record.box;
    const Triangle& tri = *record.triangle;
    if (q <= 2) {
        const int k = TriangleSupportIndex(tri, GeoNegate3(m));
        S_FLOAT_VECTOR4 v = box_triangle::Vertex(tri, k);
        const Aabb grown{GeoAdd(box.max, {GeometryTolerance, GeometryTolerance, GeometryTolerance, 0}),
                         GeoSub(box.min, {GeometryTolerance, GeometryTolerance, GeometryTolerance, 0})};
        bool inside = true;
        for (int i = 0; i < 3; ++i) inside = inside && C(v, i) > C(grown.min, i) && C(v, i) < C(grown.max, i);
        if (!inside) {
            S_FLOAT_VECTOR4 hit;
            v = AabbTriangleEdgeRayHit(record, &hit, k) ? hit : AabbClosestPoint(box, v);
        }
        *onTriangle = v;
        *onBox = GeoMulAdd(v, m, -depth);
    } else if (q == 12) {
        const S_FLOAT_VECTOR4 s = AabbSupport(box, m);
        *onBox = s;
        *onTriangle = GeoMulAdd(s, PlaneNormal(tri.plane), -PlaneDistance(tri.plane, s));
    } else {
        Segment boxEdge{box.min, box.max};
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(C(m, i)) > GeometryTolerance) {
                C(boxEdge.p0, i) = C(boxEdge.p1, i) = C(m, i) > 0.0f ? C(box.max, i) : C(box.min, i);
            }
        }
        const int k = q % 3;
        const Segment triEdge{box_triangle::Vertex(tri, k), box_triangle::Vertex(tri, k + 1)};
        SegmentSegmentClosestPoints({&boxEdge, &triEdge}, onBox, onTriangle, nullptr);
    }
    *onBox = GeoWithW(*onBox, 1.0f);
    *onTriangle = GeoWithW(*onTriangle, 1.0f);
    if (normalOut != nullptr) {
        S_FLOAT_VECTOR4 n = GeoWithW(GeoScale(m, 1.0f / GeoLength(m)), 0.0f);
        if (!PointsEqualWithin(*onBox, *onTriangle, GeometryTolerance)) {
            if (GeoDot(GeoSub(*onBox, *onTriangle), n) < 0.0f) n = GeoNegate3(n);
        } else {
            const S_FLOAT_VECTOR4 c = GeoScale(GeoAdd(box.max, box.min), 0.5f);
            const S_FLOAT_VECTOR4 centroid = GeoScale(GeoAdd(GeoAdd(tri.a, tri.b), tri.c), 0.33333334f);
            if (GeoDot(n, GeoSub(centroid, c)) < 0.0f) n = GeoNegate3(n);
        }
        *normalOut = n;
    }
}

bool AabbTrianglePenetration(S_FLOAT_VECTOR4* onBox, S_FLOAT_VECTOR4* onTriangle, const Aabb& box,
                             const Triangle& triangle, S_FLOAT_VECTOR4* normalOut) {
    BoxTriangleSatRecord record{};
    record.box = &box;
    record.triangle = &triangle;
    if (!AabbTriangleSatDepths(record)) return false;
    S_FLOAT_VECTOR4 m;
    float depth = 0.0f;
    int position = 0;
    BoxTriangleChooseAxis(record, &m, &depth, &position);
    BoxTrianglePenetrationFromSat(record, m, depth, position, onBox, onTriangle, normalOut);
    return true;
}

bool ObbTrianglePenetration(S_FLOAT_VECTOR4* onBox, S_FLOAT_VECTOR4* onTriangle, const Obb& box,
                            const Triangle& triangle, S_FLOAT_VECTOR4* normalOut) {
    const Triangle local = box_triangle::ToBoxFrame(box, triangle);
    S_FLOAT_VECTOR4 b, t, n;
    if (!AabbTrianglePenetration(&b, &t, box_triangle::LocalBox(box), local, normalOut != nullptr ? &n : nullptr)) {
        return false;
    }
    *onBox = GeoWithW(ObbLocalToWorldPoint(box, b), 1.0f);
    *onTriangle = GeoWithW(ObbLocalToWorldPoint(box, t), 1.0f);
    if (normalOut != nullptr) *normalOut = ObbLocalToWorldDirection(box, n);
    return true;
}

void AabbTriangleClosestPointsCore(S_FLOAT_VECTOR4* onBox, S_FLOAT_VECTOR4* onTriangle, const Aabb& box,
                                   const Triangle& triangle) {
    const S_FLOAT_VECTOR4 c = GeoScale(GeoAdd(box.max, box.min), 0.5f);
    const S_FLOAT_VECTOR4 p1 = TriangleClosestPoint(triangle, c);
    const S_FLOAT_VECTOR4 q1 = AabbClosestPoint(box, p1);
    const S_FLOAT_VECTOR4 p2 = TriangleClosestPoint(triangle, q1);
    *onTriangle = GeoWithW(p2, 1.0f);
    *onBox = GeoWithW(AabbClosestPoint(box, p2), 1.0f);
}

bool AabbTriangleClosestPoints(S_FLOAT_VECTOR4* onBox, S_FLOAT_VECTOR4* onTriangle, const Aabb& box,
                               const Triangle& triangle) {
    if (AabbOverlapsTriangle(box, triangle)) return false;
    AabbTriangleClosestPointsCore(onBox, onTriangle, box, triangle);
    return true;
}

bool ObbTriangleClosestPoints(S_FLOAT_VECTOR4* onBox, S_FLOAT_VECTOR4* onTriangle, const Obb& box,
                              const Triangle& triangle) {
    const Triangle local = box_triangle::ToBoxFrame(box, triangle);
    const Aabb localBox = box_triangle::LocalBox(box);
    if (AabbOverlapsTriangle(localBox, local)) return false;
    S_FLOAT_VECTOR4 b, t;
    AabbTriangleClosestPointsCore(&b, &t, localBox, local);
    *onBox = GeoWithW(ObbLocalToWorldPoint(box, b), 1.0f);
    *onTriangle = GeoWithW(ObbLocalToWorldPoint(box, t), 1.0f);
    return true;
}

bool TriangleOverlapsAabb(const Triangle& triangle, const Aabb& box) { return AabbOverlapsTriangle(box, triangle); }
bool TriangleOverlapsObb(const Triangle& triangle, const Obb& box) { return ObbOverlapsTriangle(box, triangle); }
bool TriangleAabbClosestPoints(S_FLOAT_VECTOR4* onTriangle, S_FLOAT_VECTOR4* onBox, const Triangle& triangle,
                               const Aabb& box) {
    return AabbTriangleClosestPoints(onBox, onTriangle, box, triangle);
}

} // namespace jxgl

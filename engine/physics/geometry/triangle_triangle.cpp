// Triangle against triangle.
#include "engine/physics/geometry/triangle_triangle.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/segment_capsule_pairs.h"

#include <cmath>

namespace jxgl {

namespace triangle_triangle {

const S_FLOAT_VECTOR4& Vertex(const Triangle& tri, int k) {
    const S_FLOAT_VECTOR4* v[3] = {&tri.a, &tri.b, &tri.c};
    return *v[k % 3];
}

S_FLOAT_VECTOR4 Centroid(const Triangle& tri) { return GeoScale(GeoAdd(GeoAdd(tri.a, tri.b), tri.c), 0.33333334f); }

// True when p lies inside or on `tri` (p in its plane).
bool InsideOrOn(const Triangle& tri, const S_FLOAT_VECTOR4& p) { return TriangleEdgesContainPoint(tri, p); }

// True when segment a–b, lying in the triangle's plane, meets the triangle (end inside, or
// crossing or touching an edge).
bool SegmentMeetsTriangleInPlane(const Triangle& tri, const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
    if (InsideOrOn(tri, a) || InsideOrOn(tri, b)) return true;
    const Segment s{a, b};
    for (int k = 0; k < 3; ++k) {
        if (SegmentsTouch({Vertex(tri, k), Vertex(tri, k + 1)}, s)) return true;
    }
    return false;
}

} // namespace triangle_triangle

bool TrianglePlaneSides(TriangleOverlapRecord& record) {
    const Triangle &t1 = *record.first, &t2 = *record.second;
    float* a = record.firstToSecondPlane;
    float* b = record.secondToFirstPlane;
    for (int i = 0; i < 3; ++i) a[i] = PlaneDistance(t2.plane, triangle_triangle::Vertex(t1, i));
    if (a[0] * a[1] > 0.0f && a[0] * a[2] > 0.0f) return false;
    for (int i = 0; i < 3; ++i) b[i] = PlaneDistance(t1.plane, triangle_triangle::Vertex(t2, i));
    if (b[0] * b[1] > 0.0f && b[0] * b[2] > 0.0f) return false;
    return true;
}

int TriangleCrossPlanePoints(const TriangleOverlapRecord& record, S_FLOAT_VECTOR4 points[3], int which) {
    const Triangle& x = which == 0 ? *record.first : *record.second;
    const float* s = which == 0 ? record.firstToSecondPlane : record.secondToFirstPlane;
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const S_FLOAT_VECTOR4 &vi = triangle_triangle::Vertex(x, i), &vj = triangle_triangle::Vertex(x, j);
        if (s[i] * s[j] < 0.0f) {
            points[count++] = GeoWithW(GeoMulAdd(vi, GeoSub(vj, vi), s[i] / (s[i] - s[j])), 0.0f);
        } else if (s[i] == 0.0f) {
            points[count++] = GeoWithW(vi, 0.0f);
        }
    }
    return count;
}

bool TriangleOverlapsTriangle(const Triangle& t1, const Triangle& t2) {
    TriangleOverlapRecord record{&t1, &t2, {}, {}};
    if (!TrianglePlaneSides(record)) return false;
    const float* b = record.secondToFirstPlane;
    if (b[0] == 0.0f && b[1] == 0.0f && b[2] == 0.0f) {
        // Coplanar: the areas meet when an edge of one meets the other.
        for (int k = 0; k < 3; ++k) {
            if (triangle_triangle::SegmentMeetsTriangleInPlane(t1, triangle_triangle::Vertex(t2, k),
                                                               triangle_triangle::Vertex(t2, k + 1))) {
                return true;
            }
        }
        return triangle_triangle::InsideOrOn(t2, t1.a);
    }
    // T2 meets T1's plane in a point or a segment, which lies in T2: the triangles meet
    // exactly where that section meets T1.
    S_FLOAT_VECTOR4 points[3];
    const int count = TriangleCrossPlanePoints(record, points, 1);
    if (count == 0) return false;
    if (count == 1) return triangle_triangle::InsideOrOn(t1, points[0]);
    return triangle_triangle::SegmentMeetsTriangleInPlane(t1, points[0], points[1]);
}

bool TriangleTriangleClosestPoints(S_FLOAT_VECTOR4* on1, S_FLOAT_VECTOR4* on2, const Triangle& t1,
                                   const Triangle& t2) {
    if (TriangleOverlapsTriangle(t1, t2)) return false;
    const S_FLOAT_VECTOR4 dir = GeoSub(triangle_triangle::Centroid(t2), triangle_triangle::Centroid(t1));
    const S_FLOAT_VECTOR4 s = TriangleSupport(t1, dir);
    const S_FLOAT_VECTOR4 p = TriangleClosestPoint(t2, s);
    const S_FLOAT_VECTOR4 q = TriangleClosestPoint(t1, p);
    const S_FLOAT_VECTOR4 r = TriangleClosestPoint(t2, q);
    *on1 = GeoWithW(q, 1.0f);
    *on2 = GeoWithW(r, 1.0f);
    return true;
}

float TriangleTriangleAxisSeparation(const Triangle& t1, const Triangle& t2, const S_FLOAT_VECTOR4& centroid1,
                                     const S_FLOAT_VECTOR4& centroid2, const S_FLOAT_VECTOR4& difference,
                                     S_FLOAT_VECTOR4& axis) {
    if (GeoDot(axis, difference) < 0.0f) axis = GeoNegate3(axis);
    const S_FLOAT_VECTOR4 s1 = TriangleSupport(t1, GeoNegate3(axis)), s2 = TriangleSupport(t2, axis);
    return std::fabs(GeoDot(axis, difference)) -
           (std::fabs(GeoDot(axis, GeoSub(s1, centroid1))) + std::fabs(GeoDot(axis, GeoSub(s2, centroid2))));
}

bool TriangleTrianglePenetration(S_FLOAT_VECTOR4* on1, S_FLOAT_VECTOR4* on2, const Triangle& t1, const Triangle& t2,
                                 S_FLOAT_VECTOR4* normalOut) {
    using triangle_triangle::Vertex;
    const S_FLOAT_VECTOR4 c1 = triangle_triangle::Centroid(t1), c2 = triangle_triangle::Centroid(t2);
    const S_FLOAT_VECTOR4 difference = GeoSub(c1, c2);
    int bestIndex = -1;
    float best = -FLT_MAX;
    S_FLOAT_VECTOR4 bestAxis{0, 1, 0, 0};
    S_FLOAT_VECTOR4 axis = PlaneNormal(t1.plane);
    float value = TriangleTriangleAxisSeparation(t1, t2, c1, c2, difference, axis);
    if (value > 0.0f) return false;
    if (value > -FLT_MAX) bestIndex = 0, best = value, bestAxis = axis;
    axis = PlaneNormal(t2.plane);
    value = TriangleTriangleAxisSeparation(t1, t2, c1, c2, difference, axis);
    if (value > 0.0f) return false;
    if (value > best) bestIndex = 1, best = value, bestAxis = axis;
    for (int i = 0; i < 3; ++i) {
        const S_FLOAT_VECTOR4 e1 = GeoSub(Vertex(t1, i + 1), Vertex(t1, i));
        for (int j = 0; j < 3; ++j) {
            const S_FLOAT_VECTOR4 e2 = GeoSub(Vertex(t2, j + 1), Vertex(t2, j));
            axis = GeoCross(e1, e2);
            const bool tiny = std::fabs(axis.x) <= GeometryTolerance && std::fabs(axis.y) <= GeometryTolerance &&
                              std::fabs(axis.z) <= GeometryTolerance;
            if (tiny) continue;
            axis = GeoScale(axis, 1.0f / GeoLength(axis));
            value = TriangleTriangleAxisSeparation(t1, t2, c1, c2, difference, axis);
            if (value > 0.0f) return false;
            if (value > best) {
                bestIndex = 2 + 3 * i + j;
                best = 1.1f * value;  // edge axes count with a little more overlap
                bestAxis = axis;
            }
        }
    }
    if (bestIndex < 0) return false;  // NaN input: no axis could be measured
    if (bestIndex <= 1) {
        const Triangle& x = bestIndex == 0 ? t1 : t2;
        const Triangle& y = bestIndex == 0 ? t2 : t1;
        const S_FLOAT_VECTOR4 onY = TriangleSupport(y, GeoNegate3(bestAxis));
        const S_FLOAT_VECTOR4 onX = TriangleProjectPoint(x, onY);
        *on1 = bestIndex == 0 ? onX : onY;
        *on2 = bestIndex == 0 ? onY : onX;
    } else {
        const int i = (bestIndex - 2) / 3, j = (bestIndex - 2) % 3;
        const Segment edge1{Vertex(t1, i), Vertex(t1, i + 1)}, edge2{Vertex(t2, j), Vertex(t2, j + 1)};
        SegmentSegmentClosestPoints({&edge1, &edge2}, on1, on2, nullptr);
    }
    *on1 = GeoWithW(*on1, 1.0f);
    *on2 = GeoWithW(*on2, 1.0f);
    if (normalOut != nullptr) {
        S_FLOAT_VECTOR4 n = bestAxis;
        if (GeoDot(n, difference) > 0.0f) n = GeoNegate3(n);
        *normalOut = GeoWithW(n, 0.0f);
    }
    return true;
}

} // namespace jxgl

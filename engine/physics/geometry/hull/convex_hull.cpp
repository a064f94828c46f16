// Convex primitive queries over shared hull data.
#include "engine/physics/geometry/hull/convex_hull.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"

#include <cfloat>
#include <cstring>

namespace jxgl {

namespace convex_hull {

// The f32 nearest 1.001 (bits 3F8020C5).
constexpr float kBoundsGrowth = 1.001f;

Triangle FaceTriangle(const HullData& hull, uint32_t f, uint32_t indices[3]) {
    for (int k = 0; k < 3; ++k) indices[k] = hull.FaceIndex(f, k);
    return TriangleFromPoints(hull.Vertex(indices[0]), hull.Vertex(indices[1]), hull.Vertex(indices[2]));
}

// Calls visit(face index) for the candidate faces of the octant of `key`: its list when the
// hull has one and it is not empty, else every face. Stops when visit returns true.
template <typename Visit>
void ForCandidateFaces(const HullData& hull, const S_FLOAT_VECTOR4& key, Visit&& visit) {
    const HullIndexList list = hull.FaceCandidates(HullOctant(key));
    if (list.count != 0) {
        for (uint32_t i = 0; i < list.count; ++i)
            if (visit(list[i])) return;
        return;
    }
    for (uint32_t f = 0; f < hull.FaceCount(); ++f)
        if (visit(f)) return;
}

S_FLOAT_VECTOR4 NormalizedXyz(const S_FLOAT_VECTOR4& v) {
    const float length = GeoLength(v);
    return {v.x / length, v.y / length, v.z / length, v.w};
}

void VisitVertex(HullFaceScan& scan, const S_FLOAT_VECTOR4& v, uint32_t index) {
    const float p = GeoDot(v, scan.direction);
    if (p > scan.maxProjection) scan.maxProjection = p, scan.maxIndex = index;
    if (p < scan.minProjection) scan.minProjection = p, scan.minIndex = index;
}

} // namespace convex_hull

uint32_t HullOctant(const S_FLOAT_VECTOR4& v) {
    return (v.x > 0.0f ? 1u : 0u) | (v.y > 0.0f ? 2u : 0u) | (v.z > 0.0f ? 4u : 0u);
}

Aabb ConvexHullComputeBounds(const HullData& hull) {
    S_FLOAT_VECTOR4 hi{-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f}, lo{FLT_MAX, FLT_MAX, FLT_MAX, 0.0f};
    for (uint32_t i = 0; i < hull.VertexCount(); ++i) {
        const S_FLOAT_VECTOR4& v = hull.Vertex(i);
        for (int a = 0; a < 3; ++a) {
            const float x = (&v.x)[a];
            if (x > (&hi.x)[a]) (&hi.x)[a] = x;
            if (x < (&lo.x)[a]) (&lo.x)[a] = x;
        }
    }
    const S_FLOAT_VECTOR4 centre = GeoScale(GeoAdd(hi, lo), 0.5f);
    const S_FLOAT_VECTOR4 half = GeoScale(GeoScale(GeoSub(hi, lo), 0.5f), convex_hull::kBoundsGrowth);
    Aabb box;
    box.max = GeoAdd(centre, half);
    box.min = GeoSub(centre, half);
    return box;
}

S_FLOAT_VECTOR4 ConvexHullLocalSupport(const HullData& hull, const S_FLOAT_VECTOR4& direction, int32_t* index) {
    float best = -FLT_MAX;
    uint32_t bestIndex = 0;
    const auto consider = [&](uint32_t i) {
        const float s = GeoDot(hull.Vertex(i), direction);
        if (s > best) best = s, bestIndex = i;
    };
    const HullIndexList list = hull.VertexCandidates(HullOctant(direction));
    if (list.count != 0) {
        for (uint32_t i = 0; i < list.count; ++i) consider(list[i]);
    } else {
        for (uint32_t i = 0; i < hull.VertexCount(); ++i) consider(i);
    }
    if (index != nullptr) *index = int32_t(bestIndex);
    return hull.Vertex(bestIndex);
}

bool ConvexPrimitiveSupport(const ConvexPrimitive& convex, const S_FLOAT_VECTOR4& direction, S_FLOAT_VECTOR4& out,
                            int32_t* index) {
    S_FLOAT_VECTOR4 local;
    if (!ShapeDirectionToLocal(convex, direction, local)) return false;
    out = ShapePointToWorld(convex, ConvexHullLocalSupport(*convex.hull, local, index));
    return true;
}

bool ConvexPrimitiveContainsPoint(const ConvexPrimitive& convex, const S_FLOAT_VECTOR4& point) {
    S_FLOAT_VECTOR4 p;
    if (!ShapePointToLocal(convex, point, p)) return false;
    bool outside = false;
    convex_hull::ForCandidateFaces(*convex.hull, p, [&](uint32_t f) {
        uint32_t indices[3];
        outside = PlaneDistance(convex_hull::FaceTriangle(*convex.hull, f, indices).plane, p) > 0.0f;
        return outside;
    });
    return !outside;
}

bool ConvexPrimitiveClosestSurfacePoint(const ConvexPrimitive& convex, const S_FLOAT_VECTOR4& point,
                                        S_FLOAT_VECTOR4& out, uint32_t* face) {
    S_FLOAT_VECTOR4 p;
    if (!ShapePointToLocal(convex, point, p)) return false;
    float best = FLT_MAX;
    bool found = false;
    S_FLOAT_VECTOR4 bestPoint{};
    uint32_t bestFace = 0;
    convex_hull::ForCandidateFaces(*convex.hull, p, [&](uint32_t f) {
        uint32_t indices[3];
        const S_FLOAT_VECTOR4 q = TriangleClosestPoint(convex_hull::FaceTriangle(*convex.hull, f, indices), p);
        const float distance = GeoLengthSquared(GeoSub(q, p));
        if (distance < best) best = distance, bestPoint = q, bestFace = f, found = true;
        return false;
    });
    if (!found) return false;
    out = ShapePointToWorld(convex, bestPoint);
    if (face != nullptr) *face = bestFace;
    return true;
}

S_FLOAT_VECTOR4 ConvexGetExtents(const ConvexPrimitive& convex) {
    Obb box = ObbFromAabb(convex.localBounds);
    ObbTransform(box, convex.placement);
    const Aabb world = ObbComputeAabb(box);
    return GeoWithW(GeoScale(GeoSub(world.max, world.min), 0.5f), 0.0f);
}

HullFaceScan HullFaceScanStart(const S_FLOAT_VECTOR4& localDirection) {
    HullFaceScan scan{};
    scan.direction = convex_hull::NormalizedXyz(localDirection);
    scan.maxProjection = -FLT_MAX;
    scan.minProjection = FLT_MAX;
    scan.bestAlignment = -FLT_MAX;
    return scan;
}

void HullFaceScanVisit(HullFaceScan& scan, const Triangle& face, const uint32_t indices[3]) {
    const float a = GeoDot(PlaneNormal(face.plane), scan.direction);
    if (!(a >= 0.0f)) return;
    if (a > scan.bestAlignment + GeometryTolerance) {
        scan.tieCount = 1;
        for (int k = 0; k < 3; ++k) scan.bestFace[k] = uint16_t(indices[k]);
        scan.bestAlignment = a;
        scan.maxProjection = -FLT_MAX;
        scan.minProjection = FLT_MAX;
    } else if (a - GeometrySmallTolerance > scan.bestAlignment || scan.bestAlignment > a + GeometrySmallTolerance) {
        return;
    } else {
        ++scan.tieCount;
    }
    convex_hull::VisitVertex(scan, face.a, indices[0]);
    convex_hull::VisitVertex(scan, face.b, indices[1]);
    convex_hull::VisitVertex(scan, face.c, indices[2]);
}

void HullFaceScanResult(const HullFaceScan& scan, HullFeature& out, const ConvexPrimitive& convex, uint32_t* indices) {
    uint32_t chosen[3] = {scan.maxIndex, scan.minIndex, scan.thirdIndex};
    if (scan.tieCount == 1) {
        for (int k = 0; k < 3; ++k) chosen[k] = scan.bestFace[k];
        out.count = 3;
    } else {
        out.count = scan.maxIndex == scan.minIndex ? 1 : 2;
    }
    for (uint64_t k = 0; k < out.count; ++k) out.points[k] = ShapePointToWorld(convex, convex.hull->Vertex(chosen[k]));
    if (indices != nullptr) std::memcpy(indices, chosen, sizeof(uint32_t) * out.count);
}

bool ConvexPrimitiveFaceFeatureIds(const ConvexPrimitive& convex, const S_FLOAT_VECTOR4& direction, HullFeature& out,
                                   uint32_t indices[3]) {
    S_FLOAT_VECTOR4 local;
    if (!ShapeDirectionToLocal(convex, direction, local)) return false;
    HullFaceScan scan = HullFaceScanStart(local);
    convex_hull::ForCandidateFaces(*convex.hull, scan.direction, [&](uint32_t f) {
        uint32_t faceIndices[3];
        HullFaceScanVisit(scan, convex_hull::FaceTriangle(*convex.hull, f, faceIndices), faceIndices);
        return false;
    });
    HullFaceScanResult(scan, out, convex, indices);
    return true;
}

bool ConvexPrimitiveFaceFeature(const ConvexPrimitive& convex, const S_FLOAT_VECTOR4& direction, HullFeature& out) {
    return ConvexPrimitiveFaceFeatureIds(convex, direction, out, nullptr);
}

} // namespace jxgl

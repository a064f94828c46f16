#pragma once
// Queries of a convex primitive (a ConvexPrimitive record placing shared HullData): the
// hull's bounds, support points in its own frame and in the world, point containment, the
// closest surface point and the face, edge or vertex facing a direction. World inputs enter
// the hull's frame through the inverse placement and results leave through the placement;
// a placement without an inverse gives no result (false).
//
//   S_FLOAT_VECTOR4 far;
//   int32_t vertex = -1;
//   if (jxgl::ConvexPrimitiveSupport(convex, direction, far, &vertex)) { ... }
//
// Candidate lists: a hull with per-octant directories scans the list of the query's octant
// (an empty list scans everything); one without scans all vertices or faces.

#include "engine/physics/geometry/hull/hull_data.h"
#include "engine/physics/geometry/primitive_records.h"

#include <cstdint>

namespace jxgl {

/// Bit 0 x > 0, bit 1 y > 0, bit 2 z > 0 (zero and NaN leave a bit clear).
uint32_t HullOctant(const S_FLOAT_VECTOR4& v);

/// The box around the vertices grown by 0.1 % about its centre, maximum corner first, w 0.
Aabb ConvexHullComputeBounds(const HullData& hull);
/// The vertex with the largest dot product with the local direction, as stored; ties keep
/// the earliest candidate. Its index goes to `index` when not null.
S_FLOAT_VECTOR4 ConvexHullLocalSupport(const HullData& hull, const S_FLOAT_VECTOR4& direction, int32_t* index);

/// World support point (w 0) and, when asked, the hull vertex index.
bool ConvexPrimitiveSupport(const ConvexPrimitive& convex, const S_FLOAT_VECTOR4& direction, S_FLOAT_VECTOR4& out,
                            int32_t* index);
/// True when the world point is behind or on every candidate face plane (false for a
/// singular placement).
bool ConvexPrimitiveContainsPoint(const ConvexPrimitive& convex, const S_FLOAT_VECTOR4& point);
/// The nearest point of the candidate faces to the world point, in the world (w 0), and the
/// face when asked; false for a singular placement or a hull without faces.
bool ConvexPrimitiveClosestSurfacePoint(const ConvexPrimitive& convex, const S_FLOAT_VECTOR4& point,
                                        S_FLOAT_VECTOR4& out, uint32_t* face);
/// Half the size of the world box around the primitive's placed local bounds.
S_FLOAT_VECTOR4 ConvexGetExtents(const ConvexPrimitive& convex);

/// The face, edge or vertex of a hull that faces a direction: world points (w 0).
struct HullFeature {
    S_FLOAT_VECTOR4 points[3];
    uint64_t count;  ///< 3 a face, 2 an edge, 1 a vertex
};

/// State of the face scan behind the feature query (hull frame).
struct HullFaceScan {
    S_FLOAT_VECTOR4 direction;   ///< normalised
    float maxProjection;
    float minProjection;
    uint16_t bestFace[3];
    uint64_t tieCount;
    float bestAlignment;
    uint32_t maxIndex;
    uint32_t minIndex;
    uint32_t thirdIndex;
};

/// A scan before its first face.
HullFaceScan HullFaceScanStart(const S_FLOAT_VECTOR4& localDirection);
/// One face: a better aligned face (by more than GeometryTolerance) restarts the scan, one
/// within GeometrySmallTolerance of the best ties; the vertices of both are projected.
void HullFaceScanVisit(HullFaceScan& scan, const Triangle& face, const uint32_t indices[3]);
/// The finished scan as world points: the best face when it had no tie, else the vertices
/// of largest and smallest projection (one when they are the same). Writes the chosen
/// vertex indices to `indices` when not null.
void HullFaceScanResult(const HullFaceScan& scan, HullFeature& out, const ConvexPrimitive& convex, uint32_t* indices);
/// The feature facing the world direction; false for a singular placement.
bool ConvexPrimitiveFaceFeature(const ConvexPrimitive& convex, const S_FLOAT_VECTOR4& direction, HullFeature& out);
/// As ConvexPrimitiveFaceFeature, also copying the feature's count vertex indices.
bool ConvexPrimitiveFaceFeatureIds(const ConvexPrimitive& convex, const S_FLOAT_VECTOR4& direction, HullFeature& out,
                                   uint32_t indices[3]);

/// The names the collision shapes use.
inline Aabb HullComputeBounds(const HullData& hull) { return ConvexHullComputeBounds(hull); }
inline bool ConvexContainsPoint(const ConvexPrimitive& convex, const S_FLOAT_VECTOR4& point) {
    return ConvexPrimitiveContainsPoint(convex, point);
}
inline bool ConvexClosestPoint(const ConvexPrimitive& convex, S_FLOAT_VECTOR4& out, const S_FLOAT_VECTOR4& point,
                               uint32_t* face) {
    return ConvexPrimitiveClosestSurfacePoint(convex, point, out, face);
}

} // namespace jxgl

#pragma once
// Pair queries of a convex primitive against boxes, cylinders, capsules, segments, triangles
// and other convex primitives: closest points, penetration and overlap. Each brings the other
// shape into the convex's own frame (the hull is never transformed), runs the portal solver
// over the two support shapes and carries the result back with the convex's placement.
//
//   S_FLOAT_VECTOR4 onBox, onConvex, normal;
//   if (jxgl::ObbConvexPenetration(onBox, onConvex, box, convex, &normal)) { ... }
//
// The other shape comes first, the convex second (the pair tables' kind order). Points leave
// with w = 1, normals point from the first shape towards the convex. Outputs are written only
// when the query returns true (the segment penetration writes its points in both cases). A
// convex whose placement has no inverse answers false to every query, overlap included.

#include "engine/physics/geometry/primitive_records.h"

namespace jxgl {

// --- closest points: true when apart ----------------------------------------------------------
bool ObbConvexClosestPoints(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Obb& box, const ConvexPrimitive& convex);
bool AabbConvexClosestPoints(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Aabb& box, const ConvexPrimitive& convex);
bool CylinderConvexClosestPoints(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Cylinder& cylinder,
                                 const ConvexPrimitive& convex);
/// The axis segment against the convex, then the radius; false when an end point is inside.
bool CapsuleConvexClosestPoints(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Capsule& capsule,
                                const ConvexPrimitive& convex);
bool SegmentConvexClosestPoints(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Segment& segment,
                                const ConvexPrimitive& convex);
bool TriangleConvexClosestPoints(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Triangle& triangle,
                                 const ConvexPrimitive& convex);
bool ConvexConvexClosestPoints(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const ConvexPrimitive& first,
                               const ConvexPrimitive& convex);
/// Convex first: the box entry with the outputs exchanged.
bool ConvexAabbClosestPoints(S_FLOAT_VECTOR4& outConvex, S_FLOAT_VECTOR4& outBox, const ConvexPrimitive& convex,
                             const Aabb& box);
/// Convex first: the triangle entry with the outputs exchanged.
bool ConvexTriangleClosestPoints(S_FLOAT_VECTOR4& outConvex, S_FLOAT_VECTOR4& outTriangle,
                                 const ConvexPrimitive& convex, const Triangle& triangle);

// --- penetration: true when they overlap; pointA − pointB = depth · normal -------------------
bool ObbConvexPenetration(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Obb& box, const ConvexPrimitive& convex,
                          S_FLOAT_VECTOR4* normalOut);
bool CylinderConvexPenetration(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Cylinder& cylinder,
                               const ConvexPrimitive& convex, S_FLOAT_VECTOR4* normalOut);
/// The axis segment's penetration, then the radius; an axis touching the surface takes the
/// two shapes' closest points.
bool CapsuleConvexPenetration(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Capsule& capsule,
                              const ConvexPrimitive& convex, S_FLOAT_VECTOR4* normalOut);
/// Penetration points on a hit, the closest points otherwise (both written either way).
bool SegmentConvexPenetration(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Segment& segment,
                              const ConvexPrimitive& convex);
bool TriangleConvexPenetration(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Triangle& triangle,
                               const ConvexPrimitive& convex, S_FLOAT_VECTOR4* normalOut);
bool ConvexConvexPenetration(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const ConvexPrimitive& first,
                             const ConvexPrimitive& convex, S_FLOAT_VECTOR4* normalOut);
/// Convex first: the triangle entry with the points exchanged and the normal negated.
bool ConvexTrianglePenetration(S_FLOAT_VECTOR4& outConvex, S_FLOAT_VECTOR4& outTriangle, const ConvexPrimitive& convex,
                               const Triangle& triangle, S_FLOAT_VECTOR4* normalOut);

// --- overlap ----------------------------------------------------------------------------------
bool ObbOverlapsConvex(const Obb& box, const ConvexPrimitive& convex);
bool AabbOverlapsConvex(const Aabb& box, const ConvexPrimitive& convex);
bool CylinderOverlapsConvex(const Cylinder& cylinder, const ConvexPrimitive& convex);
bool CapsuleOverlapsConvex(const Capsule& capsule, const ConvexPrimitive& convex);
bool TriangleOverlapsConvex(const Triangle& triangle, const ConvexPrimitive& convex);
bool ConvexOverlapsConvex(const ConvexPrimitive& first, const ConvexPrimitive& convex);
/// Convex first; the mesh tree's node test for convex queries.
bool ConvexOverlapsAabb(const ConvexPrimitive& convex, const Aabb& box);
bool ConvexOverlapsTriangle(const ConvexPrimitive& convex, const Triangle& triangle);

// --- the names the collision system's other tables use -----------------------------------------
inline bool ConvexPrimitiveBoxClosestPoints(S_FLOAT_VECTOR4& outConvex, S_FLOAT_VECTOR4& outBox,
                                            const ConvexPrimitive& convex, const Aabb& box) {
    return ConvexAabbClosestPoints(outConvex, outBox, convex, box);
}
inline bool ConvexPrimitiveBoxOverlap(const ConvexPrimitive& convex, const Aabb& box) {
    return ConvexOverlapsAabb(convex, box);
}
inline bool ConvexPrimitiveTriangleClosestPoints(S_FLOAT_VECTOR4& outConvex, S_FLOAT_VECTOR4& outTriangle,
                                                 const ConvexPrimitive& convex, const Triangle& triangle) {
    return ConvexTriangleClosestPoints(outConvex, outTriangle, convex, triangle);
}
inline bool ConvexPrimitiveTriangleOverlap(const ConvexPrimitive& convex, const Triangle& triangle) {
    return ConvexOverlapsTriangle(convex, triangle);
}
inline bool ConvexPrimitiveTrianglePenetration(S_FLOAT_VECTOR4& outConvex, S_FLOAT_VECTOR4& outTriangle,
                                               const ConvexPrimitive& convex, const Triangle& triangle,
                                               S_FLOAT_VECTOR4* normalOut) {
    return ConvexTrianglePenetration(outConvex, outTriangle, convex, triangle, normalOut);
}

} // namespace jxgl

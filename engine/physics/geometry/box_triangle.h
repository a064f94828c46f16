#pragma once
// Box against triangle: the thirteen-axis separating-axis test (the box's three axes, the nine
// cross products of box axes and triangle edges, the triangle's plane), the penetration query
// that repeats it recording every overlap and takes the axis of least overlap, and the
// closest points of a separated pair. The oriented forms take the triangle into the box's
// frame and work there on an axis-aligned box. Touching counts as overlapping.
//
//   S_FLOAT_VECTOR4 onBox, onTriangle, normal;
//   if (jxgl::ObbTrianglePenetration(&onBox, &onTriangle, box, tri, &normal)) { ... }

#include "engine/physics/geometry/primitive_records.h"

namespace jxgl {

/// Working record of the box–triangle tests.
struct BoxTriangleSatRecord {
    const Aabb* box;
    const Triangle* triangle;
    /// Per axis position: the negated overlap on the negative side, then on the positive
    /// side (positions 0..2 box axes, 3 + 3a + k the box axis a crossed with edge k, 12 the
    /// triangle's plane).
    float depths[13][2];
    S_FLOAT_VECTOR4 edges[3];  ///< e0, e1, e2 relative to the box centre
};

/// True when the box and the triangle overlap or touch.
bool AabbOverlapsTriangle(const Aabb& box, const Triangle& triangle);
/// The triangle in the box's frame, then AabbOverlapsTriangle.
bool ObbOverlapsTriangle(const Obb& box, const Triangle& triangle);
/// True when apart, with a point on each (w = 1) from two rounds of projections: a separation
/// bound (their gap is never below the true distance but may exceed it), not the distance.
bool AabbTriangleClosestPoints(S_FLOAT_VECTOR4* onBox, S_FLOAT_VECTOR4* onTriangle, const Aabb& box,
                               const Triangle& triangle);
/// As AabbTriangleClosestPoints, in world space.
bool ObbTriangleClosestPoints(S_FLOAT_VECTOR4* onBox, S_FLOAT_VECTOR4* onTriangle, const Obb& box,
                              const Triangle& triangle);
/// True when they overlap, with a point on each (w = 1) and the normal from box to triangle.
bool AabbTrianglePenetration(S_FLOAT_VECTOR4* onBox, S_FLOAT_VECTOR4* onTriangle, const Aabb& box,
                             const Triangle& triangle, S_FLOAT_VECTOR4* normalOut);
/// As AabbTrianglePenetration, in world space.
bool ObbTrianglePenetration(S_FLOAT_VECTOR4* onBox, S_FLOAT_VECTOR4* onTriangle, const Obb& box,
                            const Triangle& triangle, S_FLOAT_VECTOR4* normalOut);

// Triangle-first forms: shapes and points exchanged.
bool TriangleOverlapsAabb(const Triangle& triangle, const Aabb& box);
bool TriangleOverlapsObb(const Triangle& triangle, const Obb& box);
bool TriangleAabbClosestPoints(S_FLOAT_VECTOR4* onTriangle, S_FLOAT_VECTOR4* onBox, const Triangle& triangle,
                               const Aabb& box);

// Steps of the queries.
/// The tests in order, recording both depths per axis; false at the first separating axis.
bool AabbTriangleSatDepths(BoxTriangleSatRecord& record);
/// The axis of least overlap: its normal (oriented from box to triangle for positions
/// 3..12), depth (≤ 0) and position.
void BoxTriangleChooseAxis(BoxTriangleSatRecord& record, S_FLOAT_VECTOR4* normal, float* depth, int* position);
/// Contact points for the chosen axis.
void BoxTrianglePenetrationFromSat(const BoxTriangleSatRecord& record, const S_FLOAT_VECTOR4& normal, float depth,
                                   int position, S_FLOAT_VECTOR4* onBox, S_FLOAT_VECTOR4* onTriangle,
                                   S_FLOAT_VECTOR4* normalOut);
/// Rays along the triangle's edges from vertex k against the box; the first hit point.
bool AabbTriangleEdgeRayHit(const BoxTriangleSatRecord& record, S_FLOAT_VECTOR4* point, int k);
/// Alternating closest points from the box centre (no convergence test).
void AabbTriangleClosestPointsCore(S_FLOAT_VECTOR4* onBox, S_FLOAT_VECTOR4* onTriangle, const Aabb& box,
                                   const Triangle& triangle);

} // namespace jxgl

#pragma once
// Triangle against triangle: overlap, closest points and penetration. T1 is the first
// triangle (shape A), T2 the second. The overlap test cuts T2 with T1's plane and tests that
// section exactly against T1 (a single touching vertex counts only when it lies on T1;
// coplanar pairs compare their whole areas); touching counts as overlapping.
//
//   S_FLOAT_VECTOR4 on1, on2, normal;
//   if (jxgl::TriangleTrianglePenetration(&on1, &on2, t1, t2, &normal)) { ... }

#include "engine/physics/geometry/primitive_records.h"

namespace jxgl {

/// The overlap test's record: the two triangles and each one's vertex distances to the
/// other's plane.
struct TriangleOverlapRecord {
    const Triangle* first;
    const Triangle* second;
    float firstToSecondPlane[3];
    float secondToFirstPlane[3];
};

/// True when they overlap or touch.
bool TriangleOverlapsTriangle(const Triangle& t1, const Triangle& t2);
/// True when apart, with a point on each (w = 1); false and nothing written when they overlap.
/// The points come from two rounds of projections and bound the separation: their gap is
/// never below the true distance but may exceed it.
bool TriangleTriangleClosestPoints(S_FLOAT_VECTOR4* on1, S_FLOAT_VECTOR4* on2, const Triangle& t1,
                                   const Triangle& t2);
/// True when no axis separates them, with a point on each (w = 1) and the normal from T1
/// towards T2.
bool TriangleTrianglePenetration(S_FLOAT_VECTOR4* on1, S_FLOAT_VECTOR4* on2, const Triangle& t1, const Triangle& t2,
                                 S_FLOAT_VECTOR4* normalOut);

// Steps of the queries.
/// Fills both distance triples; false when one triangle lies strictly on one side of the
/// other's plane.
bool TrianglePlaneSides(TriangleOverlapRecord& record);
/// The points where triangle `which` (0 first, 1 second) meets the other's plane: edge
/// crossings and vertices on the plane, in edge order; returns the count (0..3).
int TriangleCrossPlanePoints(const TriangleOverlapRecord& record, S_FLOAT_VECTOR4 points[3], int which);
/// Separation of the two triangles along a unit axis (positive: separated); the axis is
/// turned to point from T2 towards T1 and written back.
float TriangleTriangleAxisSeparation(const Triangle& t1, const Triangle& t2, const S_FLOAT_VECTOR4& centroid1,
                                     const S_FLOAT_VECTOR4& centroid2, const S_FLOAT_VECTOR4& difference,
                                     S_FLOAT_VECTOR4& axis);

} // namespace jxgl

#pragma once
// Segment and capsule pair queries. A capsule is a segment with a radius, so each capsule
// question runs the segment question and adds the radius. Conventions of the pair queries
// (contact_records.h): closest-point forms return true when apart with one point on each;
// penetration forms return true when touching or overlapping, with a point on each and, when
// asked, the unit normal from the first primitive towards the second; overlap forms return
// true when touching or overlapping. Output points carry w = 1. A segment of zero length (a
// capsule with half length 0) is treated as its point.
//
//   S_FLOAT_VECTOR4 onBox, onCapsule, normal;
//   if (jxgl::ObbCapsulePenetration(&onBox, &onCapsule, box, capsule, &normal)) { ... }

#include "engine/physics/geometry/primitive_records.h"

namespace jxgl {

/// Working record of the segment–box separating-axis test.
struct SegmentAabbSat {
    S_FLOAT_VECTOR4 offset;  ///< segment midpoint − box centre
    S_FLOAT_VECTOR4 half;    ///< p1 − segment midpoint
    float separations[6];    ///< x, y, z, then x × h, y × h, z × h; positive separates
    float depth;             ///< penetration depth along the chosen axis
    const Aabb* box;
    const Segment* segment;
};

/// A box and a segment brought into the box's frame.
struct ObbSegmentQuery {
    Aabb localBox;           ///< ± half extents, made non-empty
    Segment localSegment;    ///< both ends in box coordinates
    const Obb* box;
    const Segment* segment;
};

/// Two segments, first and second.
struct SegmentPair {
    const Segment* first;
    const Segment* second;
};

// --- segment queries ---------------------------------------------------------------------------
/// Fills offset, half and the six separations; true when none is positive (touching overlaps).
bool SegmentAabbSeparation(SegmentAabbSat& sat);
/// Axis 0..5 of the least penetration (6 when none applies); sets depth.
int SegmentAabbPenetrationAxis(SegmentAabbSat& sat);
/// The unit normal of an axis, pointing from the box towards the segment.
S_FLOAT_VECTOR4 SegmentAabbAxisNormal(const SegmentAabbSat& sat, int axis);
/// Points of the overlapping pair near the deepest contact.
void SegmentAabbPenetration(SegmentAabbSat& sat, S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outSegment,
                            S_FLOAT_VECTOR4* normalOut);
/// Exact closest points of a segment and a box (the segment point nearest the box, its nearest
/// box point); used for every apart answer, so a capsule is never called apart from a box it
/// reaches.
void SegmentAabbClosestPointsApart(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outSegment, const Aabb& box,
                                   const Segment& segment);
/// True (apart) with closest points, false (overlap) with penetration points.
bool SegmentAabbQuery(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outSegment, const Aabb& box, const Segment& segment);
/// Brings the pair into the box's frame.
void ObbSegmentQuerySetup(ObbSegmentQuery& query, const Obb& box, const Segment& segment);
/// SegmentAabbQuery in the box's frame, points back in world space.
bool ObbSegmentQueryRun(ObbSegmentQuery& query, S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outSegment);
/// True when apart; when touching (false) the normal of the two directions' plane.
bool SegmentSegmentClosestPoints(const SegmentPair& pair, S_FLOAT_VECTOR4* outFirst, S_FLOAT_VECTOR4* outSecond,
                                 S_FLOAT_VECTOR4* normalOut);
/// Not SegmentSegmentClosestPoints.
bool SegmentsTouch(const Segment& first, const Segment& second);
/// The closest pair; true unless the segment crosses the triangle.
bool TriangleSegmentClosestPoints(S_FLOAT_VECTOR4* outTriangle, S_FLOAT_VECTOR4* outSegment, const Triangle& triangle,
                                  const Segment& segment);
/// True when the segment meets the triangle.
bool SegmentCrossesTriangle(const Segment& segment, const Triangle& triangle);

// --- capsule queries ---------------------------------------------------------------------------
bool AabbCapsuleClosestPoints(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outCapsule, const Aabb& box,
                              const Capsule& capsule);
bool ObbCapsuleClosestPoints(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outCapsule, const Obb& box,
                             const Capsule& capsule);
bool TriangleCapsuleClosestPoints(S_FLOAT_VECTOR4* outTriangle, S_FLOAT_VECTOR4* outCapsule, const Triangle& triangle,
                                  const Capsule& capsule);
bool CapsuleCapsuleClosestPoints(S_FLOAT_VECTOR4* outFirst, S_FLOAT_VECTOR4* outSecond, const Capsule& first,
                                 const Capsule& second);
bool ObbCapsulePenetration(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outCapsule, const Obb& box,
                           const Capsule& capsule, S_FLOAT_VECTOR4* normalOut);
bool TriangleCapsulePenetration(S_FLOAT_VECTOR4* outTriangle, S_FLOAT_VECTOR4* outCapsule, const Triangle& triangle,
                                const Capsule& capsule, S_FLOAT_VECTOR4* normalOut);
bool CapsuleCapsulePenetration(S_FLOAT_VECTOR4* outFirst, S_FLOAT_VECTOR4* outSecond, const Capsule& first,
                               const Capsule& second, S_FLOAT_VECTOR4* normalOut);
bool AabbCapsuleOverlap(const Aabb& box, const Capsule& capsule);
bool ObbCapsuleOverlap(const Obb& box, const Capsule& capsule);
bool TriangleCapsuleOverlap(const Triangle& triangle, const Capsule& capsule);
bool CapsuleCapsuleOverlap(const Capsule& first, const Capsule& second);

// The capsule-first forms: outputs exchanged, the penetration normal negated.
bool CapsuleAabbClosestPoints(S_FLOAT_VECTOR4* outCapsule, S_FLOAT_VECTOR4* outBox, const Capsule& capsule,
                              const Aabb& box);
bool CapsuleObbClosestPoints(S_FLOAT_VECTOR4* outCapsule, S_FLOAT_VECTOR4* outBox, const Capsule& capsule,
                             const Obb& box);
bool CapsuleTriangleClosestPoints(S_FLOAT_VECTOR4* outCapsule, S_FLOAT_VECTOR4* outTriangle, const Capsule& capsule,
                                  const Triangle& triangle);
bool CapsuleObbPenetration(S_FLOAT_VECTOR4* outCapsule, S_FLOAT_VECTOR4* outBox, const Capsule& capsule,
                           const Obb& box, S_FLOAT_VECTOR4* normalOut);
bool CapsuleTrianglePenetration(S_FLOAT_VECTOR4* outCapsule, S_FLOAT_VECTOR4* outTriangle, const Capsule& capsule,
                                const Triangle& triangle, S_FLOAT_VECTOR4* normalOut);
bool CapsuleAabbOverlap(const Capsule& capsule, const Aabb& box);
bool CapsuleObbOverlap(const Capsule& capsule, const Obb& box);
bool CapsuleTriangleOverlap(const Capsule& capsule, const Triangle& triangle);

} // namespace jxgl

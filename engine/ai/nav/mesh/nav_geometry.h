#pragma once
// 2D primitives of the navigation code in the x-z plane: side values, segment meeting rules,
// line meeting points, boxes, projections and steps. Comparisons use the exact sign of a
// cross product or the relative tolerance kNavTolerance; there is no absolute epsilon.

#include <cstdint>

namespace jxgl {

/// A point or vector in the horizontal plane.
struct NavPoint2 {
    float x = 0.0f;
    float z = 0.0f;
};

/// A segment from `a` to `b`.
struct NavSegment {
    NavPoint2 a;
    NavPoint2 b;
};

/// Orientation of p against the directed line a -> b: the exact sign of
/// (ax - px)(bz - pz) - (az - pz)(bx - px): 1, -1, or 0 only for an exact zero.
int NavSideValue(const NavPoint2& a, const NavPoint2& b, const NavPoint2& p);
/// 1 when the segments cross properly, 0 when they only touch, -1 when they do not meet.
int NavSegmentsMeet(const NavPoint2& p0, const NavPoint2& p1, const NavPoint2& q0, const NavPoint2& q1);
/// Meeting point of the lines of a meeting side and query segment; false when they do not
/// meet or are exactly parallel.
bool NavLineIntersection(const NavSegment& side, NavPoint2& out, const NavSegment& query);
/// Meeting point of the two infinite lines; false (out unchanged) when exactly parallel.
bool NavLineMeetingPoint(NavPoint2& out, const NavPoint2& p0, const NavPoint2& p1, const NavPoint2& q0,
                         const NavPoint2& q1);
/// Whether p lies in the box of a and b (relative tolerance); a and b become min and max.
bool NavPointInBox(NavPoint2& a, const NavPoint2& p, NavPoint2& b);
/// Foot of the perpendicular from p onto the segment's line, and whether it lies in the
/// segment's box.
bool NavProjectOnSegment(const NavSegment& segment, const NavPoint2& p, NavPoint2* foot);
/// Distance from p to the segment (to the foot when inside, else to the nearer end).
float NavDistanceToSegment(const NavSegment& segment, const NavPoint2& p);
/// Moves p toward target by at most step; true (p = target) when the target was in reach.
bool NavStepToward(NavPoint2& p, const NavPoint2& target, float step);
/// The vector shortened to `limit` when longer; a zero vector stays zero.
void NavClampLength(NavPoint2& out, const NavPoint2& v, float limit);
/// Euclidean distance.
float NavDistance(const NavPoint2& a, const NavPoint2& b);
/// Whether two coordinates are equal within the relative tolerance.
bool NavNearlyEqual(float u, float v);
/// Cell index of a coordinate: v / cell truncated toward zero. False for NaN, infinities
/// and quotients outside the 32-bit range, which no cell can hold.
bool NavCellIndex(float v, float cell, int32_t& out);

} // namespace jxgl

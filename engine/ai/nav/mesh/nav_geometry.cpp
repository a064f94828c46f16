// The 2D primitives of the navigation code. Side values use the exact sign of a cross
// product: the relative tolerance kNavTolerance x |s| admits no value but an exact zero.

#include "engine/ai/nav/mesh/nav_geometry.h"

#include "engine/ai/nav/mesh/nav_mesh_image.h"

#include <cmath>

namespace jxgl {

int NavSideValue(const NavPoint2& a, const NavPoint2& b, const NavPoint2& p) {
    const float s = (a.x - p.x) * (b.z - p.z) - (a.z - p.z) * (b.x - p.x);
    if (s > 0.0f) return 1;
    if (s < 0.0f) return -1;
    return 0;
}

int NavSegmentsMeet(const NavPoint2& p0, const NavPoint2& p1, const NavPoint2& q0, const NavPoint2& q1) {
    const int sq0 = NavSideValue(p0, p1, q0);
    const int sq1 = NavSideValue(p0, p1, q1);
    const int sp0 = NavSideValue(q0, q1, p0);
    const int sp1 = NavSideValue(q0, q1, p1);
    if (sq0 * sq1 < 0 && sp0 * sp1 < 0) return 1;
    if ((sq0 == 0 && sq1 == 0) || (sp0 == 0 && sp1 == 0)) {
        // One line: the segments touch when their boxes overlap along the line.
        const float pMinX = std::fmin(p0.x, p1.x), pMaxX = std::fmax(p0.x, p1.x);
        const float pMinZ = std::fmin(p0.z, p1.z), pMaxZ = std::fmax(p0.z, p1.z);
        const float qMinX = std::fmin(q0.x, q1.x), qMaxX = std::fmax(q0.x, q1.x);
        const float qMinZ = std::fmin(q0.z, q1.z), qMaxZ = std::fmax(q0.z, q1.z);
        if (pMaxX < qMinX || qMaxX < pMinX || pMaxZ < qMinZ || qMaxZ < pMinZ) return -1;
        return 0;
    }
    if (sq0 != 0 && sq1 != 0) {
        if (sp0 == 0 || sp1 == 0) return sq0 * sq1 < 0 ? 0 : -1;
        return -1;
    }
    return sp0 * sp1 <= 0 ? 0 : -1;
}

bool NavLineIntersection(const NavSegment& side, NavPoint2& out, const NavSegment& query) {
    if (NavSegmentsMeet(side.a, side.b, query.a, query.b) == -1) return false;
    const float sl = NavDistance(side.a, side.b);
    const float ql = NavDistance(query.a, query.b);
    if (sl == 0.0f || ql == 0.0f) return false;
    const NavPoint2 n{(side.a.z - side.b.z) / sl, (side.b.x - side.a.x) / sl};
    const float f = -(n.x * side.a.x + n.z * side.a.z);
    const NavPoint2 m{(query.a.z - query.b.z) / ql, (query.b.x - query.a.x) / ql};
    const float g = -(m.x * query.a.x + m.z * query.a.z);
    const float det = m.z * n.x - m.x * n.z;
    if (det == 0.0f) return false;
    out = {(g * n.z - m.z * f) / det, (m.x * f - g * n.x) / det};
    return true;
}

bool NavLineMeetingPoint(NavPoint2& out, const NavPoint2& p0, const NavPoint2& p1, const NavPoint2& q0,
                         const NavPoint2& q1) {
    const float h = (p1.x - p0.x) * (q1.z - q0.z) - (p1.z - p0.z) * (q1.x - q0.x);
    if (h == 0.0f) return false;
    const float t = ((q1.z - q0.z) * (q0.x - p0.x) - (q1.x - q0.x) * (q0.z - p0.z)) / h;
    out = {p0.x + t * (p1.x - p0.x), p0.z + t * (p1.z - p0.z)};
    return true;
}

namespace nav_geometry {
bool WithinRelative(float lo, float v, float hi) {
    const float tolLo = std::fabs(std::fmax(std::fabs(lo), std::fabs(v))) * kNavTolerance;
    const float tolHi = std::fabs(std::fmax(std::fabs(hi), std::fabs(v))) * kNavTolerance;
    return v >= lo - tolLo && v <= hi + tolHi;
}
} // namespace nav_geometry

bool NavPointInBox(NavPoint2& a, const NavPoint2& p, NavPoint2& b) {
    const NavPoint2 lo{std::fmin(a.x, b.x), std::fmin(a.z, b.z)};
    const NavPoint2 hi{std::fmax(a.x, b.x), std::fmax(a.z, b.z)};
    a = lo;
    b = hi;
    return nav_geometry::WithinRelative(lo.x, p.x, hi.x) && nav_geometry::WithinRelative(lo.z, p.z, hi.z);
}

bool NavProjectOnSegment(const NavSegment& segment, const NavPoint2& p, NavPoint2* foot) {
    const float dx = segment.b.x - segment.a.x;
    const float dz = segment.b.z - segment.a.z;
    const float len2 = dx * dx + dz * dz;
    NavPoint2 f = segment.a;
    if (len2 > 0.0f) {
        const float t = ((p.x - segment.a.x) * dx + (p.z - segment.a.z) * dz) / len2;
        f = {segment.a.x + t * dx, segment.a.z + t * dz};
    }
    if (foot != nullptr) *foot = f;
    NavPoint2 a = segment.a, b = segment.b;
    return NavPointInBox(a, f, b);
}

float NavDistanceToSegment(const NavSegment& segment, const NavPoint2& p) {
    NavPoint2 foot;
    if (NavProjectOnSegment(segment, p, &foot)) return NavDistance(foot, p);
    return std::fmin(NavDistance(segment.a, p), NavDistance(segment.b, p));
}

bool NavStepToward(NavPoint2& p, const NavPoint2& target, float step) {
    const float d = NavDistance(p, target);
    if (d <= step) {
        p = target;
        return true;
    }
    const float k = step / d;
    p = {p.x + (target.x - p.x) * k, p.z + (target.z - p.z) * k};
    return false;
}

void NavClampLength(NavPoint2& out, const NavPoint2& v, float limit) {
    const float len = std::sqrt(v.x * v.x + v.z * v.z);
    if (len > limit && len > 0.0f) {
        out = {v.x * limit / len, v.z * limit / len};
        return;
    }
    out = v;
}

float NavDistance(const NavPoint2& a, const NavPoint2& b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool NavNearlyEqual(float u, float v) {
    return std::fabs(u - v) <= std::fabs(std::fmax(u * kNavTolerance, v * kNavTolerance));
}

bool NavCellIndex(float v, float cell, int32_t& out) {
    const float q = v / cell;
    if (!(q > -2147483520.0f && q < 2147483520.0f)) return false;  // NaN, infinite or no int
    out = static_cast<int32_t>(q);
    return true;
}

} // namespace jxgl

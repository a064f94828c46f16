#pragma once
// A double-precision reference for the pair routines: convex sets that can project a point
// onto themselves and give their support point, and the distance of two of them bracketed by
// alternating projections. The upper bound is the gap of two points, one on each set; the
// lower bound is the gap the sets leave along the direction between them (a separating
// direction proves it). Nothing here calls the code under test.
//
//   const pair_reference::Bracket b = pair_reference::Distance(BoxSet(box), CylinderSet(cyl));
//   if (b.lower > 1e-3) { /* certainly apart */ }

#include "engine/physics/geometry/primitive_records.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace pair_reference {

struct P3 {
    double x = 0, y = 0, z = 0;
};
inline P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline P3 operator*(P3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double Length(P3 a) { return std::sqrt(Dot(a, a)); }
inline P3 ToP(const jxgl::S_FLOAT_VECTOR4& v) { return {v.x, v.y, v.z}; }

/// A convex set: its nearest point to p and its farthest point along d.
struct ConvexSet {
    std::function<P3(const P3&)> project;
    std::function<P3(const P3&)> support;
};

/// The box (optionally shrunk by `inset` on every face).
inline ConvexSet BoxSet(const jxgl::Obb& box, double inset = 0.0) {
    // The stored axes are orthonormal to single precision only: made exactly so here, the
    // clamp along each axis is the exact projection.
    const P3 c = ToP(box.centre);
    P3 a[3] = {ToP(box.axis[0]), ToP(box.axis[1]), ToP(box.axis[2])};
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < k; ++j) a[k] = a[k] - a[j] * Dot(a[k], a[j]);
        a[k] = a[k] * (1.0 / Length(a[k]));
    }
    const double h[3] = {std::max(0.0, box.halfExtents.x - inset), std::max(0.0, box.halfExtents.y - inset),
                         std::max(0.0, box.halfExtents.z - inset)};
    ConvexSet s;
    s.project = [=](const P3& p) {
        P3 out = c;
        for (int k = 0; k < 3; ++k) out = out + a[k] * std::clamp(Dot(p - c, a[k]), -h[k], h[k]);
        return out;
    };
    s.support = [=](const P3& d) {
        P3 out = c;
        for (int k = 0; k < 3; ++k) out = out + a[k] * (Dot(d, a[k]) >= 0 ? h[k] : -h[k]);
        return out;
    };
    return s;
}

/// The segment between two points.
inline ConvexSet SegmentSet(const P3& p0, const P3& p1) {
    ConvexSet s;
    s.project = [=](const P3& p) {
        const P3 d = p1 - p0;
        const double dd = Dot(d, d);
        const double t = dd > 0 ? std::clamp(Dot(p - p0, d) / dd, 0.0, 1.0) : 0.0;
        return p0 + d * t;
    };
    s.support = [=](const P3& d) { return Dot(d, p1 - p0) >= 0 ? p1 : p0; };
    return s;
}

/// The axis segment of a capsule or cylinder record.
inline ConvexSet AxisSegmentSet(const jxgl::AxisShape& shape) {
    const P3 c = ToP(shape.centre), a = ToP(shape.axis);
    const double l = Length(a) > 0 ? shape.halfLength / Length(a) : 0.0;
    return SegmentSet(c - a * l, c + a * l);
}

/// The solid cylinder (optionally shrunk by `inset` on its side and caps).
inline ConvexSet CylinderSet(const jxgl::AxisShape& cylinder, double inset = 0.0) {
    const P3 c = ToP(cylinder.centre);
    P3 a = ToP(cylinder.axis);
    a = a * (1.0 / Length(a));
    const double h = std::max(0.0, cylinder.halfLength - inset), r = std::max(0.0, cylinder.radius - inset);
    ConvexSet s;
    s.project = [=](const P3& p) {
        const double along = Dot(p - c, a);
        const P3 radial = p - c - a * along;
        const double rl = Length(radial);
        const P3 side = rl > r ? radial * (r / rl) : radial;
        return c + a * std::clamp(along, -h, h) + side;
    };
    s.support = [=](const P3& d) {
        // A direction along the axis leaves only rounding noise in the radial part: the whole
        // cap supports it, so the noise is ignored.
        const P3 radial = d - a * Dot(d, a);
        const double rl = Length(radial);
        return c + a * (Dot(d, a) >= 0 ? h : -h) + (rl > 1e-9 * Length(d) ? radial * (r / rl) : P3{});
    };
    return s;
}

/// The triangle a, b, c.
inline ConvexSet TriangleSet(const P3& a, const P3& b, const P3& c) {
    ConvexSet s;
    s.project = [=](const P3& p) {
        // The nearest point by the regions of the triangle's vertices, edges and face.
        const P3 ab = b - a, ac = c - a, ap = p - a;
        const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
        if (d1 <= 0 && d2 <= 0) return a;
        const P3 bp = p - b;
        const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
        if (d3 >= 0 && d4 <= d3) return b;
        const double vc = d1 * d4 - d3 * d2;
        if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
        const P3 cp = p - c;
        const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
        if (d6 >= 0 && d5 <= d6) return c;
        const double vb = d5 * d2 - d1 * d6;
        if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
        const double va = d3 * d6 - d5 * d4;
        if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        const double denom = 1.0 / (va + vb + vc);
        return a + ab * (vb * denom) + ac * (vc * denom);
    };
    s.support = [=](const P3& d) {
        const double da = Dot(d, a), db = Dot(d, b), dc = Dot(d, c);
        return da >= db && da >= dc ? a : db >= dc ? b : c;
    };
    return s;
}

/// The distance of two convex sets lies in [lower, upper]; onA and onB are the points of the
/// upper bound.
struct Bracket {
    double lower = 0;
    double upper = 0;
    P3 onA, onB;
};

/// Stops early once the gap falls below `touching` (the sets then overlap or lie within it).
inline Bracket Distance(const ConvexSet& A, const ConvexSet& B, const P3& start, double touching = 1e-12,
                        int steps = 4000) {
    Bracket out;
    P3 b = B.project(start);
    P3 a = A.project(b);
    out.lower = -1e300;
    for (int i = 0; i < steps; ++i) {
        b = B.project(a);
        a = A.project(b);
        const P3 v = a - b;  // from B towards A
        const double gap = Length(v);
        if (i == 0 || gap < out.upper) out.upper = gap, out.onA = a, out.onB = b;
        if (gap < touching) {
            out.lower = 0;
            out.upper = 0;
            return out;
        }
        const P3 n = v * (1.0 / gap);
        const double separation = Dot(A.support(n * -1.0), n) - Dot(B.support(n), n);
        out.lower = std::max(out.lower, separation);
        if (out.upper - out.lower < 1e-9 * (1.0 + out.upper)) break;
    }
    out.lower = std::max(out.lower, 0.0);
    return out;
}

} // namespace pair_reference

#pragma once
// A reference for pair queries that reuses none of the code under test: each shape is its
// support function h(d) = max over the shape of p·d, written out in double precision, and
// the signed gap of two shapes is max over unit directions d of (−h_A(d) − h_B(−d)), found by
// dense sampling and a local refinement.

#include "tests/engine/physics/geometry/geometry_test_support.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace support_reference {

using geometry_test::D3;

inline double Dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

/// About 6000 unit directions spread evenly over the sphere.
inline const std::vector<D3>& Directions() {
    static const std::vector<D3> dirs = [] {
        std::vector<D3> out;
        const int n = 6000;
        const double golden = 3.14159265358979 * (3.0 - std::sqrt(5.0));
        for (int i = 0; i < n; ++i) {
            const double y = 1 - 2 * (i + 0.5) / n, r = std::sqrt(1 - y * y);
            out.push_back({r * std::cos(golden * i), y, r * std::sin(golden * i)});
        }
        return out;
    }();
    return dirs;
}

/// Signed gap: the distance when apart, minus the penetration depth when overlapping. The
/// best sampled direction is then refined by a local search with shrinking steps, since the
/// gap has a kink at a polytope's face normal that sampling alone would miss.
inline double SignedGap(const std::function<double(const D3&)>& ha, const std::function<double(const D3&)>& hb) {
    const auto gapAlong = [&](D3 d) {
        const double l = std::sqrt(Dot(d, d));
        d = {d.x / l, d.y / l, d.z / l};
        return -ha(d) - hb({-d.x, -d.y, -d.z});
    };
    // Several local optima may lie close together: refine each of the best sampled starts.
    std::vector<std::pair<double, D3>> starts;
    for (const D3& d : Directions()) starts.push_back({gapAlong(d), d});
    std::partial_sort(starts.begin(), starts.begin() + 24, starts.end(),
                      [](const auto& x, const auto& y) { return x.first > y.first; });
    double overall = -1e300;
    for (int s = 0; s < 24; ++s) {
        double best = starts[s].first;
        D3 bestDir = starts[s].second;
        for (double step = 0.02; step > 1e-7; step *= 0.5) {
            // A bounded climb per step: on a flat ridge the gain per move can be tiny.
            bool improved = true;
            for (int climb = 0; improved && climb < 64; ++climb) {
                improved = false;
                for (int n = 0; n < 27; ++n) {
                    const D3 d{bestDir.x + step * (n % 3 - 1), bestDir.y + step * (n / 3 % 3 - 1),
                               bestDir.z + step * (n / 9 - 1)};
                    const double g = gapAlong(d);
                    if (g > best + 1e-12) {
                        const double l = std::sqrt(Dot(d, d));
                        best = g, bestDir = {d.x / l, d.y / l, d.z / l}, improved = true;
                    }
                }
            }
        }
        overall = std::fmax(overall, best);
    }
    return overall;
}

/// Support functions of the primitives in double precision.
inline std::function<double(const D3&)> BoxSupportFunction(const jxgl::Obb& box) {
    return [box](const D3& d) {
        double s = Dot(geometry_test::ToD(box.centre), d);
        for (int k = 0; k < 3; ++k) s += (&box.halfExtents.x)[k] * std::fabs(Dot(geometry_test::ToD(box.axis[k]), d));
        return s;
    };
}
inline std::function<double(const D3&)> SphereSupportFunction(const jxgl::Sphere& s) {
    return [s](const D3& d) { return Dot(geometry_test::ToD(s.centre), d) + s.radius; };
}
inline std::function<double(const D3&)> CapsuleSupportFunction(const jxgl::AxisShape& c) {
    return [c](const D3& d) {
        return Dot(geometry_test::ToD(c.centre), d) + c.halfLength * std::fabs(Dot(geometry_test::ToD(c.axis), d)) + c.radius;
    };
}
inline std::function<double(const D3&)> CylinderSupportFunction(const jxgl::AxisShape& c) {
    return [c](const D3& d) {
        const D3 a = geometry_test::ToD(c.axis);
        const double ad = Dot(a, d);
        const D3 perp{d.x - ad * a.x, d.y - ad * a.y, d.z - ad * a.z};
        return Dot(geometry_test::ToD(c.centre), d) + c.halfLength * std::fabs(ad) + c.radius * std::sqrt(Dot(perp, perp));
    };
}
inline std::function<double(const D3&)> TriangleSupportFunction(const jxgl::Triangle& t) {
    return [t](const D3& d) {
        return std::fmax(Dot(geometry_test::ToD(t.a), d), std::fmax(Dot(geometry_test::ToD(t.b), d), Dot(geometry_test::ToD(t.c), d)));
    };
}

/// The support function of a point set (a hull's vertices) in double precision.
inline std::function<double(const D3&)> PointSetSupport(std::vector<D3> points) {
    return [points = std::move(points)](const D3& d) {
        double best = -1e300;
        for (const D3& p : points) best = std::fmax(best, Dot(p, d));
        return best;
    };
}

/// True when p lies in the shape (within tolerance) along every sampled direction.
inline bool InSupport(const std::function<double(const D3&)>& h, const D3& p, double tolerance) {
    for (size_t i = 0; i < Directions().size(); i += 37) {
        if (Dot(Directions()[i], p) > h(Directions()[i]) + tolerance) return false;
    }
    return true;
}

} // namespace support_reference

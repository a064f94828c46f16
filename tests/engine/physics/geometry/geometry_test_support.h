#pragma once
// Shared helpers of the geometry tests: vector comparison, records built from plain numbers
// and double-precision references (distances by dense sampling) that do not reuse the code
// under test.

#include "engine/physics/geometry/primitive_records.h"
#include "engine/physics/geometry/primitive_setup.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace geometry_test {

using jxgl::S_FLOAT_VECTOR4;

inline S_FLOAT_VECTOR4 V(float x, float y, float z, float w = 0.0f) { return {x, y, z, w}; }

inline void ExpectNear3(const S_FLOAT_VECTOR4& actual, const S_FLOAT_VECTOR4& expected, float tolerance,
                        const std::string& what = "") {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

inline jxgl::Obb MakeBox(const S_FLOAT_VECTOR4& centre, const S_FLOAT_VECTOR4& rotation,
                         const S_FLOAT_VECTOR4& halfExtents) {
    jxgl::Obb box{};
    jxgl::ObbSetFromRotation(box, centre, rotation, halfExtents);
    return box;
}

inline jxgl::Obb MakeAxisBox(const S_FLOAT_VECTOR4& centre, const S_FLOAT_VECTOR4& halfExtents) {
    return MakeBox(centre, V(0, 0, 0, 1), halfExtents);
}

/// Unit quaternion of a turn by `angle` radians about a unit axis.
inline S_FLOAT_VECTOR4 AxisAngle(float x, float y, float z, float angle) {
    const double s = std::sin(angle * 0.5), c = std::cos(angle * 0.5);
    return V(float(x * s), float(y * s), float(z * s), float(c));
}

template <typename Shape>
inline Shape MakeAxisShape(const S_FLOAT_VECTOR4& centre, const S_FLOAT_VECTOR4& axis, float halfLength,
                           float radius) {
    Shape s{};
    s.centre = centre;
    s.axis = axis;
    s.halfLength = halfLength;
    s.radius = radius;
    return s;
}

struct D3 {
    double x, y, z;
};
inline D3 ToD(const S_FLOAT_VECTOR4& v) { return {v.x, v.y, v.z}; }
inline double DistanceD(const D3& a, const D3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

/// Dense double-precision sampling of a triangle's points: the smallest distance to p.
inline double TriangleDistanceBySampling(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b,
                                         const S_FLOAT_VECTOR4& c, const S_FLOAT_VECTOR4& p, int steps = 200) {
    const D3 A = ToD(a), B = ToD(b), C = ToD(c), P = ToD(p);
    double best = 1e300;
    for (int i = 0; i <= steps; ++i) {
        for (int j = 0; i + j <= steps; ++j) {
            const double u = double(i) / steps, v = double(j) / steps, w = 1.0 - u - v;
            const D3 q{w * A.x + u * B.x + v * C.x, w * A.y + u * B.y + v * C.y, w * A.z + u * B.z + v * C.z};
            best = std::fmin(best, DistanceD(q, P));
        }
    }
    return best;
}

/// Small deterministic generator for table-free random cases.
struct Lcg {
    uint32_t state;
    float Next(float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(state >> 8) / float(1u << 24);
    }
    S_FLOAT_VECTOR4 Point(float lo, float hi) { return V(Next(lo, hi), Next(lo, hi), Next(lo, hi)); }
    S_FLOAT_VECTOR4 UnitVector() {
        for (;;) {
            const S_FLOAT_VECTOR4 v = Point(-1, 1);
            const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            if (l > 0.1f && l <= 1.0f) return V(v.x / l, v.y / l, v.z / l);
        }
    }
    S_FLOAT_VECTOR4 Rotation() {
        const S_FLOAT_VECTOR4 axis = UnitVector();
        return AxisAngle(axis.x, axis.y, axis.z, Next(-3.1f, 3.1f));
    }
};

} // namespace geometry_test

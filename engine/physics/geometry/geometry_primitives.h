#pragma once
// The plain geometry records the collision code and the scene objects share: planes, rays,
// axis-aligned and oriented boxes. Every record is a run of 16-byte vectors so that boxes can
// be copied into stored data and shape records unchanged.

#include "engine/core/base/float_vector4.h"

namespace jxgl {

/// Tolerance of the geometry tests: 10000 times the single-precision epsilon.
inline constexpr float kGeometryTolerance = 0.0011920929f;

/// n·p + d = 0 on the plane; n·p + d > 0 is the outer side. n has unit length.
struct alignas(16) Plane {
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    float d = 0.0f;
};

/// A half-line: start point and unit direction.
struct Ray {
    S_FLOAT_VECTOR4 start{0.0f, 0.0f, 0.0f, 1.0f};
    S_FLOAT_VECTOR4 direction{0.0f, 0.0f, 1.0f, 0.0f};
};

/// Axis-aligned box; the maximum corner comes first.
struct Aabb {
    S_FLOAT_VECTOR4 max{0.0f, 0.0f, 0.0f, 0.0f};
    S_FLOAT_VECTOR4 min{0.0f, 0.0f, 0.0f, 0.0f};
};

/// Oriented box: centre, the box's unit local axes in world space (the rows of its rotation
/// matrix) and half extents (hx, hy, hz, 0).
struct Obb {
    S_FLOAT_VECTOR4 centre{0.0f, 0.0f, 0.0f, 0.0f};
    S_FLOAT_VECTOR4 axis[3] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    S_FLOAT_VECTOR4 halfExtents{0.0f, 0.0f, 0.0f, 0.0f};
};

/// n·p + d for a point (x, y, z).
inline float PlaneDistance(const Plane& plane, const S_FLOAT_VECTOR4& p) {
    return plane.nx * p.x + plane.ny * p.y + plane.nz * p.z + plane.d;
}

/// x·x + y·y + z·z of two vectors.
inline float Dot3(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace jxgl

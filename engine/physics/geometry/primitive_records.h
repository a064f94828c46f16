#pragma once
// The plain value records of the geometry library and its two tolerances. Every record is a
// sequence of 16-byte aligned four-float vectors followed by scalars, so each vector loads as
// one SIMD value; copying a record is a byte copy. Stored points and directions keep w = 0.
//
//   jxgl::Capsule cap{};
//   cap.centre = {0, 1, 0, 0}; cap.axis = {0, 1, 0, 0}; cap.halfLength = 0.5f; cap.radius = 0.3f;
//   const jxgl::Aabb bounds = jxgl::CapsuleComputeAabb(cap);   // primitive_queries.h
//
// Conventions: matrices are row-major for row vectors (a point p becomes x·row0 + y·row1 +
// z·row2 + row3); quaternions are (x, y, z, w); the world up vector is (0, 1, 0).

#include "engine/core/base/float_vector4.h"
#include "engine/core/math/float_matrix44.h"

#include <cfloat>
#include <cstdint>

namespace jxgl {

/// Containment margins, flat boxes, degenerate normals: 10000 × FLT_EPSILON (bits 3A9C4000).
inline constexpr float GeometryTolerance = 10000.0f * FLT_EPSILON;
/// Near-zero differences and parallel directions: 100 × FLT_EPSILON (bits 37480000).
inline constexpr float GeometrySmallTolerance = 100.0f * FLT_EPSILON;

/// n·p + d = 0 on the plane; n·p + d > 0 is the outer side. n is unit length.
struct alignas(16) Plane {
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    float d = 0.0f;
};

/// n·p + d for a point (x, y, z).
inline float PlaneDistance(const Plane& plane, const S_FLOAT_VECTOR4& p) {
    return plane.nx * p.x + plane.ny * p.y + plane.nz * p.z + plane.d;
}

/// A half line start + t·direction, t ≥ 0; direction is unit length.
struct Ray {
    S_FLOAT_VECTOR4 start{0.0f, 0.0f, 0.0f, 1.0f};
    S_FLOAT_VECTOR4 direction{0.0f, 0.0f, 1.0f, 0.0f};
};

/// The points between p0 (t = 0) and p1 (t = 1).
struct Segment {
    S_FLOAT_VECTOR4 p0;
    S_FLOAT_VECTOR4 p1;
};

/// Three vertices and the plane through them (a, b, c counter-clockwise seen from the outer
/// side). Collision shape kind 4.
struct Triangle {
    S_FLOAT_VECTOR4 a;
    S_FLOAT_VECTOR4 b;
    S_FLOAT_VECTOR4 c;
    Plane plane;
};

/// Collision shape kind 1.
struct Sphere {
    S_FLOAT_VECTOR4 centre;
    float radius;
};

/// The shared layout of capsules and cylinders: the axis is the shape's local +Y, the end
/// points are centre ∓ halfLength·axis.
struct AxisShape {
    S_FLOAT_VECTOR4 centre;
    S_FLOAT_VECTOR4 axis;
    float halfLength;
    float radius;
};

/// Every point within radius of the axis segment. Collision shape kind 3.
struct Capsule : AxisShape {};

/// Every point with |axial coordinate| ≤ halfLength and distance from the axis ≤ radius.
/// Collision shape kind 2.
struct Cylinder : AxisShape {};

/// Axis-aligned box; the maximum corner comes first everywhere in the system.
struct Aabb {
    S_FLOAT_VECTOR4 max{0.0f, 0.0f, 0.0f, 0.0f};
    S_FLOAT_VECTOR4 min{0.0f, 0.0f, 0.0f, 0.0f};
};

/// Oriented box: unit, mutually perpendicular axes (the rows of its rotation) and half
/// extents (hx, hy, hz, 0). Collision shape kind 0.
struct Obb {
    S_FLOAT_VECTOR4 centre{0.0f, 0.0f, 0.0f, 0.0f};
    S_FLOAT_VECTOR4 axis[3] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    S_FLOAT_VECTOR4 halfExtents{0.0f, 0.0f, 0.0f, 0.0f};
};

class HullData;
class BvhMeshData;

/// The leading layout of the primitives that place shared data in the world: the placement
/// (row vectors, p·M; rows 0..2 the axes times the uniform scale, row 3 the translation),
/// the bounds of the data in its own frame, and the scale.
struct PlacedPrimitive {
    S_FLOAT_MATRIX44 placement;
    Aabb localBounds;
    float scale = 1.0f;
};

/// One shared convex hull placed in the world. Collision shape kind 5.
struct ConvexPrimitive : PlacedPrimitive {
    HullData* hull = nullptr;
};

/// One shared triangle mesh placed in the world; a set flipWinding visits every triangle
/// (a, b, c) as (a, c, b). Collision shape kind 6.
struct CollisionMesh : PlacedPrimitive {
    uint8_t flipWinding = 0;
    BvhMeshData* mesh = nullptr;
};

/// The part of a primitive that faces a direction: 1 point, an edge (points 0 and 1) or a
/// face (points 0 to 3 in order around it).
struct SupportFeature {
    S_FLOAT_VECTOR4 points[4];
    uint64_t count;
};

} // namespace jxgl

#pragma once
// Building, orienting and transforming the geometry records: boxes from axes, rotations or
// axis-aligned boxes, the orientation quaternions the collision shapes report, triangle
// planes and frames, and transforms by an affine row-vector matrix whose upper 3x3 is a
// rotation times a uniform scale s (the length of its first column).
//
//   jxgl::Obb box{};
//   jxgl::ObbSetFromRotation(box, centre, rotation, halfExtents);
//   jxgl::ObbTransform(box, world);            // centre moved, axes turned, extents times s

#include "engine/physics/geometry/primitive_records.h"

namespace jxgl {

struct S_FLOAT_MATRIX44;

/// Copies the five vectors with w cleared; the axes are used unchanged.
void ObbSetFromAxes(Obb& box, const S_FLOAT_VECTOR4& centre, const S_FLOAT_VECTOR4& axis0,
                    const S_FLOAT_VECTOR4& axis1, const S_FLOAT_VECTOR4& axis2, const S_FLOAT_VECTOR4& halfExtents);
/// As ObbSetFromAxes with the axes read from an array; only centre and extents get w cleared.
void ObbSetFromAxisRows(Obb& box, const S_FLOAT_VECTOR4& centre, const S_FLOAT_VECTOR4 axes[3],
                        const S_FLOAT_VECTOR4& halfExtents);
/// Axes = rows 0..2 of MatrixFromQuaternion(rotation), w 0; centre and extents with w 0.
void ObbSetFromRotation(Obb& box, const S_FLOAT_VECTOR4& centre, const S_FLOAT_VECTOR4& rotation,
                        const S_FLOAT_VECTOR4& halfExtents);
/// Replaces only the three axes, as ObbSetFromRotation.
void ObbSetRotation(Obb& box, const S_FLOAT_VECTOR4& rotation);
/// The axis-aligned box as an oriented one: centre (max + min)/2, identity axes.
Obb ObbFromAabb(const Aabb& box);
/// A capsule's or cylinder's axis becomes the rotated up vector.
void AxisShapeSetRotation(AxisShape& shape, const S_FLOAT_VECTOR4& rotation);
/// The box's orientation as a unit quaternion.
S_FLOAT_VECTOR4 ObbAxesToQuaternion(const Obb& box);
/// The orientation that turns the up vector onto the shape's axis.
S_FLOAT_VECTOR4 AxisShapeToQuaternion(const AxisShape& shape);
/// The unit quaternion turning (0, 1, 0) onto the unit direction.
S_FLOAT_VECTOR4 QuaternionFromUpToDirection(const S_FLOAT_VECTOR4& direction);
/// Safely normalised (b − a) × (c − a) and d = −n·a.
Plane PlaneThroughPoints(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, const S_FLOAT_VECTOR4& c);
/// Rebuilds the triangle's plane from its vertices.
void TriangleUpdatePlane(Triangle& tri);
/// Builds a triangle record from three points (w cleared) with its plane.
Triangle TriangleFromPoints(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, const S_FLOAT_VECTOR4& c);
/// False for collinear points (normal within ±GeometryTolerance) and for NaN planes.
bool TriangleIsValid(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, const S_FLOAT_VECTOR4& c);
/// Rows X = n × Z, Y = n, Z = unit vector from the centroid to a, translation 0.
S_FLOAT_MATRIX44 TriangleGetFrame(const Triangle& tri);
/// The frame's rotation as a unit quaternion.
S_FLOAT_VECTOR4 TriangleGetRotation(const Triangle& tri);
/// Turns the triangle about its centroid so that its frame takes the given orientation.
void TriangleSetRotation(Triangle& tri, const S_FLOAT_VECTOR4& rotation);

/// The direction's x, y, z times rows 0..2 of the inverse placement, w copied, not
/// normalised; false (out untouched) when the placement has no inverse.
bool ShapeDirectionToLocal(const PlacedPrimitive& shape, const S_FLOAT_VECTOR4& direction, S_FLOAT_VECTOR4& out);
/// (x, y, z, 1) times the inverse placement, w 0; false (out untouched) for a singular placement.
bool ShapePointToLocal(const PlacedPrimitive& shape, const S_FLOAT_VECTOR4& point, S_FLOAT_VECTOR4& out);
/// (x, y, z, 1) times the placement, w 0.
S_FLOAT_VECTOR4 ShapePointToWorld(const PlacedPrimitive& shape, const S_FLOAT_VECTOR4& local);
/// x, y, z times rows 0..2 of the placement, w 0.
S_FLOAT_VECTOR4 ShapeDirectionToWorld(const PlacedPrimitive& shape, const S_FLOAT_VECTOR4& local);

/// Centre as a point (w becomes 1 for an affine M), axes turned and renormalised, extents × s.
void ObbTransform(Obb& box, const S_FLOAT_MATRIX44& m);
/// Centre as a point (w 0), axis turned and renormalised, halfLength and radius × s.
void AxisShapeTransform(AxisShape& shape, const S_FLOAT_MATRIX44& m);
/// Centre as for the box; radius × s.
void SphereTransform(Sphere& sphere, const S_FLOAT_MATRIX44& m);
/// Start as a point (w 0), direction turned and renormalised.
void RayTransform(Ray& ray, const S_FLOAT_MATRIX44& m);
/// Both points as points, w 0.
void SegmentTransform(Segment& seg, const S_FLOAT_MATRIX44& m);
/// The vertices as points (w 0), then the plane rebuilt (a mirror flips the normal).
void TriangleTransform(Triangle& tri, const S_FLOAT_MATRIX44& m);
/// Adds the offset to each vertex and moves the plane along; returns the new d.
float TriangleTranslate(Triangle& tri, const S_FLOAT_VECTOR4& offset);
/// Scales each vertex's offset from the centroid per axis, then rebuilds the plane.
void TriangleScale(Triangle& tri, const S_FLOAT_VECTOR4& factors);

} // namespace jxgl

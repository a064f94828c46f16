#pragma once
// Single-primitive queries of the geometry library: bounds, point containment, closest
// points, support points and support features, faces, caps and box frames. None allocates
// or reports errors; degenerate input resolves by fixed rules (a zero-length segment projects
// to p0, a point at a sphere's centre goes out along +X, a flat box axis is thickened by
// GeometryTolerance). Directions are used as given: pass unit directions wherever the
// result depends on the length.
//
//   const jxgl::S_FLOAT_VECTOR4 far = jxgl::ObbSupport(box, dir);
//   const jxgl::S_FLOAT_VECTOR4 near = jxgl::ObbClosestPoint(box, p);

#include "engine/physics/geometry/primitive_records.h"

namespace jxgl {

// --- bounds -----------------------------------------------------------------------------------
/// Six ObbSupport queries along ±X, ±Y, ±Z.
Aabb ObbComputeAabb(const Obb& box);
/// Six CylinderSupport queries along ±X, ±Y, ±Z.
Aabb CylinderComputeAabb(const Cylinder& cyl);
/// The end points' box widened by the radius.
Aabb CapsuleComputeAabb(const Capsule& cap);
/// centre ± radius.
Aabb SphereComputeAabb(const Sphere& sphere);
/// The vertices' box.
Aabb TriangleComputeAabb(const Triangle& tri);
/// Lowers min by GeometryTolerance on every axis where min equals max.
void AabbEnsureNonEmpty(Aabb& box);

// --- containment --------------------------------------------------------------------------------
/// min − GeometryTolerance < p < max + GeometryTolerance on x, y and z (strict).
bool AabbContainsPointTolerant(const Aabb& box, const S_FLOAT_VECTOR4& p);
/// Strictly inside the box widened by GeometryTolerance (a flat axis by twice that below).
bool ObbContainsPoint(const Obb& box, const S_FLOAT_VECTOR4& p);
/// |axial| ≤ halfLength and radial distance ≤ radius.
bool CylinderContainsPoint(const AxisShape& cyl, const S_FLOAT_VECTOR4& p);
/// Within the cylinder part or within radius of an end point.
bool CapsuleContainsPoint(const AxisShape& cap, const S_FLOAT_VECTOR4& p);
/// Within GeometryTolerance of the plane and inside the edges.
bool TriangleContainsPoint(const Triangle& tri, const S_FLOAT_VECTOR4& p);
/// Inside (or on) all three edge planes; the point may lie off the triangle's plane.
bool TriangleEdgesContainPoint(const Triangle& tri, const S_FLOAT_VECTOR4& p);
/// True unless a and b differ by more than tol on x, y or z.
bool PointsEqualWithin(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, float tol);

// --- closest points ----------------------------------------------------------------------------
/// The segment's end points as a Segment (p0 the minus end), w 0; capsules and cylinders.
Segment CapsuleGetSegment(const AxisShape& shape);
/// Unclamped parameter of p's projection; NaN for a zero-length segment.
float SegmentProjectParameter(const Segment& seg, const S_FLOAT_VECTOR4& p);
/// p0 for t < 0 or NaN, p1 for t > 1, else the blend.
S_FLOAT_VECTOR4 SegmentPointAt(const Segment& seg, float t);
/// The segment's point nearest p.
S_FLOAT_VECTOR4 SegmentClosestPoint(const Segment& seg, const S_FLOAT_VECTOR4& p);
/// The ray's point nearest p (the start for points behind it).
S_FLOAT_VECTOR4 RayClosestPoint(const Ray& ray, const S_FLOAT_VECTOR4& p);
/// p moved along the normal onto the plane, w 0.
S_FLOAT_VECTOR4 TriangleProjectPoint(const Triangle& tri, const S_FLOAT_VECTOR4& p);
/// The triangle's point nearest p, by Voronoi regions.
S_FLOAT_VECTOR4 TriangleClosestPoint(const Triangle& tri, const S_FLOAT_VECTOR4& p);
/// Outside points clamp; inside points go to the nearest face (ties to the later axis).
S_FLOAT_VECTOR4 AabbClosestPoint(const Aabb& box, const S_FLOAT_VECTOR4& p);
/// AabbClosestPoint in the box's frame.
S_FLOAT_VECTOR4 ObbClosestPoint(const Obb& box, const S_FLOAT_VECTOR4& p);
/// Surface point nearest p; inside points go out to the surface.
S_FLOAT_VECTOR4 CapsuleClosestSurfacePoint(const AxisShape& cap, const S_FLOAT_VECTOR4& p);
/// Surface point nearest p (side wall or cap).
S_FLOAT_VECTOR4 CylinderClosestSurfacePoint(const AxisShape& cyl, const S_FLOAT_VECTOR4& p);
/// Surface point towards p; the centre itself goes out along +X.
S_FLOAT_VECTOR4 SphereClosestSurfacePoint(const Sphere& sphere, const S_FLOAT_VECTOR4& p);

// --- support points ----------------------------------------------------------------------------
/// Per axis min when dir ≤ 0, max otherwise; w 0.
S_FLOAT_VECTOR4 AabbSupport(const Aabb& box, const S_FLOAT_VECTOR4& dir);
/// The corner furthest along dir (an axis perpendicular to dir takes its minus side).
S_FLOAT_VECTOR4 ObbSupport(const Obb& box, const S_FLOAT_VECTOR4& dir);
/// centre + radius·dir.
S_FLOAT_VECTOR4 SphereSupport(const Sphere& sphere, const S_FLOAT_VECTOR4& dir);
/// p1 when (p1 − p0)·dir > 0, else p0.
S_FLOAT_VECTOR4 SegmentSupport(const Segment& seg, const S_FLOAT_VECTOR4& dir);
/// The end point along dir plus radius·dir.
S_FLOAT_VECTOR4 CapsuleSupport(const AxisShape& cap, const S_FLOAT_VECTOR4& dir);
/// A cap-rim point, or the cap centre for directions along the axis.
S_FLOAT_VECTOR4 CylinderSupport(const AxisShape& cyl, const S_FLOAT_VECTOR4& dir);
/// 0, 1 or 2: the vertex furthest along dir (ties to a over b, to c over either).
int TriangleSupportIndex(const Triangle& tri, const S_FLOAT_VECTOR4& dir);
/// The vertex TriangleSupportIndex picks.
S_FLOAT_VECTOR4 TriangleSupport(const Triangle& tri, const S_FLOAT_VECTOR4& dir);

// --- support features ---------------------------------------------------------------------------
/// One point: the sphere's support point.
SupportFeature SphereGetSupportFeature(const Sphere& sphere, const S_FLOAT_VECTOR4& dir);
/// The side edge facing dir when dir is nearly perpendicular to the axis; writes axis·dir.
bool AxisShapeGetSideEdge(const AxisShape& shape, const S_FLOAT_VECTOR4& dir, SupportFeature& feature,
                          float& axisDot);
/// The side edge or the end hemisphere's support point.
SupportFeature CapsuleGetSupportFeature(const AxisShape& cap, const S_FLOAT_VECTOR4& dir);
/// The side edge or CylinderSupport.
SupportFeature CylinderGetSupportFeature(const AxisShape& cyl, const S_FLOAT_VECTOR4& dir);
/// The four corners of the face most nearly facing dir.
SupportFeature ObbGetSupportFace(const Obb& box, const S_FLOAT_VECTOR4& dir);

// --- faces, caps and frames ---------------------------------------------------------------------
/// Corners of the face on axis a (0..2) at side ±1, in order around the face.
void ObbGetFace(const Obb& box, int a, float side, S_FLOAT_VECTOR4 corners[4]);
/// Corners of the face on axis a at max (side > 0) or min, in order around the face.
void AabbGetFace(const Aabb& box, int a, float side, S_FLOAT_VECTOR4 corners[4]);
/// Outward plane of face 0..5 (0..2 the plus faces of axes 0..2, 3..5 the minus faces).
Plane ObbGetFacePlane(const Obb& box, int face);
/// centre ± halfLength·axis (four components).
S_FLOAT_VECTOR4 AxisShapeGetEndPoint(const AxisShape& shape, bool plusEnd);
/// Outward plane of the cap at that end.
Plane AxisShapeGetCapPlane(const AxisShape& shape, bool plusEnd);
/// The sphere at that end of a capsule; returns +1 for the plus end, −1 for the minus end.
int CapsuleGetEndSphere(const AxisShape& cap, bool plusEnd, Sphere& sphere);
/// centre + q in the box's axes; w the centre's.
S_FLOAT_VECTOR4 ObbLocalToWorldPoint(const Obb& box, const S_FLOAT_VECTOR4& q);
/// q in the box's axes, w 0.
S_FLOAT_VECTOR4 ObbLocalToWorldDirection(const Obb& box, const S_FLOAT_VECTOR4& q);
/// p relative to the centre along each axis, w 0.
S_FLOAT_VECTOR4 ObbWorldToLocalPoint(const Obb& box, const S_FLOAT_VECTOR4& p);

/// (p0 + p1)/2, four components.
S_FLOAT_VECTOR4 SegmentMidpoint(const Segment& seg);
/// (a + b + c)/3, four components.
S_FLOAT_VECTOR4 TriangleCentroid(const Triangle& tri);

/// The unit normal of a plane as a vector, w 0.
inline S_FLOAT_VECTOR4 PlaneNormal(const Plane& plane) { return {plane.nx, plane.ny, plane.nz, 0.0f}; }

} // namespace jxgl

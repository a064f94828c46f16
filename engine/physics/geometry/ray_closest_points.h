#pragma once
// Closest points between a ray (a half line with a unit direction) and a primitive: the point
// of the primitive nearest to the ray and the ray parameter u (the distance from the start)
// of the matching ray point. Built bottom-up: ray against ray, segment against ray, ray
// against plane, then triangles and boxes on top. Points come back with w = 1. The segment
// queries of the capsule pairs turn a segment into a ray and clamp the parameter.
//
//   S_FLOAT_VECTOR4 onBox; float u;
//   jxgl::ObbClosestPointToRay(&onBox, &u, box, ray);

#include "engine/physics/geometry/primitive_records.h"

namespace jxgl {

/// Parameters sA ≥ 0 on ray A and sB ≥ 0 on ray B of their closest points.
void RayRayClosestParameters(float* sA, float* sB, const Ray& a, const Ray& b);
/// s in [0, 1] on the segment and u on the ray; a zero-length segment is its point p0.
void SegmentRayClosestParameters(float* s, float* u, const Segment& seg, const Ray& ray);
/// The segment point at s (w = 1) and the ray parameter u.
void SegmentClosestPointToRay(S_FLOAT_VECTOR4* point, float* u, const Segment& seg, const Ray& ray);
/// The hit point (w = 1) and the plane normal (w = 0) from either side; a start on the plane
/// is its own hit point. False when the ray runs along the plane or away from it.
bool RayIntersectPlane(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Plane& plane, const Ray& ray);
/// The hit point and its distance, or the start's foot on the plane and distance 0; returns
/// the result of RayIntersectPlane.
bool PlaneClosestPointToRay(S_FLOAT_VECTOR4* point, float* distance, const Plane& plane, const Ray& ray);
/// The triangle point nearest the ray (w = 1) and u.
void TriangleClosestPointToRay(S_FLOAT_VECTOR4* point, float* u, const Triangle& tri, const Ray& ray);
/// The box point nearest the ray (w = 1) and u ≥ 0.
void ObbClosestPointToRay(S_FLOAT_VECTOR4* point, float* u, const Obb& box, const Ray& ray);
/// ObbClosestPointToRay on the box taken as an oriented box.
void AabbClosestPointToRay(S_FLOAT_VECTOR4* point, float* u, const Aabb& box, const Ray& ray);

} // namespace jxgl

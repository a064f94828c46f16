#pragma once
// Where a ray first meets a simple primitive (axis-aligned and oriented boxes, spheres,
// capsules, cylinders, triangles). Each entry point returns true on a hit and then writes the
// hit point (w = 1) and the outward surface normal there; nothing is written on a miss. A ray
// is a half line with a unit direction, so the ray parameter is the distance from the start;
// a start inside a solid primitive reports the point where the ray leaves it. A ray whose
// direction is zero (or not a number) hits nothing.
//
//   S_FLOAT_VECTOR4 point, normal;
//   if (jxgl::RayIntersectObb(&point, &normal, box, ray)) { ... }

#include "engine/physics/geometry/primitive_records.h"

namespace jxgl {

/// Result of the two slab tests: ray parameter and the outward normal of the face hit.
struct RaySlabHit {
    float t;
    S_FLOAT_VECTOR4 normal;
};

/// Working record of the capsule and cylinder casts: flags first, hit fields on success.
struct AxisShapeRayState {
    S_FLOAT_VECTOR4 hitPoint;
    S_FLOAT_VECTOR4 hitNormal;
    uint8_t parallel;     ///< the ray runs along the axis
    uint8_t belowBottom;  ///< the start lies below the minus end plane
    uint8_t aboveTop;     ///< the start lies above the plus end plane
};

// --- entry points ------------------------------------------------------------------------------
/// Axis-aligned box.
bool RayIntersectAabb(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Aabb& box, const Ray& ray);
/// Oriented box.
bool RayIntersectObb(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Obb& box, const Ray& ray);
/// Oriented box, hit or miss only.
bool RayHitsObb(const Obb& box, const Ray& ray);
/// Sphere.
bool RayIntersectSphere(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Sphere& sphere, const Ray& ray);
/// Capsule.
bool RayIntersectCapsule(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Capsule& capsule, const Ray& ray);
/// Cylinder.
bool RayIntersectCylinder(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Cylinder& cylinder,
                          const Ray& ray);
/// Triangle from either side; the normal is the plane normal (w 0) whichever side was hit.
bool RayIntersectTriangleShape(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Triangle& tri,
                               const Ray& ray);
/// Triangle from either side, the hit point only (start + t·direction, four components).
bool RayIntersectTriangle(S_FLOAT_VECTOR4* point, const Triangle& tri, const Ray& ray);

// --- cores -----------------------------------------------------------------------------------
/// Slab test of an oriented box (tolerance GeometryTolerance).
bool RayCastObbSlabs(RaySlabHit* hit, const Obb& box, const Ray& ray);
/// Slab test of an axis-aligned box (tolerance GeometrySmallTolerance).
bool RayCastAabbSlabs(RaySlabHit* hit, const Aabb& box, const Ray& ray);
/// Sphere hit: entry point from outside, exit point from inside.
bool RaySphereHit(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Sphere& sphere, const Ray& ray);
/// Capsule cast into the state.
bool RayCastCapsule(AxisShapeRayState& state, const AxisShape& capsule, const Ray& ray);
/// Cylinder cast into the state.
bool RayCastCylinder(AxisShapeRayState& state, const AxisShape& cylinder, const Ray& ray);
/// The side wall between the end planes.
bool AxisShapeRaySideHit(const AxisShapeRayState& state, const AxisShape& shape, const Ray& ray,
                         S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal);
/// The capsule's end hemispheres (and the side wall where the flags ask for it).
bool CapsuleRayEndHit(const AxisShapeRayState& state, const AxisShape& capsule, const Ray& ray,
                      S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal);
/// One end hemisphere of a capsule.
bool CapsuleEndSphereRayHit(const AxisShape& capsule, bool plusEnd, bool inside, const Ray& ray,
                            S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal);
/// The cylinder's cap discs (and the side wall when the start lies beyond an end plane).
bool CylinderRayCapHit(const AxisShapeRayState& state, const AxisShape& cylinder, const Ray& ray,
                       S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal);

} // namespace jxgl

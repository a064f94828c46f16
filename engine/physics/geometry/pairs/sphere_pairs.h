#pragma once
// Primitives against a sphere: one rule for every kind, the point of the primitive nearest
// the sphere's centre compared with the radius. Overlap is strict (a sphere that only touches
// does not overlap), closest points answer true when apart, penetration true when the pair
// overlaps with the normal from the first shape towards the second. A centre inside the
// primitive leaves through the primitive's nearest surface point. Also the one-contact
// generators of the sphere pairs and of the pairs with a triangle.
//
//   S_FLOAT_VECTOR4 onBox, onSphere, normal;
//   if (jxgl::ObbSpherePenetration(&onBox, &onSphere, box, sphere, &normal)) { ... }
//
// Points leave with w = 1, normals with w = 0; nothing is written when a query answers false.

#include "engine/physics/geometry/contact_records.h"
#include "engine/physics/geometry/primitive_records.h"

#include <cstdint>

namespace jxgl {

// --- overlap (primitive, sphere) -----------------------------------------------------------
bool AabbOverlapsSphere(const Aabb& box, const Sphere& sphere);
bool ObbOverlapsSphere(const Obb& box, const Sphere& sphere);
bool CapsuleOverlapsSphere(const Capsule& capsule, const Sphere& sphere);
bool CylinderOverlapsSphere(const Cylinder& cylinder, const Sphere& sphere);
bool ConvexOverlapsSphere(const ConvexPrimitive& convex, const Sphere& sphere);
bool SphereOverlapsSphere(const Sphere& first, const Sphere& second);
bool TriangleOverlapsSphere(const Triangle& triangle, const Sphere& sphere);
/// Sphere-first forms of the pair tables.
bool SphereOverlapsCapsule(const Sphere& sphere, const Capsule& capsule);
bool SphereOverlapsCylinder(const Sphere& sphere, const Cylinder& cylinder);
bool SphereOverlapsConvex(const Sphere& sphere, const ConvexPrimitive& convex);
bool SphereOverlapsTriangle(const Sphere& sphere, const Triangle& triangle);

// --- closest points (point on the primitive, point on the sphere) -------------------------
bool AabbSphereClosestPoints(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outSphere, const Aabb& box, const Sphere& sphere);
bool ObbSphereClosestPoints(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outSphere, const Obb& box, const Sphere& sphere);
bool CapsuleSphereClosestPoints(S_FLOAT_VECTOR4* outCapsule, S_FLOAT_VECTOR4* outSphere, const Capsule& capsule,
                                const Sphere& sphere);
bool CylinderSphereClosestPoints(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outSphere, const Cylinder& cylinder,
                                 const Sphere& sphere);
bool ConvexSphereClosestPoints(S_FLOAT_VECTOR4* outConvex, S_FLOAT_VECTOR4* outSphere, const ConvexPrimitive& convex,
                               const Sphere& sphere);
bool SphereSphereClosestPoints(S_FLOAT_VECTOR4* outFirst, S_FLOAT_VECTOR4* outSecond, const Sphere& first,
                               const Sphere& second);
bool TriangleSphereClosestPoints(S_FLOAT_VECTOR4* outTriangle, S_FLOAT_VECTOR4* outSphere, const Triangle& triangle,
                                 const Sphere& sphere);
/// Sphere-first forms: shapes and outputs exchanged.
bool SphereCapsuleClosestPoints(S_FLOAT_VECTOR4* outSphere, S_FLOAT_VECTOR4* outCapsule, const Sphere& sphere,
                                const Capsule& capsule);
bool SphereCylinderClosestPoints(S_FLOAT_VECTOR4* outSphere, S_FLOAT_VECTOR4* outCylinder, const Sphere& sphere,
                                 const Cylinder& cylinder);
bool SphereConvexClosestPoints(S_FLOAT_VECTOR4* outSphere, S_FLOAT_VECTOR4* outConvex, const Sphere& sphere,
                               const ConvexPrimitive& convex);
bool SphereTriangleClosestPoints(S_FLOAT_VECTOR4* outSphere, S_FLOAT_VECTOR4* outTriangle, const Sphere& sphere,
                                 const Triangle& triangle);

// --- penetration (point on the primitive, point on the sphere, normal primitive → sphere) --
bool AabbSpherePenetration(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outSphere, const Aabb& box, const Sphere& sphere,
                           S_FLOAT_VECTOR4* normalOut);
bool ObbSpherePenetration(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outSphere, const Obb& box, const Sphere& sphere,
                          S_FLOAT_VECTOR4* normalOut);
bool CapsuleSpherePenetration(S_FLOAT_VECTOR4* outCapsule, S_FLOAT_VECTOR4* outSphere, const Capsule& capsule,
                              const Sphere& sphere, S_FLOAT_VECTOR4* normalOut);
bool CylinderSpherePenetration(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outSphere, const Cylinder& cylinder,
                               const Sphere& sphere, S_FLOAT_VECTOR4* normalOut);
bool ConvexSpherePenetration(S_FLOAT_VECTOR4* outConvex, S_FLOAT_VECTOR4* outSphere, const ConvexPrimitive& convex,
                             const Sphere& sphere, S_FLOAT_VECTOR4* normalOut);
bool SphereSpherePenetration(S_FLOAT_VECTOR4* outFirst, S_FLOAT_VECTOR4* outSecond, const Sphere& first,
                             const Sphere& second, S_FLOAT_VECTOR4* normalOut);
/// The triangle has no inside: the plane test first, a centre on the triangle leaves along
/// the plane's normal.
bool TriangleSpherePenetration(S_FLOAT_VECTOR4* outTriangle, S_FLOAT_VECTOR4* outSphere, const Triangle& triangle,
                               const Sphere& sphere, S_FLOAT_VECTOR4* normalOut);
/// Sphere-first forms: outputs exchanged and the normal negated.
bool SphereCapsulePenetration(S_FLOAT_VECTOR4* outSphere, S_FLOAT_VECTOR4* outCapsule, const Sphere& sphere,
                              const Capsule& capsule, S_FLOAT_VECTOR4* normalOut);
bool SphereCylinderPenetration(S_FLOAT_VECTOR4* outSphere, S_FLOAT_VECTOR4* outCylinder, const Sphere& sphere,
                               const Cylinder& cylinder, S_FLOAT_VECTOR4* normalOut);
bool SphereConvexPenetration(S_FLOAT_VECTOR4* outSphere, S_FLOAT_VECTOR4* outConvex, const Sphere& sphere,
                             const ConvexPrimitive& convex, S_FLOAT_VECTOR4* normalOut);
bool SphereTrianglePenetration(S_FLOAT_VECTOR4* outSphere, S_FLOAT_VECTOR4* outTriangle, const Sphere& sphere,
                               const Triangle& triangle, S_FLOAT_VECTOR4* normalOut);

// --- one-contact generators: 1 with the contact written, or 0 with it untouched ------------
int32_t ObbSphereContact(CollisionContact& contact, const Obb& box, const Sphere& sphere);
int32_t SphereSphereContact(CollisionContact& contact, const Sphere& first, const Sphere& second);
int32_t SphereCapsuleContact(CollisionContact& contact, const Sphere& sphere, const Capsule& capsule);
int32_t SphereCylinderContact(CollisionContact& contact, const Sphere& sphere, const Cylinder& cylinder);
int32_t ObbTriangleContact(CollisionContact& contact, const Obb& box, const Triangle& triangle);
int32_t CapsuleTriangleContact(CollisionContact& contact, const Capsule& capsule, const Triangle& triangle);
int32_t CylinderTriangleContact(CollisionContact& contact, const Cylinder& cylinder, const Triangle& triangle);
int32_t SphereTriangleContact(CollisionContact& contact, const Sphere& sphere, const Triangle& triangle);
int32_t TriangleTriangleContact(CollisionContact& contact, const Triangle& first, const Triangle& second);

} // namespace jxgl

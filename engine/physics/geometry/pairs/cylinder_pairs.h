#pragma once
// Cylinder pairs answered by the portal solver (cylinder–cylinder, cylinder–segment,
// cylinder–capsule, triangle–cylinder), the cylinder–capsule closest points and overlap over
// the capsule's axis segment, and the one-contact builders of the box–capsule,
// capsule–capsule and cylinder–cylinder rows.
//
//   S_FLOAT_VECTOR4 onFirst, onSecond, normal;
//   if (jxgl::CylinderCylinderPenetration(&onFirst, &onSecond, a, b, &normal)) { ... }
//
// Closest points answer true when apart, penetration and overlap when touching or
// overlapping; points leave with w = 1 and normals point from the first shape to the second.
// Nothing is written when a query answers false.

#include "engine/physics/geometry/contact_records.h"
#include "engine/physics/geometry/primitive_records.h"

namespace jxgl {

/// The axis segment centre ∓ halfLength·axis, w 0.
Segment CylinderGetSegment(const Cylinder& cylinder);

bool CylinderCylinderClosestPoints(S_FLOAT_VECTOR4* outFirst, S_FLOAT_VECTOR4* outSecond, const Cylinder& first,
                                   const Cylinder& second);
bool CylinderCylinderPenetration(S_FLOAT_VECTOR4* outFirst, S_FLOAT_VECTOR4* outSecond, const Cylinder& first,
                                 const Cylinder& second, S_FLOAT_VECTOR4* normalOut);
bool CylinderCylinderOverlap(const Cylinder& first, const Cylinder& second);
bool CylinderSegmentClosestPoints(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outSegment, const Cylinder& cylinder,
                                  const Segment& segment);
bool CylinderSegmentPenetration(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outSegment, const Cylinder& cylinder,
                                const Segment& segment, S_FLOAT_VECTOR4* normalOut);
/// The solver over the full capsule.
bool CylinderCapsuleSolverPenetration(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outCapsule,
                                      const Cylinder& cylinder, const Capsule& capsule, S_FLOAT_VECTOR4* normalOut);
/// The capsule's axis segment against the cylinder, then its radius.
bool CylinderCapsuleClosestPoints(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outCapsule, const Cylinder& cylinder,
                                  const Capsule& capsule);
bool CylinderCapsuleOverlap(const Cylinder& cylinder, const Capsule& capsule);
bool TriangleCylinderClosestPoints(S_FLOAT_VECTOR4* outTriangle, S_FLOAT_VECTOR4* outCylinder, const Triangle& triangle,
                                   const Cylinder& cylinder);
bool TriangleCylinderPenetration(S_FLOAT_VECTOR4* outTriangle, S_FLOAT_VECTOR4* outCylinder, const Triangle& triangle,
                                 const Cylinder& cylinder, S_FLOAT_VECTOR4* normalOut);
bool TriangleCylinderOverlap(const Triangle& triangle, const Cylinder& cylinder);
/// Cylinder first: the triangle forms with the outputs exchanged (and the normal negated).
bool CylinderTriangleClosestPoints(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outTriangle, const Cylinder& cylinder,
                                   const Triangle& triangle);
bool CylinderTrianglePenetration(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outTriangle, const Cylinder& cylinder,
                                 const Triangle& triangle, S_FLOAT_VECTOR4* normalOut);

/// One contact from the pair's penetration with both feature keys (vertex keys cut to their
/// low 22 bits); 1, or 0 with the contact untouched when the pair does not penetrate.
int32_t ObbCapsuleContacts(CollisionContact& contact, const Obb& box, const Capsule& capsule);
int32_t CapsuleCapsuleContacts(CollisionContact& contact, const Capsule& first, const Capsule& second);
int32_t CylinderCylinderContacts(CollisionContact& contact, const Cylinder& first, const Cylinder& second);

} // namespace jxgl

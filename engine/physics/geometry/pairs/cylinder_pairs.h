#pragma once
// Cylinder pairs. Box–cylinder is a separating-axis search over five axes, then (when none
// separates) alternating projections between the two solids looking for a separating
// direction, with alternating projections to refine the closest points: an apart answer is
// always proven by a separating direction, while a pair apart by less than the projections
// can prove in 32 rounds may be answered as overlapping (never the other way round).
// Cylinder–capsule answers apart only when a separating direction proves it or the exact
// segment–cylinder distance does (the solver may stop short of the closest points);
// cylinder–capsule penetration pushes the capsule out through a cap when that is the
// shorter way and falls back to the portal solver;
// cylinder–cylinder, cylinder–segment and triangle–cylinder are answered by the portal
// solver. Also the one-contact builders of the box–capsule, box–cylinder, capsule–capsule,
// cylinder–cylinder and cylinder–capsule rows. A cylinder of half length 0 is a disc.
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

/// Gap of the box and the cylinder along a unit axis (negative: minus the overlap); the axis
/// is turned in place to point from the cylinder towards the box.
float ObbCylinderSeparation(const Obb& box, const Cylinder& cylinder, S_FLOAT_VECTOR4& axis);
/// True when apart, with the closest points; false when overlapping, with the penetration
/// points and, when asked, the normal from the box towards the cylinder.
bool ObbCylinderQuery(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outCylinder, const Obb& box, const Cylinder& cylinder,
                      S_FLOAT_VECTOR4* normalOut);
bool ObbCylinderClosestPoints(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outCylinder, const Obb& box,
                              const Cylinder& cylinder);
bool ObbCylinderPenetration(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outCylinder, const Obb& box,
                            const Cylinder& cylinder, S_FLOAT_VECTOR4* normalOut);
bool ObbCylinderOverlap(const Obb& box, const Cylinder& cylinder);
bool AabbCylinderClosestPoints(S_FLOAT_VECTOR4* outBox, S_FLOAT_VECTOR4* outCylinder, const Aabb& box,
                               const Cylinder& cylinder);
bool AabbCylinderOverlap(const Aabb& box, const Cylinder& cylinder);
/// Cylinder first: the box forms with the outputs exchanged (and the normal negated).
bool CylinderObbClosestPoints(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outBox, const Cylinder& cylinder,
                              const Obb& box);
bool CylinderObbPenetration(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outBox, const Cylinder& cylinder,
                            const Obb& box, S_FLOAT_VECTOR4* normalOut);
bool CylinderObbOverlap(const Cylinder& cylinder, const Obb& box);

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
/// The capsule's axis segment against the cylinder: a capsule inside is pushed out through
/// a cap when that is shorter than the way out through the side; degenerate cases go to the
/// solver. Normal from the cylinder towards the capsule.
bool CylinderCapsulePenetration(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outCapsule, const Cylinder& cylinder,
                                const Capsule& capsule, S_FLOAT_VECTOR4* normalOut);
/// The capsule's axis segment against the cylinder, then its radius; exact (see above).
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
int32_t ObbCylinderContacts(CollisionContact& contact, const Obb& box, const Cylinder& cylinder);
int32_t CylinderCylinderContacts(CollisionContact& contact, const Cylinder& first, const Cylinder& second);
int32_t CylinderCapsuleContacts(CollisionContact& contact, const Cylinder& cylinder, const Capsule& capsule);

} // namespace jxgl

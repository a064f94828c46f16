#pragma once
// Box against box: the contact, penetration and closest-point queries of two oriented boxes.
// Contact and penetration run the fifteen-axis separating-axis test (box_overlap.h) and take
// the axis of least overlap, edge axes measured along their unit direction and a face axis
// preferred over an edge axis that is less than 0.05 percent shallower. The contact names the
// face, edge or corner each box touches with (contact_features.h).
//
//   jxgl::CollisionContact contact{};
//   if (jxgl::ObbObbContact(contact, a, b) == 1) { ... }   // normal from a towards b
//
// Closest points answer only for separated boxes (two rounds of alternating projection).
// Nothing is written when a query answers false or 0.

#include "engine/physics/geometry/box_overlap.h"
#include "engine/physics/geometry/contact_records.h"
#include "engine/physics/geometry/primitive_records.h"

#include <cstdint>

namespace jxgl {

/// 1 with the contact written (points w 1, unit normal from A to B, both feature keys) when
/// the boxes overlap or touch; 0 otherwise.
int32_t ObbObbContact(CollisionContact& contact, const Obb& boxA, const Obb& boxB);
/// True when the boxes overlap or touch, with a point on each (w 1) and, when asked, the
/// normal from A towards B.
bool ObbObbPenetration(S_FLOAT_VECTOR4* outA, S_FLOAT_VECTOR4* outB, const Obb& boxA, const Obb& boxB,
                       S_FLOAT_VECTOR4* normalOut);
/// True when the boxes are apart, with a point on each (w 1). The points come from two rounds
/// of projections and bound the separation: their gap is never below the true distance but
/// may exceed it (coarse for boxes whose nearest features are edges). Callers that need the
/// distance itself must not take it from here.
bool ObbObbClosestPoints(S_FLOAT_VECTOR4* outA, S_FLOAT_VECTOR4* outB, const Obb& boxA, const Obb& boxB);
/// ObbObbClosestPoints with the axis-aligned box made an oriented one.
bool ObbAabbClosestPoints(S_FLOAT_VECTOR4* outA, S_FLOAT_VECTOR4* outB, const Obb& boxA, const Aabb& boxB);

// --- the steps of the contact and penetration queries, on a context the test has filled ------
/// Scales the edge margins to distances (times 1.0005), stores the least-overlap axis in
/// bestAxis and returns its margin; the first of equal margins wins.
float BoxSatChooseAxis(BoxSatContext& context);
/// The contact along the chosen axis; T = B.centre − A.centre.
void BoxContactFromSat(BoxSatContext& context, CollisionContact& contact, const S_FLOAT_VECTOR4& T);
/// The penetration points along the chosen axis and, when asked, the normal from A to B.
void BoxPenetrationFromSat(BoxSatContext& context, S_FLOAT_VECTOR4* outA, S_FLOAT_VECTOR4* outB,
                           const S_FLOAT_VECTOR4& T, S_FLOAT_VECTOR4* normalOut);

} // namespace jxgl

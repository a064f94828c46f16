#pragma once
// Shape-pair dispatch: the one layer through which every narrow-phase question about two
// collision shapes passes. It finds the pair's row in the fixed list of supported kind pairs,
// hands the routine the two kind records in ascending kind order and mirrors the answer back
// into the caller's order, so callers always see shape A's data first and normals from A
// towards B.
//
//   S_FLOAT_VECTOR4 onA, onB, normal;
//   if (jxgl::ComputeShapePenetration(&onA, &onB, a, b, &normal)) Push(onA, onB, normal);
//
// Rows: for lower kind 0..7, higher kind from the lower up to 7, without mesh–mesh and
// height grid–height grid: 34 rows. Rows whose kinds this build cannot create (convex, mesh)
// have no routines and answer like unsupported pairs.

#include "engine/physics/geometry/contact_records.h"
#include "engine/physics/geometry/primitive_records.h"

#include <cstdint>

namespace jxgl {

class CCollisionShape;

/// Rows of the pair tables.
inline constexpr int kShapePairCount = 34;

/// Key of row i: higher kind × 65536 + lower kind.
extern const uint32_t ShapePairKindTable[kShapePairCount];

/// The row of a kind pair (either order), or −1 for mesh–mesh and height grid–height grid.
int FindShapePairIndex(uint8_t kindA, uint8_t kindB);

/// Whether row `index` has routines in this build.
bool ShapePairHasRoutines(int index);

/// True when the shapes overlap.
bool TestShapeOverlap(const CCollisionShape& a, const CCollisionShape& b);
/// True when they overlap: a point on each (on A first) and, when asked, the normal from A
/// towards B.
bool ComputeShapePenetration(S_FLOAT_VECTOR4* onA, S_FLOAT_VECTOR4* onB, const CCollisionShape& a,
                             const CCollisionShape& b, S_FLOAT_VECTOR4* normal);
/// True when they are apart: the closest point on each.
bool ComputeShapeClosestPoints(S_FLOAT_VECTOR4* onA, S_FLOAT_VECTOR4* onB, const CCollisionShape& a,
                               const CCollisionShape& b);
/// Contacts in the caller's order (the manifold's count and flags set); the count.
uint64_t GenerateShapeContacts(ContactManifold& manifold, const CCollisionShape& a, const CCollisionShape& b);

} // namespace jxgl

#pragma once
// The portal solver: Minkowski portal refinement over two support-mapped shapes. It searches
// the Minkowski difference D = B − A for the zero point and answers whether the shapes
// overlap, how they penetrate (points, normal and the hull vertices behind the contact) and,
// when apart, their closest points. Both shapes must be given in one common frame; results
// are in that frame. Every loop is bounded (128 discovery steps, 128 refinement steps, 128
// attempts, three projection passes); when a bound is reached the current portal is used.
//
//   jxgl::CCapsuleSupport a(&capsule);
//   jxgl::CObbSupport b(&box);
//   jxgl::CPortalSolver solver;               // cleared: w components 0, hit false
//   solver.Begin(&a, &b);
//   S_FLOAT_VECTOR4 normal;
//   if (solver.Penetrate(&normal)) { /* solver.pointA, solver.pointB, normal from A to B */ }
//
// One solver serves one query: Begin once, then exactly one of Overlaps, Penetrate or
// FindClosestPoints. `SupportMappingSolver` is the same class under the name the primitive
// records use (Init, RunOverlap, RunDistance, RunPenetration).

#include "engine/core/base/float_vector4.h"

#include <cstdint>

namespace jxgl {

class CSupportShape;

/// The state of one portal-solver query, on the caller's stack.
class CPortalSolver {
public:
    /// Stores the two shapes, takes both centres and sets up the interior point m0.
    void Begin(const CSupportShape* a, const CSupportShape* b);
    /// True when the shapes overlap or touch.
    bool Overlaps();
    /// True when they overlap; then pointA, pointB, the vertex indices of the final portal
    /// and, when normalOut is given, the unit normal from A towards B are set.
    bool Penetrate(S_FLOAT_VECTOR4* normalOut);
    /// False when they overlap; true when apart, with pointA and pointB the closest points
    /// (by at most three alternating projections).
    bool FindClosestPoints();

    // The names the primitive records use.
    void Init(const CSupportShape* a, const CSupportShape* b) { Begin(a, b); }
    bool RunOverlap() { return Overlaps(); }
    bool RunDistance() { return FindClosestPoints(); }
    bool RunPenetration(S_FLOAT_VECTOR4* normalOut) { return Penetrate(normalOut); }

    // Steps of the three queries, public for tests of their edge cases.
    bool DiscoverPortal();
    bool UpdatePortalNormal();
    bool FindNextSupport();
    void ChoosePortal();
    bool CheckPortalProjection();
    void ComputeContact(S_FLOAT_VECTOR4* normalOut);
    void RefineClosestPoints();

    S_FLOAT_VECTOR4 pointA{};         ///< result: point on shape A
    S_FLOAT_VECTOR4 pointB{};         ///< result: point on shape B
    S_FLOAT_VECTOR4 m[5]{};           ///< m0 interior point, m1..m3 portal, m4 newest support
    S_FLOAT_VECTOR4 supportA[5]{};    ///< A's points behind m0..m4
    S_FLOAT_VECTOR4 supportB[5]{};    ///< B's points behind m0..m4
    S_FLOAT_VECTOR4 normal{};         ///< search direction, later the portal normal; w 0
    const CSupportShape* shapeA = nullptr;
    const CSupportShape* shapeB = nullptr;
    bool hit = false;                 ///< the zero point was found inside D
    int32_t vertexA[5]{-1, -1, -1, -1, -1};  ///< hull vertex behind supportA[k]; -1 none
    int32_t vertexB[5]{-1, -1, -1, -1, -1};  ///< hull vertex behind supportB[k]; -1 none

private:
    void SupportOfDifference(int slot, const S_FLOAT_VECTOR4& direction);
    void CopySlot(int to, int from);
    void SwapSlots(int a, int b);
};

/// The same class under the name the primitive records use.
using SupportMappingSolver = CPortalSolver;

} // namespace jxgl

#pragma once
// The view frustum as six outward planes (a point is inside when n·p + d ≤ 0 for all six),
// built from a view-projection matrix, with its corner points and the cheap touch tests that
// reject a box only when it lies wholly beyond one plane.
//
//   jxgl::Frustum frustum;
//   jxgl::FrustumSetFromMatrix(&frustum, &viewProjection, false, 2);
//   if (jxgl::AabbTouchesFrustum(bounds, frustum)) draw();
//
// Planes: 0 x ≥ -w, 1 x ≤ w, 2 y ≥ -w, 3 y ≤ w, 4 the depth start plane (z ≥ 0 with flags
// bit 1, else z ≥ -w), 5 z ≤ w; swapDepthPlanes exchanges 4 and 5.

#include "engine/physics/geometry/geometry_primitives.h"

#include <cstdint>

namespace jxgl {

struct S_FLOAT_MATRIX44;

/// Six planes and, per plane, whether each normal component is negative.
struct Frustum {
    Plane planes[6];
    std::uint8_t cornerSelect[6][3] = {};
};

/// Extracts the planes of `m` (normalised) and fills the corner selection.
Frustum* FrustumSetFromMatrix(Frustum* frustum, const S_FLOAT_MATRIX44* m, bool swapDepthPlanes, std::uint32_t flags);
/// Fills the corner-selection flags from the planes.
void FrustumUpdateCornerSelection(Frustum* frustum);
/// The point on planes i, j and k (non-finite when they do not meet in one point).
S_FLOAT_VECTOR4 FrustumPlanesCorner(const Frustum& frustum, int i, int j, int k);
/// The eight corners: (4,0,3) (4,1,3) (5,1,3) (5,0,3) (4,0,2) (4,1,2) (5,1,2) (5,0,2).
void FrustumComputeCorners(const Frustum& frustum, S_FLOAT_VECTOR4 corners[8]);
/// False when the box's deepest corner lies on or beyond one plane.
bool AabbTouchesFrustum(const Aabb& box, const Frustum& frustum);
/// False when the box's support point along -n lies beyond one plane (touching counts as in).
bool ObbTouchesFrustum(const Obb& box, const Frustum& frustum);

} // namespace jxgl

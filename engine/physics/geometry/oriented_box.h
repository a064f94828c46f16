#pragma once
// Oriented-box routines: building a box from a rotation, its support point and bounds, the
// point-inside and ray tests and the box-against-box separating-axis test. The placeables'
// bounds, ray and frustum queries are built on these.
//
//   jxgl::Obb box;
//   jxgl::ObbSetFromRotation(&box, &centre, &rotation, &halfExtents);
//   jxgl::Aabb bounds = jxgl::ObbComputeAabb(box);

#include "engine/physics/geometry/geometry_primitives.h"

namespace jxgl {

/// Centre and half extents copied with w = 0; the axes are the rows of the rotation's matrix.
Obb* ObbSetFromRotation(Obb* box, const S_FLOAT_VECTOR4* centre, const S_FLOAT_VECTOR4* rotation,
                        const S_FLOAT_VECTOR4* halfExtents);
/// centre + Σ s_k h_k axis_k with s_k = +1 where axis_k·dir > 0, else -1.
S_FLOAT_VECTOR4 ObbSupport(const Obb& box, const S_FLOAT_VECTOR4& dir);
/// The axis-aligned bounds from the support points along the six axis directions.
Aabb ObbComputeAabb(const Obb& box);
/// On every axis where min equals max, lowers min by kGeometryTolerance.
void AabbEnsureNonEmpty(Aabb* box);
/// True when p lies strictly inside the box, every bound widened by kGeometryTolerance.
bool ObbContainsPoint(const Obb& box, const S_FLOAT_VECTOR4& p);
/// Slab test of a ray against the box. On a hit writes the entry point (the start when it lies
/// inside) and the normal of the face entered, and answers true.
bool RayIntersectObb(S_FLOAT_VECTOR4* hitPoint, S_FLOAT_VECTOR4* normal, const Obb& box, const Ray& ray);
/// Separating-axis test of two oriented boxes (15 axes).
bool ObbOverlapsObb(const Obb& a, const Obb& b);

} // namespace jxgl

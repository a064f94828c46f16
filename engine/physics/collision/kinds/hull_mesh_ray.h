#pragma once
// Ray casts against the shape kinds that place shared data: a collision mesh (nearest
// triangle hit, optionally skipping triangles seen from behind) and a convex hull (the face
// the ray enters through, or leaves through when it starts inside). Both bring the ray into
// the primitive's own frame and carry the hit back; the normal is the hit face's outward
// normal, renormalised after the placement.
//
//   jxgl::RayCastOptions options{};
//   options.cullBackFaces = 1;
//   if (jxgl::RayIntersectMesh(&point, &normal, mesh, ray, &options)) { ... }
//
// A singular placement or a non-finite ray hits nothing.

#include "engine/physics/collision/kinds/height_grid_ray.h"
#include "engine/physics/geometry/primitive_records.h"

namespace jxgl {

/// Nearest triangle hit (the first met in the tree walk among equal distances): point w 1,
/// normal w 0 in world space.
bool RayIntersectMesh(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const CollisionMesh& mesh, const Ray& ray,
                      const RayCastOptions* options);
/// The entry face from outside, the exit face from inside: point w 1, normal w 0.
bool RayIntersectConvex(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const ConvexPrimitive& convex,
                        const Ray& ray);

} // namespace jxgl

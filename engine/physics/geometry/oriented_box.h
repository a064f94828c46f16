#pragma once
// The oriented-box routines the scene objects call: building a box from a rotation, its support
// point and bounds, the point-inside and ray tests and the box-against-box separating-axis
// test. They are the geometry library's own (primitive_setup.h, primitive_queries.h,
// ray_cast.h, box_overlap.h); this header adds the pointer forms of two of them.
//
//   jxgl::Obb box;
//   jxgl::ObbSetFromRotation(&box, &centre, &rotation, &halfExtents);
//   jxgl::Aabb bounds = jxgl::ObbComputeAabb(box);

#include "engine/physics/geometry/box_overlap.h"
#include "engine/physics/geometry/geometry_primitives.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "engine/physics/geometry/ray_cast.h"

namespace jxgl {

/// ObbSetFromRotation with pointer arguments; returns the box.
inline Obb* ObbSetFromRotation(Obb* box, const S_FLOAT_VECTOR4* centre, const S_FLOAT_VECTOR4* rotation,
                               const S_FLOAT_VECTOR4* halfExtents) {
    ObbSetFromRotation(*box, *centre, *rotation, *halfExtents);
    return box;
}

/// AabbEnsureNonEmpty with a pointer argument.
inline void AabbEnsureNonEmpty(Aabb* box) { AabbEnsureNonEmpty(*box); }

} // namespace jxgl

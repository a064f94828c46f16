#pragma once
// The ray cast of height-grid shapes: the ray is clipped to the grid's box, the surface is
// sampled once per cell length along it until the ray changes side, and the cells between the
// last two samples are tested exactly, triangle by triangle.
//
//   jxgl::RayCastOptions options{0, 50.0f};          // no more than 50 units
//   if (jxgl::RayIntersectHeightGrid(&point, &normal, grid, ray, &options)) Land(point);
//
// A ray crossing the surface twice within one cell length may be missed.

#include "engine/physics/geometry/primitive_records.h"
#include "engine/physics/grid/height_grid_data.h"

#include <cstdint>

namespace jxgl {

/// Options of the shape ray casts.
struct RayCastOptions {
    uint8_t cullBackFaces = 0;  ///< read by mesh casts
    float maxDistance = 0.0f;   ///< read by height-grid casts; 0 or less: no limit
};

/// Nearest surface hit within the grid (and the maximum distance): point w 1, triangle normal.
/// A ray with a non-finite value hits nothing.
bool RayIntersectHeightGrid(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const HeightGrid& grid, const Ray& ray,
                            const RayCastOptions* options);

} // namespace jxgl

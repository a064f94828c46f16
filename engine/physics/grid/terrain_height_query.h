#pragma once
// The terrain height under a point: the terrain source names the current terrain, a static
// terrain (kind 1) or a landscape (kind 2), and this query picks its height field and asks it
// for the surface at (x, z).
//
//   jxgl::STerrainSource source{1, &staticTerrain, nullptr};
//   jxgl::HeightGridPointQuery surface{};
//   const float y = jxgl::QueryTerrainHeightField(source, &surface, x, z).x;
//
// A source of another kind, or one whose terrain has no height field, answers zero and
// leaves the surface record untouched.

#include "engine/core/base/float_vector4.h"
#include "engine/physics/grid/height_grid_patch.h"

#include <cstdint>

namespace jxgl {

class HeightGridData;

/// A static terrain: its height field.
struct SStaticTerrainSource {
    const HeightGridData* heightField = nullptr;
};

/// A landscape: its own height field, or (when that is null) its terrain data's.
struct SLandscapeSource {
    const HeightGridData* heightField = nullptr;
    const SStaticTerrainSource* terrainData = nullptr;
};

/// The current terrain: kind 1 reads `staticTerrain`, kind 2 `landscape`.
struct STerrainSource {
    uint32_t kind = 0;
    const SStaticTerrainSource* staticTerrain = nullptr;
    const SLandscapeSource* landscape = nullptr;
};

/// The height field the source names, or null.
const HeightGridData* TerrainHeightField(const STerrainSource& source);

/// The surface of the source's height field at (x, z): the height in the first lane (the
/// other lanes 0) and `surface` filled by the height-field query. Zero, `surface` untouched,
/// when the source names no height field; zero when (x, z) lies outside the field.
S_FLOAT_VECTOR4 QueryTerrainHeightField(const STerrainSource& source, HeightGridPointQuery* surface, float x, float z);

} // namespace jxgl

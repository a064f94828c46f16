// The terrain height under a point (see terrain_height_query.h).

#include "engine/physics/grid/terrain_height_query.h"

#include "engine/physics/grid/height_grid_data.h"

namespace jxgl {

const HeightGridData* TerrainHeightField(const STerrainSource& source) {
    switch (source.kind) {
    case 1: return source.staticTerrain != nullptr ? source.staticTerrain->heightField : nullptr;
    case 2:
        if (source.landscape == nullptr) return nullptr;
        if (source.landscape->heightField != nullptr) return source.landscape->heightField;
        return source.landscape->terrainData != nullptr ? source.landscape->terrainData->heightField : nullptr;
    default: return nullptr;
    }
}

S_FLOAT_VECTOR4 QueryTerrainHeightField(const STerrainSource& source, HeightGridPointQuery* surface, float x, float z) {
    const HeightGridData* field = TerrainHeightField(source);
    if (field == nullptr || surface == nullptr) return S_FLOAT_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    surface->x = x;
    surface->z = z;
    if (!HeightGridQueryPoint(*field, *surface)) return S_FLOAT_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    return S_FLOAT_VECTOR4{surface->height, 0.0f, 0.0f, 0.0f};
}

} // namespace jxgl

#pragma once
// Blend-map placement data resources: the procedural placement records of a landscape blend
// map, sorted into a square-celled placement grid by their x and z positions so that the
// landscape finds the records of one cell and one placement type at once.
//
//   auto* data = static_cast<const quon::SBlendMapPlacementData*>(GetResourceIfReady(entry, system));
//   jxgl::SPlacementCell* cell = data->grid->Cell(3, 4);
//
// File: u32 kept word, u32 version; from version 2 the u32 extents along x and z and the f32
// grid start (x, z); u32 type count N, N type words, N record counts, then the 64-byte records
// type by type (f32 x at byte 0, f32 z at byte 8). Version 1 files put every record in cell
// (0, 0) of a 64 x 64 grid of 100-unit cells; later versions halve 4096 cells per axis while
// cells stay under 1000 units and the count is even, and use the z axis's cell size for both.
// A record whose position (NaN included) lies outside the grid is kept in no cell.

#include "engine/scene/terrain/placement_grid.h"

#include <cstdint>

namespace jxgl {
class IInputStream;
}

namespace quon {

class CEngineResourceTypeInfo;
struct SResourceLoadRequest;

/// The resource.
struct SBlendMapPlacementData {
    std::uint32_t* typeWords = nullptr;  ///< typeCount words
    std::uint32_t typeCount = 0;
    jxgl::CPlacementGrid* grid = nullptr;
    std::uint8_t header[8] = {};
};

/// Cells along an axis of `extent` units (4096 halved while the cells stay below 1000 units
/// and the count is even).
std::uint32_t PlacementCellsForExtent(std::uint32_t extent);

/// The BlendMapPlacementData kind's load and release.
void* LoadBlendMapPlacementResource(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream);
void ReleaseBlendMapPlacementResource(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* data);

} // namespace quon

#pragma once
// Writes navigation mesh images ("G1PFile" path-finding data) from convex polygons per floor.
// The writer derives everything the runtime reads: neighbours (sides shared by two polygons
// of one floor), regions and their crossing points, edges (sides between two regions, and
// port sides joined to a side on another floor), region edge references, edge links with
// clearance and distance, the cell grids (compact or stored form) and the attribute table.
//
//   tools::NavMeshSpec spec;
//   spec.floors.push_back({});
//   spec.floors[0].vertices = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
//   spec.floors[0].polygons = {tools::NavSpecPolygon{{0, 1, 2, 3}}};
//   std::vector<uint8_t> image = tools::BuildNavMeshImage(spec);
//
// Polygons are convex and counter-clockwise with x to the right and z up, so that a point p
// inside sees every side a -> b with (ax - px)(bz - pz) - (az - pz)(bx - px) >= 0.

#include <cstdint>
#include <utility>
#include <vector>

namespace tools {

/// One convex polygon of a floor.
struct NavSpecPolygon {
    std::vector<int32_t> corners;   ///< floor-local vertex indices, counter-clockwise
    float clearance = 1000.0f;      ///< widest agent that may pass
    float height = 0.0f;            ///< plane height at the first corner
    float nx = 0.0f, ny = 1.0f, nz = 0.0f;
    int16_t attribute = -1;         ///< attribute of its own region when the floor lists none
};

/// A chain of consecutive polygons (floor-local indices) that share sides in turn.
struct NavSpecRegion {
    int32_t first = 0;
    int32_t count = 1;
    int16_t attribute = -1;
};

/// One floor: its vertices, polygons, regions and cell grid.
struct NavSpecFloor {
    std::vector<std::pair<float, float>> vertices;  ///< (x, z)
    std::vector<NavSpecPolygon> polygons;
    /// Regions in polygon order; empty: one region per polygon. Polygons no region covers
    /// get none (-1).
    std::vector<NavSpecRegion> regions;
    float cellWidth = 100.0f;
    float cellDepth = 100.0f;
    int32_t columns = 0;            ///< 0: enough columns for the world extent
    int32_t rows = 0;
};

/// A port: the wall side `sideA` (corner sideA to sideA + 1) of polygon A joined to the wall
/// side of polygon B on another floor. Polygon indices are floor-local.
struct NavSpecPort {
    int32_t floorA = 0, polygonA = 0, sideA = 0;
    int32_t floorB = 1, polygonB = 0, sideB = 0;
};

/// A whole mesh.
struct NavMeshSpec {
    float extentX = 1000.0f;
    float extentZ = 1000.0f;
    std::vector<NavSpecFloor> floors;
    std::vector<NavSpecPort> ports;
    bool stored = false;            ///< stored grid blocks (version 0x2020000) instead of compact
    uint32_t attributeWords = 0;    ///< words per attribute record; 0: no table
    std::vector<std::vector<uint32_t>> attributes;
};

/// The image bytes of `spec`.
std::vector<uint8_t> BuildNavMeshImage(const NavMeshSpec& spec);

/// A rectangular grid floor of `columns` x `rows` square polygons of `size` units, cut into
/// regions of `chain` polygons along x (rows never share a region); for generated meshes.
NavSpecFloor MakeNavGridFloor(int32_t columns, int32_t rows, float size, int32_t chain);

/// Byte offset at which table `tableIndex` of an image starts (0 header, 1 floors, 2 vertices,
/// 3 vertex indices, 4 neighbours, 5 polygons, 6 regions, 7 region points, 8 edges, 9 edge
/// references, 10 edge links, 11 the first cell-grid block).
uint64_t NavImageTableOffset(const std::vector<uint8_t>& image, int tableIndex);

} // namespace tools

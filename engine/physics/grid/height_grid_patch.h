#pragma once
// Height grid point queries: the triangle under a point, a surface normal that does not jump
// at cell edges, the triangles around a point and the first contact of a moving capsule. Each
// entry point caches the 4 × 4 samples around the point's cell (its 3 × 3 cells) in a
// HeightGridPatch on its own stack. Coordinates in and out are world coordinates.
//
//   S_FLOAT_VECTOR4 normal;
//   const float y = jxgl::HeightGridSurfaceNormalAndHeight(data, &normal, x, z);
//   jxgl::Triangle around[18];
//   const int n = jxgl::HeightGridTrianglesAround(data, around, x, z);

#include "engine/physics/geometry/primitive_records.h"

#include <cstdint>

namespace jxgl {

class HeightGridData;

/// The samples and the triangle around one point.
struct HeightGridPatch {
    uint32_t samples[16];        ///< patch sample (i, j) at j × 4 + i: grid (c − 1 + i, r − 1 + j), clamped
    S_FLOAT_VECTOR4 triangle[3]; ///< the triangle under the point, world, selector order
    float cornerX, cornerZ;      ///< world x, z of patch lattice point (0, 0)
    float u, v;                  ///< position inside the cell
    float uTri, vTri;            ///< position from the triangle's right-angle corner
    float cellSize;
    int32_t c, r;                ///< the (clamped) cell
    const HeightGridData* data;
    int32_t selector;            ///< 0..3
    uint8_t diagonalFlag;        ///< the cell's flag byte
};

/// In/out record of HeightGridQueryPoint.
struct HeightGridPointQuery {
    S_FLOAT_VECTOR4 normal;  ///< out
    float x, z;              ///< in
    float height;            ///< out
    uint64_t cellIndex;      ///< out: c + r × columns
    int32_t selector;        ///< out
    int32_t diagonalFlag;    ///< out
};

/// Fills the patch for world (x, z).
void HeightGridPatchSetup(HeightGridPatch& patch, const HeightGridData& data, float x, float z);
/// The 16 samples around cell (c, r).
void HeightGridPatchLoadSamples(HeightGridPatch& patch, int c, int r);
/// Surface height at the point.
float HeightGridPatchHeight(const HeightGridPatch& patch);
/// Unit surface normal at the point, blended across edges and corners.
S_FLOAT_VECTOR4 HeightGridPatchNormal(const HeightGridPatch& patch);
/// Both triangles of each of the 9 patch cells (clamped samples repeat at the border).
void HeightGridPatchAllTriangles(const HeightGridPatch& patch, Triangle out[18]);
/// Triangles of the patch cells that exist in the grid, at their true positions; the count.
int HeightGridPatchGridTriangles(const HeightGridPatch& patch, Triangle out[18], float x, float z);

/// Normal at (x, z); returns the height.
float HeightGridSurfaceNormalAndHeight(const HeightGridData& data, S_FLOAT_VECTOR4* normal, float x, float z);
/// Normal at (x, z).
void HeightGridSurfaceNormal(const HeightGridData& data, S_FLOAT_VECTOR4* normal, float x, float z);
/// The grid triangles around (x, z); returns their number (at most 18).
int HeightGridTrianglesAround(const HeightGridData& data, Triangle out[18], float x, float z);
/// All 18 patch triangles around (x, z).
void HeightGridPatchTriangles(const HeightGridData& data, Triangle out[18], float x, float z);
/// The triangle under (x, z) with its plane (the clamped border cell outside the grid).
void HeightGridTriangleUnder(const HeightGridData& data, Triangle* out, float x, float z);
/// False outside the grid; else the triangle under the point and the height.
bool HeightGridTriangleAndHeight(const HeightGridData& data, float* height, Triangle* out, float x, float z);
/// False outside the grid; else the query's outputs.
bool HeightGridQueryPoint(const HeightGridData& data, HeightGridPointQuery& query);
/// The first contact of a capsule moved by `displacement`: true with the fraction of the
/// displacement (starting from 1, only decreasing) and the contact normal.
bool HeightGridSweepCapsule(const HeightGridData& data, float* fraction, S_FLOAT_VECTOR4* normal,
                            const Capsule& capsule, const S_FLOAT_VECTOR4& displacement);

} // namespace jxgl

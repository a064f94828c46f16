#pragma once
// Height grids: a regular field of terrain heights, (columns + 1) × (rows + 1) samples on a
// square lattice, each cell split into two triangles along one diagonal. The heights live in
// a shared, reference-counted HeightGridData loaded from a height-grid image ("_MHJ", version
// "0100"); collision shapes of kind 7 hold a HeightGrid record that points at it.
//
//   HeightGridData* data = jxgl::LoadHeightGridData(stream, &allocator);   // null: refused
//   jxgl::HeightGrid grid{};
//   jxgl::HeightGridAttach(grid, data);
//   const float y = jxgl::HeightGridSampleHeight(*data, x, z);
//   data->Release();
//
// Image layout (little-endian): magic, version, a reserved word, the total size (u32, equal
// to 32 + 4 × (columns + 1) × (rows + 1)), columns and rows (u16), cellSize, minHeight and
// maxHeight (f32), then one u32 per sample, row after row: bits 8..31 the raw height (height
// = raw × heightScale + minHeight), bits 0..7 the flag of the cell whose lowest corner the
// sample is (non-zero: split along (c, r)–(c + 1, r + 1), zero: along (c + 1, r)–(c, r + 1)).
// The loaders refuse a grid with no cells, a cell size that is not a positive number, or a
// size word that disagrees with the counts.

#include "engine/core/services/resource_base.h"
#include "engine/physics/geometry/contact_records.h"
#include "engine/physics/geometry/primitive_records.h"

#include <cstdint>

namespace jxgl {

class IInputStream;
class IMemoryAllocator;

/// The 32-byte header of a height-grid image.
struct HeightGridImageHeader {
    char magic[4];      ///< "_MHJ"
    char version[4];    ///< "0100"
    uint32_t reserved;  ///< not read
    uint32_t size;      ///< total image bytes
    uint16_t columns;   ///< cells along x
    uint16_t rows;      ///< cells along z
    float cellSize;
    float minHeight;    ///< height of raw value 0
    float maxHeight;
};
static_assert(sizeof(HeightGridImageHeader) == 32, "the image header is 32 bytes");

/// Height scale per raw step: 2^24 steps span slightly more than the range.
inline constexpr float kHeightGridRawStep = 5.960465e-8f;

/// The shared height data: runtime fields, then the image in the same allocation.
class HeightGridData final : public CResource {
public:
    /// Hands the memory back to the stored allocator.
    void OnFinalRelease() override;

    float heightRange = 0.0f;   ///< maxHeight − minHeight
    float heightScale = 0.0f;   ///< heightRange × kHeightGridRawStep
    float extentX = 0.0f;       ///< columns × cellSize
    float extentZ = 0.0f;       ///< rows × cellSize
    float offsetX = 0.0f;       ///< world (x, y, z) is grid (x + offsetX, y + offsetY, z + offsetZ)
    float offsetZ = 0.0f;
    float offsetY = 0.0f;
    IMemoryAllocator* allocator = nullptr;

    /// The image header behind the runtime fields.
    HeightGridImageHeader& Header() { return *reinterpret_cast<HeightGridImageHeader*>(this + 1); }
    const HeightGridImageHeader& Header() const {
        return *reinterpret_cast<const HeightGridImageHeader*>(this + 1);
    }
    /// The sample words, (columns + 1) × (rows + 1) of them.
    uint32_t* Samples() { return reinterpret_cast<uint32_t*>(&Header() + 1); }
    const uint32_t* Samples() const { return reinterpret_cast<const uint32_t*>(&Header() + 1); }
    /// The word of sample (c, r); the caller keeps c ≤ columns and r ≤ rows.
    uint32_t SampleWord(int c, int r) const { return Samples()[c + r * (Header().columns + 1)]; }
};

/// The collision shape record of kind 7: the data and copies of its placement and range.
struct HeightGrid {
    HeightGridData* data;
    float offsetX, offsetY, offsetZ;
    float extentX, extentZ;
    float maxHeight, minHeight;
};

// --- loading --------------------------------------------------------------------------------
/// True when the header describes a grid the loaders accept (magic, version, at least one
/// cell each way, a positive finite cell size, a size word equal to the counts' size
/// computed without wrapping).
bool HeightGridHeaderIsValid(const HeightGridImageHeader& header);
/// Reads an image from the stream; null (nothing kept) on a short read or a bad header, or
/// when no allocator is given.
HeightGridData* LoadHeightGridData(IInputStream& stream, IMemoryAllocator* allocator);
/// Copies an image in memory of `bytes` bytes; null when the image is refused.
HeightGridData* CreateHeightGridData(const void* image, uint64_t bytes, IMemoryAllocator* allocator);
/// Points a shape record at the data and copies its placement.
void HeightGridAttach(HeightGrid& grid, HeightGridData* data);
/// Copies the data's placement and range into the record.
void HeightGridRefresh(HeightGrid& grid);

// --- samples and range --------------------------------------------------------------------
/// raw × heightScale + minHeight of sample (c, r), grid frame.
float HeightGridSampleHeightAt(const HeightGridData& data, int c, int r);
/// Stores a height; false outside the sample lattice or the height range (NaN included).
bool HeightGridSetSampleHeight(HeightGrid& grid, int c, int r, float height);
/// Requantises every sample for a new range; false (nothing changed) unless newMin < newMax,
/// both finite. Heights outside the new range clamp to it.
bool HeightGridSetHeightRange(HeightGrid& grid, float newMax, float newMin);

// --- placement and bounds -----------------------------------------------------------------
/// Scales cell size by fx, heights by fy, offsets by fx and fz.
void HeightGridScale(HeightGrid& grid, const S_FLOAT_VECTOR4& factors);
/// Moves the shared data so that the grid's centre is at `point`.
void HeightGridSetCentre(HeightGrid& grid, const S_FLOAT_VECTOR4& point);
/// The grid's centre in the world, w 0.
S_FLOAT_VECTOR4 HeightGridGetCentre(const HeightGrid& grid);
/// The world box of the grid.
Aabb HeightGridGetLocalBounds(const HeightGrid& grid);
/// That box as an oriented box.
Obb HeightGridGetBoundingObb(const HeightGrid& grid);

// --- cells and triangles ------------------------------------------------------------------
/// The cell of grid-frame (gx, gz), clamped to the grid; NaN and huge values clamp to 0.
void HeightGridCellOfPoint(const HeightGridData& data, float gx, float gz, int* c, int* r);
/// Triangle `selector` (0..3) of cell (c, r), grid frame, w 1, plane not computed.
Triangle HeightGridBuildCellTriangle(const HeightGridData& data, int c, int r, int selector);
/// The cell's two triangles by its flag, with planes.
void HeightGridCellTriangles(const HeightGridData& data, int c, int r, Triangle out[2]);

/// A cell feature: cell index c + r × columns and a triangle selector.
struct HeightGridCellFeatureQuery {
    uint64_t cellIndex;
    int32_t selector;
    S_FLOAT_VECTOR4 corners[4];  ///< out: (c, r), (c, r + 1), (c + 1, r + 1), (c + 1, r), world, w 1
    Plane plane;                 ///< out: plane of the selected triangle
};
/// Fills the corners and plane; false when the cell index or selector is out of range.
bool HeightGridCellFeature(const HeightGridData& data, HeightGridCellFeatureQuery& feature);
/// Expands a cell key (type 3: cell index in bits 8..32, triangle selector in bits 33..36)
/// into the cell's four corners and the selected triangle's plane (normal and distance);
/// 0 points for another type or a cell or selector out of range.
uint64_t HeightGridFeatureVertices(ShapeFeatureQuery& query, const HeightGrid& grid);

// --- surface height -----------------------------------------------------------------------
/// Height of the surface at world x, z, in the world frame.
float HeightGridSampleHeight(const HeightGridData& data, float x, float z);
/// True when the surface at p.x, p.z is at or above p.y.
bool HeightGridPointBelowSurface(const HeightGrid& grid, const S_FLOAT_VECTOR4& p);

} // namespace jxgl

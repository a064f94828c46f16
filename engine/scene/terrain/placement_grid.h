#pragma once
// Placement grids of the landscape: a 2D grid of square cells over the ground plane (x, z),
// each cell keeping, per placement type, a count and a list of 64-byte placement records,
// so the landscape finds the records of one cell and one type at once.
//
//   jxgl::CPlacementGrid* grid = jxgl::CreatePlacementGrid(64, 64, 0.f, 0.f, 1000.f, allocator, types);
//   jxgl::SPlacementCell* cell = grid->Cell(x, z);
//   jxgl::PreparePlacementCell(cell, allocator, types);
//   jxgl::SetCellTypeCount(cell, t, n + 1);
//   jxgl::GrowCellTypeStorage(cell, allocator, types, t);
//   jxgl::StoreCellRecord(cell, t, n, record);
//   grid->Release();                                    // frees every cell with the grid
//
// The grid is reference counted; its memory comes from the allocator it was made with.

#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl {

class IMemoryAllocator;

/// Bytes of one placement record.
inline constexpr std::uint32_t kPlacementRecordSize = 64;

/// One cell: per type a count and a record list (null until the type's first record).
struct SPlacementCell {
    std::uint32_t* counts = nullptr;   ///< type count entries once prepared
    std::uint8_t** lists = nullptr;    ///< type count list pointers once a list grew
};

/// The grid: cellsX x cellsZ cells, row by row along z.
class CPlacementGrid final : public CResource {
public:
    std::uint32_t CellsX() const { return m_cellsX; }
    std::uint32_t CellsZ() const { return m_cellsZ; }
    float StartX() const { return m_startX; }
    float StartZ() const { return m_startZ; }
    float CellSize() const { return m_cellSize; }
    std::uint32_t TypeCount() const { return m_typeCount; }
    /// Cell (x, z), or null outside the grid.
    SPlacementCell* Cell(std::uint32_t x, std::uint32_t z);
    /// Frees every cell's counts and lists, then the grid.
    void OnFinalRelease() override;

private:
    friend CPlacementGrid* CreatePlacementGrid(std::uint32_t, std::uint32_t, float, float, float, IMemoryAllocator*,
                                               std::uint32_t);
    CPlacementGrid() { m_refCount = 1; }
    IMemoryAllocator* m_allocator = nullptr;
    SPlacementCell* m_cells = nullptr;
    std::uint32_t m_cellsX = 0, m_cellsZ = 0, m_typeCount = 0;
    float m_startX = 0, m_startZ = 0, m_cellSize = 0;
};

/// A grid with every cell unprepared, or null (no memory, no cells).
CPlacementGrid* CreatePlacementGrid(std::uint32_t cellsX, std::uint32_t cellsZ, float startX, float startZ,
                                    float cellSize, IMemoryAllocator* allocator, std::uint32_t typeCount);
/// Allocates the cell's counts (all 0); false when already prepared or memory is short.
bool PreparePlacementCell(SPlacementCell* cell, IMemoryAllocator* allocator, std::uint32_t typeCount);
/// Makes list `type` hold (count of type) records, keeping those stored; false on failure.
bool GrowCellTypeStorage(SPlacementCell* cell, IMemoryAllocator* allocator, std::uint32_t typeCount, std::uint32_t type);
/// The cell's count of `type` (0 when unprepared).
std::uint32_t GetCellTypeCount(const SPlacementCell* cell, std::uint32_t type);
/// Sets the cell's count of `type` (a prepared cell).
void SetCellTypeCount(SPlacementCell* cell, std::uint32_t type, std::uint32_t count);
/// Copies a 64-byte record into list `type` at `position` (below the list's count).
void StoreCellRecord(SPlacementCell* cell, std::uint32_t type, std::uint32_t position, const void* record);
/// Record `position` of list `type`, or null.
const std::uint8_t* GetCellRecord(const SPlacementCell* cell, std::uint32_t type, std::uint32_t position);
/// Whether (x, z) lies inside the grid.
bool IsCellInGrid(const CPlacementGrid* grid, std::int64_t x, std::int64_t z);

} // namespace jxgl

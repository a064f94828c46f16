// Placement grids; see placement_grid.h.

#include "engine/scene/terrain/placement_grid.h"

#include "engine/core/memory/memory_allocator.h"

#include <cstring>
#include <new>

namespace jxgl {

namespace placement_grid {

constexpr SAllocTag kGridTag{12393, 0, nullptr};

} // namespace placement_grid

SPlacementCell* CPlacementGrid::Cell(std::uint32_t x, std::uint32_t z) {
    if (x >= m_cellsX || z >= m_cellsZ) return nullptr;
    return &m_cells[std::uint64_t{z} * m_cellsX + x];
}

void CPlacementGrid::OnFinalRelease() {
    IMemoryAllocator* allocator = m_allocator;
    const std::uint64_t cells = std::uint64_t{m_cellsX} * m_cellsZ;
    for (std::uint64_t i = 0; i < cells; ++i) {
        SPlacementCell& cell = m_cells[i];
        if (cell.lists != nullptr) {
            for (std::uint32_t t = 0; t < m_typeCount; ++t) allocator->Free(cell.lists[t]);
            allocator->Free(cell.lists);
        }
        allocator->Free(cell.counts);
    }
    allocator->Free(m_cells);
    this->~CPlacementGrid();
    allocator->Free(this);
}

CPlacementGrid* CreatePlacementGrid(std::uint32_t cellsX, std::uint32_t cellsZ, float startX, float startZ,
                                    float cellSize, IMemoryAllocator* allocator, std::uint32_t typeCount) {
    const std::uint64_t cells = std::uint64_t{cellsX} * cellsZ;
    if (allocator == nullptr || cells == 0 || cells > 0x10000000u) return nullptr;
    void* memory = allocator->Allocate(sizeof(CPlacementGrid), placement_grid::kGridTag);
    if (memory == nullptr) return nullptr;
    auto* cellMemory = static_cast<SPlacementCell*>(allocator->AllocateZeroed(cells * sizeof(SPlacementCell), placement_grid::kGridTag));
    if (cellMemory == nullptr) {
        allocator->Free(memory);
        return nullptr;
    }
    auto* grid = new (memory) CPlacementGrid();
    grid->m_allocator = allocator;
    grid->m_cells = cellMemory;
    grid->m_cellsX = cellsX;
    grid->m_cellsZ = cellsZ;
    grid->m_startX = startX;
    grid->m_startZ = startZ;
    grid->m_cellSize = cellSize;
    grid->m_typeCount = typeCount;
    return grid;
}

bool PreparePlacementCell(SPlacementCell* cell, IMemoryAllocator* allocator, std::uint32_t typeCount) {
    if (cell == nullptr || allocator == nullptr || cell->counts != nullptr) return false;
    if (typeCount == 0) return true;
    cell->counts = static_cast<std::uint32_t*>(allocator->AllocateZeroed(std::uint64_t{typeCount} * 4, placement_grid::kGridTag));
    return cell->counts != nullptr;
}

bool GrowCellTypeStorage(SPlacementCell* cell, IMemoryAllocator* allocator, std::uint32_t typeCount, std::uint32_t type) {
    if (cell == nullptr || allocator == nullptr || cell->counts == nullptr || type >= typeCount) return false;
    if (cell->lists == nullptr) {
        cell->lists = static_cast<std::uint8_t**>(allocator->AllocateZeroed(std::uint64_t{typeCount} * sizeof(std::uint8_t*),
                                                                            placement_grid::kGridTag));
        if (cell->lists == nullptr) return false;
    }
    const std::uint64_t bytes = std::uint64_t{cell->counts[type]} * kPlacementRecordSize;
    void* grown = allocator->Reallocate(cell->lists[type], bytes, placement_grid::kGridTag);
    if (grown == nullptr && bytes != 0) return false;
    cell->lists[type] = static_cast<std::uint8_t*>(grown);
    return true;
}

std::uint32_t GetCellTypeCount(const SPlacementCell* cell, std::uint32_t type) {
    return cell != nullptr && cell->counts != nullptr ? cell->counts[type] : 0;
}

void SetCellTypeCount(SPlacementCell* cell, std::uint32_t type, std::uint32_t count) {
    if (cell != nullptr && cell->counts != nullptr) cell->counts[type] = count;
}

void StoreCellRecord(SPlacementCell* cell, std::uint32_t type, std::uint32_t position, const void* record) {
    if (cell == nullptr || cell->lists == nullptr || cell->lists[type] == nullptr || position >= cell->counts[type]) return;
    std::memcpy(cell->lists[type] + std::uint64_t{position} * kPlacementRecordSize, record, kPlacementRecordSize);
}

const std::uint8_t* GetCellRecord(const SPlacementCell* cell, std::uint32_t type, std::uint32_t position) {
    if (cell == nullptr || cell->lists == nullptr || cell->lists[type] == nullptr || position >= cell->counts[type]) return nullptr;
    return cell->lists[type] + std::uint64_t{position} * kPlacementRecordSize;
}

bool IsCellInGrid(const CPlacementGrid* grid, std::int64_t x, std::int64_t z) {
    return grid != nullptr && x >= 0 && z >= 0 && x < grid->CellsX() && z < grid->CellsZ();
}

} // namespace jxgl

// Blend-map placement data resources; see blend_map_placement.h.

#include "engine/scene/resource/blend_map_placement.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream.h"
#include "engine/scene/resource/engine_resource_types.h"

#include <cstring>
#include <new>

namespace quon {

namespace blend_map_placement {

constexpr SAllocTag kPlacementTag{kResourceDataRequester, 0, nullptr};

bool Read(jxgl::IInputStream& stream, void* out, std::uint64_t bytes) {
    return bytes == 0 || stream.ReadBytes(out, 0, bytes) == bytes;
}

// The cell along one axis, or -1 when the coordinate is outside the grid. The test runs in
// float so NaN, huge and slightly negative offsets never convert out of range.
std::int64_t CellOf(float position, float start, float cellSize, std::uint32_t cells) {
    const float at = (position - start) / cellSize;
    if (!(at >= 0.0f && at < static_cast<float>(cells))) return -1;
    return static_cast<std::int64_t>(at);
}

} // namespace blend_map_placement

std::uint32_t PlacementCellsForExtent(std::uint32_t extent) {
    std::uint32_t cells = 4096;
    while (static_cast<float>(extent) / static_cast<float>(cells) < 1000.0f && cells % 2 == 0) cells /= 2;
    return cells;
}

void* LoadBlendMapPlacementResource(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream) {
    using blend_map_placement::Read;
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    jxgl::IMemoryAllocator* scratch = type.WorkAllocator(request);
    if (allocator == nullptr || scratch == nullptr) return nullptr;
    std::uint8_t header[8];
    if (!Read(stream, header, 8)) return nullptr;
    std::uint32_t version = 0;
    std::memcpy(&version, header + 4, 4);
    std::uint32_t cellsX = 64, cellsZ = 64;
    float startX = 0.0f, startZ = 0.0f, cellSize = 100.0f;
    if (version >= 2) {
        std::uint32_t extents[2];
        float start[2];
        if (!Read(stream, extents, 8) || !Read(stream, start, 8)) return nullptr;
        cellsX = PlacementCellsForExtent(extents[0]);
        cellsZ = PlacementCellsForExtent(extents[1]);
        cellSize = static_cast<float>(extents[1]) / static_cast<float>(cellsZ);
        startX = start[0];
        startZ = start[1];
    }
    std::uint32_t typeCount = 0;
    if (!Read(stream, &typeCount, 4)) return nullptr;
    const std::uint64_t typeBytes = std::uint64_t{typeCount} * 4;
    // Each type has two words in the file: a count the stream cannot hold is refused.
    const std::uint64_t length = CResourceKindTypeInfo::StreamLength(request);
    if (length != 0 && typeBytes * 2 > length) return nullptr;
    auto* typeWords = static_cast<std::uint32_t*>(typeBytes != 0 ? allocator->Allocate(typeBytes, blend_map_placement::kPlacementTag) : nullptr);
    if (typeBytes != 0 && (typeWords == nullptr || !Read(stream, typeWords, typeBytes))) {
        allocator->Free(typeWords);
        return nullptr;
    }
    auto* counts = static_cast<std::uint32_t*>(typeBytes != 0 ? scratch->Allocate(typeBytes, blend_map_placement::kPlacementTag) : nullptr);
    jxgl::CPlacementGrid* grid = nullptr;
    void* result = nullptr;
    auto finish = [&]() -> void* {
        scratch->Free(counts);
        if (result == nullptr) {
            if (grid != nullptr) grid->Release();
            allocator->Free(typeWords);
        }
        return result;
    };
    if (typeBytes != 0 && (counts == nullptr || !Read(stream, counts, typeBytes))) return finish();
    grid = jxgl::CreatePlacementGrid(cellsX, cellsZ, startX, startZ, cellSize, allocator, typeCount);
    if (grid == nullptr) return finish();
    for (std::uint32_t z = 0; z < cellsZ; ++z) {
        for (std::uint32_t x = 0; x < cellsX; ++x) {
            if (!jxgl::PreparePlacementCell(grid->Cell(x, z), allocator, typeCount)) return finish();
        }
    }
    std::uint8_t record[jxgl::kPlacementRecordSize];
    for (std::uint32_t t = 0; t < typeCount; ++t) {
        for (std::uint32_t r = 0; r < counts[t]; ++r) {
            if (!Read(stream, record, sizeof(record))) return finish();
            std::int64_t cx = 0, cz = 0;
            if (version >= 2) {
                float px, pz;
                std::memcpy(&px, record, 4);
                std::memcpy(&pz, record + 8, 4);
                cx = blend_map_placement::CellOf(px, startX, cellSize, cellsX);
                cz = blend_map_placement::CellOf(pz, startZ, cellSize, cellsZ);
            }
            if (!jxgl::IsCellInGrid(grid, cx, cz)) continue;
            jxgl::SPlacementCell* cell = grid->Cell(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cz));
            const std::uint32_t k = jxgl::GetCellTypeCount(cell, t);
            jxgl::SetCellTypeCount(cell, t, k + 1);
            if (!jxgl::GrowCellTypeStorage(cell, allocator, typeCount, t)) return finish();
            jxgl::StoreCellRecord(cell, t, k, record);
        }
    }
    void* block = allocator->Allocate(sizeof(SBlendMapPlacementData), blend_map_placement::kPlacementTag);
    if (block == nullptr) return finish();
    auto* data = new (block) SBlendMapPlacementData();
    data->typeWords = typeWords;
    data->typeCount = typeCount;
    data->grid = grid;
    std::memcpy(data->header, header, 8);
    result = data;
    return finish();
}

void ReleaseBlendMapPlacementResource(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* data) {
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    auto* placement = static_cast<SBlendMapPlacementData*>(data);
    if (allocator == nullptr) return;
    allocator->Free(placement->typeWords);
    if (placement->grid != nullptr) placement->grid->Release();
    placement->~SBlendMapPlacementData();
    allocator->Free(placement);
}

} // namespace quon

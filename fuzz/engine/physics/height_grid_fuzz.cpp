// Feeds arbitrary bytes to both height-grid loaders. A refused image must leave the heap as
// it was; an accepted one must answer surface heights, cell triangles and cell features for
// points in and around the grid, and give its memory back when released.

#include "engine/core/memory/memory_allocator.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/physics/grid/height_grid_data.h"
#include "tools/physics/height_grid_writer.h"

#include <cstdint>
#include <vector>

namespace height_grid_fuzz {

void Exercise(jxgl::HeightGridData* data) {
    jxgl::HeightGrid grid{};
    jxgl::HeightGridAttach(grid, data);
    const float probes[] = {-1.0f, 0.0f, 0.5f * data->extentX, data->extentX, data->extentX + 3.0f};
    for (float x : probes) {
        for (float z : probes) {
            (void)jxgl::HeightGridSampleHeight(*data, x, z * data->extentZ / (data->extentX > 0 ? data->extentX : 1));
            int c = 0, r = 0;
            jxgl::HeightGridCellOfPoint(*data, x, z, &c, &r);
            jxgl::Triangle tris[2];
            jxgl::HeightGridCellTriangles(*data, c, r, tris);
        }
    }
    jxgl::HeightGridCellFeatureQuery feature{};
    for (uint64_t index : {uint64_t{0}, uint64_t{data->Header().columns}, uint64_t{1} << 40}) {
        feature.cellIndex = index;
        feature.selector = int32_t(index & 3);
        (void)jxgl::HeightGridCellFeature(*data, feature);
    }
    (void)jxgl::HeightGridSetSampleHeight(grid, data->Header().columns, data->Header().rows, grid.minHeight);
    (void)jxgl::HeightGridSetHeightRange(grid, grid.maxHeight + 1.0f, grid.minHeight);
}

} // namespace height_grid_fuzz

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    tools::HeightGridSpec spec;
    spec.columns = 3;
    spec.rows = 2;
    spec.cellSize = 2.0f;
    spec.maxHeight = 10.0f;
    spec.heights = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2};
    spec.flags = {1, 0, 1, 0, 0, 1};
    seeds->push_back(tools::BuildHeightGridImage(spec));
    spec.columns = 1;
    spec.rows = 1;
    spec.minHeight = -5.0f;
    seeds->push_back(tools::BuildHeightGridImage(spec));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    jxgl::CMemoryAllocator& heap = fuzz_heap::Heap();
    const std::uint64_t before = heap.GetUsedSize();
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, data, 0, size);
    if (jxgl::HeightGridData* loaded = jxgl::LoadHeightGridData(stream, &heap)) {
        height_grid_fuzz::Exercise(loaded);
        loaded->Release();
    }
    if (jxgl::HeightGridData* created = jxgl::CreateHeightGridData(data, size, &heap)) {
        height_grid_fuzz::Exercise(created);
        created->Release();
    }
    fuzz_heap::Check(heap.GetUsedSize() == before);
    return 0;
}

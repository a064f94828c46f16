// Feeds arbitrary bytes to the navigation mesh loader and binder (through world creation).
// A refused image must leave the heap as it was; an accepted one must answer point, walk and
// path queries without leaving its tables, and give all its memory back when released.

#include "engine/ai/nav/world/nav_path_follower.h"
#include "engine/ai/nav/world/nav_world.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tools/ai/nav_mesh_writer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

jxgl::CMemoryAllocator& Heap() {
    static std::vector<std::uint64_t> block(std::size_t{64} << 17);  // 64 MiB
    static jxgl::CMemoryAllocator heap;
    if (!heap.IsInitialized()) heap.Initialize(block.data(), block.size() * 8, 4, 4, 16);
    return heap;
}

void Exercise(jxgl::NavWorld& world) {
    const jxgl::NavMesh& mesh = world.Mesh();
    const float ex = mesh.Header().extentX, ez = mesh.Header().extentZ;
    const jxgl::NavPoint2 probes[] = {{ex * 0.25f, ez * 0.25f}, {ex * 0.75f, ez * 0.6f}, {50, 50}, {150, 50}};
    for (int32_t f = -1; f <= mesh.FloorCount() && f < 4; ++f) {
        for (const auto& p : probes) {
            (void)mesh.LocatePolygon(p, f);
            (void)mesh.LocatePolygonToward(p, probes[0], f);
            jxgl::NavPoint2 out;
            (void)mesh.FirstMeshHit(out, p, f, probes[1], true);
            (void)mesh.CanWalkStraight(p, probes[1], f, 1.0f, nullptr);
        }
    }
    jxgl::NavPathFollower follower;
    follower.Init(1.0f, 0, 0);
    (void)world.FindPath(&follower, probes[0], 0, probes[1], mesh.FloorCount() > 1 ? 1 : 0);
    (void)world.FindPath(&follower, probes[2], 0, probes[3], 0);
    follower.Reset();
}

} // namespace

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    tools::NavMeshSpec grid;
    grid.extentX = 300;
    grid.extentZ = 200;
    grid.floors.push_back(tools::MakeNavGridFloor(3, 2, 100.0f, 2));
    grid.attributeWords = 1;
    grid.attributes = {{7}};
    grid.floors[0].regions[0].attribute = 0;
    seeds->push_back(tools::BuildNavMeshImage(grid));
    grid.stored = true;
    seeds->push_back(tools::BuildNavMeshImage(grid));
    tools::NavMeshSpec floors;
    floors.extentX = 200;
    floors.extentZ = 100;
    for (int f = 0; f < 2; ++f) floors.floors.push_back(tools::MakeNavGridFloor(2, 1, 100.0f, 1));
    floors.ports = {{0, 1, 1, 1, 0, 3}};
    seeds->push_back(tools::BuildNavMeshImage(floors));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    jxgl::CMemoryAllocator& heap = Heap();
    const std::uint64_t before = heap.GetUsedSize();
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, data, 0, size);
    jxgl::NavWorldHandle handle =
        jxgl::NavCreateWorldFromStream(stream, jxgl::NavCreateParams{4, 2, 0, 1}, &heap);
    if (handle != nullptr) {
        Exercise(**handle);
        (**handle).Release();
    }
    Check(heap.GetUsedSize() == before);
    return 0;
}

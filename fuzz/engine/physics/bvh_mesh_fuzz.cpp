// Feeds arbitrary bytes to both mesh blob loaders. A refused blob must leave the heap as it
// was; an accepted one must answer containment, support searches and full tree walks without
// reading outside its image, and give its memory back when released.

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/physics/geometry/mesh/collision_mesh.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "tools/physics/bvh_mesh_writer.h"

#include <cstdint>
#include <vector>

namespace bvh_mesh_fuzz {

void Exercise(jxgl::BvhMeshData* data) {
    for (uint8_t flip : {0, 1}) {
        jxgl::CollisionMesh mesh{};
        for (int i = 0; i < 4; ++i) (&mesh.placement.r[i].x)[i] = 1.0f;
        mesh.flipWinding = flip;
        mesh.mesh = data;
        const jxgl::S_FLOAT_VECTOR4 probes[] = {{0, 0, 0, 0}, {1, -2, 0.5f, 0}, {-3, 4, 7, 0}};
        for (const jxgl::S_FLOAT_VECTOR4& p : probes) {
            (void)jxgl::CollisionMeshContainsPoint(mesh, p);
            jxgl::S_FLOAT_VECTOR4 out;
            jxgl::Triangle tri;
            (void)jxgl::CollisionMeshSupportTriangle(mesh, {p.x + 0.5f, p.y, p.z - 0.25f, 0}, out, tri);
        }
        uint64_t triangles = 0;
        jxgl::MeshTreeVisit(
            *data, [](const jxgl::MeshTreeNode&) { return true; },
            [&](const jxgl::MeshTreeNode& leaf) {
                jxgl::MeshLeafVisit(*data, leaf, flip != 0, [&](const jxgl::Triangle&) { return ++triangles, false; });
                return false;
            });
    }
}

} // namespace bvh_mesh_fuzz

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    tools::BvhMeshSpec spec;
    for (int i = 0; i < 6; ++i) {
        spec.vertices.push_back({float(i), float(i % 2), 0.0f});
        spec.vertices.push_back({float(i), 0.0f, 1.0f});
    }
    for (uint16_t i = 0; i + 2 < 12; i += 2) spec.triangles.push_back({i, uint16_t(i + 1), uint16_t(i + 2)});
    spec.leafTriangles = 1;
    seeds->push_back(tools::BuildBvhMeshBlob(spec));
    spec.branching = 3;
    spec.leafTriangles = 2;
    seeds->push_back(tools::BuildBvhMeshBlob(spec));
    spec.triangles.resize(1);
    seeds->push_back(tools::BuildBvhMeshBlob(spec));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    jxgl::CMemoryAllocator& heap = fuzz_heap::Heap();
    const std::uint64_t before = heap.GetUsedSize();
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, data, 0, size);
    if (jxgl::BvhMeshData* loaded = jxgl::LoadBvhMeshData(stream, &heap)) {
        bvh_mesh_fuzz::Exercise(loaded);
        loaded->Release();
    }
    if (jxgl::BvhMeshData* parsed = jxgl::ParseBvhBlob(data, size, &heap)) {
        bvh_mesh_fuzz::Exercise(parsed);
        parsed->Release();
    }
    fuzz_heap::Check(heap.GetUsedSize() == before);
    return 0;
}

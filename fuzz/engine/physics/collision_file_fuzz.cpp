// Feeds arbitrary bytes to the collision file reader. A refused file must leave the heap as it
// was; an accepted one gives shapes whose boxes and centres can be read, and its memory back
// when released.

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/physics/collision/resource/collision_file.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/collision/world/collision_system.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "tools/physics/bvh_mesh_writer.h"
#include "tools/physics/collision_file_writer.h"
#include "tools/physics/hull_writer.h"

#include <cstdint>
#include <vector>

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    tools::CollisionFileSpec spec;
    spec.primitives = {tools::CollisionSphere({1, 2, 3}, 0.75f), tools::CollisionBox({4, 5, 6}, {1, 2, 3}),
                       tools::CollisionAxisShape(3, {7, 8, 9}, 1.5f, 0.25f), tools::CollisionAxisShape(2, {0, 0, 0}, 1, 1)};
    seeds->push_back(tools::BuildCollisionFile(spec));
    spec.skip = 5;
    spec.primitives.resize(1);
    seeds->push_back(tools::BuildCollisionFile(spec));
    // A mesh file (a tetrahedron) and a hull file (a cube).
    tools::BvhMeshSpec mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    mesh.leafTriangles = 1;
    tools::CollisionFileSpec blob;
    blob.count = 1;
    blob.contentType = 1;
    blob.blob = tools::BuildBvhMeshBlob(mesh);
    seeds->push_back(tools::BuildCollisionFile(blob));
    tools::HullSpec hull;
    for (int i = 0; i < 8; ++i) hull.points.push_back({(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
    blob.contentType = 2;
    blob.blob = tools::BuildHullBlob(hull);
    seeds->push_back(tools::BuildCollisionFile(blob));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    jxgl::CMemoryAllocator& heap = fuzz_heap::Heap();
    const std::uint64_t before = heap.GetUsedSize();
    jxgl::CCollisionSystem* system = jxgl::CreateCollisionSystem(&heap, 1, nullptr, 64, false, nullptr);
    fuzz_heap::Check(system != nullptr);
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, data, 0, size);
    if (jxgl::CollisionSet* set = system->LoadCollisionSet(stream)) {
        for (std::uint32_t i = 0; i < set->ShapeCount(); ++i) {
            if (jxgl::CCollisionShape* shape = set->Shape(i)) {
                (void)shape->GetWorldAabb();
                (void)shape->GetCenter();
                (void)shape->ContainsPoint({0, 0, 0, 0});
                jxgl::S_FLOAT_VECTOR4 point, normal;
                (void)shape->RayCast(&point, &normal, {{0.2f, 5, 0.3f, 1}, {0, -1, 0, 0}}, 0);
            }
        }
        set->Release();
    }
    system->Release();
    fuzz_heap::Check(heap.GetUsedSize() == before);
    return 0;
}

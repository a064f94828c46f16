// Feeds arbitrary bytes to the hull blob loader. A refused blob must leave the heap as it
// was; an accepted one must answer bounds, support, containment, closest-point and feature
// queries (with and without its octant lists) without reading outside its image, and give its
// memory back when released.

#include "engine/core/memory/memory_allocator.h"
#include "engine/physics/geometry/hull/convex_hull.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "tools/physics/hull_writer.h"

#include <cstdint>
#include <vector>

namespace hull_fuzz {

void Exercise(jxgl::HullData* hull) {
    jxgl::ConvexPrimitive convex{};
    for (int i = 0; i < 4; ++i) (&convex.placement.r[i].x)[i] = 1.0f;
    convex.localBounds = jxgl::ConvexHullComputeBounds(*hull);
    convex.scale = 1.0f;
    convex.hull = hull;
    for (uint32_t octant = 0; octant < 8; ++octant) {
        const jxgl::S_FLOAT_VECTOR4 d{(octant & 1) ? 1.0f : -0.5f, (octant & 2) ? 0.7f : -1.0f, (octant & 4) ? 0.2f : -0.3f, 0};
        jxgl::S_FLOAT_VECTOR4 out;
        int32_t index = -1;
        (void)jxgl::ConvexPrimitiveSupport(convex, d, out, &index);
        (void)jxgl::ConvexPrimitiveContainsPoint(convex, d);
        uint32_t face = 0;
        (void)jxgl::ConvexPrimitiveClosestSurfacePoint(convex, d, out, &face);
        jxgl::HullFeature feature;
        uint32_t ids[3];
        (void)jxgl::ConvexPrimitiveFaceFeatureIds(convex, d, feature, ids);
    }
}

} // namespace hull_fuzz

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    tools::HullSpec spec;
    for (int i = 0; i < 8; ++i) spec.points.push_back({(i & 1) ? 1.0f : -1.0f, (i & 2) ? 2.0f : -2.0f, (i & 4) ? 0.5f : -0.5f});
    spec.points.push_back({0.0f, 3.0f, 0.0f});
    seeds->push_back(tools::BuildHullBlob(spec));
    spec.directories = true;
    seeds->push_back(tools::BuildHullBlob(spec));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    jxgl::CMemoryAllocator& heap = fuzz_heap::Heap();
    const std::uint64_t before = heap.GetUsedSize();
    if (jxgl::HullData* hull = jxgl::ParseHullBlob(data, size, &heap)) {
        hull_fuzz::Exercise(hull);
        hull->Release();
    }
    fuzz_heap::Check(heap.GetUsedSize() == before);
    return 0;
}

#pragma once
// Test support for the navigation library: an engine heap over a test-owned block, images
// written by the data builder and loaded through the stream loader, and the fixture meshes
// the tests share.

#include "engine/ai/nav/mesh/nav_mesh.h"
#include "engine/ai/nav/world/nav_world.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tools/ai/nav_mesh_writer.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace nav_test {

/// An engine heap of `bytes` bytes.
class Heap {
public:
    explicit Heap(uint64_t bytes = 16u << 20) : m_block(new uint64_t[bytes / 8]) {
        m_heap.Initialize(m_block.get(), bytes, 4, 4, 16);
    }
    jxgl::CMemoryAllocator& Get() { return m_heap; }
    jxgl::CMemoryAllocator* operator->() { return &m_heap; }

private:
    std::unique_ptr<uint64_t[]> m_block;
    jxgl::CMemoryAllocator m_heap;
};

/// The image loaded into a block of `heap` through the stream loader.
inline void* LoadImage(const std::vector<uint8_t>& bytes, jxgl::IMemoryAllocator& heap) {
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
    return jxgl::NavLoadMeshImage(stream, &heap);
}

/// A mesh bound over a loaded image; released at destruction.
class BoundMesh {
public:
    BoundMesh(const std::vector<uint8_t>& bytes, Heap& heap) {
        mesh.Clear();
        mesh.SetAllocator(&heap.Get());
        void* image = LoadImage(bytes, heap.Get());
        bound = image != nullptr && mesh.Bind(image);
        if (!bound && image != nullptr) heap->Free(image);
    }
    ~BoundMesh() {
        if (bound) mesh.Release();
    }
    jxgl::NavMesh mesh;
    bool bound = false;
};

inline tools::NavSpecPolygon Poly(std::vector<int32_t> corners, float height = 0.0f, float clearance = 1000.0f) {
    tools::NavSpecPolygon p;
    p.corners = std::move(corners);
    p.height = height;
    p.clearance = clearance;
    return p;
}

/// Two triangles (a split square) and a quad beside them; the first triangle is flat at
/// height 2 and the quad at height 4, so vertex 1 is shared at 2 and 4.
inline tools::NavMeshSpec TrianglesAndQuad() {
    tools::NavMeshSpec spec;
    spec.floors.resize(1);
    spec.floors[0].vertices = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {200, 0}, {200, 100}};
    spec.floors[0].polygons = {Poly({0, 1, 2}, 2.0f), Poly({0, 2, 3}), Poly({1, 4, 5, 2}, 4.0f)};
    return spec;
}

/// A floor of columns x rows squares of `size`, regions of `chain` squares along x.
inline tools::NavMeshSpec Grid(int32_t columns, int32_t rows, float size = 100.0f, int32_t chain = 1) {
    tools::NavMeshSpec spec;
    spec.extentX = columns * size;
    spec.extentZ = rows * size;
    spec.floors.push_back(tools::MakeNavGridFloor(columns, rows, size, chain));
    return spec;
}

/// Three floors over the same 200 x 100 area, two squares each, flat at the given heights;
/// ports join the east wall of floor f's second square to the west wall of floor f + 1's
/// first square.
inline tools::NavMeshSpec ThreeFloors(float h0 = 0.0f, float h1 = 4.0f, float h2 = 9.0f) {
    tools::NavMeshSpec spec;
    spec.extentX = 200;
    spec.extentZ = 100;
    const float heights[3] = {h0, h1, h2};
    for (float h : heights) {
        tools::NavSpecFloor floor = tools::MakeNavGridFloor(2, 1, 100.0f, 1);
        for (auto& p : floor.polygons) p.height = h;
        floor.regions.clear();
        spec.floors.push_back(floor);
    }
    spec.ports = {{0, 1, 1, 1, 0, 3}, {1, 1, 1, 2, 0, 3}};
    return spec;
}

/// An L-shaped corridor: squares east along z = 0..100 from x = 0 to 300, then north along
/// x = 200..300 up to z = 300.
inline tools::NavMeshSpec LCorridor(float clearance = 1000.0f) {
    tools::NavMeshSpec spec;
    spec.extentX = 300;
    spec.extentZ = 300;
    spec.floors.resize(1);
    auto& f = spec.floors[0];
    f.vertices = {{0, 0},     {100, 0},   {200, 0},   {300, 0},   {0, 100},   {100, 100},
                  {200, 100}, {300, 100}, {200, 200}, {300, 200}, {200, 300}, {300, 300}};
    f.polygons = {Poly({0, 1, 5, 4}, 0, clearance), Poly({1, 2, 6, 5}, 0, clearance),
                  Poly({2, 3, 7, 6}, 0, clearance), Poly({6, 7, 9, 8}, 0, clearance),
                  Poly({8, 9, 11, 10}, 0, clearance)};
    return spec;
}

/// A world over a fixture mesh in its own heap; released at destruction.
struct WorldFixture {
    explicit WorldFixture(const tools::NavMeshSpec& spec, int32_t maxPaths = 8, int32_t maxObstacles = 4,
                          uint8_t boxes = 0) {
        void* image = LoadImage(tools::BuildNavMeshImage(spec), heap.Get());
        handle = jxgl::NavCreateWorld(image, jxgl::NavCreateParams{maxPaths, maxObstacles, 0, boxes}, &heap.Get());
        if (handle == nullptr) heap->Free(image);
    }
    ~WorldFixture() {
        if (handle != nullptr) (**handle).Release();
    }
    jxgl::NavWorld& World() { return **handle; }
    Heap heap;
    jxgl::NavWorldHandle handle = nullptr;
};

/// Reads a little-endian 32-bit value of an image.
inline uint32_t U32At(const std::vector<uint8_t>& image, uint64_t at) {
    uint32_t v;
    std::memcpy(&v, image.data() + at, 4);
    return v;
}

/// Writes a little-endian 32-bit value into an image.
inline void PutU32(std::vector<uint8_t>& image, uint64_t at, uint32_t v) { std::memcpy(image.data() + at, &v, 4); }
inline void PutU16(std::vector<uint8_t>& image, uint64_t at, uint16_t v) { std::memcpy(image.data() + at, &v, 2); }

} // namespace nav_test

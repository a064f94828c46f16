#pragma once
// Shared helpers of the collision mesh tests: a heap, meshes written by the data builder and
// loaded, and collision mesh records placing them.

#include "engine/core/memory/memory_allocator.h"
#include "engine/physics/geometry/mesh/bvh_mesh_data.h"
#include "engine/physics/geometry/primitive_records.h"
#include "tools/physics/bvh_mesh_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace mesh_test {

class MeshFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(heap.Initialize(block.data(), block.size() * 8, 4, 4, 16)); }
    void TearDown() override {
        for (jxgl::BvhMeshData* data : loaded) data->Release();
    }

    /// The blob written from the mesh description, loaded (released at the end of the test).
    jxgl::BvhMeshData* LoadMesh(const tools::BvhMeshSpec& spec) {
        const std::vector<uint8_t> blob = tools::BuildBvhMeshBlob(spec);
        jxgl::BvhMeshData* data = jxgl::ParseBvhBlob(blob.data(), blob.size(), &heap);
        EXPECT_NE(data, nullptr);
        if (data != nullptr) loaded.push_back(data);
        return data;
    }

    /// A mesh record with the identity placement.
    static jxgl::CollisionMesh Place(jxgl::BvhMeshData* data, bool flip = false) {
        jxgl::CollisionMesh mesh{};
        for (int i = 0; i < 4; ++i) mesh.placement.r[i] = {i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f, i == 3 ? 1.0f : 0.0f};
        mesh.scale = 1.0f;
        mesh.flipWinding = flip ? 1 : 0;
        mesh.mesh = data;
        return mesh;
    }

    std::vector<uint64_t> block = std::vector<uint64_t>(1 << 15);
    jxgl::CMemoryAllocator heap;
    std::vector<jxgl::BvhMeshData*> loaded;
};

/// `count` separate triangles in a row along x, triangle i over [2i, 2i + 1] in x, lying in
/// the plane y = 0 and facing +y.
inline tools::BvhMeshSpec Row(uint16_t count, uint32_t leafTriangles, uint32_t branching) {
    tools::BvhMeshSpec spec;
    for (uint16_t i = 0; i < count; ++i) {
        const float x = 2.0f * float(i);
        spec.vertices.push_back({x, 0.0f, 0.0f});
        spec.vertices.push_back({x, 0.0f, 1.0f});
        spec.vertices.push_back({x + 1.0f, 0.0f, 0.0f});
        spec.triangles.push_back({uint16_t(3 * i), uint16_t(3 * i + 1), uint16_t(3 * i + 2)});
    }
    spec.leafTriangles = leafTriangles;
    spec.branching = branching;
    return spec;
}

} // namespace mesh_test

#pragma once
// Shared fixture of the collision tests: a heap, the global collision system over it, shape
// makers and a job group that runs each job on a thread of its own.

#include "engine/core/memory/memory_allocator.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/collision/world/collision_system.h"
#include "engine/physics/collision/world/collision_world.h"
#include "engine/physics/collision/work/job_group.h"
#include "engine/physics/grid/height_grid_data.h"
#include "tools/physics/height_grid_writer.h"
#include "tools/physics/bvh_mesh_writer.h"
#include "tools/physics/hull_writer.h"
#include "engine/physics/geometry/hull/hull_data.h"
#include "engine/physics/geometry/mesh/bvh_mesh_data.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace collision_test_support {

using jxgl::S_FLOAT_VECTOR4;

/// x, y and z each within the tolerance.
inline void ExpectNear3(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

/// Runs every job of a batch on its own thread, joined by Wait.
class ThreadJobGroup final : public jxgl::JobGroup {
public:
    void Begin(uint32_t count) override {
        begun += count;
        ++batches;
    }
    void Submit(jxgl::ICollisionJob* job) override {
        threads.emplace_back([job] { job->Run(); });
    }
    void Wait() override {
        for (std::thread& t : threads) t.join();
        threads.clear();
    }
    std::vector<std::thread> threads;
    uint32_t begun = 0;
    uint32_t batches = 0;
};

class CollisionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(heap.Initialize(block.data(), block.size() * 8, 4, 4, 16));
        system = jxgl::CreateCollisionSystem(&heap, 1, nullptr, 64, parallel, nullptr);
        ASSERT_NE(system, nullptr);
        system->SetPoolLocking(true);
    }
    void TearDown() override {
        if (system != nullptr) system->Release();
        EXPECT_FALSE(jxgl::CollisionSystemExists());
    }

    jxgl::CCollisionShape* Box(S_FLOAT_VECTOR4 centre, S_FLOAT_VECTOR4 half) {
        jxgl::Obb box;
        box.centre = centre;
        box.halfExtents = half;
        return system->CreateBoxShape(box);
    }
    jxgl::CCollisionShape* Ball(S_FLOAT_VECTOR4 centre, float radius) {
        jxgl::Sphere sphere{centre, radius};
        return system->CreateSphereShape(sphere);
    }
    jxgl::CCollisionShape* Capsule(S_FLOAT_VECTOR4 centre, float halfLength, float radius,
                                   S_FLOAT_VECTOR4 axis = {0, 1, 0, 0}) {
        jxgl::Capsule capsule{};
        capsule.centre = centre;
        capsule.axis = axis;
        capsule.halfLength = halfLength;
        capsule.radius = radius;
        return system->CreateCapsuleShape(capsule);
    }
    jxgl::CCollisionShape* Cylinder(S_FLOAT_VECTOR4 centre, float halfLength, float radius) {
        jxgl::Cylinder cylinder{};
        cylinder.centre = centre;
        cylinder.axis = {0, 1, 0, 0};
        cylinder.halfLength = halfLength;
        cylinder.radius = radius;
        return system->CreateCylinderShape(cylinder);
    }
    /// A flat grid of columns × rows unit cells at height `height`, its corner at the origin.
    jxgl::HeightGridData* FlatGridData(uint16_t columns, uint16_t rows, float height) {
        tools::HeightGridSpec spec;
        spec.columns = columns;
        spec.rows = rows;
        spec.cellSize = 1.0f;
        spec.minHeight = -10.0f;
        spec.maxHeight = 10.0f;
        spec.heights.assign(size_t(columns + 1) * size_t(rows + 1), height);
        const std::vector<uint8_t> image = tools::BuildHeightGridImage(spec);
        return jxgl::CreateHeightGridData(image.data(), image.size(), &heap);
    }

    /// The hull of the points, written by the data builder and loaded (one reference).
    jxgl::HullData* LoadHull(const std::vector<std::array<float, 3>>& points) {
        tools::HullSpec spec;
        spec.points = points;
        spec.directories = true;
        const std::vector<uint8_t> blob = tools::BuildHullBlob(spec);
        return jxgl::ParseHullBlob(blob.data(), blob.size(), &heap);
    }
    /// The mesh written by the data builder and loaded (one reference).
    jxgl::BvhMeshData* LoadMesh(const tools::BvhMeshSpec& spec) {
        const std::vector<uint8_t> blob = tools::BuildBvhMeshBlob(spec);
        return jxgl::ParseBvhBlob(blob.data(), blob.size(), &heap);
    }
    /// The corners of the cube [−h, h]³.
    static std::vector<std::array<float, 3>> CubePoints(float h) {
        std::vector<std::array<float, 3>> points;
        for (int i = 0; i < 8; ++i) points.push_back({(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h});
        return points;
    }
    /// The closed cube [−h, h]³ as twelve outward-facing triangles.
    static tools::BvhMeshSpec CubeMesh(float h) {
        tools::BvhMeshSpec spec;
        for (const auto& p : CubePoints(h)) spec.vertices.push_back(p);
        // Corner i has bit 0 for +x, bit 1 for +y, bit 2 for +z; each face as two triangles
        // counter-clockwise seen from outside.
        const uint16_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            spec.triangles.push_back({f[0], f[1], f[2]});
            spec.triangles.push_back({f[0], f[2], f[3]});
        }
        spec.leafTriangles = 2;
        spec.branching = 2;
        return spec;
    }

    bool parallel = false;
    std::vector<uint64_t> block = std::vector<uint64_t>(1 << 21);  // 16 MiB
    jxgl::CMemoryAllocator heap;
    jxgl::CCollisionSystem* system = nullptr;
};

} // namespace collision_test_support

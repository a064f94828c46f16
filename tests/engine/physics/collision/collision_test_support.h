#pragma once
// Shared fixture of the collision tests: a heap, the global collision system over it, shape
// makers and a job group that runs each job on a thread of its own.

#include "engine/core/memory/memory_allocator.h"
#include "engine/physics/collision/collision_shape.h"
#include "engine/physics/collision/collision_system.h"
#include "engine/physics/collision/collision_world.h"
#include "engine/physics/collision/job_group.h"
#include "engine/physics/grid/height_grid_data.h"
#include "tools/height_grid_writer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace collision_test_support {

using jxgl::S_FLOAT_VECTOR4;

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

    bool parallel = false;
    std::vector<uint64_t> block = std::vector<uint64_t>(1 << 21);  // 16 MiB
    jxgl::CMemoryAllocator heap;
    jxgl::CCollisionSystem* system = nullptr;
};

} // namespace collision_test_support

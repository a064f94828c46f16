#pragma once
// Test support: application heaps laid over blocks the test owns, with core services for
// threads and lock objects. Every heap the fixture set up is torn down at the end.
//
//   class MyTest : public test::AppHeapsFixture {};
//   TEST_F(MyTest, X) { void* p = GetAppHeap(0).Allocate(64, tag); ... }

#include "game/memory/app_memory_allocator.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace test {

class AppHeapsFixture : public ::testing::Test {
protected:
    /// Heaps 0, 1, 4 and 5 of `heapSize` bytes each.
    explicit AppHeapsFixture(std::size_t heapSize = std::size_t{8} << 20) {
        for (int32_t index : {0, 1, 4, 5}) {
            m_blocks.push_back(std::make_unique<AlignedBlock>(heapSize));
            EXPECT_TRUE(GetAppHeap(index).Initialize(m_blocks.back()->Data(), heapSize, index)) << index;
        }
    }
    ~AppHeapsFixture() override { TeardownAppHeaps(); }

    ServicesInBlock m_services{std::size_t{4} << 20};
    std::vector<std::unique_ptr<AlignedBlock>> m_blocks;
};

} // namespace test

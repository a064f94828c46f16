// The linear region allocator: block sizes with their headers, the capacity bound, alignment
// skips, reallocation, and concurrent allocation.

#include "engine/scene/model/side/linear_region_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace linear_region_allocator_test {

const SAllocTag kTag{12393, 0, nullptr};

struct Region {
    alignas(64) std::uint8_t bytes[4096] = {};
};

TEST(LinearRegionAllocator, BlocksTakeTheirHeaderAndRoundedPayload) {
    struct Case {
        std::uint64_t size;
        std::uint32_t consumed;
    };
    for (const Case c : {Case{1, 32}, Case{16, 32}, Case{17, 48}, Case{0, 16}}) {
        Region region;
        quon::CLinearRegionAllocator a(region.bytes, sizeof region.bytes);
        void* p = a.Allocate(c.size, kTag);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(a.GetUsed(), c.consumed) << c.size;
        EXPECT_EQ(static_cast<std::uint8_t*>(p), region.bytes + 16);
        EXPECT_EQ(quon::CLinearRegionAllocator::GetRegionBlockSize(p), c.size);
    }
    EXPECT_EQ(quon::CLinearRegionAllocator::GetRegionBlockSize(nullptr), 0u);
}

TEST(LinearRegionAllocator, TheCapacityBoundsEveryRequest) {
    Region region;
    quon::CLinearRegionAllocator a(region.bytes, 64);
    ASSERT_NE(a.Allocate(10, kTag), nullptr);
    EXPECT_EQ(a.Allocate(40, kTag), nullptr);  // 64 more bytes do not fit behind 32
    EXPECT_EQ(a.GetUsed(), 32u);
    EXPECT_EQ(a.Allocate(quon::CLinearRegionAllocator::kSizeLimit, kTag), nullptr);
    EXPECT_EQ(a.Allocate(~std::uint64_t{0} - 8, kTag), nullptr);  // no wrap of the rounding
    void* last = a.Allocate(16, kTag);
    ASSERT_NE(last, nullptr);
    a.Free(last);
    EXPECT_EQ(a.Allocate(1, kTag), nullptr);  // freeing gave nothing back
    EXPECT_EQ(a.GetUsed(), 64u);
}

TEST(LinearRegionAllocator, AlignmentSkipsStayConsumed) {
    Region region;
    quon::CLinearRegionAllocator a(region.bytes, sizeof region.bytes);
    ASSERT_NE(a.Allocate(1, kTag), nullptr);  // next payload at 48
    void* aligned = a.AllocateAligned(8, 64, kTag);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 64, 0u);
    const std::uint32_t before = a.GetUsed();
    EXPECT_EQ(a.ReallocateAligned(nullptr, 8, 64, kTag), nullptr);
    EXPECT_GT(a.GetUsed(), before);  // the skip happened although nothing was made
    const std::uint32_t used = a.GetUsed();
    EXPECT_EQ(a.Reallocate(nullptr, 8, kTag), nullptr);
    EXPECT_EQ(a.GetUsed(), used);
}

TEST(LinearRegionAllocator, ReallocateCopiesTheSmallerSize) {
    Region region;
    quon::CLinearRegionAllocator a(region.bytes, sizeof region.bytes);
    auto* first = static_cast<std::uint8_t*>(a.Allocate(4, kTag));
    std::memcpy(first, "abcd", 4);
    auto* grown = static_cast<std::uint8_t*>(a.Reallocate(first, 64, kTag));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "abcd", 4), 0);
    auto* shrunk = static_cast<std::uint8_t*>(a.Reallocate(grown, 2, kTag));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(shrunk[1], 'b');
    quon::CLinearRegionAllocator small(region.bytes, 48);
    void* only = small.Allocate(8, kTag);
    EXPECT_EQ(small.Reallocate(only, 64, kTag), nullptr);  // no room: the old block stays
    EXPECT_EQ(quon::CLinearRegionAllocator::GetRegionBlockSize(only), 8u);
    quon::CLinearRegionAllocator none(nullptr, 0);
    EXPECT_EQ(none.Allocate(1, kTag), nullptr);
}

TEST(LinearRegionAllocatorConcurrency, ThreadsNeverShareABlock) {
    static Region region;
    quon::CLinearRegionAllocator a(region.bytes, sizeof region.bytes);
    constexpr int kThreads = 4;
    std::vector<std::vector<std::uint8_t*>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (auto* p = static_cast<std::uint8_t*>(a.Allocate(8, kTag))) {
                std::memset(p, t + 1, 8);
                got[t].push_back(p);
            }
        });
    }
    for (auto& th : threads) th.join();
    std::size_t total = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (std::uint8_t* p : got[t]) EXPECT_EQ(p[7], t + 1);
        total += got[t].size();
    }
    EXPECT_EQ(total, sizeof region.bytes / 32);
    EXPECT_EQ(a.GetUsed(), sizeof region.bytes);
}

} // namespace linear_region_allocator_test

// Tests of the frame allocator: aligned arena blocks with their sizes, overflow to the
// backing heap, frees and the frame-end rewind, and many threads cutting blocks at once.

#include "engine/core/memory/frame_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace frame_allocator_test {

using jxgl::CFrameAllocator;

constexpr jxgl::SAllocTag kObjectTag{12393, 0, nullptr};

// A heap to fall back on, backed by memory of its own.
struct BackingHeap {
    BackingHeap() { heap.Initialize(memory.data(), memory.size(), 4, 4, 16); }
    std::vector<unsigned char> memory = std::vector<unsigned char>(1 << 20);
    jxgl::CMemoryAllocator heap;
};

TEST(FrameAllocator, ArenaBlocksAreAlignedSizedAndDisjointUntilTheFrameEnds) {
    alignas(16) static unsigned char arena[4096];
    CFrameAllocator frame(arena, sizeof arena, nullptr);
    auto* a = static_cast<unsigned char*>(frame.Allocate(100, kObjectTag));
    auto* b = static_cast<unsigned char*>(frame.AllocateAligned(64, 128, kObjectTag));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 128, 0u);
    EXPECT_TRUE(b >= a + 100 || b + 64 <= a) << "blocks do not overlap";
    EXPECT_EQ(frame.GetBlockSize(a), 100u);
    EXPECT_EQ(frame.GetOutstandingArenaBlocks(), 2u);

    std::memset(a, 0x5A, 100);
    auto* grown = static_cast<unsigned char*>(frame.Reallocate(a, 200, kObjectTag));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[99], 0x5A) << "a reallocation keeps the contents";
    EXPECT_EQ(frame.GetOutstandingArenaBlocks(), 2u);

    EXPECT_FALSE(frame.Reset()) << "blocks still out: the arena is not rewound under them";
    frame.Free(grown);
    frame.Free(b);
    EXPECT_TRUE(frame.Reset());
    EXPECT_EQ(frame.Allocate(16, kObjectTag), arena + 16) << "the next frame starts at the arena's start";
}

TEST(FrameAllocator, WhatTheArenaCannotHoldGoesToTheBackingHeapOrFails) {
    alignas(16) static unsigned char arena[256];
    BackingHeap backing;
    CFrameAllocator frame(arena, sizeof arena, &backing.heap);
    void* inside = frame.Allocate(128, kObjectTag);
    void* outside = frame.Allocate(512, kObjectTag);  // larger than the arena
    void* overflow = frame.Allocate(200, kObjectTag);  // the arena has no room left
    EXPECT_TRUE(frame.Contains(inside));
    EXPECT_FALSE(frame.Contains(outside));
    EXPECT_FALSE(frame.Contains(overflow));
    EXPECT_TRUE(backing.heap.Contains(outside));
    EXPECT_EQ(backing.heap.GetUsedBlockCount(), 2u);
    frame.Free(outside);
    frame.Free(overflow);
    frame.Free(inside);
    EXPECT_EQ(backing.heap.GetUsedBlockCount(), 0u);

    CFrameAllocator alone(arena, sizeof arena, nullptr);
    EXPECT_EQ(alone.Allocate(1000, kObjectTag), nullptr);
    EXPECT_EQ(alone.Allocate(~std::uint64_t{0} - 8, kObjectTag), nullptr) << "a huge size does not wrap";
}

TEST(FrameAllocator, ConcurrentCallersGetDisjointBlocks) {
    constexpr int kThreads = 4;
    constexpr int kBlocks = 200;
    static std::vector<unsigned char> arena(kThreads * kBlocks * 64 + 64);
    CFrameAllocator frame(arena.data(), arena.size(), nullptr);
    std::vector<std::vector<unsigned char*>> blocks(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kBlocks; ++i) {
                auto* p = static_cast<unsigned char*>(frame.Allocate(32, kObjectTag));
                if (p != nullptr) std::memset(p, t + 1, 32);
                blocks[t].push_back(p);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::vector<unsigned char*> all;
    for (int t = 0; t < kThreads; ++t) {
        for (unsigned char* p : blocks[t]) {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p[0], t + 1) << "no other thread wrote into this block";
            EXPECT_EQ(p[31], t + 1);
            all.push_back(p);
        }
    }
    std::sort(all.begin(), all.end());
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_GE(all[i] - all[i - 1], 32);
    for (unsigned char* p : all) frame.Free(p);
    EXPECT_TRUE(frame.Reset());
}

} // namespace frame_allocator_test

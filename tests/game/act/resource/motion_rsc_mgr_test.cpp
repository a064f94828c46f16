// Tests of the motion resource manager: builder-made cartridges added, built, found and
// removed through its list; the 70-record limit and refused tail blocks; a release of an id
// never built; the heap's blocks after builds and releases and their compaction (merges and
// moves that keep a moved block's bytes); effect ids collected once.

#include "game/act/resource/motion_rsc_mgr.h"

#include "game/memory/app_memory_allocator.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tests/game/act/resource/cartridge_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace motion_rsc_mgr_test {

class MotionRscMgrTest : public ::testing::Test {
protected:
    MotionRscMgrTest() { EXPECT_TRUE(GetAppHeap(1).Initialize(m_block.Data(), m_block.Size(), 1)); }
    ~MotionRscMgrTest() override {
        manager.Shutdown();
        TeardownAppHeaps();
    }
    test::AlignedBlock m_block{std::size_t{96} << 20};
    CActMotionRscMgr manager;
};

TEST_F(MotionRscMgrTest, CartridgesAreBuiltFoundAndRemovedThroughTheList) {
    ASSERT_TRUE(manager.Init(4, 1 << 20));
    std::vector<uint8_t> image = test::SmallCartridge(40);
    std::vector<uint8_t> broken(image.begin(), image.begin() + 50);
    ASSERT_EQ(manager.AddSlot(image.data(), static_cast<uint32_t>(image.size()), 12), 0);
    ASSERT_EQ(manager.AddSlot(broken.data(), static_cast<uint32_t>(broken.size()), 13), 1);
    EXPECT_FALSE(manager.BuildPending()) << "the cut image fails";
    const CActMotionCartridgeData* built = manager.Find(12);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->motionCount, 1);
    EXPECT_EQ(manager.Find(13), nullptr);
    EXPECT_EQ(manager.Count(), 2u);

    int16_t effects[8] = {};
    EXPECT_EQ(manager.CollectEffectIds(12, effects, 8), 2u) << "each effect once";
    EXPECT_EQ(effects[0], 40);
    EXPECT_EQ(effects[1], 41);
    EXPECT_TRUE(manager.RegisterEffects(12));
    EXPECT_FALSE(manager.RegisterEffects(13)) << "not built";

    const uint32_t freeShots = manager.Pools().shots.FreeCount();
    manager.Remove(12);
    manager.Remove(13);
    manager.Remove(99);  // no slot: nothing
    EXPECT_EQ(manager.Count(), 0u);
    EXPECT_EQ(manager.Pools().shots.FreeCount(), freeShots + 3);
    EXPECT_FALSE(manager.EffectsRegistered(12));
    // Releasing an id that was never built gives nothing back twice.
    CActMotionCartridgeData stray;
    manager.Release(&stray, 77);
    EXPECT_EQ(manager.Pools().shots.FreeCount(), freeShots + 3);
}

TEST_F(MotionRscMgrTest, CreateRefusesWhenEveryRecordOrTheTailIsTaken) {
    ASSERT_TRUE(manager.Init(2, 4096));
    std::vector<uint8_t> image = test::SmallCartridge(1);
    const auto size = static_cast<uint32_t>(image.size());
    EXPECT_EQ(manager.Create(image.data(), 4096, 1), nullptr) << "the tail is not larger than the build";
    ASSERT_NE(manager.Create(image.data(), size, 1), nullptr);
    ASSERT_NE(manager.Create(image.data(), size, 2), nullptr);
    EXPECT_EQ(manager.Create(image.data(), size, 3), nullptr) << "both records in use";
    EXPECT_EQ(&manager.ChooseHeap(1u << 30), &manager.HeapA()) << "heap B is not set up";
}

TEST_F(MotionRscMgrTest, CompactionMergesFreeBlocksAndMovesUsedOnesDownKeepingTheirBytes) {
    CActMotionHeap heap;
    ASSERT_TRUE(heap.Init(1000));
    EXPECT_EQ(heap.Size(), 1024u);
    // Three builds of 96, 64 and 32 bytes: each block is cut to what it used.
    CActMotionHeap::SBlock* blocks[3] = {};
    const uint32_t sizes[3] = {96, 64, 32};
    for (int32_t i = 0; i < 3; ++i) {
        blocks[i] = heap.TakeTail(i, 16);
        ASSERT_NE(blocks[i], nullptr);
        void* bytes = blocks[i]->owner->Allocate(sizes[i]);
        ASSERT_NE(bytes, nullptr);
        std::memset(bytes, 0x10 + i, sizes[i]);
        heap.FinishBuild(blocks[i]);
    }
    ASSERT_EQ(heap.OrderedCount(), 4u);
    EXPECT_EQ(heap.Ordered(3).size, 1024u - 192u);
    EXPECT_EQ(heap.TakeTail(9, 1024), nullptr) << "too small";

    static std::vector<std::pair<int32_t, ptrdiff_t>> moves;
    moves.clear();
    heap.relocate = [](int32_t id, ptrdiff_t distance) { moves.emplace_back(id, distance); };
    heap.FreeBlock(heap.FindBlock(0));
    EXPECT_TRUE(heap.Compact());
    EXPECT_EQ(moves, (std::vector<std::pair<int32_t, ptrdiff_t>>{{1, 96}, {2, 96}}));
    const CActMotionHeap::SBlock* moved = heap.FindBlock(2);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->base, heap.Base() + 64);
    EXPECT_EQ(moved->owner->base, moved->base);
    for (uint32_t i = 0; i < 32; ++i) ASSERT_EQ(moved->base[i], 0x12) << i;
    EXPECT_FALSE(heap.Compact()) << "the free blocks merge; nothing moves";
    EXPECT_EQ(heap.OrderedCount(), 3u);
    EXPECT_EQ(heap.Ordered(2).size, 1024u - 96u);
    EXPECT_EQ(heap.flags & CActMotionHeap::kCompactionWanted, 0u);

    // The only used block released: a free block before the free tail, merged by the next call.
    heap.FreeBlock(heap.FindBlock(1));
    heap.FreeBlock(heap.FindBlock(2));
    EXPECT_FALSE(heap.Compact());
    EXPECT_EQ(heap.OrderedCount(), 1u);
    EXPECT_EQ(heap.Ordered(0).size, 1024u);
    // A held heap does not compact.
    heap.flags |= CActMotionHeap::kCompactionWanted | CActMotionHeap::kCompactionHeld;
    EXPECT_FALSE(heap.Compact());
    EXPECT_NE(heap.flags & CActMotionHeap::kCompactionWanted, 0u);
}

} // namespace motion_rsc_mgr_test

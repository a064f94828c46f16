#include "engine/render/view/view_frame.h"

#include "engine/core/object/object_record.h"
#include "engine/render/view/view_object.h"
#include "tests/support/system_heap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace view_frame_test {

TEST(ViewFrame, DefaultBlockLeavesTheArenaWhatTheFixedTablesDoNotTake) {
    test::SystemHeap heap;
    quon::CViewObject view({}, nullptr);
    const quon::SViewFrameSetup setup;  // the View properties' absent values
    ASSERT_TRUE(quon::SetupViewFrames(&view, &heap, setup));
    for (const quon::CViewFrame& frame : view.frames) {
        EXPECT_EQ(frame.arena.capacity, 2097152u - 8192u - 128u * 816u - 4096u - 2048u);
        EXPECT_EQ(frame.renderListCapacity, 8192u);
        EXPECT_EQ(frame.hairArena.capacity, 128u * 816u);
    }
    EXPECT_EQ(view.frames[1].renderList, reinterpret_cast<quon::CObjectRecord**>(view.frameBlock + 2097152));
    // Culling type 0: no light, decal, SDF or poly-light pool; the renderer's pools always.
    EXPECT_EQ(view.frames[0].poolCounts[quon::E_PoolLights], 0u);
    EXPECT_EQ(view.frames[0].poolCounts[quon::E_PoolSdf], 0u);
    EXPECT_EQ(view.frames[0].poolCounts[quon::E_PoolRenderer0], 128u);
    EXPECT_EQ(view.frames[0].poolCounts[quon::E_PoolRenderer3], 10u);
}

TEST(ViewFrame, LightGridsFollowTheCullingType) {
    struct Case {
        const char* name;
        std::uint32_t culling, lights, cell;
        std::uint32_t indexSize, slices;
        bool decals;
    };
    const Case cases[] = {
        {"tile culling: 16-pixel cells, one slice, no decals", 2, 100, 16, 2, 1, false},
        {"cluster culling with 70000 lights: 4-byte indices", 1, 70000, 64, 4, 16, true},
    };
    for (const Case& c : cases) {
        test::SystemHeap heap;
        quon::CViewObject view({}, nullptr);
        quon::SViewFrameSetup setup;
        setup.cullingType = c.culling;
        setup.lightCount = c.lights;
        setup.lightIndexCount = 1000;
        setup.cellWidth = setup.cellHeight = c.cell;
        setup.decalIndexCount = 10;
        setup.decalCellWidth = setup.decalCellHeight = 64;
        setup.decalCount = 5;
        setup.sdfIndexCount = setup.sdfCount = 3;
        setup.sdfCellWidth = setup.sdfCellHeight = 64;
        setup.scratch[1] = 0;  // a scratch size of 0: no arena for it and no failure
        setup.scratch[0] = 4096;
        ASSERT_TRUE(quon::SetupViewFrames(&view, &heap, setup)) << c.name;
        const quon::SClusterGrid& g = view.frames[0].lightGrid;
        EXPECT_EQ(g.indexSize, c.indexSize) << c.name;
        EXPECT_EQ(g.slices, c.slices) << c.name;
        EXPECT_EQ(g.cellsX, (1280 + c.cell - 1) / c.cell) << c.name;
        EXPECT_EQ(g.indexBytes, std::uint64_t{g.indexSize} * (1000 + std::uint64_t{g.cellsX} * g.cellsY * g.slices * 8 / g.indexSize));
        EXPECT_EQ(view.frames[0].poolCounts[quon::E_PoolLights], c.lights) << c.name;
        EXPECT_EQ(view.frames[0].poolCounts[quon::E_PoolDecals] != 0, c.decals) << c.name;
        EXPECT_EQ(view.frames[0].poolCounts[quon::E_PoolSdf] != 0, c.decals) << c.name;
        EXPECT_EQ(view.scratchBlocks[0][3], nullptr) << "instance scratch of 0";
        EXPECT_EQ(view.scratchArenas[1][2].capacity, 4096u);
    }
}

TEST(ViewFrame, ABlockBelowTheFixedTablesOrShortMemoryRefusesTheView) {
    test::SystemHeap heap;
    {
        quon::CViewObject view({}, nullptr);
        quon::SViewFrameSetup setup;
        setup.blockSize = static_cast<std::uint32_t>(quon::FixedFrameTableBytes(setup)) - 16;
        EXPECT_FALSE(quon::SetupViewFrames(&view, &heap, setup));
        EXPECT_EQ(view.frameBlock, nullptr);
    }
    {
        quon::CViewObject view({}, nullptr);
        quon::SViewFrameSetup setup;
        setup.scratch[0] = 64;
        heap.failAfter = 1;  // the 4 x B block passes, the first scratch arena fails
        EXPECT_FALSE(quon::SetupViewFrames(&view, &heap, setup));
    }
    EXPECT_EQ(heap.liveBlocks, 0) << "the View gives back what it took";
}

TEST(ViewFrame, AcquisitionWaitsWhileAllFourFramesAreBusy) {
    quon::CViewObject view({}, nullptr);
    for (quon::CViewFrame& frame : view.frames) frame.state.store(1);
    quon::CViewFrame* taken = nullptr;
    std::thread waiter([&] { taken = quon::AcquireViewFrame(&view, nullptr, nullptr, 2.0f, 3.0f); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(taken, nullptr);
    view.frames[2].state.store(0);
    waiter.join();
    ASSERT_EQ(taken, &view.frames[2]);
    EXPECT_EQ(view.CurrentFrame(), taken);
    EXPECT_FLOAT_EQ(taken->oneCycleDeltaTime, 3.0f);
    EXPECT_EQ(taken->initialised, 1);
    EXPECT_EQ(taken->resource, &view.resourceRecords[0]);
    // The second frame takes the other resource record; a third finds none.
    for (quon::CViewFrame& frame : view.frames) frame.state.store(0);
    view.frames[2].state.store(1);
    quon::CViewFrame* second = quon::AcquireViewFrame(&view, nullptr, nullptr, 0, 0);
    quon::CViewFrame* third = quon::AcquireViewFrame(&view, nullptr, nullptr, 0, 0);
    EXPECT_EQ(second->resource, &view.resourceRecords[1]);
    EXPECT_EQ(third->resource, nullptr);
    EXPECT_NE(second, third);
}

TEST(ViewFrame, ItemListsResetToTheirStoredArraysAndPoolsWarmUpOnce) {
    test::SystemHeap heap;
    quon::SItemListPool pool;
    const std::uint32_t sizes[4] = {48, 2, 128, 64};
    quon::ConfigureItemListPool(&pool, &heap, 4, sizes, 2);
    quon::ViewItemList* list = quon::GetItemList(&pool);
    ASSERT_NE(list, nullptr);
    void* out[4];
    EXPECT_TRUE(quon::AppendViewItems(list, 2, out));
    EXPECT_FALSE(quon::AppendViewItems(list, 1, out));
    // A list with room in three streams but not the fourth: nothing written, three advanced,
    // their reserved elements empty items.
    quon::ResetItemList(list);
    list->streams[3].capacity = 64;
    list->streams[3].fill = 64;
    std::memset(list->streams[0].base, 0xAB, 48);
    EXPECT_FALSE(quon::AppendViewItems(list, 1, out));
    EXPECT_EQ(out[3], nullptr);
    EXPECT_EQ(list->streams[0].fill, 48u);
    EXPECT_EQ(static_cast<std::uint8_t*>(out[0])[0], 0u);
    // A stored base of null resets to capacity 0: every append fails.
    std::uint8_t* stored = list->storedBase[1];
    list->storedBase[1] = nullptr;
    quon::ResetItemList(list);
    EXPECT_EQ(list->streams[1].capacity, 0u);
    EXPECT_FALSE(quon::AppendViewItems(list, 1, out));
    list->storedBase[1] = stored;
    // The pool hands the same list back after a reset, and makes a new one while it is taken.
    quon::ViewItemList* second = quon::GetItemList(&pool);
    EXPECT_NE(second, list);
    quon::ResetItemListPool(&pool);
    EXPECT_EQ(pool.created, 2u);
    quon::ViewItemList* again = quon::GetItemList(&pool);
    EXPECT_TRUE(again == list || again == second);
    EXPECT_EQ(pool.created, 2u);
    quon::ReleaseItemListPool(&pool);

    // A frame's pools are warmed up on its first acquisition only.
    quon::CViewObject view({}, nullptr);
    ASSERT_TRUE(quon::SetupViewFrames(&view, &heap, quon::SViewFrameSetup{}));
    quon::CViewFrame* frame = quon::AcquireViewFrame(&view, nullptr, nullptr, 0, 0);
    const std::uint32_t made = frame->pools[quon::E_PoolRenderer3].created;
    EXPECT_EQ(made, 2u) << "the last pools give two lists a pass";
    EXPECT_EQ(frame->pools[quon::E_PoolRenderer0].created, 1u);
    quon::ReleaseFrameRenderList(frame, nullptr, nullptr);
    for (quon::CViewFrame& other : view.frames) other.state.store(&other == frame ? 0 : 1);
    EXPECT_EQ(quon::AcquireViewFrame(&view, nullptr, nullptr, 0, 0), frame);
    EXPECT_EQ(frame->pools[quon::E_PoolRenderer3].created, made);
}

TEST(ViewFrame, AFullRenderListGivesTheReferencesBack) {
    test::SystemHeap heap;
    quon::CViewObject view({}, nullptr);
    quon::SViewFrameSetup setup;
    setup.maxDisplaysetNum = 2;
    ASSERT_TRUE(quon::SetupViewFrames(&view, &heap, setup));
    quon::CViewFrame* frame = quon::AcquireViewFrame(&view, nullptr, nullptr, 0, 0);
    quon::CObjectRecord record;
    record.AddRef();  // the owner's own reference
    EXPECT_TRUE(quon::AppendToRenderList(frame, &record));
    EXPECT_TRUE(quon::AppendToRenderList(frame, &record));
    EXPECT_EQ(record.GetRefCount(), 3u);
    EXPECT_FALSE(quon::AppendToRenderList(frame, &record)) << "two records fill 16 bytes";
    EXPECT_EQ(record.GetRefCount(), 3u);
    EXPECT_EQ(record.GetUserCount(), 3u);
    EXPECT_EQ(frame->renderListDropped.load(), 1u);
    quon::ReleaseFrameRenderList(frame, nullptr, nullptr);
    EXPECT_EQ(record.GetRefCount(), 1u);
    EXPECT_EQ(frame->state.load(), 0u);
    EXPECT_EQ(frame->arena.used.load(), 0u);
}

TEST(ViewFrame, RecordCopiesChainAtTheTailUntilTheArenaIsFull) {
    alignas(16) std::uint8_t block[600];
    quon::FrameArena arena;
    arena.Reset(block, sizeof(block));
    quon::SRecordCopyChain chain;
    std::uint8_t record[256];
    record[0] = 1;
    ASSERT_TRUE(quon::AppendRecordCopy(&chain, &arena, record));
    record[0] = 2;
    ASSERT_TRUE(quon::AppendRecordCopy(&chain, &arena, record));
    EXPECT_FALSE(quon::AppendRecordCopy(&chain, &arena, record)) << "a third needs 816 bytes";
    EXPECT_EQ(chain.head[0], 1);
    std::uint8_t* next = nullptr;
    std::memcpy(&next, chain.head + 256, sizeof(next));
    EXPECT_EQ(next, chain.tail);
    EXPECT_EQ(chain.tail[0], 2);
    std::memcpy(&next, chain.tail + 256, sizeof(next));
    EXPECT_EQ(next, nullptr);
}

} // namespace view_frame_test

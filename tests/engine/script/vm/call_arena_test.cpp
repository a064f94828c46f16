// Call arena: bump allocation, reservation scopes, handle arrays and their lookup, and the
// scratch block of a run.

#include "engine/script/vm/call_arena.h"

#include "engine/core/base/float_vector4.h"
#include "tests/engine/script/script_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace call_arena_test {

namespace {

using zor::ScriptHandleRecord;
using zor::ScriptRunRecord;

// A run record over a test-owned, 16-byte aligned arena of `capacity` bytes.
struct ArenaRig {
    explicit ArenaRig(uint64_t capacity, uint8_t arguments = 4)
        : bytes(capacity / 16 + 1), arena(nullptr, bytes.data(), capacity, &run, arguments) {}
    std::vector<jxgl::S_FLOAT_VECTOR4> bytes;
    ScriptRunRecord run;
    zor::CScriptCallArena arena;
};

TEST(CallArena, ConstructionReservesTheArgumentBufferAndNeverHandsOutOffsetZero) {
    ArenaRig with(1024, 4);
    EXPECT_EQ(with.run.argumentBuffer, reinterpret_cast<zor::Value*>(with.run.base));
    EXPECT_EQ(with.run.argumentCapacity, 4u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(with.run.handleBits), with.run.base + 64) << "then the handle bitmap";
    EXPECT_EQ(with.run.used, 64u + 16u);
    EXPECT_EQ(with.run.arena, &with.arena);
    EXPECT_NE(with.run.emptyValue, nullptr);

    ArenaRig without(1024, 0);
    EXPECT_EQ(without.run.argumentBuffer, nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(without.run.handleBits), without.run.base);
    EXPECT_EQ(without.run.used, 16u);

    ArenaRig tiny(4, 0);
    EXPECT_EQ(tiny.run.handleBits, nullptr) << "no room for the bitmap";
    EXPECT_EQ(tiny.run.used, 0u);
    EXPECT_EQ(zor::CreateHandleArray(&tiny.run, {nullptr, zor::MakeHandleTypeCode(4, 0)}, true), nullptr);
}

TEST(CallArena, BumpAllocationAlignsThenTakesTheSizeOrFails) {
    struct Case {
        uint64_t usedBefore, size, alignment;
        bool ok;
        uint64_t usedAfter;
    };
    // Capacity 128 with the 16-byte guard already taken.
    const Case cases[] = {
        {16, 8, 16, true, 24},     {24, 8, 16, true, 40},     {24, 8, 8, true, 32},
        {24, 112, 16, false, 32},  // aligned to 32, then 112 bytes do not fit: the step stays
        {120, 1, 16, false, 128},  // aligned to the capacity itself, then no room: the step stays
        {16, 112, 16, true, 128},  {16, 113, 16, false, 16},  {16, 8, 3, false, 16},
        {16, 8, 0, false, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.usedBefore << " +" << c.size << " @" << c.alignment);
        ArenaRig rig(128, 0);
        rig.run.used = c.usedBefore;
        void* p = rig.arena.AllocateAligned(c.size, c.alignment, jxgl::SAllocTag{});
        EXPECT_EQ(p != nullptr, c.ok);
        EXPECT_EQ(rig.run.used, c.usedAfter);
        if (p != nullptr) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
        }
    }
}

TEST(CallArena, AllocatorAnswersAsAnArenaThatNeverFreesOrGrows) {
    ArenaRig rig(256, 0);
    void* a = rig.arena.Allocate(20, jxgl::SAllocTag{});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(rig.arena.GetUsedSize(), 36u);
    EXPECT_EQ(rig.arena.GetUsedSizeByTag(999), 36u);
    EXPECT_EQ(rig.arena.GetHeapSize(), 256u);
    EXPECT_EQ(rig.arena.GetLargestFreeSize(), 220u);
    rig.arena.Free(a);
    EXPECT_EQ(rig.arena.GetUsedSize(), 36u);
    EXPECT_EQ(rig.arena.Reallocate(a, 64, jxgl::SAllocTag{}), nullptr);
    EXPECT_EQ(rig.arena.ReallocateAligned(a, 64, 16, jxgl::SAllocTag{}), nullptr);
    EXPECT_EQ(static_cast<void*>(rig.arena.GetBlockTag(a)), a);
    auto* z = static_cast<uint8_t*>(rig.arena.AllocateZeroed(32, jxgl::SAllocTag{}));
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(z[i], 0);
}

TEST(CallArena, ScopeReleaseReturnsItsBytesOnlyWhenNothingElseWasTaken) {
    ArenaRig rig(512, 0);
    rig.run.used = 24;
    {
        zor::ScriptArenaScope scope(&rig.run);
        ASSERT_NE(scope.Reserve(40), nullptr);
        EXPECT_EQ(scope.taken, 48u) << "the step to the 16-byte boundary counts as taken";
        scope.Release();
        EXPECT_EQ(rig.run.used, 24u);
    }
    {
        zor::ScriptArenaScope scope(&rig.run);
        ASSERT_NE(scope.Reserve(16), nullptr);
        ASSERT_NE(rig.arena.Allocate(16, jxgl::SAllocTag{}), nullptr);  // someone else takes bytes
        const uint64_t used = rig.run.used;
        scope.Release();
        EXPECT_EQ(rig.run.used, used) << "the scope's bytes stay taken until the run ends";
    }
    {
        rig.run.used = 488;
        zor::ScriptArenaScope scope(&rig.run);
        EXPECT_EQ(scope.Reserve(64), nullptr);
        EXPECT_EQ(scope.taken, 8u) << "the alignment step is counted even when the size does not fit";
        scope.Release();
        EXPECT_EQ(rig.run.used, 488u);
    }
}

TEST(CallArena, HandleArraysWrapCallerDataOrLayOutTheirOwn) {
    ArenaRig rig(1024, 4);
    void* objects[8] = {};
    ScriptHandleRecord* wrapped = zor::CreateHandleArray(&rig.run, {objects, 0x01000008u}, true);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->data, static_cast<void*>(objects));
    EXPECT_EQ(wrapped->typeCode, 0x01000008u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wrapped) % 8, 0u);

    ScriptHandleRecord* vectors = zor::CreateHandleArray(&rig.run, {nullptr, zor::MakeHandleTypeCode(3, 4)}, true);
    ASSERT_NE(vectors, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(vectors->data) % 16, 0u);
    EXPECT_EQ(static_cast<uint8_t*>(vectors->data) + 64, reinterpret_cast<uint8_t*>(vectors))
        << "four vectors, then their record";
    const auto* v = static_cast<const float*>(vectors->data);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(v[i], 0.0f);

    ScriptHandleRecord* floats = zor::CreateHandleArray(&rig.run, {nullptr, zor::MakeHandleTypeCode(4, 3)}, true);
    ASSERT_NE(floats, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(floats->data), reinterpret_cast<uint8_t*>(floats) + sizeof(ScriptHandleRecord))
        << "the record, then its floats";

    EXPECT_EQ(rig.run.handles, floats);
    EXPECT_EQ(floats->next, vectors);
    EXPECT_EQ(vectors->next, wrapped);
    EXPECT_EQ(wrapped->next, nullptr);
    for (ScriptHandleRecord* r : {wrapped, vectors, floats}) {
        EXPECT_EQ(zor::FindHandleRecord(&rig.run, zor::HandleOf(&rig.run, r)), r);
    }
}

TEST(CallArena, HandleArraysRefuseUnknownTypesAndAFullArena) {
    ArenaRig rig(136, 4);  // the argument buffer and the bitmap take 72 bytes
    EXPECT_EQ(zor::CreateHandleArray(&rig.run, {nullptr, zor::MakeHandleTypeCode(0, 1)}, true), nullptr);
    EXPECT_EQ(zor::CreateHandleArray(&rig.run, {nullptr, zor::MakeHandleTypeCode(5, 1)}, true), nullptr);
    void* p = nullptr;
    EXPECT_EQ(zor::CreateHandleArray(&rig.run, {&p, zor::MakeHandleTypeCode(9, 1)}, true), nullptr);
    EXPECT_EQ(zor::CreateHandleArrayUninitialised(&rig.run, {nullptr, zor::MakeHandleTypeCode(3, 4)}), 0);
    EXPECT_EQ(rig.run.handles, nullptr);
    const int32_t h = zor::CreateHandleArrayUninitialised(&rig.run, {&p, zor::MakeHandleTypeCode(4, 8)});
    ASSERT_GT(h, 0) << "after the failed vectors moved to 80, 24 + 32 bytes still fit";
    EXPECT_NE(zor::FindHandleRecord(&rig.run, h)->data, static_cast<void*>(&p)) << "the source data pointer is not used";
    EXPECT_EQ(rig.run.used, 136u);
}

TEST(CallArena, OnlyRecordsOfTheRunAreHandles) {
  for (bool bitmap : {true, false}) {
    SCOPED_TRACE(bitmap ? "bitmap" : "list walk");
    ArenaRig rig(1024, 4);
    if (!bitmap) rig.run.handleBits = nullptr;
    ScriptHandleRecord* vectors = zor::CreateHandleArray(&rig.run, {nullptr, zor::MakeHandleTypeCode(3, 4)}, true);
    ScriptHandleRecord* floats = zor::CreateHandleArray(&rig.run, {nullptr, zor::MakeHandleTypeCode(4, 2)}, true);
    ASSERT_NE(vectors, nullptr);
    ASSERT_NE(floats, nullptr);
    const int32_t hv = zor::HandleOf(&rig.run, vectors);
    // Vector data made to look like a record: still not a handle.
    auto* fake = static_cast<ScriptHandleRecord*>(vectors->data);
    fake->data = vectors->data;
    fake->typeCode = zor::MakeHandleTypeCode(3, 1000);
    const int64_t fakeHandle = static_cast<uint8_t*>(vectors->data) - rig.run.base;
    for (int64_t bad : {int64_t{0}, int64_t{-8}, static_cast<int64_t>(rig.run.used), int64_t{1} << 40,
                        int64_t{hv} + 8, int64_t{hv} - 4, fakeHandle}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(zor::FindHandleRecord(&rig.run, bad), nullptr);
        EXPECT_EQ(zor::ResolveHandleElement(&rig.run, bad, 0, 16), nullptr);
    }
    EXPECT_EQ(zor::FindHandleRecord(&rig.run, hv), vectors);
    EXPECT_EQ(zor::FindHandleRecord(&rig.run, zor::HandleOf(&rig.run, floats)), floats);
  }
}

TEST(CallArena, ElementsResolveOnlyInsideTheirArray) {
    ArenaRig rig(1024, 4);
    const int32_t hv = zor::HandleOf(&rig.run, zor::CreateHandleArray(&rig.run, {nullptr, zor::MakeHandleTypeCode(3, 4)}, true));
    const int32_t hf = zor::HandleOf(&rig.run, zor::CreateHandleArray(&rig.run, {nullptr, zor::MakeHandleTypeCode(4, 3)}, true));
    auto* v0 = static_cast<uint8_t*>(zor::FindHandleRecord(&rig.run, hv)->data);
    auto* f0 = static_cast<uint8_t*>(zor::FindHandleRecord(&rig.run, hf)->data);
    struct Case {
        int32_t handle;
        int64_t index;
        uint32_t stride;
        uint8_t* expected;
    };
    const Case cases[] = {
        {hv, 0, 16, v0},      {hv, 3, 16, v0 + 48},   {hv, 4, 16, nullptr},  {hv, -1, 16, nullptr},
        {hv, 15, 4, v0 + 60}, {hv, 16, 4, nullptr},   {hf, 2, 4, f0 + 8},    {hf, 3, 4, nullptr},
        {hf, 0, 16, nullptr},  // three floats cannot hold a 16-byte element
        {hv, int64_t{1} << 60, 16, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.handle << "[" << c.index << "] x" << c.stride);
        EXPECT_EQ(zor::ResolveHandleElement(&rig.run, c.handle, c.index, c.stride), c.expected);
    }
}

TEST(CallArena, HandlesOfAnEndedRunAreStaleInTheNext) {
    test::ScriptHeap heap;
    zor::ScriptScratchBlock block;
    ScriptRunRecord* run = block.Open(2, 2, nullptr, heap.Get(), 4);
    ASSERT_NE(run, nullptr);
    std::vector<int32_t> old;
    for (int i = 0; i < 3; ++i) {
        old.push_back(zor::HandleOf(run, zor::CreateHandleArray(run, {nullptr, zor::MakeHandleTypeCode(4, 2)}, true)));
    }
    block.Close();
    run = block.Open(2, 2, nullptr, heap.Get(), 4);
    ASSERT_NE(run, nullptr);
    ASSERT_NE(zor::CreateHandleArray(run, {nullptr, zor::MakeHandleTypeCode(3, 16)}, true), nullptr);
    for (int32_t h : old) {
        SCOPED_TRACE(h);
        ASSERT_LT(static_cast<uint64_t>(h), run->used) << "the old offset lies inside the new run's bytes";
        EXPECT_EQ(zor::FindHandleRecord(run, h), nullptr);
    }
}

TEST(CallArena, ScratchBlocksUpTo16KiBStayOnTheStack) {
    test::ScriptHeap heap;
    {
        zor::ScriptScratchBlock block;
        ScriptRunRecord* run = block.Open(4, 4, nullptr, heap.Get(), 8);
        ASSERT_NE(run, nullptr);
        EXPECT_TRUE(block.OnStack());
        EXPECT_EQ(heap.Used(), 0u);
        EXPECT_GT(run->capacity, 16000u);
        EXPECT_NE(run->handleBits, nullptr);
        EXPECT_LE(run->base + run->capacity, reinterpret_cast<uint8_t*>(run) + 16384);
    }
    {
        zor::ScriptScratchBlock block;
        ScriptRunRecord* run = block.Open(4, 5, nullptr, heap.Get(), 8);
        ASSERT_NE(run, nullptr);
        EXPECT_FALSE(block.OnStack());
        EXPECT_GE(heap.Get()->GetUsedSizeByTag(12393), 18432u);
        EXPECT_EQ(block.Open(4, 5, nullptr, heap.Get(), 8), nullptr) << "already open";
    }
    EXPECT_EQ(heap.Used(), 0u) << "closing frees a taken block";
    zor::ScriptScratchBlock none;
    EXPECT_EQ(none.Open(0, 0, nullptr, heap.Get(), 8), nullptr);
    EXPECT_EQ(none.Open(4, 5, nullptr, nullptr, 8), nullptr);
}

TEST(CallArena, EndingTheArenaDestroysTheInstanceClone) {
    test::ScriptHeap heap;
    {
        test::ScriptRig rig(&heap);
        ASSERT_TRUE(rig.Load(".global a int:1\nPushOne\n"));
        const uint64_t before = heap.Used();
        zor::ScriptScratchBlock block;
        ScriptRunRecord* run = block.Open(2, 2, nullptr, heap.Get(), 4);
        ASSERT_NE(run, nullptr);
        run->arena->SetInstanceClone(zor::CInstance::Clone(rig.instance, 4, heap.Get()));
        ASSERT_NE(run->arena->GetInstanceClone(), nullptr);
        EXPECT_GT(heap.Used(), before);
        block.Close();
        EXPECT_EQ(heap.Used(), before);

        // A clone laid in the arena itself takes nothing from the heap.
        run = block.Open(2, 2, nullptr, heap.Get(), 4);
        ASSERT_NE(run, nullptr);
        const uint64_t arenaBefore = run->used;
        run->arena->SetInstanceClone(zor::CInstance::Clone(rig.instance, 4, run->arena));
        ASSERT_NE(run->arena->GetInstanceClone(), nullptr);
        EXPECT_GT(run->used, arenaBefore);
        EXPECT_EQ(heap.Used(), before);
        block.Close();
        EXPECT_EQ(heap.Used(), before);
    }
}

}  // namespace

}  // namespace call_arena_test

// Tests of the engine heap: block carving and merging, size classes, alignment, the
// failure handler, reallocation, accounting, and a randomized run checked by a walker that
// reads the block layout independently of the heap's own code.

#include "engine/core/memory/memory_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <vector>

namespace memory_allocator_test {

namespace {

using jxgl::CMemoryAllocator;

constexpr SAllocTag kGameTag{48, 0, nullptr};

// Memory handed to a heap, aligned to a page so addresses in the tests are predictable.
class HeapMemory {
public:
    explicit HeapMemory(size_t size)
        : m_size(size), m_bytes(static_cast<char*>(::operator new(size, std::align_val_t{65536}))) {
        std::memset(m_bytes, 0xCD, size);
    }
    ~HeapMemory() { ::operator delete(m_bytes, std::align_val_t{65536}); }
    HeapMemory(const HeapMemory&) = delete;
    HeapMemory& operator=(const HeapMemory&) = delete;
    char* data() const { return m_bytes; }
    size_t size() const { return m_size; }

private:
    size_t m_size;
    char* m_bytes;
};

// The header as it lies in memory at each block start.
struct RawHeader {
    RawHeader* previous;
    int64_t size;
    RawHeader* listPrevious;  // free blocks only
    RawHeader* listNext;
};

// Where the heap's parts lie for a heap laid over `base` with these parameters.
struct Layout {
    Layout(char* base, uint64_t usable, uint32_t granularityShift, uint32_t classShift,
           uint32_t classCount)
        : granule(uint64_t{1} << granularityShift),
          header((32 + granule - 1) & ~(granule - 1)),
          shift(std::max(classShift, granularityShift)),
          count(classCount),
          heads(reinterpret_cast<RawHeader**>(base)) {
        const uintptr_t afterHeads = reinterpret_cast<uintptr_t>(base) + 8 * uint64_t{classCount};
        first = reinterpret_cast<char*>((afterHeads + granule - 1) & ~(granule - 1));
        end = first + usable;
    }
    uint32_t ClassOf(uint64_t payload) const {
        return static_cast<uint32_t>(std::min<uint64_t>(payload >> shift, count - 1));
    }
    RawHeader* HeaderOf(const void* payload) const {
        return reinterpret_cast<RawHeader*>(const_cast<char*>(static_cast<const char*>(payload)) -
                                            header);
    }
    RawHeader* FirstBlock() const { return reinterpret_cast<RawHeader*>(first); }

    uint64_t granule;
    uint64_t header;
    uint32_t shift;
    uint32_t count;
    RawHeader** heads;
    char* first;
    char* end;
};

// Checks every invariant of the block area and the size-class lists.
::testing::AssertionResult HeapIsConsistent(CMemoryAllocator& heap, const Layout& layout) {
    std::set<RawHeader*> freeBlocks;
    uint64_t usedBytes = 0;
    uint32_t usedBlocks = 0;
    uint64_t largestFree = 0;
    RawHeader* previous = nullptr;
    char* at = layout.first;
    while (at < layout.end) {
        auto* block = reinterpret_cast<RawHeader*>(at);
        if (block->previous != previous) return ::testing::AssertionFailure() << "bad previous link at " << (void*)at;
        const bool isFree = block->size >= 0;
        const uint64_t payload = isFree ? uint64_t(block->size) : uint64_t(-block->size);
        if (payload % layout.granule != 0) return ::testing::AssertionFailure() << "payload off the granule";
        if (isFree) {
            if (previous != nullptr && previous->size >= 0) {
                return ::testing::AssertionFailure() << "two free blocks side by side at " << (void*)at;
            }
            freeBlocks.insert(block);
            largestFree = std::max(largestFree, payload);
        } else {
            if (payload == 0) return ::testing::AssertionFailure() << "used block without payload";
            usedBytes += payload;
            ++usedBlocks;
        }
        previous = block;
        at += layout.header + payload;
    }
    if (at != layout.end) return ::testing::AssertionFailure() << "blocks overrun the end";

    size_t listed = 0;
    for (uint32_t c = 0; c < layout.count; ++c) {
        RawHeader* before = nullptr;
        for (RawHeader* block = layout.heads[c]; block != nullptr; block = block->listNext) {
            if (freeBlocks.count(block) == 0) return ::testing::AssertionFailure() << "listed block is not free";
            if (layout.ClassOf(uint64_t(block->size)) != c) return ::testing::AssertionFailure() << "block in wrong class";
            if (block->listPrevious != before) return ::testing::AssertionFailure() << "bad list back link";
            before = block;
            if (++listed > freeBlocks.size()) return ::testing::AssertionFailure() << "list loops";
        }
    }
    if (listed != freeBlocks.size()) return ::testing::AssertionFailure() << "free block missing from lists";
    if (heap.GetUsedSize() != usedBytes) return ::testing::AssertionFailure() << "used size " << heap.GetUsedSize() << " != " << usedBytes;
    if (heap.GetUsedBlockCount() != usedBlocks) return ::testing::AssertionFailure() << "used block count";
    if (heap.GetLargestFreeSize() != largestFree) {
        return ::testing::AssertionFailure() << "largest free " << heap.GetLargestFreeSize() << " != " << largestFree;
    }
    return ::testing::AssertionSuccess();
}

enum class Failure { Allocate, AllocateAligned, Reallocate, ReallocateAligned };

struct FailureCall {
    Failure kind;
    uint64_t size;
    uint64_t alignment;
    void* address;
    uint32_t requester;
    jxgl::IMemoryAllocator* heap;
};

class RecordingHandler : public IAllocationFailureHandler {
public:
    void AllocationFailed(uint64_t size, const SAllocTag& tag, jxgl::IMemoryAllocator* heap) override {
        calls.push_back({Failure::Allocate, size, 0, nullptr, tag.requester, heap});
    }
    void AlignedAllocationFailed(uint64_t size, uint64_t alignment, const SAllocTag& tag,
                                 jxgl::IMemoryAllocator* heap) override {
        calls.push_back({Failure::AllocateAligned, size, alignment, nullptr, tag.requester, heap});
    }
    void ReallocationFailed(void* address, uint64_t size, const SAllocTag& tag,
                            jxgl::IMemoryAllocator* heap) override {
        calls.push_back({Failure::Reallocate, size, 0, address, tag.requester, heap});
    }
    void AlignedReallocationFailed(void* address, uint64_t size, uint64_t alignment,
                                   const SAllocTag& tag, jxgl::IMemoryAllocator* heap) override {
        calls.push_back({Failure::ReallocateAligned, size, alignment, address, tag.requester, heap});
    }
    std::vector<FailureCall> calls;
};

// A heap of 16-byte granules, class shift 4 and 16 classes over page-aligned memory, with a
// recording failure handler installed for the test.
class EngineHeapTest : public ::testing::Test {
protected:
    void Lay(size_t bytes, uint32_t granularityShift = 4, uint32_t classShift = 4,
             uint32_t classCount = 16) {
        memory = std::make_unique<HeapMemory>(bytes);
        ASSERT_TRUE(heap.Initialize(memory->data(), bytes, granularityShift, classShift, classCount));
        layout = std::make_unique<Layout>(memory->data(), heap.GetHeapSize(), granularityShift,
                                          classShift, classCount);
    }
    void SetUp() override {
        previousHandler = SetAllocationFailureHandler(nullptr, true);
        SetAllocationFailureHandler(&handler, false);
    }
    void TearDown() override { SetAllocationFailureHandler(previousHandler, false); }

    RecordingHandler handler;
    IAllocationFailureHandler* previousHandler = nullptr;
    std::unique_ptr<HeapMemory> memory;
    std::unique_ptr<Layout> layout;
    CMemoryAllocator heap;
};

TEST_F(EngineHeapTest, WorkedExampleOfA4096ByteHeap) {
    Lay(4096);
    EXPECT_EQ(layout->first, memory->data() + 128);  // 16 list heads of 8 bytes
    EXPECT_EQ(heap.GetHeapSize(), 3968u);
    EXPECT_EQ(heap.GetLargestFreeSize(), 3936u);
    EXPECT_EQ(layout->heads[15], layout->FirstBlock());

    void* p = heap.Allocate(100, kGameTag);
    EXPECT_EQ(p, layout->first + 32);
    EXPECT_EQ(heap.GetBlockSize(p), 112u);
    EXPECT_EQ(heap.GetUsedSize(), 112u);
    EXPECT_EQ(heap.GetLargestFreeSize(), 3792u);
    auto* rest = reinterpret_cast<RawHeader*>(layout->first + 32 + 112);
    EXPECT_EQ(rest->size, 3792);
    EXPECT_EQ(rest->previous, layout->FirstBlock());
    EXPECT_EQ(heap.GetBlockTag(p)->requester, 48u);
    EXPECT_TRUE(HeapIsConsistent(heap, *layout));
}

TEST_F(EngineHeapTest, AnswersOfTheHeapItself) {
    Lay(4096);
    EXPECT_FALSE(heap.IsThreadSafe());
    EXPECT_TRUE(heap.IsBlockAllocator());
    EXPECT_EQ(heap.GetBaseAllocator(), &heap);
    EXPECT_TRUE(heap.Contains(layout->first));
    EXPECT_TRUE(heap.Contains(layout->end - 1));
    EXPECT_FALSE(heap.Contains(layout->end));
    EXPECT_FALSE(heap.Contains(memory->data()));  // the list heads are not block area
    EXPECT_FALSE(heap.Contains(nullptr));
}

TEST_F(EngineHeapTest, RequestsRoundUpToTheGranuleAndZeroTakesOne) {
    Lay(4096);
    const std::array<std::pair<uint64_t, uint64_t>, 4> cases{{{0, 16}, {1, 16}, {16, 16}, {17, 32}}};
    for (const auto& [size, payload] : cases) {
        void* p = heap.Allocate(size, kGameTag);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heap.GetBlockSize(p), payload) << "size " << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    }
}

// A free block between two used ones, filed by its payload.
TEST_F(EngineHeapTest, FreeBlocksAreFiledByPayloadClass) {
    struct Case {
        uint32_t classShift, classCount;
        uint64_t payload;
        uint32_t expected;
    };
    const Case cases[] = {
        {4, 16, 16, 1},  {4, 16, 48, 3},   {4, 16, 240, 15}, {4, 16, 2048, 15},
        {2, 16, 32, 2},  // a class shift below the granule counts as the granule's
        {6, 8, 192, 3},  {6, 8, 4096, 7}, {4, 1, 16, 0},    {4, 1, 3000, 0},
    };
    for (const Case& c : cases) {
        HeapMemory block(8192);
        CMemoryAllocator h;
        ASSERT_TRUE(h.Initialize(block.data(), block.size(), 4, c.classShift, c.classCount));
        Layout l(block.data(), h.GetHeapSize(), 4, c.classShift, c.classCount);
        void* victim = h.Allocate(c.payload, kGameTag);
        void* guard = h.Allocate(16, kGameTag);
        ASSERT_NE(guard, nullptr);
        h.Free(victim);
        RawHeader* freed = l.HeaderOf(victim);
        EXPECT_EQ(l.heads[c.expected], freed) << "payload " << c.payload << " shift " << c.classShift;
        EXPECT_TRUE(HeapIsConsistent(h, l));
    }
}

TEST_F(EngineHeapTest, BlockExactlyAHeaderLargerIsTakenWholeOneGranuleMoreSplits) {
    struct Case {
        uint64_t freePayload;
        bool splits;
    };
    // Request 256: a block of 256 + 32 leaves no room for a payload; 256 + 48 does.
    for (const Case c : {Case{288, false}, Case{304, true}}) {
        Lay(8192);
        void* hole = heap.Allocate(c.freePayload, kGameTag);
        heap.Allocate(16, kGameTag);  // keeps the hole from merging with the tail
        heap.Free(hole);              // the hole is now first on the class-15 list
        const uint32_t usedBefore = heap.GetUsedBlockCount();

        void* p = heap.Allocate(256, kGameTag);
        EXPECT_EQ(p, hole);
        EXPECT_EQ(heap.GetBlockSize(p), c.splits ? 256u : c.freePayload);
        EXPECT_EQ(heap.GetUsedBlockCount(), usedBefore + 1);
        if (c.splits) {
            auto* rest = reinterpret_cast<RawHeader*>(static_cast<char*>(p) + 256);
            EXPECT_EQ(rest->size, 16);
            EXPECT_EQ(layout->heads[1], rest);
        }
        EXPECT_TRUE(HeapIsConsistent(heap, *layout));
    }
}

TEST_F(EngineHeapTest, ThreeAdjacentBlocksMergeIntoOneInAnyOrder) {
    std::array<int, 3> order{0, 1, 2};
    do {
        Lay(4096);
        heap.Allocate(16, kGameTag);  // guard in front
        void* blocks[3] = {heap.Allocate(16, kGameTag), heap.Allocate(32, kGameTag),
                           heap.Allocate(48, kGameTag)};
        heap.Allocate(16, kGameTag);  // guard behind
        for (int i : order) heap.Free(blocks[i]);

        RawHeader* merged = layout->HeaderOf(blocks[0]);
        const int64_t expected = 16 + 32 + 48 + 2 * 32;
        EXPECT_EQ(merged->size, expected) << order[0] << order[1] << order[2];
        EXPECT_EQ(layout->heads[layout->ClassOf(expected)], merged);
        EXPECT_TRUE(HeapIsConsistent(heap, *layout));
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(EngineHeapTest, AlignedBlocksLeaveTheSkippedFrontUsable) {
    struct Case {
        uint64_t before;        // payload allocated first, moving the free block's start
        uint64_t expectOffset;  // aligned payload, from the memory start
        int64_t frontPayload;   // payload of the free block left in front
    };
    const Case cases[] = {
        {0, 4096, 4096 - 32 - 128 - 32},     // a wide gap: the front keeps 3904
        {3888, 8192, 4080},                  // a gap below one header moves on one alignment
        {3872, 4096, 0},                     // a gap of exactly one header: an empty front block
    };
    for (const Case& c : cases) {
        Lay(65536);
        void* first = c.before ? heap.Allocate(c.before, kGameTag) : nullptr;
        const uint64_t largest = heap.GetLargestFreeSize();
        void* p = heap.AllocateAligned(1000, 4096, kGameTag);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(static_cast<char*>(p) - memory->data(), static_cast<ptrdiff_t>(c.expectOffset));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u);
        EXPECT_EQ(heap.GetBlockSize(p), 1008u);
        RawHeader* front = layout->HeaderOf(p)->previous;
        EXPECT_EQ(front->size, c.frontPayload);
        EXPECT_TRUE(HeapIsConsistent(heap, *layout));

        heap.Free(p);
        EXPECT_EQ(heap.GetLargestFreeSize(), largest);
        heap.Free(first);
        EXPECT_EQ(heap.GetLargestFreeSize(), 65536u - 128 - 32);
        EXPECT_TRUE(HeapIsConsistent(heap, *layout));
    }
}

TEST_F(EngineHeapTest, SmallAlignmentsTakeThePlainPath) {
    Lay(4096);
    for (uint64_t alignment : {0u, 1u, 8u, 16u}) {
        void* p = heap.AllocateAligned(24, alignment, kGameTag);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heap.GetBlockSize(p), 32u);
    }
    void* zeroed = heap.AllocateAlignedZeroed(64, 256, kGameTag);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(zeroed) % 256, 0u);
    EXPECT_TRUE(std::all_of(static_cast<char*>(zeroed), static_cast<char*>(zeroed) + 64,
                            [](char b) { return b == 0; }));
    void* zeroedPlain = heap.AllocateZeroed(40, kGameTag);
    EXPECT_TRUE(std::all_of(static_cast<char*>(zeroedPlain), static_cast<char*>(zeroedPlain) + 40,
                            [](char b) { return b == 0; }));
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(EngineHeapTest, BadAlignmentsAreRefusedThroughTheHandler) {
    Lay(16384);
    void* kept = heap.Allocate(64, kGameTag);
    for (uint64_t alignment : {3ull, 12ull, 48ull, 4097ull, (1ull << 63) + 1}) {
        handler.calls.clear();
        EXPECT_EQ(heap.AllocateAligned(64, alignment, kGameTag), nullptr);
        ASSERT_EQ(handler.calls.size(), 1u) << alignment;
        EXPECT_EQ(handler.calls[0].kind, Failure::AllocateAligned);
        EXPECT_EQ(handler.calls[0].alignment, alignment);
        EXPECT_EQ(heap.ReallocateAligned(kept, 128, alignment, kGameTag), nullptr);
        EXPECT_EQ(handler.calls.back().kind, Failure::ReallocateAligned);
    }
    // Alignments far beyond the heap fail cleanly.
    EXPECT_EQ(heap.AllocateAligned(64, 1ull << 63, kGameTag), nullptr);
    EXPECT_EQ(heap.AllocateAligned(64, 1ull << 40, kGameTag), nullptr);
    EXPECT_EQ(heap.GetBlockSize(kept), 64u);
    EXPECT_TRUE(HeapIsConsistent(heap, *layout));
}

TEST_F(EngineHeapTest, FailuresReturnNullAndTellTheHandlerTheRequest) {
    Lay(4096);
    const SAllocTag tag{7, 0, nullptr};
    struct Case {
        uint64_t size;
        const char* what;
    };
    // Sizes within a granule of 2^64 must not wrap into small requests.
    const Case cases[] = {{3969, "more than the heap"},
                          {UINT64_MAX, "2^64 - 1"},
                          {UINT64_MAX - 14, "wraps when rounded"},
                          {uint64_t{1} << 63, "2^63"}};
    for (const Case& c : cases) {
        handler.calls.clear();
        EXPECT_EQ(heap.Allocate(c.size, tag), nullptr) << c.what;
        ASSERT_EQ(handler.calls.size(), 1u) << c.what;
        EXPECT_EQ(handler.calls[0].kind, Failure::Allocate);
        EXPECT_EQ(handler.calls[0].size, c.size);
        EXPECT_EQ(handler.calls[0].requester, 7u);
        EXPECT_EQ(handler.calls[0].heap, &heap);

        handler.calls.clear();
        EXPECT_EQ(heap.AllocateAligned(c.size, 64, tag), nullptr) << c.what;
        ASSERT_EQ(handler.calls.size(), 1u);
        EXPECT_EQ(handler.calls[0].kind, Failure::AllocateAligned);
        EXPECT_EQ(handler.calls[0].alignment, 64u);

        // An alignment within the granule goes through Allocate: both operations are told.
        handler.calls.clear();
        EXPECT_EQ(heap.AllocateAligned(c.size, 16, tag), nullptr);
        ASSERT_EQ(handler.calls.size(), 2u);
        EXPECT_EQ(handler.calls[0].kind, Failure::Allocate);
        EXPECT_EQ(handler.calls[1].kind, Failure::AllocateAligned);
    }
    EXPECT_EQ(heap.GetUsedSize(), 0u);
    EXPECT_TRUE(HeapIsConsistent(heap, *layout));

    SetAllocationFailureHandler(nullptr, false);
    EXPECT_EQ(SetAllocationFailureHandler(nullptr, true), nullptr);
    EXPECT_EQ(heap.Allocate(UINT64_MAX, tag), nullptr);  // no handler: null only
    EXPECT_EQ(SetAllocationFailureHandler(&handler, false), &handler);
}

TEST_F(EngineHeapTest, ExhaustionThenFreeingAllRestoresTheHeapAndKeepsThePeak) {
    Lay(4096);
    std::vector<void*> blocks;
    while (void* p = heap.Allocate(16, kGameTag)) blocks.push_back(p);
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(heap.GetLargestFreeSize(), 0u);
    const uint64_t full = heap.GetUsedSize();
    EXPECT_EQ(full, 3936u - 32 * (blocks.size() - 1));  // one header per extra block
    EXPECT_TRUE(HeapIsConsistent(heap, *layout));

    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(7));
    for (void* p : blocks) heap.Free(p);
    EXPECT_EQ(heap.GetLargestFreeSize(), 3936u);
    EXPECT_EQ(heap.GetUsedSize(), 0u);
    EXPECT_EQ(heap.GetPeakUsedSize(), full);
    EXPECT_EQ(heap.ResetPeakUsedSize(), 0u);
    EXPECT_EQ(heap.GetPeakUsedSize(), 0u);
    EXPECT_TRUE(HeapIsConsistent(heap, *layout));
}

TEST_F(EngineHeapTest, ReallocateKeepsShrinksInPlaceAndMovesGrowth) {
    Lay(8192);
    // Null allocates.
    char* p = static_cast<char*>(heap.Reallocate(nullptr, 100, kGameTag));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) p[i] = static_cast<char>(i);

    // Smaller (and up to the block's own payload): same address, new tag.
    const SAllocTag other{2, 0, &heap};
    EXPECT_EQ(heap.Reallocate(p, 112, other), p);
    EXPECT_EQ(heap.Reallocate(p, 10, other), p);
    EXPECT_EQ(heap.GetBlockTag(p)->requester, 2u);
    EXPECT_EQ(heap.GetBlockTag(p)->context, &heap);
    EXPECT_EQ(heap.GetBlockSize(p), 112u);

    // Larger: moved, the whole old payload copied, the old block freed.
    heap.Allocate(16, kGameTag);  // keeps it from growing into the tail
    char* q = static_cast<char*>(heap.Reallocate(p, 500, kGameTag));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(q[i], static_cast<char>(i));
    EXPECT_GE(layout->HeaderOf(p)->size, 0);  // free again
    EXPECT_TRUE(HeapIsConsistent(heap, *layout));

    // Too large: null, the handler told, the block untouched.
    handler.calls.clear();
    EXPECT_EQ(heap.Reallocate(q, 100000, kGameTag), nullptr);
    ASSERT_EQ(handler.calls.size(), 2u);
    EXPECT_EQ(handler.calls[1].kind, Failure::Reallocate);
    EXPECT_EQ(handler.calls[1].address, q);
    EXPECT_EQ(handler.calls[1].size, 100000u);
    EXPECT_EQ(heap.GetBlockSize(q), 512u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(q[i], static_cast<char>(i));
    EXPECT_TRUE(HeapIsConsistent(heap, *layout));
}

TEST_F(EngineHeapTest, ReallocateAlignedKeepsOnlyAlignedBlocks) {
    Lay(32768);
    char* p = static_cast<char*>(heap.ReallocateAligned(nullptr, 64, 1024, kGameTag));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 1024, 0u);
    EXPECT_EQ(heap.ReallocateAligned(p, 32, 1024, kGameTag), p);

    char* q = static_cast<char*>(heap.Allocate(300, kGameTag));
    std::memset(q, 0x5A, 300);
    ASSERT_NE(reinterpret_cast<uintptr_t>(q) % 2048, 0u);
    // Misaligned: moved although large enough; only the new size is copied.
    char* r = static_cast<char*>(heap.ReallocateAligned(q, 100, 2048, kGameTag));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % 2048, 0u);
    EXPECT_TRUE(std::all_of(r, r + 100, [](char b) { return b == 0x5A; }));
    EXPECT_TRUE(HeapIsConsistent(heap, *layout));

    handler.calls.clear();
    EXPECT_EQ(heap.ReallocateAligned(r, 1u << 20, 2048, kGameTag), nullptr);
    EXPECT_EQ(handler.calls.back().kind, Failure::ReallocateAligned);
    EXPECT_EQ(heap.GetBlockSize(r), 112u);
}

TEST_F(EngineHeapTest, UsedSizeByTagMatchesTheLow16BitsOfTheRequester) {
    Lay(8192);
    heap.Allocate(100, SAllocTag{48, 0, nullptr});                // 112
    heap.Allocate(16, SAllocTag{48 + 0x10000, 0, nullptr});       // 16, same low bits
    heap.Allocate(64, SAllocTag{2, 0, nullptr});                  // 64
    void* freed = heap.Allocate(32, SAllocTag{48, 0, nullptr});
    heap.Free(freed);
    EXPECT_EQ(heap.GetUsedSizeByTag(48), 128u);
    EXPECT_EQ(heap.GetUsedSizeByTag(2), 64u);
    EXPECT_EQ(heap.GetUsedSizeByTag(12393), 0u);
}

TEST_F(EngineHeapTest, ResetAndDetach) {
    Lay(4096);
    void* p = heap.Allocate(500, kGameTag);
    heap.Reset();
    EXPECT_EQ(heap.GetUsedSize(), 0u);
    EXPECT_EQ(heap.GetPeakUsedSize(), 0u);
    EXPECT_EQ(heap.GetUsedBlockCount(), 0u);
    EXPECT_EQ(heap.GetLargestFreeSize(), 3936u);
    EXPECT_TRUE(HeapIsConsistent(heap, *layout));

    p = heap.Allocate(500, kGameTag);
    heap.Detach();
    EXPECT_FALSE(heap.IsInitialized());
    handler.calls.clear();
    EXPECT_EQ(heap.Allocate(16, kGameTag), nullptr);
    EXPECT_EQ(heap.AllocateAligned(16, 64, kGameTag), nullptr);
    EXPECT_EQ(heap.Reallocate(p, 16, kGameTag), nullptr);
    EXPECT_EQ(heap.ReallocateAligned(p, 16, 64, kGameTag), nullptr);
    ASSERT_EQ(handler.calls.size(), 4u);
    EXPECT_EQ(handler.calls[0].kind, Failure::Allocate);
    EXPECT_EQ(handler.calls[1].kind, Failure::AllocateAligned);
    EXPECT_EQ(handler.calls[2].kind, Failure::Reallocate);
    EXPECT_EQ(handler.calls[3].kind, Failure::ReallocateAligned);
    heap.Free(p);
    heap.Reset();
    EXPECT_EQ(heap.GetUsedBlockCount(), UINT32_MAX);
    EXPECT_EQ(heap.GetUsedSize(), 0u);
    EXPECT_EQ(heap.GetHeapSize(), 0u);
    EXPECT_EQ(heap.GetLargestFreeSize(), 0u);
    EXPECT_EQ(heap.GetPeakUsedSize(), 0u);
    EXPECT_EQ(heap.GetUsedSizeByTag(48), 0u);
    EXPECT_EQ(heap.GetBlockSize(p), 0u);
    EXPECT_EQ(heap.GetBlockTag(p), nullptr);
    EXPECT_FALSE(heap.Contains(p));

    CMemoryAllocator fresh;  // never set up answers the same way
    EXPECT_EQ(fresh.GetUsedBlockCount(), UINT32_MAX);
    EXPECT_EQ(fresh.Allocate(16, kGameTag), nullptr);
}

TEST_F(EngineHeapTest, InitializeRefusesParametersItCannotHonour) {
    HeapMemory block(4096);
    struct Case {
        void* base;
        uint64_t size;
        uint32_t granularity, classShift, classCount;
        const char* what;
    };
    const Case cases[] = {
        {nullptr, 4096, 4, 4, 16, "no memory"},
        {block.data(), 4096, 2, 4, 16, "granule below 8 bytes"},
        {block.data(), 4096, 33, 4, 16, "granule above 4 GiB"},
        {block.data(), 4096, 4, 4, 0, "no classes"},
        {block.data(), 4096, 4, 64, 16, "class shift beyond 63"},
        {block.data(), 128 + 32 + 15, 4, 4, 16, "no room for a granule of payload"},
        {block.data(), 64, 4, 4, 16, "smaller than the list heads"},
        {block.data(), UINT64_MAX, 4, 4, 16, "wraps the address space"},
    };
    Lay(4096);
    void* live = heap.Allocate(64, kGameTag);
    for (const Case& c : cases) {
        EXPECT_FALSE(heap.Initialize(c.base, c.size, c.granularity, c.classShift, c.classCount)) << c.what;
        EXPECT_EQ(heap.GetBlockSize(live), 64u) << c.what;  // the heap is unchanged
    }
    CMemoryAllocator smallest;
    EXPECT_TRUE(smallest.Initialize(block.data(), 128 + 32 + 16, 4, 4, 16));
    EXPECT_NE(smallest.Allocate(16, kGameTag), nullptr);
}

TEST_F(EngineHeapTest, FreeingForeignOrFreedAddressesLeavesTheHeapIntact) {
    Lay(4096);
    char* a = static_cast<char*>(heap.Allocate(64, kGameTag));
    char* b = static_cast<char*>(heap.Allocate(64, kGameTag));
    heap.Allocate(64, kGameTag);
    heap.Free(a);
    heap.Free(a);      // twice
    heap.Free(b);      // merges into a's block
    heap.Free(b);      // its swallowed header is refused too
    heap.Free(a + 8);  // inside a block
    int outside = 0;
    heap.Free(&outside);
    EXPECT_EQ(heap.GetBlockSize(&outside), 0u);
    EXPECT_EQ(heap.Reallocate(&outside, 8, kGameTag), nullptr);
    EXPECT_EQ(handler.calls.back().kind, Failure::Reallocate);
    EXPECT_EQ(heap.GetUsedBlockCount(), 1u);
    EXPECT_TRUE(HeapIsConsistent(heap, *layout));
}

// The heap a process pool uses: 64 KiB granules, so a header is a whole granule.
TEST_F(EngineHeapTest, LargeGranuleHeapCarvesBlocksAndTheWholeRest) {
    const uint64_t size = 4u << 20;
    memory = std::make_unique<HeapMemory>(size);
    ASSERT_TRUE(heap.Initialize(memory->data(), size, 16, 4, 16));
    Layout l(memory->data(), heap.GetHeapSize(), 16, 4, 16);
    EXPECT_EQ(l.header, 65536u);
    EXPECT_EQ(l.first, memory->data() + 65536);
    void* a = heap.AllocateAligned(1000000, 16, kGameTag);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(heap.GetBlockSize(a), 16u * 65536);
    const uint64_t rest = heap.GetLargestFreeSize();
    void* b = heap.AllocateAligned(rest, 16, kGameTag);  // exactly the rest: taken whole
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(heap.GetBlockSize(b), rest);
    EXPECT_EQ(heap.GetLargestFreeSize(), 0u);
    EXPECT_TRUE(HeapIsConsistent(heap, l));
}

// Random allocations, reallocations and frees; contents and every invariant are checked
// as it goes, and freeing everything gives back the one initial block.
TEST_F(EngineHeapTest, RandomizedRunKeepsEveryInvariant) {
    for (uint32_t classCount : {16u, 1u}) {
        Lay(1u << 20, 4, 4, classCount);
        std::mt19937 random(1234 + classCount);
        std::map<char*, std::pair<uint64_t, uint8_t>> live;  // address -> size, fill byte
        auto fill = [](char* p, uint64_t size, uint8_t value) { std::memset(p, value, size); };
        auto intact = [](char* p, uint64_t size, uint8_t value) {
            return std::all_of(p, p + size, [value](char b) { return uint8_t(b) == value; });
        };
        for (int step = 0; step < 20000; ++step) {
            const int action = static_cast<int>(random() % 10);
            if (action < 5 || live.empty()) {
                const uint64_t size = random() % 3000;
                const bool aligned = action == 4;
                const uint64_t alignment = uint64_t{32} << (random() % 8);
                char* p = static_cast<char*>(aligned ? heap.AllocateAligned(size, alignment, kGameTag)
                                                     : heap.Allocate(size, kGameTag));
                if (p == nullptr) continue;
                if (aligned) {
                    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
                }
                ASSERT_GE(heap.GetBlockSize(p), size);
                const uint8_t value = static_cast<uint8_t>(random());
                fill(p, size, value);
                ASSERT_TRUE(live.emplace(p, std::make_pair(size, value)).second);
            } else {
                auto it = live.begin();
                std::advance(it, random() % live.size());
                auto [p, entry] = *it;
                ASSERT_TRUE(intact(p, entry.first, entry.second)) << "step " << step;
                live.erase(it);
                if (action < 8) {
                    heap.Free(p);
                } else {
                    const uint64_t size = random() % 4000;
                    char* q = static_cast<char*>(heap.Reallocate(p, size, kGameTag));
                    if (q == nullptr) {
                        live.emplace(p, entry);
                        continue;
                    }
                    ASSERT_TRUE(intact(q, std::min(size, entry.first), entry.second));
                    fill(q, size, entry.second);
                    live.emplace(q, std::make_pair(size, entry.second));
                }
            }
            if (step % 500 == 0) {
                ASSERT_TRUE(HeapIsConsistent(heap, *layout)) << "step " << step;
            }
        }
        ASSERT_TRUE(HeapIsConsistent(heap, *layout));
        for (auto& [p, entry] : live) {
            ASSERT_TRUE(intact(p, entry.first, entry.second));
            heap.Free(p);
        }
        EXPECT_EQ(heap.GetUsedSize(), 0u);
        EXPECT_EQ(heap.GetLargestFreeSize(), heap.GetHeapSize() - 32);
        EXPECT_TRUE(HeapIsConsistent(heap, *layout));
    }
}

} // namespace

}  // namespace memory_allocator_test

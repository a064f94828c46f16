#pragma once
// The ten application heaps. All game-side memory comes from them: the process entry
// reserves the process pool, carves one block per heap out of it by kAppHeapSizes and
// lays each heap over its block; at exit it tears them down again.
//
//   GetAppHeap(0).Initialize(block, kAppHeapSizes[0], 0);       // process entry only
//   void* p = GetAppHeap(0).Allocate(256, SAllocTag{kGameRequester, 0, nullptr});
//   GetAppHeap(0).Free(p);
//   class CStage : public CMemoryBase<2> { ... };                // new/delete use heap 2
//   TeardownAppHeaps();                                           // process entry, at exit
//
// Each heap is a thread-safe front of one engine heap: every operation takes that heap's
// own mutex, forwards and returns the engine heap's answer. Calls on different heaps never
// wait for each other. The allocation-failure handler runs with the mutex held, so it must
// not call the heap that failed.

#include "engine/core/memory/memory_allocator.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

/// Number of application heaps; heap indices are 0..9.
inline constexpr int32_t kAppHeapCount = 10;
/// The stored index of a heap that is not set up.
inline constexpr int32_t kNoAppHeap = 10;
/// Requester number of the game's own allocations.
inline constexpr uint32_t kGameRequester = 48;

/// Block size of each application heap; heap 9 gets the rest of the pool (0 here).
inline constexpr uint64_t kAppHeapSizes[kAppHeapCount] = {
    71303168,    // 0: data tables, saves, game flow, storage, online game, commands, jobs
    52428800,    // 1: characters, their modules, moves, hits, character resources
    12582912,    // 2: battle setup and stage, gimmicks, movie playback
    7168000,     // 3: battle setup and the battle world
    22020096,    // 4: the UI framework, screens and HUD parts
    1228800,     // 5: game effect and sound managers
    1240465408,  // 6: the engine arena
    512000,      // 7: game states and their station modules
    6291456,     // 8: file system buffers, gimmicks, battle setup
    0,           // 9: the rest of the pool
};

/// An application heap: one engine heap behind the mutex of its heap index.
class CAppMemoryAllocator final : public jxgl::IMemoryAllocator {
public:
    /// Not set up (index kNoAppHeap): allocations fail, Free ignores its argument.
    constexpr CAppMemoryAllocator() = default;
    ~CAppMemoryAllocator() override = default;

    CAppMemoryAllocator(const CAppMemoryAllocator&) = delete;
    CAppMemoryAllocator& operator=(const CAppMemoryAllocator&) = delete;

    /// Claims `index` (0..9) and lays the engine heap over [base, base + size) with 16-byte
    /// granules, class shift 4 and 16 classes (1 class for heaps 6 and 9). False, with
    /// nothing changed, for an index out of range or claimed, a heap already set up, or a
    /// block the engine heap refuses. Main thread only, while no other thread uses heaps.
    bool Initialize(void* base, uint64_t size, int32_t index);
    /// Releases the claimed index, detaches the engine heap and stores kNoAppHeap. Nothing
    /// when the heap is not set up.
    void Teardown();
    /// 0..9 while set up, kNoAppHeap otherwise.
    int32_t GetIndex() const { return m_index.load(std::memory_order_acquire); }

    uint64_t GetLargestFreeSize() override;
    uint64_t GetUsedSizeByTag(uint16_t requester) override;
    uint64_t GetUsedSize() override;
    uint64_t GetHeapSize() override;
    void* Allocate(uint64_t size, const SAllocTag& tag) override;
    void* AllocateZeroed(uint64_t size, const SAllocTag& tag) override;
    void* AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag& tag) override;
    void* AllocateAlignedZeroed(uint64_t size, uint64_t alignment, const SAllocTag& tag) override;
    void* Reallocate(void* address, uint64_t size, const SAllocTag& tag) override;
    void* ReallocateAligned(void* address, uint64_t size, uint64_t alignment,
                            const SAllocTag& tag) override;
    void Free(void* address) override;
    uint32_t GetUsedBlockCount() override;
    uint64_t GetPeakUsedSize() override;
    uint64_t ResetPeakUsedSize() override;
    uint64_t GetBlockSize(const void* address) override;
    /// True: every operation runs under the heap's mutex.
    bool IsThreadSafe() override { return true; }
    SAllocTag* GetBlockTag(const void* address) override;
    /// Null: nothing asks an application heap for the heap below it.
    IMemoryAllocator* GetBaseAllocator() override { return nullptr; }
    /// The engine heap's answer (true), without the mutex.
    bool IsBlockAllocator() override { return m_heap.IsBlockAllocator(); }
    /// Whether `address` lies in the heap's block area, without the mutex.
    bool Contains(const void* address) override { return m_heap.Contains(address); }

private:
    template <class Operation>
    auto Forward(Operation&& operation);

    jxgl::CMemoryAllocator m_heap;
    // Written last by Initialize and first by Teardown (release), read before each call
    // (acquire): a caller that sees an index also sees the engine heap laid over its block.
    std::atomic<int32_t> m_index{kNoAppHeap};
};

/// Application heap `index` (0..9). Any other index answers a heap that is never set up
/// (logged), so a stray index fails allocations instead of touching memory.
CAppMemoryAllocator& GetAppHeap(int32_t index);

/// Tears down the ten heaps in index order (CAppMemoryAllocator::Teardown).
void TeardownAppHeaps();

/// The process memory pool the heaps are carved from.
struct SProcessPool {
    void* base = nullptr;
    uint64_t size = 0;
    /// At exit, with the pool still held: tears the heaps down, then releases the pool.
    ~SProcessPool();
};

/// The process pool record, zero until the process entry reserves the pool. Constructed on
/// first use from any thread; its exit handler releases a pool still held at exit.
SProcessPool& GetProcessPool();

/// Allocation mix-in: `new` of a class deriving CMemoryBase<N> takes its memory from
/// application heap N (requester kGameRequester) and `delete` gives it back. The forms are
/// non-throwing, so a `new` the heap cannot serve yields null without running the
/// constructor; callers check for null.
template <int32_t N>
class CMemoryBase {
    static_assert(N >= 0 && N < kAppHeapCount, "application heaps are 0..9");

public:
    static void* operator new(std::size_t size) noexcept {
        return GetAppHeap(N).Allocate(size, SAllocTag{kGameRequester, 0, nullptr});
    }
    static void* operator new(std::size_t size, std::align_val_t alignment) noexcept {
        return GetAppHeap(N).AllocateAligned(size, static_cast<uint64_t>(alignment),
                                             SAllocTag{kGameRequester, 0, nullptr});
    }
    static void operator delete(void* address) noexcept { GetAppHeap(N).Free(address); }
    static void operator delete(void* address, std::align_val_t) noexcept {
        GetAppHeap(N).Free(address);
    }
    /// Construction in place stays available to these classes.
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
};

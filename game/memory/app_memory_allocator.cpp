// The ten application heaps, their mutexes and claimed indices, and the process pool record.
// See app_memory_allocator.h for how the process entry and the game use them.

#include "game/memory/app_memory_allocator.h"

#include "platform/base/log.h"
#include "platform/os/system/memory_pool.h"

#include <mutex>
#include <string>

namespace {

// The heaps live in storage that is never destroyed: code that frees memory from an exit
// handler or a static destructor still finds a working (by then detached) heap.
union AppHeapSlot {
    constexpr AppHeapSlot() : heap() {}
    ~AppHeapSlot() {}
    CAppMemoryAllocator heap;
};

// Heaps 0..9, then the heap answered for a stray index.
constinit AppHeapSlot g_appHeaps[kAppHeapCount + 1];

// One ordinary mutex per heap index; constant-initialised, so usable before any code runs.
constinit std::mutex g_appHeapMutexes[kAppHeapCount];

// 1 while an index is claimed by a set-up heap.
constinit std::atomic<uint8_t> g_appHeapClaimed[kAppHeapCount] = {};

constexpr uint32_t kGranularityShift = 4;
constexpr uint32_t kClassShift = 4;

bool IsHeapIndex(int32_t index) { return index >= 0 && index < kAppHeapCount; }

uint32_t ClassCountOf(int32_t index) {
    // The engine arena and the rest-of-pool heap keep all free blocks on one list.
    return index == 6 || index == 9 ? 1 : 16;
}

void LogRefusal(const std::string& reason) {
    platform::Log(platform::LogLevel::Warning, "application heap: " + reason);
}

} // namespace

bool CAppMemoryAllocator::Initialize(void* base, uint64_t size, int32_t index) {
    if (!IsHeapIndex(index)) {
        LogRefusal("Initialize refused: index " + std::to_string(index) + " is not 0..9");
        return false;
    }
    if (this == &g_appHeaps[kAppHeapCount].heap) {
        LogRefusal("Initialize refused: the heap of a stray index is never set up");
        return false;
    }
    if (IsHeapIndex(GetIndex())) {
        // Laying a live heap over a new block would lose every block it holds.
        LogRefusal("Initialize refused: the heap already serves index " + std::to_string(GetIndex()));
        return false;
    }
    if (g_appHeapClaimed[index].exchange(1, std::memory_order_acq_rel) != 0) {
        LogRefusal("Initialize refused: index " + std::to_string(index) + " is already claimed");
        return false;
    }
    if (!m_heap.Initialize(base, size, kGranularityShift, kClassShift, ClassCountOf(index))) {
        g_appHeapClaimed[index].store(0, std::memory_order_release);
        return false;
    }
    m_index.store(index, std::memory_order_release);
    return true;
}

void CAppMemoryAllocator::Teardown() {
    const int32_t index = GetIndex();
    if (!IsHeapIndex(index)) return;
    // The mutex lets a call still in flight finish before the heap goes away.
    std::lock_guard<std::mutex> lock(g_appHeapMutexes[index]);
    g_appHeapClaimed[index].store(0, std::memory_order_release);
    m_heap.Detach();
    m_index.store(kNoAppHeap, std::memory_order_release);
}

// The index is read once, so the mutex released is always the one taken.
template <class Operation>
auto CAppMemoryAllocator::Forward(Operation&& operation) {
    const int32_t index = GetIndex();
    if (!IsHeapIndex(index)) return operation(m_heap);
    std::lock_guard<std::mutex> lock(g_appHeapMutexes[index]);
    return operation(m_heap);
}

uint64_t CAppMemoryAllocator::GetLargestFreeSize() {
    return Forward([](jxgl::CMemoryAllocator& heap) { return heap.GetLargestFreeSize(); });
}

uint64_t CAppMemoryAllocator::GetUsedSizeByTag(uint16_t requester) {
    return Forward([&](jxgl::CMemoryAllocator& heap) { return heap.GetUsedSizeByTag(requester); });
}

uint64_t CAppMemoryAllocator::GetUsedSize() {
    return Forward([](jxgl::CMemoryAllocator& heap) { return heap.GetUsedSize(); });
}

uint64_t CAppMemoryAllocator::GetHeapSize() {
    return Forward([](jxgl::CMemoryAllocator& heap) { return heap.GetHeapSize(); });
}

void* CAppMemoryAllocator::Allocate(uint64_t size, const SAllocTag& tag) {
    return Forward([&](jxgl::CMemoryAllocator& heap) { return heap.Allocate(size, tag); });
}

void* CAppMemoryAllocator::AllocateZeroed(uint64_t size, const SAllocTag& tag) {
    return Forward([&](jxgl::CMemoryAllocator& heap) { return heap.AllocateZeroed(size, tag); });
}

void* CAppMemoryAllocator::AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag& tag) {
    return Forward(
        [&](jxgl::CMemoryAllocator& heap) { return heap.AllocateAligned(size, alignment, tag); });
}

void* CAppMemoryAllocator::AllocateAlignedZeroed(uint64_t size, uint64_t alignment,
                                                 const SAllocTag& tag) {
    return Forward([&](jxgl::CMemoryAllocator& heap) {
        return heap.AllocateAlignedZeroed(size, alignment, tag);
    });
}

void* CAppMemoryAllocator::Reallocate(void* address, uint64_t size, const SAllocTag& tag) {
    return Forward(
        [&](jxgl::CMemoryAllocator& heap) { return heap.Reallocate(address, size, tag); });
}

void* CAppMemoryAllocator::ReallocateAligned(void* address, uint64_t size, uint64_t alignment,
                                             const SAllocTag& tag) {
    return Forward([&](jxgl::CMemoryAllocator& heap) {
        return heap.ReallocateAligned(address, size, alignment, tag);
    });
}

void CAppMemoryAllocator::Free(void* address) {
    Forward([&](jxgl::CMemoryAllocator& heap) { heap.Free(address); });
}

uint32_t CAppMemoryAllocator::GetUsedBlockCount() {
    return Forward([](jxgl::CMemoryAllocator& heap) { return heap.GetUsedBlockCount(); });
}

uint64_t CAppMemoryAllocator::GetPeakUsedSize() {
    return Forward([](jxgl::CMemoryAllocator& heap) { return heap.GetPeakUsedSize(); });
}

uint64_t CAppMemoryAllocator::ResetPeakUsedSize() {
    return Forward([](jxgl::CMemoryAllocator& heap) { return heap.ResetPeakUsedSize(); });
}

uint64_t CAppMemoryAllocator::GetBlockSize(const void* address) {
    return Forward([&](jxgl::CMemoryAllocator& heap) { return heap.GetBlockSize(address); });
}

SAllocTag* CAppMemoryAllocator::GetBlockTag(const void* address) {
    return Forward([&](jxgl::CMemoryAllocator& heap) { return heap.GetBlockTag(address); });
}

CAppMemoryAllocator& GetAppHeap(int32_t index) {
    if (IsHeapIndex(index)) return g_appHeaps[index].heap;
    LogRefusal("no heap has index " + std::to_string(index));
    return g_appHeaps[kAppHeapCount].heap;
}

void TeardownAppHeaps() {
    for (int32_t i = 0; i < kAppHeapCount; ++i) g_appHeaps[i].heap.Teardown();
}

SProcessPool::~SProcessPool() {
    if (base == nullptr) return;
    // Exit with the pool still held: no heap may keep pointing into memory given back.
    TeardownAppHeaps();
    platform::os::ReleaseMemoryPool(base, size);
    base = nullptr;
    size = 0;
}

SProcessPool& GetProcessPool() {
    static SProcessPool pool;
    return pool;
}

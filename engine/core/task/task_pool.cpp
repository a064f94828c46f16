// CTaskPool: per-worker free lists of task memory, the shared depot between them, and the
// plain allocator operations over the scheduler's allocator.

#include "engine/core/task/task_pool.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/task/task.h"
#include "platform/base/log.h"

#include <atomic>
#include <cstring>

namespace quon {

namespace {

constexpr std::uint32_t kDepotLockBit = 0x80000000u;
// A pool block's head carries this, so a pointer the pool never made is refused.
constexpr std::uint32_t kTaskPoolCheck = 0x7A5C0B1Du;
// The class of a block served by the backing allocator directly.
constexpr std::uint32_t kUncachedClass = kTaskPoolClassCount;
constexpr SAllocTag kTaskPoolTag{kTaskAllocRequester, 0, nullptr};

thread_local constinit CTaskPool* t_currentTaskPool = nullptr;

// Blocks ahead whose task line the pool fetches for writing: a line another worker wrote
// last takes longer than one task's making to arrive.
constexpr std::uint32_t kPrefetchAhead = 4;

// Fetches a line in the state that lets this worker write it (a plain prefetch brings a line
// another worker wrote as shared, and the write then waits for that worker again).
inline void PrefetchForWrite(const void* address) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address, 1);
#endif
}

STaskPoolBlock* HeadOf(const void* address) {
    return reinterpret_cast<STaskPoolBlock*>(const_cast<char*>(static_cast<const char*>(address)) -
                                             sizeof(STaskPoolBlock));
}

// Gives a block's memory back to the allocator it came from.
void FreeBlockMemory(jxgl::IMemoryAllocator* backing, const STaskPoolBlock* head) { backing->Free(head->start); }

constexpr std::uint64_t kCacheLine = 64;
// The bytes a block of each class takes from the backing allocator: a line for the head,
// which sits at its end, then the task's own whole lines. The task starts a line, so a small
// task lies on one line (the one its maker and its runner both write), and the head's line
// is written once, when the block is made: frees on other workers only read it.
constexpr std::uint64_t LineBlockSize(std::uint32_t classIndex) {
    return kCacheLine + (CTaskPool::kClassSizes[classIndex] + kCacheLine - 1) / kCacheLine * kCacheLine;
}
constexpr std::uint64_t kHeadOffset = kCacheLine - sizeof(STaskPoolBlock);
static_assert(kTaskPoolClassCount == 4, "one line size per class below");
constexpr std::uint64_t kLineBlockSizes[kTaskPoolClassCount] = {LineBlockSize(0), LineBlockSize(1), LineBlockSize(2),
                                                                 LineBlockSize(3)};

std::uint32_t TaskPoolClassOf(std::uint64_t size) {
    for (std::uint32_t c = 0; c < kTaskPoolClassCount; ++c) {
        if (size <= CTaskPool::kClassSizes[c]) return c;
    }
    return kUncachedClass;
}

} // namespace

static_assert(sizeof(STaskPoolBlock) == 16, "the head keeps a block 16-byte aligned");

void CTaskPool::Attach(jxgl::IMemoryAllocator* backing, STaskPoolDepot* depot) {
    m_backing = backing;
    m_depot = depot;
}

void CTaskPool::SetCurrent(CTaskPool* pool) { t_currentTaskPool = pool; }

CTaskPool* CTaskPool::Current() { return t_currentTaskPool; }

void CTaskPool::Release() {
    for (std::uint32_t c = 0; c < kTaskPoolClassCount; ++c) {
        for (std::uint32_t i = 0; i < m_counts[c]; ++i) FreeBlockMemory(m_backing, m_lists[c][i]);
        m_counts[c] = 0;
    }
    if (m_spare != nullptr) m_backing->Free(m_spare);
    m_spare = nullptr;
}

void CTaskPool::ReleaseDepot(STaskPoolDepot& depot, jxgl::IMemoryAllocator* backing) {
    for (std::uint32_t c = 0; c < kTaskPoolClassCount; ++c) {
        while (STaskPoolMagazine* magazine = depot.lists[c]) {
            depot.lists[c] = magazine->next;
            for (std::uint32_t i = 0; i < magazine->count; ++i) FreeBlockMemory(backing, magazine->blocks[i]);
            backing->Free(magazine);
        }
        depot.counts[c] = 0;
    }
    while (STaskPoolMagazine* magazine = depot.empty) {
        depot.empty = magazine->next;
        backing->Free(magazine);
    }
}

std::uint32_t CTaskPool::GetCachedCount() const {
    std::uint32_t count = 0;
    for (std::uint32_t c : m_counts) count += c;
    return count;
}

void* CTaskPool::AllocateUncached(std::uint64_t size, std::uint64_t alignment, const SAllocTag& tag) {
    if (m_backing == nullptr || size > UINT64_MAX / 2) return nullptr;
    // A larger alignment is met by the head's own: the head fills the 16 bytes before the
    // block, so the block starts `alignment` bytes into an `alignment`-aligned allocation.
    const std::uint64_t lead = alignment > sizeof(STaskPoolBlock) ? alignment : sizeof(STaskPoolBlock);
    void* memory = alignment > 16 ? m_backing->AllocateAligned(size + lead, alignment, tag)
                                  : m_backing->AllocateAligned(size + lead, 16, tag);
    if (memory == nullptr) return nullptr;
    char* start = static_cast<char*>(memory) + lead;
    STaskPoolBlock* head = HeadOf(start);
    head->start = memory;  // where the allocation begins
    head->classIndex = kUncachedClass;
    head->check = kTaskPoolCheck;
    return start;
}

bool CTaskPool::Refill(std::uint32_t classIndex) {
    if (m_depot == nullptr) return false;
    // A hint read without the lock (checked again locked), so the list heads are written
    // and hinted at as atomics.
    if (std::atomic_ref<STaskPoolMagazine*>(m_depot->lists[classIndex]).load(std::memory_order_relaxed) == nullptr)
        return false;
    AcquireBitLock(m_depot->lock, kDepotLockBit);
    STaskPoolMagazine* magazine = m_depot->lists[classIndex];
    if (magazine != nullptr) {
        std::atomic_ref<STaskPoolMagazine*>(m_depot->lists[classIndex]).store(magazine->next, std::memory_order_relaxed);
        m_depot->counts[classIndex] -= magazine->count;
    }
    ReleaseBitLock(m_depot->lock, kDepotLockBit);
    if (magazine == nullptr) return false;
    // Only called on an empty list: the magazine's blocks become the list.
    const std::uint32_t count = magazine->count;
    for (std::uint32_t i = 0; i < count; ++i) m_lists[classIndex][i] = magazine->blocks[i];
    m_counts[classIndex] = count;
    // The blocks taken before the prefetch of AllocateAligned reaches them.
    for (std::uint32_t i = count > kPrefetchAhead ? count - kPrefetchAhead : 0; i < count; ++i) {
        PrefetchForWrite(m_lists[classIndex][i] + 1);
    }
    PutEmptyMagazine(magazine);
    return count != 0;
}

STaskPoolMagazine* CTaskPool::TakeDepotMagazine(STaskPoolDepot& depot, jxgl::IMemoryAllocator* backing) {
    STaskPoolMagazine* magazine = nullptr;
    if (std::atomic_ref<STaskPoolMagazine*>(depot.empty).load(std::memory_order_relaxed) != nullptr) {
        AcquireBitLock(depot.lock, kDepotLockBit);
        magazine = depot.empty;
        if (magazine != nullptr) std::atomic_ref<STaskPoolMagazine*>(depot.empty).store(magazine->next, std::memory_order_relaxed);
        ReleaseBitLock(depot.lock, kDepotLockBit);
    }
    if (magazine == nullptr && backing != nullptr) {
        magazine = static_cast<STaskPoolMagazine*>(
            backing->AllocateAligned(sizeof(STaskPoolMagazine), kCacheLine, kTaskPoolTag));
    }
    if (magazine != nullptr) magazine->count = 0;
    return magazine;
}

STaskPoolMagazine* CTaskPool::TakeEmptyMagazine() {
    STaskPoolMagazine* spare = m_spare;
    if (spare == nullptr) return TakeDepotMagazine(*m_depot, m_backing);
    m_spare = nullptr;
    return spare;
}

void CTaskPool::PutEmptyMagazine(STaskPoolMagazine* magazine) {
    magazine->count = 0;
    if (m_spare == nullptr) {
        m_spare = magazine;
        return;
    }
    AcquireBitLock(m_depot->lock, kDepotLockBit);
    magazine->next = m_depot->empty;
    std::atomic_ref<STaskPoolMagazine*>(m_depot->empty).store(magazine, std::memory_order_relaxed);
    ReleaseBitLock(m_depot->lock, kDepotLockBit);
}

void CTaskPool::Push(std::uint32_t classIndex, STaskPoolBlock* block) {
    std::uint32_t& count = m_counts[classIndex];
    m_lists[classIndex][count] = block;
    if (++count < 2 * kBatch) return;
    // Too many here: the oldest batch goes to the depot for the workers that make tasks.
    STaskPoolBlock** list = m_lists[classIndex];
    STaskPoolMagazine* magazine = TakeEmptyMagazine();
    if (magazine == nullptr) {
        // No memory for a magazine: the batch goes back to the backing allocator instead.
        for (std::uint32_t i = 0; i < kBatch; ++i) FreeBlockMemory(m_backing, list[i]);
    } else {
        for (std::uint32_t i = 0; i < kBatch; ++i) magazine->blocks[i] = list[i];
        magazine->count = kBatch;
        PushMagazine(*m_depot, classIndex, magazine);
    }
    for (std::uint32_t i = kBatch; i < count; ++i) list[i - kBatch] = list[i];
    count -= kBatch;
}

void CTaskPool::PushMagazine(STaskPoolDepot& depot, std::uint32_t classIndex, STaskPoolMagazine* magazine) {
    AcquireBitLock(depot.lock, kDepotLockBit);
    magazine->next = depot.lists[classIndex];
    std::atomic_ref<STaskPoolMagazine*>(depot.lists[classIndex]).store(magazine, std::memory_order_relaxed);
    depot.counts[classIndex] += magazine->count;
    ReleaseBitLock(depot.lock, kDepotLockBit);
}

void* CTaskPool::Allocate(std::uint64_t size, const SAllocTag& tag) { return AllocateAligned(size, 16, tag); }

void* CTaskPool::AllocateAligned(std::uint64_t size, std::uint64_t alignment, const SAllocTag& tag) {
    const std::uint32_t classIndex = TaskPoolClassOf(size);
    if (classIndex == kUncachedClass || alignment > 16 || t_currentTaskPool != this) {
        return AllocateUncached(size, alignment, tag);
    }
    if (m_counts[classIndex] == 0 && !Refill(classIndex)) {
        if (m_backing == nullptr) return nullptr;
        // Whole cache lines of its own: a task runs and is freed on one worker while its
        // maker builds the next one, and a line shared by two blocks would move between them.
        void* memory = m_backing->AllocateAligned(kLineBlockSizes[classIndex], kCacheLine, kTaskPoolTag);
        if (memory == nullptr) return nullptr;
        STaskPoolBlock* head = reinterpret_cast<STaskPoolBlock*>(static_cast<char*>(memory) + kHeadOffset);
        head->start = memory;
        head->classIndex = classIndex;
        head->check = kTaskPoolCheck;
        return head + 1;
    }
    std::uint32_t& count = m_counts[classIndex];
    STaskPoolBlock* head = m_lists[classIndex][--count];
    // The coming tasks were most likely run on other workers: start bringing the first line
    // of the one made kPrefetchAhead tasks from now here, to be written, so the miss is
    // over when its maker writes it.
    if (count >= kPrefetchAhead) PrefetchForWrite(m_lists[classIndex][count - kPrefetchAhead] + 1);
    return head + 1;
}

void* CTaskPool::Reallocate(void* address, std::uint64_t size, const SAllocTag& tag) {
    return ReallocateAligned(address, size, 16, tag);
}

void* CTaskPool::ReallocateAligned(void* address, std::uint64_t size, std::uint64_t alignment, const SAllocTag& tag) {
    if (address == nullptr) return AllocateAligned(size, alignment, tag);
    const std::uint64_t old = GetBlockSize(address);
    if (old == 0) return nullptr;  // not a block of this pool
    void* moved = AllocateAligned(size, alignment, tag);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, address, old < size ? old : size);
    Free(address);
    return moved;
}

void CTaskPool::Free(void* address) {
    if (address == nullptr) return;
    STaskPoolBlock* head = HeadOf(address);
    if (head->check != kTaskPoolCheck || head->classIndex > kUncachedClass) {
        platform::Log(platform::LogLevel::Warning, "task pool: free of a block no pool made ignored");
        return;
    }
    if (head->classIndex == kUncachedClass || m_depot == nullptr) {
        // Uncached, or a pool never attached: the block goes straight back.
        FreeBlockMemory(m_backing, head);
        return;
    }
    CTaskPool* current = t_currentTaskPool;
    if (current != nullptr && current->m_depot == m_depot) {
        current->Push(head->classIndex, head);
        return;
    }
    // Off the scheduler's workers: straight to the depot, as a batch of one (or back to the
    // backing allocator when not even a magazine can be had).
    STaskPoolMagazine* magazine = TakeDepotMagazine(*m_depot, m_backing);
    if (magazine == nullptr) {
        FreeBlockMemory(m_backing, head);
        return;
    }
    magazine->blocks[0] = head;
    magazine->count = 1;
    PushMagazine(*m_depot, head->classIndex, magazine);
}

std::uint64_t CTaskPool::GetBlockSize(const void* address) {
    if (address == nullptr) return 0;
    const STaskPoolBlock* head = HeadOf(address);
    if (head->check != kTaskPoolCheck || head->classIndex > kUncachedClass) return 0;
    if (head->classIndex < kUncachedClass) return kClassSizes[head->classIndex];
    const std::uint64_t whole = m_backing->GetBlockSize(head->start);
    const std::uint64_t lead = static_cast<std::uint64_t>(static_cast<const char*>(address) -
                                                          reinterpret_cast<const char*>(head->start));
    return whole > lead ? whole - lead : 0;
}

SAllocTag* CTaskPool::GetBlockTag(const void* address) {
    if (address == nullptr) return nullptr;
    const STaskPoolBlock* head = HeadOf(address);
    if (head->check != kTaskPoolCheck) return nullptr;
    return m_backing->GetBlockTag(head->start);
}

bool CTaskPool::Contains(const void* address) { return m_backing != nullptr && m_backing->Contains(address); }

std::uint64_t CTaskPool::GetLargestFreeSize() { return m_backing != nullptr ? m_backing->GetLargestFreeSize() : 0; }
std::uint64_t CTaskPool::GetUsedSizeByTag(std::uint16_t requester) {
    return m_backing != nullptr ? m_backing->GetUsedSizeByTag(requester) : 0;
}
std::uint64_t CTaskPool::GetUsedSize() { return m_backing != nullptr ? m_backing->GetUsedSize() : 0; }
std::uint64_t CTaskPool::GetHeapSize() { return m_backing != nullptr ? m_backing->GetHeapSize() : 0; }
std::uint32_t CTaskPool::GetUsedBlockCount() { return m_backing != nullptr ? m_backing->GetUsedBlockCount() : 0; }
std::uint64_t CTaskPool::GetPeakUsedSize() { return m_backing != nullptr ? m_backing->GetPeakUsedSize() : 0; }
std::uint64_t CTaskPool::ResetPeakUsedSize() { return m_backing != nullptr ? m_backing->ResetPeakUsedSize() : 0; }

} // namespace quon

#include "engine/sound/core/library_heap.h"

#include <bit>
#include <cstring>
#include <new>

namespace quon {
namespace library_heap {

constexpr std::uint32_t kHeader = sizeof(Jxsl2HeapBlock);
constexpr std::uint32_t kMinimumRemainder = 64;

std::uintptr_t AlignUp(std::uintptr_t value, std::uintptr_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }
std::uintptr_t AlignDown(std::uintptr_t value, std::uintptr_t alignment) { return value & ~(alignment - 1); }
std::byte* Bytes(void* p) { return static_cast<std::byte*>(p); }
std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

void WriteHeader(Jxsl2HeapBlock* block, void* heap, std::uint32_t size) {
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    block->self = block;
    block->heap = heap;
    block->size = size;
}

} // namespace library_heap

Jxsl2Heap* Jxsl2Heap::Construct(void* memory, std::uint32_t size) {
    using namespace library_heap;
    static_assert(sizeof(Jxsl2Heap) <= kJxsl2HeapObjectReserve, "the heap object must fit before its first block");
    if (memory == nullptr) return nullptr;
    const std::uintptr_t start = Address(memory);
    const std::uintptr_t end = start + size;
    const std::uintptr_t object = AlignUp(start, 8);
    if (object + sizeof(Jxsl2Heap) > end) return nullptr;
    auto* heap = new (reinterpret_cast<void*>(object)) Jxsl2Heap(memory, size);
    const std::uintptr_t first = AlignUp(object + kJxsl2HeapObjectReserve, 8);
    // A block needs room for its header and one aligned word; a smaller rest is no block.
    if (first + kHeader + 8 <= end) {
        auto* block = reinterpret_cast<Jxsl2HeapBlock*>(first);
        WriteHeader(block, heap, static_cast<std::uint32_t>(end - first));
        heap->m_freeHead = heap->m_freeTail = block;
        heap->m_freeCount = 1;
        heap->m_freeBytes = block->size;
    }
    return heap;
}

void Jxsl2Heap::UnlinkFree(Jxsl2HeapBlock* block) {
    (block->prev != nullptr ? block->prev->next : m_freeHead) = block->next;
    (block->next != nullptr ? block->next->prev : m_freeTail) = block->prev;
    block->prev = block->next = nullptr;
    --m_freeCount;
    m_freeBytes -= block->size;
}

Jxsl2HeapBlock* Jxsl2Heap::Split(Jxsl2HeapBlock* block, std::uint32_t at) {
    auto* upper = reinterpret_cast<Jxsl2HeapBlock*>(library_heap::Bytes(block) + at);
    library_heap::WriteHeader(upper, this, block->size - at);
    block->size = at;
    upper->prev = block;
    upper->next = block->next;
    (block->next != nullptr ? block->next->prev : m_freeTail) = upper;
    block->next = upper;
    ++m_freeCount;
    return upper;
}

void* Jxsl2Heap::Take(Jxsl2HeapBlock* block, std::byte* user, std::uint32_t size) {
    UnlinkFree(block);
    block->userOffset = static_cast<std::uint32_t>(user - library_heap::Bytes(block));
    block->requested = size;
    std::memcpy(user - 4, &block->userOffset, 4);
    block->prev = m_usedTail;
    block->next = nullptr;
    (m_usedTail != nullptr ? m_usedTail->next : m_usedHead) = block;
    m_usedTail = block;
    ++m_usedCount;
    m_usedBytes += block->size;
    return user;
}

void* Jxsl2Heap::Alloc(std::uint32_t size, std::uint32_t alignment, bool bottomUp, std::int32_t* result) {
    using namespace library_heap;
    Jxsl2Locked held(m_lock);
    if (size == 0) {
        if (result != nullptr) *result = -1;
        return nullptr;
    }
    std::uintptr_t align = alignment < 8 ? 8 : std::bit_ceil(alignment);
    if (bottomUp) {
        for (Jxsl2HeapBlock* block = m_freeHead; block != nullptr; block = block->next) {
            const std::uintptr_t start = Address(block);
            const std::uintptr_t blockEnd = start + block->size;
            const std::uintptr_t user = AlignUp(start + kHeader, align);
            if (user > blockEnd || blockEnd - user < size) continue;
            const std::uintptr_t end = AlignUp(user + size, align);
            if (end + kMinimumRemainder <= blockEnd) Split(block, static_cast<std::uint32_t>(end - start));
            if (result != nullptr) *result = 0;
            return Take(block, reinterpret_cast<std::byte*>(user), size);
        }
    } else {
        for (Jxsl2HeapBlock* block = m_freeTail; block != nullptr; block = block->prev) {
            const std::uintptr_t start = Address(block);
            const std::uintptr_t blockEnd = start + block->size;
            if (blockEnd - start < size) continue;
            const std::uintptr_t user = AlignDown(blockEnd - size, align);
            if (user < start + kHeader) continue;
            const std::uintptr_t header = user - kHeader;
            Jxsl2HeapBlock* chosen = block;
            if (header - start >= kMinimumRemainder) chosen = Split(block, static_cast<std::uint32_t>(header - start));
            if (result != nullptr) *result = 0;
            return Take(chosen, reinterpret_cast<std::byte*>(user), size);
        }
    }
    ++m_failed;
    if (result != nullptr) *result = -51;
    return nullptr;
}

Jxsl2HeapBlock* Jxsl2Heap::LiveBlock(const void* memory) const {
    using namespace library_heap;
    const std::uintptr_t p = Address(memory);
    // Only pointers inside this heap's blocks are read at all: a foreign or wild pointer is
    // refused before its offset word is touched.
    const std::uintptr_t low = Address(this) + kJxsl2HeapObjectReserve + kHeader;
    const std::uintptr_t high = Address(m_region) + m_regionSize;
    if (p < 4 || (p & 7u) != 0 || p < low || p > high) return nullptr;
    std::uint32_t offset = 0;
    std::memcpy(&offset, reinterpret_cast<const void*>(p - 4), 4);
    if (offset < kHeader || offset > p - Address(this)) return nullptr;
    const std::uintptr_t header = p - offset;
    if ((header & 7u) != 0 || header < Address(this) + kJxsl2HeapObjectReserve) return nullptr;
    auto* block = reinterpret_cast<Jxsl2HeapBlock*>(header);
    if (block->self != block || block->heap != this || block->userOffset != offset || block->requested == 0) {
        return nullptr;
    }
    return block;
}

void Jxsl2Heap::InsertFree(Jxsl2HeapBlock* block) {
    using namespace library_heap;
    block->requested = 0;
    block->prev = block->next = nullptr;
    auto endOf = [](Jxsl2HeapBlock* b) { return Address(b) + b->size; };
    Jxsl2HeapBlock* after = m_freeHead;
    while (after != nullptr && Address(after) < Address(block)) after = after->next;
    Jxsl2HeapBlock* before = after != nullptr ? after->prev : m_freeTail;
    ++m_freeCount;
    m_freeBytes += block->size;
    block->prev = before;
    block->next = after;
    (before != nullptr ? before->next : m_freeHead) = block;
    (after != nullptr ? after->prev : m_freeTail) = block;
    // Merge with the neighbour above, then with the one below.
    if (after != nullptr && endOf(block) == Address(after)) {
        block->size += after->size;
        block->next = after->next;
        (after->next != nullptr ? after->next->prev : m_freeTail) = block;
        after->self = nullptr;
        --m_freeCount;
    }
    if (before != nullptr && endOf(before) == Address(block)) {
        before->size += block->size;
        before->next = block->next;
        (block->next != nullptr ? block->next->prev : m_freeTail) = before;
        block->self = nullptr;
        --m_freeCount;
    }
}

std::int32_t Jxsl2Heap::Free(void* memory) {
    Jxsl2Locked held(m_lock);
    Jxsl2HeapBlock* block = LiveBlock(memory);
    if (block == nullptr) return -1;
    (block->prev != nullptr ? block->prev->next : m_usedHead) = block->next;
    (block->next != nullptr ? block->next->prev : m_usedTail) = block->prev;
    --m_usedCount;
    m_usedBytes -= block->size;
    InsertFree(block);
    return 0;
}

std::uint32_t Jxsl2Heap::GetAllocSize(const void* memory) {
    Jxsl2Locked held(m_lock);
    const Jxsl2HeapBlock* block = LiveBlock(memory);
    return block != nullptr ? block->requested : 0;
}

std::int32_t Jxsl2Heap::GetStatistics(Jxsl2AllocatorStatistics& statistics) {
    Jxsl2Locked held(m_lock);
    statistics = {m_regionSize, m_usedBytes, m_freeBytes, m_usedCount, m_freeCount, m_failed};
    return 0;
}

} // namespace quon

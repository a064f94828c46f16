#pragma once
// The boundary-tagged block list the engine heap (CMemoryAllocator, under either of its
// size-class rules, so CLargeClassMemoryAllocator too) keeps over its memory: the block
// header, the size-class free lists, carving a request out of a free block and merging a
// freed block with its neighbours. How a block is filed (ClassOf) and how the lists are
// searched stay with the heap.
//
// Heap gives HeapBlockList<Heap> (a friend) these members: m_heads (one list head per
// class), m_headerSize, m_end (first byte after the block area), m_hint (every class above
// it is empty), m_used, m_peakUsed and ClassOf(payload).
//
//   using List = HeapBlockList<CMemoryAllocator>;
//   if (void* payload = List::TakeFirstFit(*this, m_heads[c], request, tag)) return payload;
//   ...
//   List::Release(*this, UsedBlockAt(address));

#include "engine/core/memory/memory_allocator.h"

#include <algorithm>
#include <cstdint>

namespace jxgl {

/// The header in front of every block, free or used (32 bytes).
struct SHeapBlockHeader {
    struct Links {
        SHeapBlockHeader* previous;
        SHeapBlockHeader* next;
    };
    SHeapBlockHeader* previous;  // the block physically before this one; null for the first
    int64_t size;                // payload bytes; negated while the block is used
    union {
        Links links;             // free: neighbours in the size-class list
        SAllocTag tag;           // used: the requester's tag
    };

    bool IsFree() const { return size >= 0; }
    uint64_t Payload() const {
        return size >= 0 ? static_cast<uint64_t>(size) : 0 - static_cast<uint64_t>(size);
    }
};

static_assert(sizeof(SAllocTag) == 16 && sizeof(SHeapBlockHeader) == 32, "a header is 32 bytes");

/// Rounds `address` up to `alignment` (a power of two); false when that would wrap.
inline bool AlignHeapAddress(uintptr_t address, uint64_t alignment, uintptr_t& aligned) {
    if (address > UINTPTR_MAX - (alignment - 1)) return false;
    aligned = (address + (alignment - 1)) & ~static_cast<uintptr_t>(alignment - 1);
    return true;
}

/// The list operations shared by the engine heaps (see the file comment).
template <class Heap>
struct HeapBlockList {
    using Block = SHeapBlockHeader;

    /// The block physically after `block` (m_end after the last).
    static Block* NextOf(const Heap& heap, Block* block) {
        return reinterpret_cast<Block*>(reinterpret_cast<char*>(block) + heap.m_headerSize + block->Payload());
    }

    /// Files free `block` at the head of its class list and raises the hint to it.
    static void PushFree(Heap& heap, Block* block) {
        const uint32_t c = heap.ClassOf(block->Payload());
        block->links.previous = nullptr;
        block->links.next = heap.m_heads[c];
        if (heap.m_heads[c] != nullptr) heap.m_heads[c]->links.previous = block;
        heap.m_heads[c] = block;
        if (c > heap.m_hint) heap.m_hint = c;
    }

    /// Takes the first block of the list starting at `first` that holds `request` bytes;
    /// null when none does.
    static void* TakeFirstFit(Heap& heap, Block* first, uint64_t request, const SAllocTag& tag) {
        for (Block* block = first; block != nullptr; block = block->links.next) {
            if (block->Payload() >= request) {
                Unlink(heap, block);
                return TakeBlock(heap, block, request, tag);
            }
        }
        return nullptr;
    }

    /// As TakeFirstFit, for a payload that starts on `alignment` (a power of two above the
    /// granule); a front piece cut off to reach the boundary stays free.
    static void* TakeFirstAligned(Heap& heap, Block* first, uint64_t request, uint64_t alignment,
                                  const SAllocTag& tag) {
        for (Block* block = first; block != nullptr; block = block->links.next) {
            if (void* payload = TakeAligned(heap, block, request, alignment, tag)) return payload;
        }
        return nullptr;
    }

    /// Frees used `block`: merges it with free neighbours on both sides and files the result.
    static void Release(Heap& heap, Block* block) {
        const uint64_t payload = block->Payload();
        heap.m_used -= payload;
        // A swallowed header still reads as free, so a second Free of it is refused.
        block->size = static_cast<int64_t>(payload);
        Block* merged = block;
        Block* previous = block->previous;
        if (previous != nullptr && previous->IsFree()) {
            Unlink(heap, previous);
            previous->size += static_cast<int64_t>(heap.m_headerSize + payload);
            LinkNext(heap, previous);
            merged = previous;
        }
        Block* next = NextOf(heap, merged);
        if (reinterpret_cast<char*>(next) < heap.m_end && next->IsFree()) {
            Unlink(heap, next);
            merged->size += static_cast<int64_t>(next->Payload() + heap.m_headerSize);
            LinkNext(heap, merged);
        }
        PushFree(heap, merged);
    }

private:
    // Takes free `block` off its list; its size still has the value it was filed under.
    static void Unlink(Heap& heap, Block* block) {
        if (block->links.previous != nullptr) {
            block->links.previous->links.next = block->links.next;
        } else {
            heap.m_heads[heap.ClassOf(block->Payload())] = block->links.next;
        }
        if (block->links.next != nullptr) block->links.next->links.previous = block->links.previous;
    }

    // `block` is free, on no list, and holds at least `request` bytes: marks it used with
    // `tag` and returns its payload. The tail beyond the request becomes a free block unless
    // it could not hold any payload.
    static void* TakeBlock(Heap& heap, Block* block, uint64_t request, const SAllocTag& tag) {
        const uint64_t payload = block->Payload();
        if (payload > heap.m_headerSize + request) {
            auto* rest = reinterpret_cast<Block*>(reinterpret_cast<char*>(block) + heap.m_headerSize + request);
            rest->previous = block;
            rest->size = static_cast<int64_t>(payload - heap.m_headerSize - request);
            LinkNext(heap, rest);
            PushFree(heap, rest);
            block->size = -static_cast<int64_t>(request);
        } else {
            block->size = -static_cast<int64_t>(payload);
        }
        heap.m_used += block->Payload();
        heap.m_peakUsed = std::max(heap.m_peakUsed, heap.m_used);
        block->tag = tag;
        return reinterpret_cast<char*>(block) + heap.m_headerSize;
    }

    // Carves `request` bytes aligned as TakeFirstAligned asks out of free, listed `block`;
    // null (nothing changed) when the block cannot hold them.
    static void* TakeAligned(Heap& heap, Block* block, uint64_t request, uint64_t alignment, const SAllocTag& tag) {
        const uint64_t payload = block->Payload();
        if (payload < request) return nullptr;
        const uint64_t header = heap.m_headerSize;
        const uintptr_t start = reinterpret_cast<uintptr_t>(block);
        uintptr_t aligned = 0;
        if (!AlignHeapAddress(start + header, alignment, aligned)) return nullptr;
        uint64_t gap = aligned - header - start;
        // A front piece must hold at least a header; otherwise skip to the next boundary.
        if (gap > 0 && gap < header) {
            if (!AlignHeapAddress(start + 2 * header, alignment, aligned)) return nullptr;
            gap = aligned - header - start;
        }
        if (gap > payload || payload - gap < header + request) return nullptr;

        Unlink(heap, block);
        if (gap > 0) {
            auto* moved = reinterpret_cast<Block*>(reinterpret_cast<char*>(block) + gap);
            moved->previous = block;
            moved->size = static_cast<int64_t>(payload - gap);
            block->size = static_cast<int64_t>(gap - header);
            PushFree(heap, block);
            LinkNext(heap, moved);
            block = moved;
        }
        return TakeBlock(heap, block, request, tag);
    }

    // Points the block after `block` (if any) back at it.
    static void LinkNext(const Heap& heap, Block* block) {
        Block* after = NextOf(heap, block);
        if (reinterpret_cast<char*>(after) < heap.m_end) after->previous = block;
    }
};

}  // namespace jxgl

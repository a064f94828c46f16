#pragma once
// The memory a layout carves its objects from.
//
// A layout lives in one CLayoutMemoryBlock: a counted bump region whose payload follows the
// block object in the same allocation. SLayoutMemory hands out ranges of that payload one after
// the other; every object carved from it adds a reference to the block, so the block outlives
// the layout and every object in it. Once a request does not fit, the memory source switches
// for good to its fallback heap (mode 1). Objects remember the mode of their allocation and
// hand it back to Free.
//
//   CLayoutMemoryBlock* block = CLayoutMemoryBlock::Create(&heap, 4096, 16);
//   SLayoutMemory memory;
//   memory.Init(block, &heap);      // mode 0, one reference of its own
//   block->Release();               // the memory source keeps the block alive
//   const int32_t mode = memory.Mode();
//   void* p = memory.AllocateAligned(64, 16, tag);
//   memory.Free(p, mode);
//   memory.Release();

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl::scl {

/// A counted bump region; the object and its payload are one allocation from `heap`.
class CLayoutMemoryBlock final : public jxgl::CResource {
public:
    /// A block with one reference holding at least `size` bytes at `alignment` (not 0), or
    /// null when the rounded total is 0 or the heap has no room.
    static CLayoutMemoryBlock* Create(IMemoryAllocator* heap, uint64_t size, uint64_t alignment);

    /// Runs the destructor and returns the allocation to the heap it came from.
    void OnFinalRelease() override;

    /// First byte of the payload.
    unsigned char* PayloadStart() const { return m_payloadStart; }
    /// Payload bytes (a multiple of the alignment).
    uint32_t PayloadSize() const { return m_payloadSize; }
    /// Bytes carved so far.
    uint64_t Used() const { return m_used; }
    /// Whether `address` lies inside the payload.
    bool Contains(const void* address) const;

private:
    friend struct SLayoutMemory;
    friend struct SLayoutMemoryReturn;
    CLayoutMemoryBlock() = default;

    unsigned char* m_base = nullptr;
    uint64_t m_used = 0;
    uint64_t m_capacity = 0;
    IMemoryAllocator* m_heap = nullptr;
    unsigned char* m_payloadStart = nullptr;
    uint32_t m_payloadSize = 0;
};

/// How one allocation of a memory source goes back, captured before its object is destroyed
/// (the memory source itself may be gone by the time the memory is returned).
struct SLayoutMemoryReturn {
    CLayoutMemoryBlock* block = nullptr;
    IMemoryAllocator* heap = nullptr;
    int32_t mode = -1;
    /// Mode 0: drops a block reference when `address` lies in the payload; mode 1: frees it
    /// to the heap; anything else: nothing.
    void Free(void* address) const;
};

/// A layout's memory source: a block to carve from (counted) and a fallback heap.
struct SLayoutMemory {
    /// Stores both; with a block takes a reference on it and starts in mode 0, without one
    /// starts in mode 1.
    void Init(CLayoutMemoryBlock* block, IMemoryAllocator* fallback);
    /// All fields null or 0 (no reference is dropped).
    void Clear();
    /// Drops the block reference; mode 0, heap null.
    void Release();

    /// The next range of `size` bytes aligned to `alignment`, from the block while it has
    /// room, else from the fallback heap (and mode 1 from then on). Null when neither serves.
    void* AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag& tag);
    /// The same without alignment padding.
    void* Allocate(uint64_t size, const SAllocTag& tag);
    /// Returns `address` allocated in `mode`: mode 0 drops a block reference when the address
    /// lies in the payload (else nothing), mode 1 frees it to the fallback heap.
    void Free(void* address, int32_t mode) const { ReturnPath(mode).Free(address); }
    /// The way back of an allocation made in `mode`.
    SLayoutMemoryReturn ReturnPath(int32_t mode) const { return {block, fallback, mode}; }

    /// 0 carving from the block, 1 serving from the fallback heap.
    int32_t Mode() const { return mode; }
    CLayoutMemoryBlock* Block() const { return block; }
    IMemoryAllocator* FallbackHeap() const { return fallback; }

    IMemoryAllocator* fallback = nullptr;
    CLayoutMemoryBlock* block = nullptr;
    int32_t mode = 0;
};

/// Destroys an object carved from `memory` in `mode` and returns its memory (the way back is
/// taken before the destructor runs).
template <class T>
void DestroyCarved(T* object, const SLayoutMemory* memory, int32_t mode) {
    const SLayoutMemoryReturn back = memory ? memory->ReturnPath(mode) : SLayoutMemoryReturn{};
    object->~T();
    back.Free(object);
}

/// The requester record of every screen-layout allocation.
inline constexpr SAllocTag kLayoutTag{40, 0, nullptr};

} // namespace jxgl::scl

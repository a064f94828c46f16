// The layout memory block and the memory source that carves it.

#include "engine/scl/base/layout_memory.h"

#include <limits>
#include <new>

namespace jxgl::scl {

CLayoutMemoryBlock* CLayoutMemoryBlock::Create(IMemoryAllocator* heap, uint64_t size, uint64_t alignment) {
    if (!heap || alignment == 0) return nullptr;
    const uint64_t headerUnits = (sizeof(CLayoutMemoryBlock) + alignment - 1) / alignment;
    if (size > std::numeric_limits<uint64_t>::max() - alignment) return nullptr;
    const uint64_t payloadUnits = (alignment + size - 1) / alignment;
    const uint64_t payloadBytes = alignment * payloadUnits;
    // The payload size is a 32-bit field: a larger request cannot be described.
    if (payloadUnits > std::numeric_limits<uint32_t>::max() / alignment) return nullptr;
    const uint64_t total = alignment * (headerUnits + payloadUnits);
    if (total == 0) return nullptr;
    void* memory = heap->AllocateAligned(total, alignment, kLayoutTag);
    if (!memory) return nullptr;
    auto* block = new (memory) CLayoutMemoryBlock();
    block->m_heap = heap;
    block->m_payloadStart = static_cast<unsigned char*>(memory) + alignment * headerUnits;
    block->m_payloadSize = static_cast<uint32_t>(payloadBytes);
    block->m_base = block->m_payloadStart;
    block->m_used = 0;
    block->m_capacity = payloadBytes;
    block->m_refCount = 1;
    return block;
}

void CLayoutMemoryBlock::OnFinalRelease() {
    IMemoryAllocator* heap = m_heap;
    this->~CLayoutMemoryBlock();
    heap->Free(this);
}

bool CLayoutMemoryBlock::Contains(const void* address) const {
    const auto* p = static_cast<const unsigned char*>(address);
    return p >= m_payloadStart && p < m_payloadStart + m_payloadSize;
}

void SLayoutMemory::Init(CLayoutMemoryBlock* newBlock, IMemoryAllocator* heap) {
    fallback = heap;
    block = newBlock;
    if (block) {
        block->IncrementRefCount();
        mode = 0;
    } else {
        mode = 1;
    }
}

void SLayoutMemory::Clear() {
    fallback = nullptr;
    block = nullptr;
    mode = 0;
}

void SLayoutMemory::Release() {
    if (block) block->Release();
    block = nullptr;
    mode = 0;
    fallback = nullptr;
}

void* SLayoutMemory::AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag& tag) {
    if (mode == 0 && block && block->m_base && alignment != 0) {
        const auto current = reinterpret_cast<uintptr_t>(block->m_base + block->m_used);
        const uintptr_t aligned = (current + alignment - 1) / alignment * alignment;
        const uint64_t padding = aligned - current;
        if (block->m_used + padding <= block->m_capacity) {
            block->m_used += padding;
            if (size <= block->m_capacity - block->m_used) {
                void* result = block->m_base + block->m_used;
                block->m_used += size;
                block->IncrementRefCount();
                return result;
            }
        }
    }
    mode = 1;
    return fallback ? fallback->AllocateAligned(size, alignment, tag) : nullptr;
}

void* SLayoutMemory::Allocate(uint64_t size, const SAllocTag& tag) {
    if (mode == 0 && block && block->m_base && size <= block->m_capacity - block->m_used) {
        void* result = block->m_base + block->m_used;
        block->m_used += size;
        block->IncrementRefCount();
        return result;
    }
    mode = 1;
    return fallback ? fallback->Allocate(size, tag) : nullptr;
}

void SLayoutMemoryReturn::Free(void* address) const {
    if (!address) return;
    if (mode == 0) {
        if (block && block->Contains(address)) block->Release();
    } else if (mode == 1) {
        if (heap) heap->Free(address);
    }
}

} // namespace jxgl::scl

// Buffer growth of layout arrays and stacks, with the move to the fallback allocator.

#include "engine/scl/base/layout_storage.h"

#include <cstring>
#include <limits>

namespace jxgl::scl {

bool SLayoutStorage::Resize(uint64_t newCapacity, uint64_t elementSize) {
    if (elementSize != 0 && newCapacity > std::numeric_limits<uint64_t>::max() / elementSize)
        return false;
    const uint64_t bytes = newCapacity * elementSize;
    if (!buffer) {
        if (!own) return false;
        void* block = own->Allocate(bytes);
        if (!block) return false;
        std::memset(block, 0, bytes);
        buffer = block;
        source = RetainAllocatorHandle(own);
        capacity = newCapacity;
        return true;
    }
    if (void* block = source->Reallocate(buffer, bytes)) {
        buffer = block;
        capacity = newCapacity;
        return true;
    }
    if (source != own) return false;
    CAllocatorHandle* fallback = LayoutFallbackAllocator();
    if (!fallback || fallback == source) return false;
    void* block = fallback->Allocate(bytes);
    if (!block) return false;
    // The old block's full size as its allocator reports it, never more than the new block.
    uint64_t oldBytes = source->Serving()->GetBlockSize(buffer);
    if (oldBytes == 0) oldBytes = capacity * elementSize;
    if (oldBytes > bytes) oldBytes = bytes;
    std::memcpy(block, buffer, oldBytes);
    source->Free(buffer);
    ReleaseAllocatorHandle(source);
    buffer = block;
    source = RetainAllocatorHandle(fallback);
    capacity = newCapacity;
    return true;
}

void SLayoutStorage::FreeBuffer() {
    if (buffer && source) source->Free(buffer);
    ReleaseAllocatorHandle(source);
    source = nullptr;
    buffer = nullptr;
    count = 0;
    capacity = 0;
}

void SLayoutStorage::BindAllocator(CAllocatorHandle* handle) {
    RetainAllocatorHandle(handle);
    ReleaseAllocatorHandle(own);
    own = handle;
}

} // namespace jxgl::scl

// The object header of loaded shape blobs.
#include "engine/physics/geometry/shape_blob.h"

#include "engine/core/memory/memory_allocator.h"

#include <new>

namespace jxgl {

namespace shape_blob {
// Loaded file images carry category 28.
constexpr SAllocTag kImageTag{28, 0, nullptr};
} // namespace shape_blob

static_assert(sizeof(CShapeBlobData) % 16 == 0, "the image follows the header 16-byte aligned");

void CShapeBlobData::OnFinalRelease() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CShapeBlobData();
    allocator->Free(this);
}

void* CShapeBlobData::AllocateRoom(uint64_t bytes, IMemoryAllocator* allocator) {
    if (allocator == nullptr) return nullptr;
    return allocator->AllocateAligned(bytes, 16, shape_blob::kImageTag);
}

} // namespace jxgl

#pragma once
// Shared, read-only shape data loaded from a blob: one allocation holding a reference-counted
// object header and, behind it, a copy of the blob image, so the queries read the image in
// place. Convex hulls (hull/hull_data.h) and triangle meshes (mesh/bvh_mesh_data.h) are the two
// kinds. The image starts 16-byte aligned, so tables at 16-byte offsets load as vectors.
//
//   HullData* hull = jxgl::ParseHullBlob(bytes, size, &allocator);   // reference count 1
//   ...
//   hull->Release();                                                 // frees the allocation

#include "engine/core/base/byte_reader.h"
#include "engine/core/services/resource_base.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace jxgl {

class IMemoryAllocator;

/// The object header in front of a blob image.
class alignas(16) CShapeBlobData : public CResource {
public:
    /// Destroys the object and hands the allocation back to the allocator it came from.
    void OnFinalRelease() override;
    /// Bytes of the image (the size word of its header).
    uint32_t BlobSize() const { return m_blobSize; }
    /// The first byte of the image.
    const uint8_t* Blob() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    uint8_t* Blob() { return reinterpret_cast<uint8_t*>(this + 1); }
    /// The little-endian u32 at a byte offset of the image; the caller keeps it in range.
    uint32_t BlobU32(uint32_t offset) const { return LoadU32(Blob() + offset); }

protected:
    /// Room for a T and `size` image bytes (16-byte aligned, loaded-image category 28); the
    /// object made in it with one reference. Null when the allocation fails.
    template <typename T>
    static T* AllocateBlob(uint32_t size, IMemoryAllocator* allocator) {
        static_assert(sizeof(T) == sizeof(CShapeBlobData), "blob objects add no fields");
        void* memory = AllocateRoom(sizeof(T) + uint64_t(size), allocator);
        if (memory == nullptr) return nullptr;
        T* object = new (memory) T();
        object->m_allocator = allocator;
        object->m_blobSize = size;
        object->IncrementRefCount();
        return object;
    }
    /// Frees an object that was never handed out (a refused image).
    void Discard() { OnFinalRelease(); }

private:
    static void* AllocateRoom(uint64_t bytes, IMemoryAllocator* allocator);

    IMemoryAllocator* m_allocator = nullptr;
    uint32_t m_blobSize = 0;
};

/// Bounds checks over an image of `size` bytes, computed without wrapping.
struct BlobBounds {
    uint64_t size;
    /// True when [offset, offset + count × stride) lies inside the image.
    bool Holds(uint64_t offset, uint64_t count, uint64_t stride) const {
        return offset <= size && count * stride <= size - offset;
    }
};

} // namespace jxgl

#pragma once
// jxgl::CGpuResource and the GPU resource objects: textures (2D and arrays, cubes,
// volumes), render targets, vertex, index, GPU and constant buffers, binding tables and
// texture-set storages.
//
// Every object is reference counted with a plain count (one thread at a time; the owner
// raises it) and dies through its destroyer: the memory counter it was added to is lowered
// by the same amount, the object is destroyed in place, and its memory goes back to the
// allocator recorded in it (or the C++ heap when none was). A render target that lives in
// its texture's allocation never dies on its own: its count bottoms out at 1.
//
//   auto* buffer = jxgl::CVertexBuffer::Create(allocator);   // count 1
//   ... fill, then services->Add(counter, bytes) as a creator does
//   buffer->Release();                                        // lowers the counter, frees

#include "engine/core/services/resource_base.h"
#include "engine/gfx/resource/base/format_tables.h"
#include "engine/gfx/resource/base/resource_services.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace platform::gpu {
class GpuBuffer;
class GpuObject;
class GpuTexture;
class GpuView;
}

namespace jxgl {

class CGraphicsDevice;

/// Base of the GPU resource objects: records the allocator its memory came from.
class CGpuResource : public CResource {
public:
    /// Lowers the counters (Destroyer), destroys in place and frees the memory.
    void OnFinalRelease() override;
    /// Destroys and frees without touching the counters (a creator's failure path).
    void DestroyThroughDevice();

    /// Constructs a T in memory from `allocator` (or the C++ heap when null) with count 1.
    template <class T, class... Args>
    static T* Make(IMemoryAllocator* allocator, size_t extraBytes, Args&&... args);

    /// Extra bytes allocated right after the object (per-mip records, shadows).
    void* Extra() { return reinterpret_cast<uint8_t*>(this) + m_objectBytes; }

protected:
    CGpuResource() = default;
    ~CGpuResource() override = default;
    /// Lowers the memory counters by what the creator added.
    virtual void Destroyer() {}

private:
    static void* AllocateBlock(IMemoryAllocator* allocator, size_t bytes);
    IMemoryAllocator* m_allocator = nullptr;
    uint32_t m_objectBytes = 0;
};

/// Base of the objects found through the device lists (vertex declarations, input
/// signatures): their count changes under the engine's global lock, and the destroyer
/// rechecks it under the device list lock before it unlinks the object.
class CListedGpuResource : public CGpuResource {
public:
    /// Takes a reference under the engine's global lock.
    void AddRef();
    /// Drops a reference under the engine's global lock; at 0 the destroyer runs after the
    /// lock is left.
    int32_t Release() override;

protected:
    /// The destroyer's start: enters the device list lock and answers true when the count
    /// is still 0; false (lock left) when another thread found the object meanwhile.
    static bool EnterListForDestroy(const CResource* object);
    /// Leaves the device list lock.
    static void LeaveList();
    /// Takes `object` out of a singly linked list through its `next` field.
    template <class T>
    static void Unlink(T** head, T* object) {
        for (T** link = head; *link != nullptr; link = &(*link)->next) {
            if (*link == object) {
                *link = object->next;
                return;
            }
        }
    }
};

/// The packed default sampling of a texture (the sampler state key).
struct SPackedSamplerDesc {
    uint16_t word0 = 0x1415;
    uint16_t word1 = 0x30;
    float mipLodBias = 0.0f;
};

/// Texture kinds (bits 7..9 of a format word).
enum E_TextureKind : uint32_t { Texture2D = 0, TextureCube = 1, TextureVolume = 2, Texture2DArray = 3, TextureCubeArray = 4 };

/// One texture as bindings see it.
struct STextureSlot {
    platform::gpu::GpuTexture* resource = nullptr;
    platform::gpu::GpuView* view = nullptr;
    platform::gpu::GpuView* srgbView = nullptr;
    platform::gpu::GpuView* altView = nullptr;
    platform::gpu::GpuView* uav0 = nullptr;
    const void* metadata = nullptr;
    /// One past the last metadata byte the chunks may use (null: the last flag alone ends
    /// the walk).
    const void* metadataEnd = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t depth = 1;
    /// Bits 0..6 pixel format, 7..9 texture kind, 10..14 mip count, 15 the sRGB view is current.
    uint16_t formatWord = 0;
    SPackedSamplerDesc sampler;
    uint8_t droppedMips = 0;
    uint8_t altFormat = kPixelFormatNone;

    uint32_t PixelFormat() const { return formatWord & 0x7Fu; }
    uint32_t Kind() const { return (formatWord >> 7) & 7u; }
    uint32_t MipCount() const { return (formatWord >> 10) & 0x1Fu; }
    bool SrgbSelected() const { return (formatWord & 0x8000u) != 0; }
    static uint16_t MakeFormatWord(uint32_t format, uint32_t kind, uint32_t mips, bool srgb) {
        return static_cast<uint16_t>((format & 0x7F) | (kind & 7) << 7 | (mips & 0x1F) << 10 | (srgb ? 0x8000u : 0u));
    }
    /// Releases every view and the resource and forgets the alternative format.
    void Release();

    /// Makes the linear (0) or sRGB (1) shader view current, creating it when the device
    /// made only one; nothing changes when it cannot be made.
    void SelectView(CGraphicsDevice* device, uint32_t srgb);
    /// Rebuilds the shader views over mips firstMip..lastMip; false (slot unchanged) when a
    /// view cannot be made.
    bool RecreateViewsForMipRange(CGraphicsDevice* device, uint32_t firstMip, uint32_t lastMip);
    /// Finds the metadata chunk `id`: its data and byte size. The walk stops at the last
    /// chunk and at `metadataEnd` when the storage gave one.
    bool FindMetadataBlock(CGraphicsDevice* device, uint16_t id, const void** data, uint32_t* bytes) const;
    const void* GetMetadataBlock(CGraphicsDevice* device, uint16_t id) const;
};

/// Lock modes.
enum E_LockMode : int32_t { LockRead = 0, LockWrite = 1, LockReadWrite = 2, LockDiscard = 3 };

/// Free-standing slots from the device's allocator (uninitialised) and copies that borrow
/// the source's interfaces.
STextureSlot* AllocTextureSlot(CGraphicsDevice* device);
void CopyTextureSlot(const STextureSlot* source, STextureSlot* destination);
void FreeTextureSlot(STextureSlot* slot, CGraphicsDevice* device);

/// What a lock holds while a mip is locked.
struct SLockRecord {
    platform::gpu::GpuTexture* staging = nullptr;
    uint32_t mode = 0;
};

/// One colour or depth target: a mip and slice range of a texture.
class CRenderTarget : public CGpuResource {
public:
    /// Scissor rectangle 0 {x, y, width, height}: the drawable area.
    const int32_t* GetSurfaceDesc() const { return scissors[0]; }
    platform::gpu::GpuTexture* texture = nullptr;
    platform::gpu::GpuTexture* readCopy = nullptr;
    platform::gpu::GpuView* view = nullptr;
    CResource* attachment = nullptr;
    platform::gpu::GpuView* stencilView = nullptr;
    platform::gpu::GpuView* shaderView = nullptr;
    uint8_t srgb = 0;
    uint8_t reserved = 0;
    uint16_t embedded = 0;       ///< 1: lives in its texture's allocation
    uint32_t subresource = 0;
    uint32_t format = 0;
    uint32_t msaa = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t firstSlice = 0;
    uint32_t sliceCount = 1;
    uint32_t srgbMode = 0;
    int32_t viewports[16][4] = {};
    int32_t scissors[16][4] = {};

    /// Embedded targets come back to count 1 instead of dying.
    void OnFinalRelease() override;
    /// Bytes a standalone target counts: bpp x (slices << msaa) x height x width / 8.
    uint64_t CountedBytes() const;
    /// Sets viewport and scissor 0 to the whole target.
    void ResetRectangles();
    ~CRenderTarget() override;

protected:
    void Destroyer() override;
};

/// 2D textures, 2D arrays and render textures.
class CTexture : public CGpuResource {
public:
    STextureSlot slot;
    CRenderTarget* targets = nullptr;     ///< per mip (then per slice and mip), in this allocation
    platform::gpu::GpuView** uavs = nullptr;
    SLockRecord* lockRecords = nullptr;   ///< per mip and layer
    uint8_t creatorByte = 0;              ///< 1 for dynamic textures
    uint8_t perSliceTargets = 0;
    uint8_t isAlias = 0;
    uint32_t multisample = 0;             ///< code of the first render target (sizes)

    uint32_t TargetCount() const;
    /// Maps subresource (slice, mip); answers the row pitch, 0 (data null) on failure, for
    /// a subresource outside the texture or one already locked.
    uint32_t LockSubresource(void** data, uint32_t slice, uint32_t mip, int32_t mode);
    uint32_t Lock(void** data, uint32_t mip, int32_t mode) { return LockSubresource(data, 0, mip, mode); }
    void UnlockSubresource(uint32_t slice, uint32_t mip);
    void Unlock(uint32_t mip) { UnlockSubresource(0, mip); }
    void SelectShaderView(uint32_t srgb);
    /// The approximate size the counters hold for this texture.
    uint64_t ApproximateSize() const;
    ~CTexture() override;

protected:
    void Destroyer() override;
};

/// Cube and cube-array textures.
class CCubeTexture : public CGpuResource {
public:
    STextureSlot slot;
    CRenderTarget* targets = nullptr;  ///< per cube, face and mip, then per cube and mip
    SLockRecord* lockRecords = nullptr;
    uint8_t creatorByte = 0;
    uint8_t isAlias = 0;

    /// Maps one face of one mip of one cube (always through a staging copy).
    uint32_t Lock(void** data, uint32_t cube, uint32_t mip, uint32_t face, int32_t mode);
    void Unlock(uint32_t cube, uint32_t mip, uint32_t face);
    uint64_t ApproximateSize() const;
    ~CCubeTexture() override;

protected:
    void Destroyer() override;
};

/// Volume textures.
class CVolumeTexture : public CGpuResource {
public:
    STextureSlot slot;
    SLockRecord* lockRecords = nullptr;
    platform::gpu::GpuView** uavs = nullptr;
    uint8_t creatorByte = 0;

    /// Maps a mip; `data` receives the address of texel `position` {x, y, z}; answers
    /// `pitches` {row, depth} (zero on failure).
    uint32_t* Lock(uint32_t* pitches, void** data, uint32_t mip, const uint32_t* position, int32_t mode);
    void Unlock(uint32_t mip);
    uint64_t ApproximateSize() const;
    ~CVolumeTexture() override;

protected:
    void Destroyer() override;
};

/// Lock state of a buffer.
struct SBufferLock {
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t mode = 0;
    platform::gpu::GpuBuffer* staging = nullptr;
};

/// A vertex buffer.
class CVertexBuffer : public CGpuResource {
public:
    platform::gpu::GpuBuffer* buffer = nullptr;
    uint64_t byteSize = 0;
    uint32_t value0 = 0;
    uint32_t stepWord = 1;   ///< 0 marks per-instance data
    uint8_t dynamic = 0;
    uint8_t uncounted = 0;   ///< the vertex view of a GPU buffer
    SBufferLock lock;
    /// Maps bytes offset..offset+size (size 0: all, from offset 0); data null on failure.
    void Lock(void** data, int32_t mode, uint32_t offset, uint32_t size);
    void LockAll(void** data, int32_t mode) { Lock(data, mode, 0, 0); }
    void Unlock();
    ~CVertexBuffer() override;

protected:
    void Destroyer() override;
};

/// An index buffer.
class CIndexBuffer : public CGpuResource {
public:
    platform::gpu::GpuBuffer* buffer = nullptr;
    uint32_t indexFormat = 0;
    uint32_t indexCount = 0;
    uint32_t contentTag = 1;
    uint32_t firstIndex = 0;
    uint32_t indexSpan = 0;
    SBufferLock lock;
    uint8_t dynamic = 0;
    void Lock(void** data, int32_t mode, uint32_t offset, uint32_t size);
    void LockAll(void** data, int32_t mode) { Lock(data, mode, 0, 0); }
    void Unlock();
    /// Bytes of all indices.
    uint64_t ByteSize() const;
    /// Scans the indices for their range and stores it with `tag`; false when unreadable.
    bool UpdateIndexRange(uint32_t tag);
    ~CIndexBuffer() override;

protected:
    void Destroyer() override;
};

/// Typed, raw and structured buffers.
class CGpuBuffer : public CGpuResource {
public:
    uint64_t byteSize = 0;
    platform::gpu::GpuBuffer* buffer = nullptr;
    platform::gpu::GpuView* shaderView = nullptr;
    platform::gpu::GpuView* uav = nullptr;
    SBufferLock lock;
    uint32_t usage = UsageDefault;
    CVertexBuffer* vertexView = nullptr;
    uint8_t uncounted = 0;
    /// Maps a range; answers the bytes locked (0 on failure).
    uint64_t Lock(void** data, int32_t mode, uint64_t offset, uint64_t size);
    uint64_t LockAll(void** data, int32_t mode) { return Lock(data, mode, 0, byteSize); }
    void Unlock();
    void GetSize(uint32_t* out) const { *out = static_cast<uint32_t>(byteSize); }
    ~CGpuBuffer() override;

protected:
    void Destroyer() override;
};

/// A constant buffer with its CPU shadow right after the object.
class CConstantBuffer : public CGpuResource {
public:
    uint64_t byteSize = 0;
    platform::gpu::GpuBuffer* buffer = nullptr;
    platform::gpu::GpuObject* reserved = nullptr;
    uint8_t* shadow = nullptr;
    uint32_t mapCount = 0;
    uint32_t uploadedCount = 0;
    uint32_t state = 4;  ///< lock mode of the last map; 4 = not mapped
    /// Hands out the shadow and counts the map; answers the byte size.
    uint32_t Map(void** shadowOut, int32_t mode);
    void Unmap() { state = 4; }
    ~CConstantBuffer() override;

protected:
    void Destroyer() override;
};

class CTextureSetStorage;

/// A table of texture slots, usually into a texture-set storage.
class CBindingTable : public CGpuResource {
public:
    CTextureSetStorage* storage = nullptr;
    uint64_t countedBytes = 0;
    uint32_t count = 0;
    STextureSlot** slots = nullptr;  ///< in this allocation
    /// A new table over the same storage with the same slot pointers (null on failure).
    CBindingTable* Clone(CGraphicsDevice* device);
    /// Points slot i at the storage's slot i (nothing without a storage).
    void PointAtStorage();
    ~CBindingTable() override;

protected:
    void Destroyer() override;
};

/// Texture slots loaded from a container, with the container's metadata after them.
class CTextureSetStorage : public CGpuResource {
public:
    uint32_t count = 0;
    STextureSlot* slots = nullptr;  ///< in this allocation
    uint8_t* metadata = nullptr;    ///< after the slots, in this allocation
    uint32_t metadataBytes = 0;
    ~CTextureSetStorage() override;
};

// --- template body ------------------------------------------------------------------------

template <class T, class... Args>
T* CGpuResource::Make(IMemoryAllocator* allocator, size_t extraBytes, Args&&... args) {
    const size_t objectBytes = (sizeof(T) + 15) & ~static_cast<size_t>(15);
    void* block = AllocateBlock(allocator, objectBytes + extraBytes);
    if (block == nullptr) return nullptr;
    T* object = new (block) T(static_cast<Args&&>(args)...);
    object->m_allocator = allocator;
    object->m_objectBytes = static_cast<uint32_t>(objectBytes);
    object->IncrementRefCount();
    return object;
}

} // namespace jxgl

// Reading and writing GPU resources after creation: subresource locks of textures (through a
// staging copy, or mapped directly for dynamic textures written whole), range locks of
// buffers with write-back of the locked range only, the index-range scan, constant-buffer
// maps, shader-view selection and mip ranges, metadata chunks, free-standing slots and
// binding-table copies.
//
// Locks are refused for a subresource, range or texel outside the resource and while the
// same subresource or buffer is still locked; a read lock never writes back.

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/lock_object.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace jxgl {

namespace resource_access {

using platform::gpu::GpuBuffer;
using platform::gpu::GpuObject;
using platform::gpu::GpuTexture;
using platform::gpu::GpuView;
using platform::gpu::IGpuContext;
using platform::gpu::MapType;
using platform::gpu::MappedSubresource;
using platform::gpu::SafeRelease;

bool ValidMode(int32_t mode) { return mode >= LockRead && mode <= LockDiscard; }

MapType MapTypeOf(int32_t mode) {
    switch (mode) {
    case LockRead: return MapType::Read;
    case LockReadWrite: return MapType::ReadWrite;
    default: return MapType::Write;
    }
}

uint32_t CpuAccessOf(int32_t mode) {
    using namespace platform::gpu;
    switch (mode) {
    case LockRead: return kCpuAccessRead;
    case LockReadWrite: return kCpuAccessRead | kCpuAccessWrite;
    default: return kCpuAccessWrite;
    }
}

bool WritesBack(uint32_t mode) { return mode == LockWrite || mode == LockReadWrite || mode == LockDiscard; }

/// The immediate context for the length of one access, inside the context lock when the
/// device asks for one.
class CContextSection {
public:
    CContextSection() : m_services(GetResourceServices()) {
        if (m_services->gpuDevice != nullptr) m_services->gpuDevice->GetImmediateContext(&m_context);
    }
    ~CContextSection() { SafeRelease(m_context); }
    CContextSection(const CContextSection&) = delete;
    CContextSection& operator=(const CContextSection&) = delete;

    IGpuContext* Context() const { return m_context; }
    void Enter() const {
        if (m_services->contextLock != nullptr) m_services->contextLock->Enter();
    }
    void Leave() const {
        if (m_services->contextLock != nullptr) m_services->contextLock->Leave();
    }
    void Report(platform::HResult hr, const char* what) const { m_services->Report(hr, what); }
    platform::gpu::IGpuDevice* Device() const { return m_services->gpuDevice; }

private:
    SResourceServices* m_services;
    IGpuContext* m_context = nullptr;
};

/// A staging 2D or 3D texture for one subresource of `resource`, w x h (x d).
GpuTexture* MakeStagingTexture(const CContextSection& section, GpuTexture* resource, uint32_t w, uint32_t h, uint32_t d,
                               int32_t mode) {
    using namespace platform::gpu;
    TextureDesc desc = resource->Desc();
    desc.width = w;
    desc.height = h;
    desc.depth = desc.dimension == TextureDimension::Texture3D ? d : 1;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.usage = Usage::Staging;
    desc.bindFlags = 0;
    desc.cpuAccessFlags = CpuAccessOf(mode);
    desc.miscFlags = 0;
    GpuTexture* staging = nullptr;
    if (const platform::HResult hr = section.Device()->CreateTexture(desc, nullptr, &staging); platform::FAILED(hr)) {
        section.Report(hr, "creating a staging texture");
        return nullptr;
    }
    return staging;
}

/// The staged lock of one subresource: copy in (unless discarding), map. Answers the
/// mapping, or null data (staging released) on failure.
MappedSubresource StageAndMap(const CContextSection& section, GpuTexture* resource, uint32_t sub, GpuTexture* staging,
                              int32_t mode) {
    MappedSubresource mapped;
    section.Enter();
    if (mode != LockDiscard) section.Context()->CopySubresourceRegion(staging, 0, 0, 0, 0, resource, sub, nullptr);
    const platform::HResult hr = section.Context()->Map(staging, 0, MapTypeOf(mode), 0, &mapped);
    section.Leave();
    if (platform::FAILED(hr)) {
        section.Report(hr, "mapping a staging texture");
        mapped.data = nullptr;
    }
    return mapped;
}

/// Unmaps a staged subresource, writes it back for the writing modes and drops the copy.
void UnstageTexture(SLockRecord& record, GpuTexture* resource, uint32_t sub) {
    if (record.staging == nullptr) return;
    CContextSection section;
    if (section.Context() != nullptr) {
        section.Enter();
        section.Context()->Unmap(record.staging, 0);
        if (WritesBack(record.mode)) section.Context()->CopySubresourceRegion(resource, sub, 0, 0, 0, record.staging, 0, nullptr);
        section.Leave();
    }
    SafeRelease(record.staging);
}

uint32_t AccessMax1(uint32_t v) { return v == 0 ? 1 : v; }

} // namespace resource_access

using namespace resource_access;

// --- 2D textures ---------------------------------------------------------------------------------

uint32_t CTexture::LockSubresource(void** data, uint32_t slice, uint32_t mip, int32_t mode) {
    *data = nullptr;
    if (slot.resource == nullptr || !ValidMode(mode)) return 0;
    const uint32_t mips = slot.MipCount();
    if (mip >= mips || slice >= AccessMax1(slot.depth) || lockRecords == nullptr) return 0;
    const uint32_t sub = mip + slice * mips;
    SLockRecord& record = lockRecords[sub];
    if (record.staging != nullptr || record.mode == LockDiscard) return 0;  // still locked
    CContextSection section;
    if (section.Context() == nullptr) return 0;
    if (creatorByte == 1 && mode == LockDiscard) {
        MappedSubresource mapped;
        section.Enter();
        const platform::HResult hr = section.Context()->Map(slot.resource, sub, MapType::WriteDiscard, 0, &mapped);
        section.Leave();
        if (platform::FAILED(hr)) {
            section.Report(hr, "mapping a dynamic texture");
            return 0;
        }
        record = {nullptr, LockDiscard};
        *data = mapped.data;
        return mapped.rowPitch;
    }
    GpuTexture* staging = MakeStagingTexture(section, slot.resource, std::max(1u, static_cast<uint32_t>(slot.width) >> mip),
                                             std::max(1u, static_cast<uint32_t>(slot.height) >> mip), 1, mode);
    if (staging == nullptr) return 0;
    const MappedSubresource mapped = StageAndMap(section, slot.resource, sub, staging, mode);
    if (mapped.data == nullptr) {
        staging->Release();
        return 0;
    }
    record = {staging, static_cast<uint32_t>(mode)};
    *data = mapped.data;
    return mapped.rowPitch;
}

void CTexture::UnlockSubresource(uint32_t slice, uint32_t mip) {
    const uint32_t mips = slot.MipCount();
    if (mip >= mips || slice >= AccessMax1(slot.depth) || lockRecords == nullptr) return;
    const uint32_t sub = mip + slice * mips;
    SLockRecord& record = lockRecords[sub];
    if (record.staging != nullptr) {
        UnstageTexture(record, slot.resource, sub);
    } else if (record.mode == LockDiscard) {
        CContextSection section;
        if (section.Context() != nullptr) {
            section.Enter();
            section.Context()->Unmap(slot.resource, sub);
            section.Leave();
        }
    }
    record.mode = 0;
}

void CTexture::SelectShaderView(uint32_t srgb) { slot.SelectView(GetGraphicsDevice(), srgb); }

// --- cube and volume textures ----------------------------------------------------------------

uint32_t CCubeTexture::Lock(void** data, uint32_t cube, uint32_t mip, uint32_t face, int32_t mode) {
    *data = nullptr;
    if (slot.resource == nullptr || !ValidMode(mode)) return 0;
    const uint32_t mips = slot.MipCount();
    if (mip >= mips || face >= 6 || cube >= AccessMax1(slot.depth) || lockRecords == nullptr) return 0;
    const uint32_t sub = mip + (face + 6 * cube) * mips;
    SLockRecord& record = lockRecords[sub];
    if (record.staging != nullptr) return 0;
    CContextSection section;
    if (section.Context() == nullptr) return 0;
    const uint32_t edge = std::max(1u, static_cast<uint32_t>(slot.width) >> mip);
    GpuTexture* staging = MakeStagingTexture(section, slot.resource, edge, edge, 1, mode);
    if (staging == nullptr) return 0;
    const MappedSubresource mapped = StageAndMap(section, slot.resource, sub, staging, mode);
    if (mapped.data == nullptr) {
        staging->Release();
        return 0;
    }
    record = {staging, static_cast<uint32_t>(mode)};
    *data = mapped.data;
    return mapped.rowPitch;
}

void CCubeTexture::Unlock(uint32_t cube, uint32_t mip, uint32_t face) {
    const uint32_t mips = slot.MipCount();
    if (mip >= mips || face >= 6 || cube >= AccessMax1(slot.depth) || lockRecords == nullptr) return;
    const uint32_t sub = mip + (face + 6 * cube) * mips;
    UnstageTexture(lockRecords[sub], slot.resource, sub);
}

uint32_t* CVolumeTexture::Lock(uint32_t* pitches, void** data, uint32_t mip, const uint32_t* position, int32_t mode) {
    pitches[0] = pitches[1] = 0;
    *data = nullptr;
    if (slot.resource == nullptr || !ValidMode(mode) || mip >= slot.MipCount() || lockRecords == nullptr) return pitches;
    const uint32_t w = std::max(1u, static_cast<uint32_t>(slot.width) >> mip);
    const uint32_t h = std::max(1u, static_cast<uint32_t>(slot.height) >> mip);
    const uint32_t d = std::max(1u, static_cast<uint32_t>(slot.depth) >> mip);
    const uint32_t x = position != nullptr ? position[0] : 0;
    const uint32_t y = position != nullptr ? position[1] : 0;
    const uint32_t z = position != nullptr ? position[2] : 0;
    if (x >= w || y >= h || z >= d) return pitches;
    SLockRecord& record = lockRecords[mip];
    if (record.staging != nullptr) return pitches;
    CContextSection section;
    if (section.Context() == nullptr) return pitches;
    GpuTexture* staging = MakeStagingTexture(section, slot.resource, w, h, d, mode);
    if (staging == nullptr) return pitches;
    const MappedSubresource mapped = StageAndMap(section, slot.resource, mip, staging, mode);
    if (mapped.data == nullptr) {
        staging->Release();
        return pitches;
    }
    record = {staging, static_cast<uint32_t>(mode)};
    const uint32_t bpp = PixelFormatInfo(slot.PixelFormat()).bitsPerPixel;
    *data = static_cast<uint8_t*>(mapped.data) + static_cast<uint64_t>(y) * mapped.rowPitch +
            static_cast<uint64_t>(z) * mapped.depthPitch + static_cast<uint64_t>(bpp) * x / 8;
    pitches[0] = mapped.rowPitch;
    pitches[1] = mapped.depthPitch;
    return pitches;
}

void CVolumeTexture::Unlock(uint32_t mip) {
    if (mip >= slot.MipCount() || lockRecords == nullptr) return;
    UnstageTexture(lockRecords[mip], slot.resource, mip);
}

// --- buffers -------------------------------------------------------------------------------------

namespace resource_access {

/// The shared buffer lock. `direct` is the map type of a direct map (0: staged). Answers the
/// data pointer (null on failure) and fills the lock state on success.
void* LockBuffer(GpuBuffer* buffer, SBufferLock& lock, int32_t mode, uint64_t offset, uint64_t size, uint64_t byteSize,
                 bool dynamic, bool stagingUsage) {
    if (buffer == nullptr || !ValidMode(mode) || lock.size != 0) return nullptr;
    if (size == 0) {
        if (offset != 0 || byteSize == 0) return nullptr;
        size = byteSize;
    }
    if (offset > byteSize || size > byteSize - offset) return nullptr;
    const bool whole = offset == 0 && size == byteSize;
    const bool discard = whole && mode == LockDiscard;
    CContextSection section;
    if (section.Context() == nullptr) return nullptr;
    MappedSubresource mapped;
    GpuBuffer* staging = nullptr;
    if ((dynamic && discard) || (stagingUsage && whole)) {
        section.Enter();
        const platform::HResult hr =
            section.Context()->Map(buffer, 0, discard && dynamic ? MapType::WriteDiscard : MapTypeOf(mode), 0, &mapped);
        section.Leave();
        if (platform::FAILED(hr)) {
            section.Report(hr, "mapping a buffer");
            return nullptr;
        }
    } else {
        using namespace platform::gpu;
        BufferDesc desc;
        desc.byteWidth = buffer->Desc().byteWidth;
        desc.usage = Usage::Staging;
        desc.cpuAccessFlags = CpuAccessOf(mode);
        if (const platform::HResult hr = section.Device()->CreateBuffer(desc, nullptr, &staging); platform::FAILED(hr)) {
            section.Report(hr, "creating a staging buffer");
            return nullptr;
        }
        section.Enter();
        if (!discard) section.Context()->CopyResource(staging, buffer);
        const platform::HResult hr = section.Context()->Map(staging, 0, MapTypeOf(mode), 0, &mapped);
        section.Leave();
        if (platform::FAILED(hr)) {
            section.Report(hr, "mapping a staging buffer");
            staging->Release();
            return nullptr;
        }
        mapped.data = static_cast<uint8_t*>(mapped.data) + offset;
    }
    lock.staging = staging;
    lock.mode = static_cast<uint32_t>(mode);
    lock.offset = offset;
    lock.size = size;
    return mapped.data;
}

void UnlockBuffer(GpuBuffer* buffer, SBufferLock& lock) {
    if (lock.size == 0) return;
    CContextSection section;
    if (section.Context() != nullptr) {
        section.Enter();
        if (lock.staging != nullptr) {
            section.Context()->Unmap(lock.staging, 0);
            if (WritesBack(lock.mode)) {
                const uint32_t box[6] = {static_cast<uint32_t>(lock.offset), 0, 0,
                                         static_cast<uint32_t>(lock.offset + lock.size), 1, 1};
                section.Context()->CopySubresourceRegion(buffer, 0, static_cast<uint32_t>(lock.offset), 0, 0,
                                                         lock.staging, 0, box);
            }
        } else {
            section.Context()->Unmap(buffer, 0);
        }
        section.Leave();
    }
    SafeRelease(lock.staging);
    lock.offset = lock.size = 0;
}

} // namespace resource_access

uint64_t CGpuBuffer::Lock(void** data, int32_t mode, uint64_t offset, uint64_t size) {
    *data = nullptr;
    if (size == 0 && offset != 0) return 0;
    *data = LockBuffer(buffer, lock, mode, offset, size, byteSize, usage == UsageDynamic, usage == UsageStaging);
    return *data != nullptr ? lock.size : 0;
}

void CGpuBuffer::Unlock() { UnlockBuffer(buffer, lock); }

void CVertexBuffer::Lock(void** data, int32_t mode, uint32_t offset, uint32_t size) {
    *data = LockBuffer(buffer, lock, mode, offset, size, byteSize, dynamic != 0, false);
}

void CVertexBuffer::Unlock() { UnlockBuffer(buffer, lock); }

uint64_t CIndexBuffer::ByteSize() const {
    return static_cast<uint64_t>(indexFormat == platform::gpu::kFormatR16Uint ? 2 : 4) * indexCount;
}

void CIndexBuffer::Lock(void** data, int32_t mode, uint32_t offset, uint32_t size) {
    *data = LockBuffer(buffer, lock, mode, offset, size, ByteSize(), dynamic != 0, false);
}

void CIndexBuffer::Unlock() { UnlockBuffer(buffer, lock); }

bool CIndexBuffer::UpdateIndexRange(uint32_t tag) {
    void* data = nullptr;
    LockAll(&data, LockRead);
    if (data == nullptr) return false;
    uint32_t smallest = UINT32_MAX, largest = 0;
    const bool narrow = indexFormat == platform::gpu::kFormatR16Uint;
    for (uint32_t i = 0; i < indexCount; ++i) {
        uint32_t v;
        if (narrow) {
            uint16_t n;
            std::memcpy(&n, static_cast<const uint8_t*>(data) + 2 * i, 2);
            v = n;
        } else {
            std::memcpy(&v, static_cast<const uint8_t*>(data) + 4 * i, 4);
        }
        smallest = std::min(smallest, v);
        largest = std::max(largest, v);
    }
    Unlock();
    contentTag = tag;
    firstIndex = smallest;
    indexSpan = largest - smallest + 1;
    return true;
}

uint32_t CConstantBuffer::Map(void** shadowOut, int32_t mode) {
    *shadowOut = shadow;
    ++mapCount;
    state = static_cast<uint32_t>(mode);
    return static_cast<uint32_t>(byteSize);
}

// --- views -----------------------------------------------------------------------------------------

void STextureSlot::SelectView(CGraphicsDevice* device, uint32_t srgb) {
    const bool wanted = srgb != 0;
    if (SrgbSelected() == wanted) return;
    if (device == nullptr || !device->SrgbViewsOption()) {
        GpuView* current = SrgbSelected() ? srgbView : view;
        if (current == nullptr || device == nullptr) return;
        auto* texture = static_cast<GpuTexture*>(current->Resource());
        const uint32_t index = wanted ? 1 : 0;
        GpuView* made = nullptr;
        switch (Kind()) {
        case Texture2D: made = device->CreateTexture2DViewForFormat(texture, PixelFormat(), index, MipCount(), false); break;
        case Texture2DArray:
            made = device->CreateTexture2DViewForFormat(texture, PixelFormat(), index, MipCount(), true);
            break;
        case TextureVolume: made = device->CreateVolumeView(texture, PixelFormat(), index, MipCount()); break;
        case TextureCube: made = device->CreateCubeView(texture, PixelFormat(), index, MipCount(), false); break;
        case TextureCubeArray: made = device->CreateCubeView(texture, PixelFormat(), index, MipCount(), true); break;
        default: break;
        }
        if (made == nullptr) return;
        GpuView*& into = wanted ? srgbView : view;
        SafeRelease(into);
        into = made;
    }
    formatWord = static_cast<uint16_t>(wanted ? formatWord | 0x8000u : formatWord & 0x7FFFu);
    SafeRelease(altView);
    altFormat = kPixelFormatNone;
}

bool STextureSlot::RecreateViewsForMipRange(CGraphicsDevice* device, uint32_t firstMip, uint32_t lastMip) {
    if (device == nullptr) return false;
    const bool option = device->SrgbViewsOption();
    GpuView* newView = nullptr;
    GpuView* newSrgb = nullptr;
    if ((option || !SrgbSelected()) && view != nullptr) {
        newView = device->CreateMipRangeView(view, firstMip, lastMip);
        if (newView == nullptr) return false;
    }
    if ((option || SrgbSelected()) && srgbView != nullptr) {
        newSrgb = device->CreateMipRangeView(srgbView, firstMip, lastMip);
        if (newSrgb == nullptr) {
            SafeRelease(newView);
            return false;
        }
    }
    SafeRelease(view);
    SafeRelease(srgbView);
    view = newView;
    srgbView = newSrgb;
    return true;
}

// --- metadata ------------------------------------------------------------------------------------

bool STextureSlot::FindMetadataBlock(CGraphicsDevice* /*device*/, uint16_t id, const void** data,
                                     uint32_t* bytes) const {
    const auto* chunk = static_cast<const uint8_t*>(metadata);
    const auto* end = static_cast<const uint8_t*>(metadataEnd);
    while (chunk != nullptr) {
        if (end != nullptr && (chunk > end || end - chunk < 4)) return false;
        uint16_t chunkId;
        std::memcpy(&chunkId, chunk, 2);
        const uint32_t length = 4u * chunk[2];
        const bool last = chunk[3] != 0;
        if (end != nullptr && static_cast<uint64_t>(end - chunk) - 4 < length) return false;
        if (chunkId == id) {
            if (data != nullptr) *data = chunk + 4;
            if (bytes != nullptr) *bytes = length;
            return true;
        }
        if (last) return false;
        chunk += 4 + length;
    }
    return false;
}

const void* STextureSlot::GetMetadataBlock(CGraphicsDevice* device, uint16_t id) const {
    const void* data = nullptr;
    return FindMetadataBlock(device, id, &data, nullptr) ? data : nullptr;
}

// --- free-standing slots and tables ------------------------------------------------------------------

STextureSlot* AllocTextureSlot(CGraphicsDevice* /*device*/) {
    IMemoryAllocator* allocator = GetResourceServices()->allocator;
    void* block = allocator != nullptr ? allocator->Allocate(sizeof(STextureSlot), SAllocTag{5, 0, nullptr})
                                       : ::operator new(sizeof(STextureSlot), std::nothrow);
    return static_cast<STextureSlot*>(block);
}

void CopyTextureSlot(const STextureSlot* source, STextureSlot* destination) {
    std::memcpy(static_cast<void*>(destination), source, sizeof(STextureSlot));
}

void FreeTextureSlot(STextureSlot* slot, CGraphicsDevice* /*device*/) {
    if (slot == nullptr) return;
    IMemoryAllocator* allocator = GetResourceServices()->allocator;
    if (allocator != nullptr) {
        allocator->Free(slot);
    } else {
        ::operator delete(slot);
    }
}

CBindingTable* CBindingTable::Clone(CGraphicsDevice* device) {
    if (device == nullptr) return nullptr;
    CBindingTable* copy = device->CopyBindingTable(this);
    if (copy == nullptr) return nullptr;
    for (uint32_t i = 0; i < count; ++i) copy->slots[i] = slots[i];
    return copy;
}

void CBindingTable::PointAtStorage() {
    if (storage == nullptr) return;
    for (uint32_t i = 0; i < count && i < storage->count; ++i) slots[i] = &storage->slots[i];
}

} // namespace jxgl

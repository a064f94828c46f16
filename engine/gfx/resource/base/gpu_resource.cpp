// Lifetime of the GPU resource objects: destroyers that lower the memory counters by what
// the creators added, destructors that release what each object holds, and the common
// tail that returns the memory.

#include "engine/gfx/resource/base/gpu_resource.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/lock_object.h"
#include "platform/gpu/gpu_device.h"

#include "platform/os/sync/critical_section.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace jxgl {

namespace gpu_resource_detail {

constexpr SAllocTag kDeviceTag{5, 0, nullptr};

SResourceServices g_fallbackServices;
std::atomic<SResourceServices*> g_services{nullptr};

void ReleaseStaging(SLockRecord* records, uint64_t count) {
    if (records == nullptr) return;
    for (uint64_t i = 0; i < count; ++i) platform::gpu::SafeRelease(records[i].staging);
}

uint64_t Max1(uint64_t v) { return v == 0 ? 1 : v; }

} // namespace gpu_resource_detail

SResourceServices* GetResourceServices() {
    SResourceServices* s = gpu_resource_detail::g_services.load(std::memory_order_acquire);
    return s != nullptr ? s : &gpu_resource_detail::g_fallbackServices;
}

void SetResourceServices(SResourceServices* services) {
    gpu_resource_detail::g_services.store(services, std::memory_order_release);
}

// --- base ---------------------------------------------------------------------------------

void* CGpuResource::AllocateBlock(IMemoryAllocator* allocator, size_t bytes) {
    void* block = allocator != nullptr ? allocator->AllocateAligned(bytes, 16, gpu_resource_detail::kDeviceTag)
                                       : std::aligned_alloc(16, (bytes + 15) & ~static_cast<size_t>(15));
    if (block != nullptr) std::memset(block, 0, bytes);
    return block;
}

void CGpuResource::DestroyThroughDevice() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CGpuResource();
    if (allocator != nullptr) {
        allocator->Free(this);
    } else {
        std::free(this);
    }
}

void CListedGpuResource::AddRef() {
    std::lock_guard<platform::os::CriticalSection> global(COsObject::CountLock());
    ++m_refCount;
}

int32_t CListedGpuResource::Release() {
    int32_t left = 0;
    {
        std::lock_guard<platform::os::CriticalSection> global(COsObject::CountLock());
        left = --m_refCount;
    }
    if (left == 0) OnFinalRelease();
    return left;
}

bool CListedGpuResource::EnterListForDestroy(const CResource* object) {
    CLockObject* lock = GetResourceServices()->listLock;
    if (lock != nullptr) lock->Enter();
    if (object->PeekRefCount() == 0) return true;
    if (lock != nullptr) lock->Leave();
    return false;
}

void CListedGpuResource::LeaveList() {
    if (CLockObject* lock = GetResourceServices()->listLock; lock != nullptr) lock->Leave();
}

void CGpuResource::OnFinalRelease() {
    Destroyer();
    DestroyThroughDevice();
}

void STextureSlot::Release() {
    platform::gpu::SafeRelease(resource);
    platform::gpu::SafeRelease(view);
    platform::gpu::SafeRelease(srgbView);
    platform::gpu::SafeRelease(altView);
    platform::gpu::SafeRelease(uav0);
    altFormat = kPixelFormatNone;
}

// --- render targets ------------------------------------------------------------------------

void CRenderTarget::OnFinalRelease() {
    if (embedded != 0) {
        m_refCount = 1;  // its texture destroys it
        return;
    }
    CGpuResource::OnFinalRelease();
}

uint64_t CRenderTarget::CountedBytes() const {
    const uint32_t bpp = PixelFormatInfo(format).bitsPerPixel;
    const uint32_t pixels = (sliceCount << msaa) * height * width;  // 32-bit product, as counted
    return static_cast<uint64_t>(pixels) * bpp / 8;
}

void CRenderTarget::ResetRectangles() {
    std::memset(viewports, 0, sizeof viewports);
    std::memset(scissors, 0, sizeof scissors);
    viewports[0][2] = scissors[0][2] = static_cast<int32_t>(width);
    viewports[0][3] = scissors[0][3] = static_cast<int32_t>(height);
}

void CRenderTarget::Destroyer() { GetResourceServices()->Subtract(E_MemoryCounter::D_Texture, static_cast<int64_t>(CountedBytes())); }

CRenderTarget::~CRenderTarget() {
    platform::gpu::SafeRelease(texture);
    platform::gpu::SafeRelease(readCopy);
    platform::gpu::SafeRelease(view);
    if (attachment != nullptr) {
        attachment->Release();
        attachment = nullptr;
    }
    platform::gpu::SafeRelease(stencilView);
    platform::gpu::SafeRelease(shaderView);
}

// --- textures ------------------------------------------------------------------------------

uint32_t CTexture::TargetCount() const {
    const uint32_t mips = slot.MipCount();
    return mips * (perSliceTargets != 0 ? 1u + slot.depth : 1u);
}

uint64_t CTexture::ApproximateSize() const {
    const SPixelFormatInfo& info = PixelFormatInfo(slot.PixelFormat());
    if (slot.Kind() > TextureCubeArray) return 0;
    uint64_t w = slot.width, h = slot.height, total = 0;
    for (uint32_t m = 0; m < slot.MipCount(); ++m) {
        total += info.bitsPerPixel * (static_cast<uint64_t>(slot.depth) << multisample) * h * w / 8;
        w = gpu_resource_detail::Max1(w / 2);
        h = gpu_resource_detail::Max1(h / 2);
    }
    // A depth render texture is read through a copy of the same size.
    if (info.depth && targets != nullptr) total *= 2;
    return total;
}

void CTexture::Destroyer() {
    if (isAlias != 0) return;
    const bool dynamic = creatorByte == 1 || targets != nullptr || uavs != nullptr;
    GetResourceServices()->Subtract(dynamic ? E_MemoryCounter::D_Texture : E_MemoryCounter::S_Texture,
                                    static_cast<int64_t>(ApproximateSize()));
}

CTexture::~CTexture() {
    gpu_resource_detail::ReleaseStaging(lockRecords, static_cast<uint64_t>(slot.MipCount()) * slot.depth);
    if (targets != nullptr) {
        for (uint32_t i = 0; i < TargetCount(); ++i) targets[i].~CRenderTarget();
    }
    if (uavs != nullptr) {
        for (uint32_t m = 0; m < slot.MipCount(); ++m) platform::gpu::SafeRelease(uavs[m]);
    }
    slot.uav0 = nullptr;  // uavs[0], released above when the array exists
    slot.Release();
}

uint64_t CCubeTexture::ApproximateSize() const {
    const uint32_t bpp = PixelFormatInfo(slot.PixelFormat()).bitsPerPixel;
    uint64_t w = slot.width, total = 0;
    for (uint32_t m = 0; m < slot.MipCount(); ++m) {
        total += static_cast<uint64_t>(slot.depth) * w * w * 6 * bpp / 8;
        w = gpu_resource_detail::Max1(w / 2);
    }
    return total;
}

void CCubeTexture::Destroyer() {
    if (isAlias != 0) return;
    const bool dynamic = creatorByte == 1 || targets != nullptr;
    GetResourceServices()->Subtract(dynamic ? E_MemoryCounter::D_Texture : E_MemoryCounter::S_Texture,
                                    static_cast<int64_t>(ApproximateSize()));
}

CCubeTexture::~CCubeTexture() {
    const uint64_t perCubeMip = static_cast<uint64_t>(slot.depth) * slot.MipCount();
    gpu_resource_detail::ReleaseStaging(lockRecords, 6 * perCubeMip);
    if (targets != nullptr) {
        for (uint64_t i = 0; i < perCubeMip * 7; ++i) targets[i].~CRenderTarget();
    }
    slot.Release();
}

uint64_t CVolumeTexture::ApproximateSize() const {
    const uint32_t bpp = PixelFormatInfo(slot.PixelFormat()).bitsPerPixel;
    uint64_t w = slot.width, h = slot.height, d = slot.depth, total = 0;
    for (uint32_t m = 0; m < slot.MipCount(); ++m) {
        total += bpp * d * h * w / 8;
        w = gpu_resource_detail::Max1(w / 2);
        h = gpu_resource_detail::Max1(h / 2);
        d = gpu_resource_detail::Max1(d / 2);
    }
    return total;
}

void CVolumeTexture::Destroyer() {
    const bool dynamic = creatorByte == 1 || uavs != nullptr;
    GetResourceServices()->Subtract(dynamic ? E_MemoryCounter::D_Texture : E_MemoryCounter::S_Texture,
                                    static_cast<int64_t>(ApproximateSize()));
}

CVolumeTexture::~CVolumeTexture() {
    gpu_resource_detail::ReleaseStaging(lockRecords, slot.MipCount());
    if (uavs != nullptr) {
        for (uint32_t m = 0; m < slot.MipCount(); ++m) platform::gpu::SafeRelease(uavs[m]);
    }
    slot.uav0 = nullptr;
    slot.Release();
}

// --- buffers -------------------------------------------------------------------------------

void CVertexBuffer::Destroyer() {
    if (uncounted != 0) return;
    GetResourceServices()->Subtract(dynamic != 0 ? E_MemoryCounter::D_Buffer : E_MemoryCounter::S_Buffer,
                                    static_cast<int64_t>(byteSize));
}

CVertexBuffer::~CVertexBuffer() {
    platform::gpu::SafeRelease(buffer);
    platform::gpu::SafeRelease(lock.staging);
}

void CIndexBuffer::Destroyer() {
    const uint64_t bytes = static_cast<uint64_t>(indexFormat == platform::gpu::kFormatR16Uint ? 2 : 4) * indexCount;
    GetResourceServices()->Subtract(dynamic != 0 ? E_MemoryCounter::D_Buffer : E_MemoryCounter::S_Buffer,
                                    static_cast<int64_t>(bytes));
}

CIndexBuffer::~CIndexBuffer() {
    platform::gpu::SafeRelease(buffer);
    platform::gpu::SafeRelease(lock.staging);
}

void CGpuBuffer::Destroyer() {
    if (uncounted != 0) return;
    GetResourceServices()->Subtract(usage == UsageImmutable ? E_MemoryCounter::S_Buffer : E_MemoryCounter::D_Buffer,
                                    static_cast<int64_t>(byteSize));
}

CGpuBuffer::~CGpuBuffer() {
    platform::gpu::SafeRelease(buffer);
    platform::gpu::SafeRelease(shaderView);
    platform::gpu::SafeRelease(uav);
    platform::gpu::SafeRelease(lock.staging);
    if (vertexView != nullptr) {
        vertexView->Release();
        vertexView = nullptr;
    }
}

void CConstantBuffer::Destroyer() {
    GetResourceServices()->Subtract(E_MemoryCounter::D_Buffer, static_cast<int64_t>(byteSize));
}

CConstantBuffer::~CConstantBuffer() {
    platform::gpu::SafeRelease(buffer);
    platform::gpu::SafeRelease(reserved);
}

void CBindingTable::Destroyer() {
    if (countedBytes != 0) GetResourceServices()->Subtract(E_MemoryCounter::S_Texture, static_cast<int64_t>(countedBytes));
}

CBindingTable::~CBindingTable() {
    if (storage != nullptr) {
        storage->Release();
        storage = nullptr;
    }
}

CTextureSetStorage::~CTextureSetStorage() {
    for (uint32_t i = 0; i < count && slots != nullptr; ++i) slots[i].Release();
}

} // namespace jxgl

// The device's texture creators: 2D textures and arrays, cubes, volumes, render textures
// with their targets (per mip, per slice, per cube face), standalone targets, aliases, and
// the resource and view helpers they share. Every 2D resource goes through the allocation
// hook and every format through the format hook.

#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"

#include <algorithm>
#include <new>

namespace jxgl {

namespace texture_creators {

using platform::gpu::GpuTexture;
using platform::gpu::GpuView;
using platform::gpu::SafeRelease;
using platform::gpu::Usage;
using platform::gpu::ViewDesc;
using platform::gpu::ViewKind;

uint32_t Half(uint32_t v) { return v > 1 ? v >> 1 : 1; }
uint32_t Max1(uint32_t v) { return v == 0 ? 1 : v; }
uint32_t SampleCount(uint32_t msaa) { return msaa == 1 ? 2u : msaa == 2 ? 4u : 1u; }

/// Bytes a texture object needs after itself: targets, lock records, view pointers (each
/// array 8-byte aligned).
struct STrailing {
    uint32_t targets = 0;
    uint64_t lockRecords = 0;
    uint32_t uavs = 0;
    size_t Bytes() const {
        return targets * sizeof(CRenderTarget) + lockRecords * sizeof(SLockRecord) + uavs * sizeof(GpuView*);
    }
};

template <class T>
void PlaceTrailing(T* object, const STrailing& t, CRenderTarget** targets, SLockRecord** locks, GpuView*** uavs) {
    auto* p = static_cast<uint8_t*>(object->Extra());
    *targets = t.targets != 0 ? reinterpret_cast<CRenderTarget*>(p) : nullptr;
    p += t.targets * sizeof(CRenderTarget);
    *locks = reinterpret_cast<SLockRecord*>(p);
    for (uint64_t i = 0; i < t.lockRecords; ++i) new (*locks + i) SLockRecord();
    p += t.lockRecords * sizeof(SLockRecord);
    if (uavs != nullptr) {
        *uavs = t.uavs != 0 ? reinterpret_cast<GpuView**>(p) : nullptr;
        for (uint32_t i = 0; i < t.uavs; ++i) (*uavs)[i] = nullptr;
    }
}

/// An embedded target in its texture's allocation, count 1, both rectangles whole.
CRenderTarget* PlaceTarget(CRenderTarget* at) {
    auto* target = new (at) CRenderTarget();
    target->embedded = 1;
    target->IncrementRefCount();
    return target;
}

/// The resource and views a new texture object takes over.
struct SMadeViews {
    GpuTexture* resource = nullptr;
    GpuView* view = nullptr;
    GpuView* srgbView = nullptr;
    GpuView* uav0 = nullptr;
    void Release() {
        SafeRelease(uav0);
        SafeRelease(srgbView);
        SafeRelease(view);
        SafeRelease(resource);
    }
};

/// Allocates a T with its trailing records and hands it `made` with its size and format;
/// on failure releases `made` and answers null.
template <class T>
T* AdoptIntoObject(IMemoryAllocator* allocator, const STrailing& trailing, SMadeViews& made, uint32_t width,
                   uint32_t height, uint32_t layers, uint16_t formatWord, CRenderTarget** targets) {
    auto* object = CGpuResource::Make<T>(allocator, trailing.Bytes());
    if (object == nullptr) {
        made.Release();
        return nullptr;
    }
    CRenderTarget* noTargets = nullptr;
    GpuView*** uavs = nullptr;
    if constexpr (requires { object->uavs; }) uavs = &object->uavs;
    PlaceTrailing(object, trailing, targets != nullptr ? targets : &noTargets, &object->lockRecords, uavs);
    STextureSlot& slot = object->slot;
    slot.resource = made.resource;
    slot.view = made.view;
    slot.srgbView = made.srgbView;
    slot.uav0 = made.uav0;
    slot.width = static_cast<uint16_t>(width);
    slot.height = static_cast<uint16_t>(height);
    slot.depth = static_cast<uint16_t>(layers);
    slot.formatWord = formatWord;
    return object;
}

template <class T>
void AddRefIfAny(T* object) {
    if (object != nullptr) object->AddRef();
}

} // namespace texture_creators

using namespace texture_creators;

// --- resources -------------------------------------------------------------------------------

GpuTexture* CGraphicsDevice::AllocateTexture2D(uint32_t width, uint32_t height, uint32_t mips, uint32_t resourceFormat,
                                               uint32_t pixelFormat, uint32_t msaa, uint32_t bindFlags, Usage usage,
                                               uint32_t cpuAccess, const platform::gpu::SubresourceData* initialData,
                                               uint32_t arraySize, uint32_t miscFlags) {
    (void)pixelFormat;
    if (resourceFormat == 0 || m_gpuDevice == nullptr) return nullptr;
    STexture2DRequest request;
    request.device = m_gpuDevice;
    request.desc.width = width;
    request.desc.height = height;
    request.desc.mipLevels = mips;
    request.desc.arraySize = Max1(arraySize);
    request.desc.format = resourceFormat;
    request.desc.sampleCount = SampleCount(msaa);
    request.desc.sampleQuality = MultisampleQuality(msaa);
    request.desc.usage = usage;
    request.desc.bindFlags = bindFlags;
    request.desc.cpuAccessFlags = cpuAccess;
    request.desc.miscFlags = miscFlags;
    request.initialData = initialData;
    GpuTexture* texture = nullptr;
    const platform::HResult hr = m_textureHooks.allocateTexture(&texture, &request, m_textureHooks.allocateUser);
    if (platform::FAILED(hr)) {
        ReportError(hr, "creating a 2D texture");
        return nullptr;
    }
    return texture;
}

GpuTexture* CGraphicsDevice::AllocateTexture2DForFormat(uint32_t width, uint32_t height, uint32_t mips,
                                                        uint32_t pixelFormat, uint32_t msaa, uint32_t bindFlags,
                                                        Usage usage, uint32_t cpuAccess,
                                                        const platform::gpu::SubresourceData* initialData,
                                                        uint32_t arraySize, uint32_t miscFlags) {
    SFormatDesc desc;
    m_textureHooks.describeFormat(&desc, &pixelFormat, m_textureHooks.describeUser);
    return AllocateTexture2D(width, height, mips, desc.resourceFormat, pixelFormat, msaa, bindFlags, usage, cpuAccess,
                             initialData, arraySize, miscFlags);
}

GpuTexture* CGraphicsDevice::AllocateRenderTargetTexture(uint32_t width, uint32_t height, uint32_t mips,
                                                         uint32_t resourceFormat, uint32_t format, uint32_t msaa,
                                                         uint32_t unorderedAccess, uint32_t arraySize) {
    using namespace platform::gpu;
    uint32_t bind = PixelFormatInfo(format).depth ? kBindShaderResource | kBindDepthStencil
                                                  : kBindShaderResource | kBindRenderTarget;
    if (unorderedAccess != 0) bind |= kBindUnorderedAccess;
    return AllocateTexture2D(width, height, mips, resourceFormat, format, msaa, bind, Usage::Default, 0, nullptr,
                             arraySize, 0);
}

GpuTexture* CGraphicsDevice::AllocateCubeTargetTexture(uint32_t size, uint32_t mips, uint32_t resourceFormat,
                                                       uint32_t format, uint32_t msaa, uint32_t cubeCount) {
    using namespace platform::gpu;
    const uint32_t bind = PixelFormatInfo(format).depth ? kBindShaderResource | kBindDepthStencil
                                                        : kBindShaderResource | kBindRenderTarget;
    return AllocateTexture2D(size, size, mips, resourceFormat, format, msaa, bind, Usage::Default, 0, nullptr,
                             6 * Max1(cubeCount), kMiscTextureCube);
}

GpuTexture* CGraphicsDevice::AllocateTargetOnlyTexture(uint32_t width, uint32_t height, uint32_t format, uint32_t msaa) {
    using namespace platform::gpu;
    SFormatDesc desc;
    m_textureHooks.describeFormat(&desc, &format, m_textureHooks.describeUser);
    const uint32_t bind = PixelFormatInfo(format).depth ? kBindDepthStencil : kBindRenderTarget;
    return AllocateTexture2D(width, height, 1, desc.resourceFormat, format, msaa, bind, Usage::Default, 0, nullptr, 1, 0);
}

GpuTexture* CGraphicsDevice::AllocateTexture3D(uint32_t width, uint32_t height, uint32_t depth, uint32_t mips,
                                               uint32_t pixelFormat, Usage usage,
                                               const platform::gpu::SubresourceData* initialData,
                                               uint32_t unorderedAccess) {
    using namespace platform::gpu;
    const uint32_t resourceFormat = PixelFormatInfo(pixelFormat).resourceFormat;
    if (resourceFormat == 0 || m_gpuDevice == nullptr) return nullptr;
    TextureDesc desc;
    desc.dimension = TextureDimension::Texture3D;
    desc.width = width;
    desc.height = height;
    desc.depth = depth;
    desc.mipLevels = mips;
    desc.format = resourceFormat;
    desc.usage = usage;
    desc.bindFlags = kBindShaderResource | (unorderedAccess != 0 ? kBindUnorderedAccess : 0u);
    GpuTexture* texture = nullptr;
    if (const platform::HResult hr = m_gpuDevice->CreateTexture(desc, initialData, &texture); platform::FAILED(hr)) {
        ReportError(hr, "creating a volume texture");
        return nullptr;
    }
    return texture;
}

// --- views -----------------------------------------------------------------------------------

namespace texture_creators {

GpuView* MakeView(CGraphicsDevice* device, ViewKind kind, GpuTexture* texture, const ViewDesc& desc, const char* what) {
    GpuView* view = nullptr;
    if (const platform::HResult hr = device->GpuDevice()->CreateView(kind, texture, &desc, &view); platform::FAILED(hr)) {
        device->ReportError(hr, what);
        return nullptr;
    }
    return view;
}

} // namespace texture_creators

GpuView* CGraphicsDevice::CreateTexture2DView(GpuTexture* texture, uint32_t viewFormat, uint32_t firstMip,
                                              uint32_t mipCount, bool asArray) {
    if (viewFormat == 0 || texture == nullptr) return nullptr;
    ViewDesc desc;
    desc.format = viewFormat;
    if (texture->Desc().sampleCount <= 1) {
        desc.firstMip = firstMip;
        desc.mipCount = mipCount;
    }
    desc.sliceCount = asArray ? texture->Desc().arraySize : 1;
    return MakeView(this, ViewKind::ShaderResource, texture, desc, "creating a texture view");
}

GpuView* CGraphicsDevice::CreateTexture2DViewForFormat(GpuTexture* texture, uint32_t pixelFormat, uint32_t srgbIndex,
                                                       uint32_t mipCount, bool asArray) {
    SFormatDesc desc;
    m_textureHooks.describeFormat(&desc, &pixelFormat, m_textureHooks.describeUser);
    return CreateTexture2DView(texture, srgbIndex != 0 ? desc.srgbViewFormat : desc.viewFormat, 0, mipCount, asArray);
}

GpuView* CGraphicsDevice::CreateCubeView(GpuTexture* texture, uint32_t pixelFormat, uint32_t srgbIndex,
                                         uint32_t mipCount, bool asArray) {
    const SPixelFormatInfo& info = PixelFormatInfo(pixelFormat);
    const uint32_t format = srgbIndex != 0 ? info.srgbViewFormat : info.viewFormat;
    if (format == 0 || texture == nullptr) return nullptr;
    ViewDesc desc;
    desc.format = format;
    desc.mipCount = mipCount;
    desc.sliceCount = asArray ? texture->Desc().arraySize / 6 * 6 : 6;
    return MakeView(this, ViewKind::ShaderResource, texture, desc, "creating a cube view");
}

GpuView* CGraphicsDevice::CreateVolumeView(GpuTexture* texture, uint32_t pixelFormat, uint32_t srgbIndex,
                                           uint32_t mipCount) {
    const SPixelFormatInfo& info = PixelFormatInfo(pixelFormat);
    const uint32_t format = srgbIndex != 0 ? info.srgbViewFormat : info.viewFormat;
    if (format == 0 || texture == nullptr) return nullptr;
    ViewDesc desc;
    desc.format = format;
    desc.mipCount = mipCount;
    return MakeView(this, ViewKind::ShaderResource, texture, desc, "creating a volume view");
}

GpuView* CGraphicsDevice::CreateMipRangeView(GpuView* view, uint32_t firstMip, uint32_t lastMip) {
    if (view == nullptr || lastMip < firstMip || view->Resource()->Kind() != platform::gpu::ObjectKind::Texture) {
        return nullptr;
    }
    ViewDesc desc = view->Desc();
    desc.firstMip = firstMip;
    desc.mipCount = lastMip - firstMip + 1;
    return MakeView(this, ViewKind::ShaderResource, static_cast<GpuTexture*>(view->Resource()), desc,
                    "creating a mip-range view");
}

GpuView* CGraphicsDevice::CreateTexture2DUAV(GpuTexture* texture, uint32_t format, uint32_t mip, uint32_t arraySize) {
    if (texture == nullptr) return nullptr;
    ViewDesc desc;
    desc.format = format;
    desc.firstMip = mip;
    desc.mipCount = 1;
    desc.sliceCount = arraySize != 0 ? arraySize : 1;
    return MakeView(this, ViewKind::UnorderedAccess, texture, desc, "creating a texture access view");
}

GpuView* CGraphicsDevice::CreateVolumeUAV(GpuTexture* texture, uint32_t pixelFormat, uint32_t mip,
                                          uint32_t firstDepthSlice, uint32_t depthSliceCount) {
    if (texture == nullptr) return nullptr;
    ViewDesc desc;
    desc.format = PixelFormatInfo(pixelFormat).viewFormat;
    desc.firstMip = mip;
    desc.mipCount = 1;
    desc.firstElement = firstDepthSlice;
    desc.elementCount = depthSliceCount;
    return MakeView(this, ViewKind::UnorderedAccess, texture, desc, "creating a volume access view");
}

GpuView* CGraphicsDevice::CreateTargetView(GpuTexture* texture, uint32_t targetFormat, uint32_t pixelFormat,
                                           uint32_t mip, uint32_t firstSlice, uint32_t sliceCount) {
    if (texture == nullptr || targetFormat == 0) return nullptr;
    if (texture->Desc().sampleCount > 1 && mip != 0) return nullptr;
    ViewDesc desc;
    desc.format = targetFormat;
    desc.firstMip = mip;
    desc.mipCount = 1;
    if (texture->Desc().arraySize > 1) {
        desc.firstSlice = firstSlice;
        desc.sliceCount = Max1(sliceCount);
    } else {
        desc.sliceCount = 1;
    }
    const ViewKind kind = PixelFormatInfo(pixelFormat).depth ? ViewKind::DepthStencil : ViewKind::RenderTarget;
    return MakeView(this, kind, texture, desc, "creating a target view");
}

GpuView* CGraphicsDevice::CreateCubeTargetView(GpuTexture* texture, uint32_t pixelFormat, uint32_t srgbIndex,
                                               uint32_t cube, uint32_t face, uint32_t mip) {
    const SPixelFormatInfo& info = PixelFormatInfo(pixelFormat);
    const uint32_t format = srgbIndex != 0 && info.srgbTargetFormat != 0 ? info.srgbTargetFormat : info.targetFormat;
    if (texture == nullptr || format == 0 || face > 6) return nullptr;
    if (texture->Desc().sampleCount > 1 && mip != 0) return nullptr;
    ViewDesc desc;
    desc.format = format;
    desc.firstMip = mip;
    desc.mipCount = 1;
    desc.firstSlice = cube * 6 + (face < 6 ? face : 0);
    desc.sliceCount = face < 6 ? 1 : 6;
    return MakeView(this, info.depth ? ViewKind::DepthStencil : ViewKind::RenderTarget, texture, desc,
                    "creating a cube target view");
}

// --- plain textures ----------------------------------------------------------------------------

CTexture* CGraphicsDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t mips, uint32_t format,
                                         uint32_t dynamic) {
    return CreateTextureEx(width, height, mips, format, dynamic, 0, 0);
}

CTexture* CGraphicsDevice::CreateTextureArray(uint32_t width, uint32_t height, uint32_t arraySize, uint32_t mips,
                                              uint32_t format, uint32_t dynamic) {
    return CreateTextureEx(width, height, mips, format, dynamic, 0, arraySize);
}

CTexture* CGraphicsDevice::CreateTextureUAV(uint32_t width, uint32_t height, uint32_t mips, uint32_t format,
                                            uint32_t dynamic) {
    return CreateTextureEx(width, height, mips, format, dynamic, 1, 0);
}

CTexture* CGraphicsDevice::CreateTextureEx(uint32_t width, uint32_t height, uint32_t mips, uint32_t format,
                                           uint32_t dynamic, uint32_t unorderedAccess, uint32_t arraySize) {
    using namespace platform::gpu;
    if (mips == 0 || mips > 31) return nullptr;
    SFormatDesc fd;
    m_textureHooks.describeFormat(&fd, &format, m_textureHooks.describeUser);
    const uint32_t bind = kBindShaderResource | (unorderedAccess != 0 ? kBindUnorderedAccess : 0u);
    SMadeViews made;
    made.resource = AllocateTexture2D(width, height, mips, fd.resourceFormat, format, 0, bind,
                                      dynamic == 1 ? Usage::Dynamic : Usage::Default,
                                      dynamic == 1 ? kCpuAccessWrite : 0u, nullptr, arraySize, 0);
    if (made.resource == nullptr) return nullptr;
    const bool asArray = arraySize != 0;
    made.view = CreateTexture2DView(made.resource, fd.viewFormat, 0, mips, asArray);
    if (made.view == nullptr) {
        made.Release();
        return nullptr;
    }
    if (SrgbViewsOption()) made.srgbView = CreateTexture2DView(made.resource, fd.srgbViewFormat, 0, mips, asArray);
    if (unorderedAccess != 0) {
        made.uav0 = CreateTexture2DUAV(made.resource, fd.uavFormat, 0, arraySize);
        if (made.uav0 == nullptr) {
            made.Release();
            return nullptr;
        }
    }
    STrailing trailing;
    trailing.lockRecords = static_cast<uint64_t>(mips) * Max1(arraySize);
    trailing.uavs = unorderedAccess != 0 ? mips : 0;
    auto* texture = AdoptIntoObject<CTexture>(
        m_allocator, trailing, made, width, height, Max1(arraySize),
        STextureSlot::MakeFormatWord(format, asArray ? Texture2DArray : Texture2D, mips, false), nullptr);
    if (texture == nullptr) return nullptr;
    GpuTexture* resource = made.resource;
    GpuView* uav0 = made.uav0;
    texture->creatorByte = static_cast<uint8_t>(dynamic);
    if (unorderedAccess != 0) {
        texture->uavs[0] = uav0;  // shares the slot's reference (released once, through the array)
        for (uint32_t m = 1; m < mips; ++m) {
            texture->uavs[m] = CreateTexture2DUAV(resource, fd.uavFormat, m, arraySize);
            if (texture->uavs[m] == nullptr) {
                texture->DestroyThroughDevice();
                return nullptr;
            }
        }
    }
    m_resources.Add(dynamic == 1 || unorderedAccess != 0 ? E_MemoryCounter::D_Texture : E_MemoryCounter::S_Texture,
                    static_cast<int64_t>(texture->ApproximateSize()));
    return texture;
}

CCubeTexture* CGraphicsDevice::CreateCubeTexture(uint32_t size, uint32_t cubeCount, uint32_t mips, uint32_t format,
                                                 uint32_t dynamic) {
    using namespace platform::gpu;
    if (mips == 0 || mips > 31) return nullptr;
    SMadeViews made;
    made.resource = AllocateTexture2DForFormat(size, size, mips, format, 0, kBindShaderResource, Usage::Default, 0,
                                               nullptr, 6 * Max1(cubeCount), kMiscTextureCube);
    if (made.resource == nullptr) return nullptr;
    const bool asArray = cubeCount > 0;
    made.view = CreateCubeView(made.resource, format, 0, mips, asArray);
    if (made.view == nullptr) {
        made.Release();
        return nullptr;
    }
    if (SrgbViewsOption()) made.srgbView = CreateCubeView(made.resource, format, 1, mips, asArray);
    STrailing trailing;
    trailing.lockRecords = 6ull * mips * Max1(cubeCount);
    auto* cube = AdoptIntoObject<CCubeTexture>(
        m_allocator, trailing, made, size, size, Max1(cubeCount),
        STextureSlot::MakeFormatWord(format, asArray ? TextureCubeArray : TextureCube, mips, false), nullptr);
    if (cube == nullptr) return nullptr;
    cube->creatorByte = static_cast<uint8_t>(dynamic);
    m_resources.Add(dynamic == 1 ? E_MemoryCounter::D_Texture : E_MemoryCounter::S_Texture,
                    static_cast<int64_t>(cube->ApproximateSize()));
    return cube;
}

CVolumeTexture* CGraphicsDevice::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t mips,
                                                     uint32_t format, uint32_t dynamic) {
    return CreateVolumeTextureEx(width, height, depth, mips, format, dynamic, 0);
}

CVolumeTexture* CGraphicsDevice::CreateVolumeTextureUAV(uint32_t width, uint32_t height, uint32_t depth, uint32_t mips,
                                                        uint32_t format, uint32_t dynamic) {
    return CreateVolumeTextureEx(width, height, depth, mips, format, dynamic, 1);
}

CVolumeTexture* CGraphicsDevice::CreateVolumeTextureEx(uint32_t width, uint32_t height, uint32_t depth, uint32_t mips,
                                                       uint32_t format, uint32_t dynamic, uint32_t unorderedAccess) {
    if (mips == 0 || mips > 31) return nullptr;
    SMadeViews made;
    made.resource = AllocateTexture3D(width, height, depth, mips, format, platform::gpu::Usage::Default, nullptr,
                                      unorderedAccess);
    if (made.resource == nullptr) return nullptr;
    made.view = CreateVolumeView(made.resource, format, 0, mips);
    if (made.view == nullptr) {
        made.Release();
        return nullptr;
    }
    if (SrgbViewsOption()) made.srgbView = CreateVolumeView(made.resource, format, 1, mips);
    if (unorderedAccess != 0) {
        made.uav0 = CreateVolumeUAV(made.resource, format, 0, 0, depth);
        if (made.uav0 == nullptr) {
            made.Release();
            return nullptr;
        }
    }
    STrailing trailing;
    trailing.lockRecords = mips;
    trailing.uavs = unorderedAccess != 0 ? mips : 0;
    auto* volume = AdoptIntoObject<CVolumeTexture>(m_allocator, trailing, made, width, height, depth,
                                                   STextureSlot::MakeFormatWord(format, TextureVolume, mips, false),
                                                   nullptr);
    if (volume == nullptr) return nullptr;
    GpuTexture* resource = made.resource;
    GpuView* uav0 = made.uav0;
    volume->creatorByte = static_cast<uint8_t>(dynamic);
    if (unorderedAccess != 0) {
        volume->uavs[0] = uav0;  // shares the slot's reference
        uint32_t slices = depth;
        for (uint32_t m = 1; m < mips; ++m) {
            slices = Half(slices);
            volume->uavs[m] = CreateVolumeUAV(resource, format, m, 0, slices);
            if (volume->uavs[m] == nullptr) {
                volume->DestroyThroughDevice();
                return nullptr;
            }
        }
    }
    m_resources.Add(dynamic == 1 || unorderedAccess != 0 ? E_MemoryCounter::D_Texture : E_MemoryCounter::S_Texture,
                    static_cast<int64_t>(volume->ApproximateSize()));
    return volume;
}

// --- render textures ---------------------------------------------------------------------------

CTexture* CGraphicsDevice::CreateRenderTexture(uint32_t width, uint32_t height, uint32_t mips, uint32_t format,
                                               uint32_t msaa, uint32_t srgbMode) {
    return CreateRenderTextureEx(width, height, mips, format, msaa, srgbMode, 0, 0, 0, m_textureHooks.depthCopy,
                                 m_textureHooks.depthCopyUser);
}

CTexture* CGraphicsDevice::CreateRenderTextureUAV(uint32_t width, uint32_t height, uint32_t mips, uint32_t format,
                                                  uint32_t msaa, uint32_t srgbMode) {
    return CreateRenderTextureEx(width, height, mips, format, msaa, srgbMode, 1, 0, 0, m_textureHooks.depthCopy,
                                 m_textureHooks.depthCopyUser);
}

CTexture* CGraphicsDevice::CreateRenderTextureArray(uint32_t width, uint32_t height, uint32_t arraySize, uint32_t mips,
                                                    uint32_t format, uint32_t msaa, uint32_t srgbMode,
                                                    uint32_t perSliceTargets) {
    return CreateRenderTextureEx(width, height, mips, format, msaa, srgbMode, 0, arraySize, perSliceTargets,
                                 m_textureHooks.depthCopy, m_textureHooks.depthCopyUser);
}

CTexture* CGraphicsDevice::CreateRenderTextureArrayUAV(uint32_t width, uint32_t height, uint32_t arraySize,
                                                       uint32_t mips, uint32_t format, uint32_t msaa, uint32_t srgbMode,
                                                       uint32_t perSliceTargets) {
    return CreateRenderTextureEx(width, height, mips, format, msaa, srgbMode, 1, arraySize, perSliceTargets,
                                 m_textureHooks.depthCopy, m_textureHooks.depthCopyUser);
}

CTexture* CGraphicsDevice::CreateRenderTextureEx(uint32_t width, uint32_t height, uint32_t mips, uint32_t format,
                                                 uint32_t msaa, uint32_t srgbMode, uint32_t unorderedAccess,
                                                 uint32_t arraySize, uint32_t perSliceTargets, DepthCopyHookFn hook,
                                                 void* hookUser) {
    using namespace platform::gpu;
    if (mips == 0 || mips > 31) return nullptr;
    const uint32_t layers = Max1(arraySize);
    SRenderTextureRequest request;
    request.kind = arraySize != 0 ? Texture2DArray : Texture2D;
    request.width = width;
    request.height = height;
    request.layerCount = layers;
    request.mipCount = mips;
    request.pixelFormat = format;
    request.multisample = msaa;
    request.srgbMode = srgbMode;
    request.unorderedAccess = static_cast<uint8_t>(unorderedAccess);
    uint8_t wantCopy = 0;
    if (hook != nullptr) hook(&wantCopy, &request, hookUser);

    SFormatDesc fd;
    m_textureHooks.describeFormat(&fd, &format, m_textureHooks.describeUser);
    // A format without an sRGB form (depth formats among them) targets its linear form.
    const uint32_t targetFormat = srgbMode != 0 && fd.srgbTargetFormat != 0 ? fd.srgbTargetFormat : fd.targetFormat;
    const bool depth = PixelFormatInfo(format).depth;
    const bool asArray = arraySize != 0;

    GpuTexture* main = AllocateRenderTargetTexture(width, height, mips, fd.resourceFormat, format, msaa, unorderedAccess,
                                                   arraySize);
    if (main == nullptr) return nullptr;
    GpuTexture* copy = nullptr;
    GpuTexture* readable = main;
    if (depth && wantCopy != 0) {
        copy = AllocateTexture2D(width, height, mips, fd.resourceFormat, format, 0,
                                 kBindShaderResource | (unorderedAccess != 0 ? kBindUnorderedAccess : 0u), Usage::Default,
                                 0, nullptr, arraySize, 0);
        if (copy == nullptr) {
            main->Release();
            return nullptr;
        }
        readable = copy;
    }
    readable->AddRef();  // the slot's reference

    GpuView* view = nullptr;
    GpuView* srgbView = nullptr;
    GpuView* uav0 = nullptr;
    auto releaseAll = [&] {
        SafeRelease(uav0);
        SafeRelease(srgbView);
        SafeRelease(view);
        readable->Release();
        SafeRelease(copy);
        main->Release();
    };
    if (SrgbViewsOption() || srgbMode == 0) {
        view = CreateTexture2DView(readable, fd.viewFormat, 0, mips, asArray);
        if (view == nullptr) {
            releaseAll();
            return nullptr;
        }
    }
    if (SrgbViewsOption() || srgbMode == 1) srgbView = CreateTexture2DView(readable, fd.srgbViewFormat, 0, mips, asArray);
    const uint32_t stencilFormat = StencilViewFormat(format);
    if (unorderedAccess != 0) {
        uav0 = CreateTexture2DUAV(main, fd.uavFormat, 0, arraySize);
        if (uav0 == nullptr) {
            releaseAll();
            return nullptr;
        }
    }

    STrailing trailing;
    trailing.lockRecords = static_cast<uint64_t>(mips) * layers;
    trailing.targets = mips + (perSliceTargets != 0 ? mips * layers : 0);
    trailing.uavs = unorderedAccess != 0 ? mips : 0;
    auto* texture = CGpuResource::Make<CTexture>(m_allocator, trailing.Bytes());
    if (texture == nullptr) {
        releaseAll();
        return nullptr;
    }
    CRenderTarget* targets = nullptr;
    PlaceTrailing(texture, trailing, &targets, &texture->lockRecords, &texture->uavs);
    STextureSlot& slot = texture->slot;
    slot.resource = readable;
    slot.view = view;
    slot.srgbView = srgbView;
    slot.uav0 = uav0;
    slot.width = static_cast<uint16_t>(width);
    slot.height = static_cast<uint16_t>(height);
    slot.depth = static_cast<uint16_t>(layers);
    slot.formatWord = STextureSlot::MakeFormatWord(format, asArray ? Texture2DArray : Texture2D, mips, srgbMode != 0);
    texture->multisample = msaa;
    // Until every target is in place the texture owns none of them.
    auto fail = [&](uint32_t made) {
        for (uint32_t i = 0; i < made; ++i) targets[i].~CRenderTarget();
        texture->targets = nullptr;
        SafeRelease(texture->slot.uav0);  // the view array does not hold it yet
        texture->DestroyThroughDevice();
        SafeRelease(copy);
        main->Release();
        return static_cast<CTexture*>(nullptr);
    };
    auto fillTarget = [&](CRenderTarget* t, GpuView* targetView, uint32_t w, uint32_t h, uint32_t sub, uint32_t first,
                          uint32_t count) {
        t->texture = main;
        main->AddRef();
        t->readCopy = copy;
        AddRefIfAny(copy);
        t->view = targetView;
        t->format = format;
        t->msaa = msaa;
        t->srgbMode = srgbMode;
        t->width = w;
        t->height = h;
        t->subresource = sub;
        t->firstSlice = first;
        t->sliceCount = count;
        t->ResetRectangles();
    };
    uint32_t made = 0;
    uint32_t w = width, h = height;
    for (uint32_t i = 0; i < mips; ++i, w = Half(w), h = Half(h)) {
        GpuView* stencil = nullptr;
        if (stencilFormat != 0) {
            ViewDesc sd;
            sd.format = stencilFormat;
            sd.firstMip = i;
            sd.mipCount = 1;
            stencil = MakeView(this, ViewKind::ShaderResource, readable, sd, "creating a stencil view");
            if (stencil == nullptr) return fail(made);
        }
        GpuView* targetView = CreateTargetView(main, targetFormat, format, i, 0, arraySize);
        if (targetView == nullptr) {
            SafeRelease(stencil);
            return fail(made);
        }
        CRenderTarget* t = PlaceTarget(&targets[made++]);
        fillTarget(t, targetView, w, h, i, 0, layers);
        t->stencilView = stencil;
        if (mips == 1 && !asArray) {
            t->shaderView = srgbMode != 0 ? srgbView : view;
            AddRefIfAny(t->shaderView);
            t->srgb = static_cast<uint8_t>(srgbMode);
        }
    }
    if (perSliceTargets != 0) {
        for (uint32_t j = 0; j < layers; ++j) {
            w = width;
            h = height;
            for (uint32_t l = 0; l < mips; ++l, w = Half(w), h = Half(h)) {
                GpuView* targetView = CreateTargetView(main, targetFormat, format, l, j, 1);
                if (targetView == nullptr) return fail(made);
                fillTarget(PlaceTarget(&targets[made++]), targetView, w, h, l + j * mips, j, 1);
            }
        }
    }
    texture->targets = targets;
    texture->perSliceTargets = static_cast<uint8_t>(perSliceTargets != 0);
    SafeRelease(copy);  // the targets and the slot hold their own
    main->Release();
    if (unorderedAccess != 0) {
        texture->uavs[0] = uav0;  // shares the slot's reference (released once, through the array)
        for (uint32_t m = 1; m < mips; ++m) {
            texture->uavs[m] = CreateTexture2DUAV(texture->targets[0].texture, fd.uavFormat, m, arraySize);
            if (texture->uavs[m] == nullptr) {
                texture->DestroyThroughDevice();
                return nullptr;
            }
        }
    }
    m_resources.Add(E_MemoryCounter::D_Texture, static_cast<int64_t>(texture->ApproximateSize()));
    return texture;
}

CCubeTexture* CGraphicsDevice::CreateCubeRenderTexture(uint32_t size, uint32_t cubeCount, uint32_t mips,
                                                       uint32_t format, uint32_t msaa, uint32_t srgbMode) {
    if (mips == 0 || mips > 31) return nullptr;
    SFormatDesc fd;
    m_textureHooks.describeFormat(&fd, &format, m_textureHooks.describeUser);
    const uint32_t cubes = Max1(cubeCount);
    GpuTexture* main = AllocateCubeTargetTexture(size, mips, fd.resourceFormat, format, msaa, cubeCount);
    if (main == nullptr) return nullptr;
    const bool asArray = cubeCount > 0;
    GpuView* view = nullptr;
    GpuView* srgbView = nullptr;
    if (SrgbViewsOption() || srgbMode == 0) {
        view = CreateCubeView(main, format, 0, mips, asArray);
        if (view == nullptr) {
            main->Release();
            return nullptr;
        }
    }
    if (SrgbViewsOption() || srgbMode == 1) {
        srgbView = CreateCubeView(main, format, 1, mips, asArray);
        if (srgbView == nullptr && srgbMode == 1) {
            SafeRelease(view);
            main->Release();
            return nullptr;
        }
    }
    STrailing trailing;
    trailing.lockRecords = 6ull * mips * cubes;
    trailing.targets = 7 * mips * cubes;
    auto* cube = CGpuResource::Make<CCubeTexture>(m_allocator, trailing.Bytes());
    if (cube == nullptr) {
        SafeRelease(srgbView);
        SafeRelease(view);
        main->Release();
        return nullptr;
    }
    CRenderTarget* targets = nullptr;
    PlaceTrailing<CCubeTexture>(cube, trailing, &targets, &cube->lockRecords, nullptr);
    STextureSlot& slot = cube->slot;
    slot.resource = main;  // the creator's reference moves to the slot
    slot.view = view;
    slot.srgbView = srgbView;
    slot.width = slot.height = static_cast<uint16_t>(size);
    slot.depth = static_cast<uint16_t>(cubes);
    slot.formatWord = STextureSlot::MakeFormatWord(format, asArray ? TextureCubeArray : TextureCube, mips, srgbMode != 0);
    uint32_t made = 0;
    auto fail = [&] {
        for (uint32_t i = 0; i < made; ++i) targets[i].~CRenderTarget();
        cube->DestroyThroughDevice();
        return static_cast<CCubeTexture*>(nullptr);
    };
    auto addTarget = [&](uint32_t c, uint32_t face, uint32_t mip, uint32_t sub) {
        GpuView* targetView = CreateCubeTargetView(main, format, srgbMode, c, face, mip);
        if (targetView == nullptr) return false;
        CRenderTarget* t = PlaceTarget(&targets[made++]);
        t->texture = main;
        main->AddRef();
        t->view = targetView;
        t->format = format;
        t->msaa = msaa;
        t->srgbMode = srgbMode;
        t->width = t->height = std::max(1u, size >> mip);
        t->subresource = sub;
        t->firstSlice = 0;
        t->sliceCount = face < 6 ? 1 : 6;
        t->ResetRectangles();
        return true;
    };
    uint32_t running = 0;
    for (uint32_t c = 0; c < cubes; ++c) {
        for (uint32_t f = 0; f < 6; ++f) {
            for (uint32_t l = 0; l < mips; ++l) {
                if (!addTarget(c, f, l, running++)) return fail();
            }
        }
    }
    for (uint32_t c = 0; c < cubes; ++c) {
        for (uint32_t l = 0; l < mips; ++l) {
            if (!addTarget(c, 6, l, c * mips * 6 + l)) return fail();
        }
    }
    cube->targets = targets;
    m_resources.Add(E_MemoryCounter::D_Texture, static_cast<int64_t>(cube->ApproximateSize()));
    return cube;
}

// --- standalone targets --------------------------------------------------------------------------

CRenderTarget* CGraphicsDevice::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t msaa,
                                                   uint32_t srgbMode) {
    GpuTexture* texture = AllocateTargetOnlyTexture(width, height, format, msaa);
    if (texture == nullptr) return nullptr;
    CRenderTarget* target = CreateRenderTargetFromTexture(width, height, format, msaa, srgbMode, texture);
    texture->Release();
    return target;
}

CRenderTarget* CGraphicsDevice::CreateRenderTargetFromTexture(uint32_t width, uint32_t height, uint32_t format,
                                                              uint32_t msaa, uint32_t srgbMode, GpuTexture* texture) {
    SFormatDesc fd;
    m_textureHooks.describeFormat(&fd, &format, m_textureHooks.describeUser);
    const uint32_t targetFormat = srgbMode != 0 && fd.srgbTargetFormat != 0 ? fd.srgbTargetFormat : fd.targetFormat;
    GpuView* view = CreateTargetView(texture, targetFormat, format, 0, 0, 1);
    if (view == nullptr) return nullptr;
    CRenderTarget* target = WrapRenderTarget(width, height, format, msaa, srgbMode, texture, view);
    view->Release();
    return target;
}

// --- aliases -------------------------------------------------------------------------------------

namespace texture_creators {

void CopySlotWithReferences(STextureSlot& to, const STextureSlot& from) {
    to = from;
    AddRefIfAny(to.resource);
    AddRefIfAny(to.view);
    AddRefIfAny(to.srgbView);
    AddRefIfAny(to.altView);
    AddRefIfAny(to.uav0);
}

void CopyTargetWithReferences(CRenderTarget* to, const CRenderTarget& from, uint32_t position) {
    to->texture = from.texture;
    AddRefIfAny(to->texture);
    to->view = from.view;
    AddRefIfAny(to->view);
    to->readCopy = from.readCopy;
    AddRefIfAny(to->readCopy);
    to->attachment = from.attachment;
    if (to->attachment != nullptr) to->attachment->IncrementRefCount();
    to->stencilView = from.stencilView;
    AddRefIfAny(to->stencilView);
    to->width = from.width;
    to->height = from.height;
    to->format = from.format;
    to->msaa = from.msaa;
    to->srgbMode = from.srgbMode;
    to->firstSlice = from.firstSlice;
    to->sliceCount = from.sliceCount;
    std::copy(&from.viewports[0][0], &from.viewports[0][0] + 64, &to->viewports[0][0]);
    std::copy(&from.scissors[0][0], &from.scissors[0][0] + 64, &to->scissors[0][0]);
    to->subresource = position;
}

} // namespace texture_creators

CTexture* CGraphicsDevice::CreateTextureAlias(CTexture* source) {
    if (source == nullptr) return nullptr;
    const uint32_t mips = source->slot.MipCount();
    STrailing trailing;
    trailing.lockRecords = static_cast<uint64_t>(mips) * Max1(source->slot.depth);
    trailing.targets = source->targets != nullptr ? source->TargetCount() : 0;
    trailing.uavs = source->uavs != nullptr ? mips : 0;
    auto* alias = CGpuResource::Make<CTexture>(m_allocator, trailing.Bytes());
    if (alias == nullptr) return nullptr;
    CRenderTarget* targets = nullptr;
    PlaceTrailing(alias, trailing, &targets, &alias->lockRecords, &alias->uavs);
    CopySlotWithReferences(alias->slot, source->slot);
    alias->creatorByte = source->creatorByte;
    alias->multisample = source->multisample;
    alias->isAlias = 1;
    alias->perSliceTargets = source->perSliceTargets;
    for (uint32_t i = 0; i < trailing.targets; ++i) {
        CopyTargetWithReferences(PlaceTarget(&targets[i]), source->targets[i], i);
    }
    alias->targets = targets;
    for (uint32_t m = 0; m < trailing.uavs; ++m) {
        alias->uavs[m] = source->uavs[m];
        AddRefIfAny(alias->uavs[m]);
    }
    return alias;
}

CCubeTexture* CGraphicsDevice::CreateCubeRenderTextureAlias(CCubeTexture* source) {
    if (source == nullptr) return nullptr;
    const uint64_t perCubeMip = static_cast<uint64_t>(source->slot.MipCount()) * Max1(source->slot.depth);
    STrailing trailing;
    trailing.lockRecords = 6 * perCubeMip;
    trailing.targets = source->targets != nullptr ? static_cast<uint32_t>(7 * perCubeMip) : 0;
    auto* alias = CGpuResource::Make<CCubeTexture>(m_allocator, trailing.Bytes());
    if (alias == nullptr) return nullptr;
    CRenderTarget* targets = nullptr;
    PlaceTrailing<CCubeTexture>(alias, trailing, &targets, &alias->lockRecords, nullptr);
    CopySlotWithReferences(alias->slot, source->slot);
    alias->creatorByte = source->creatorByte;
    alias->isAlias = 1;
    for (uint32_t i = 0; i < trailing.targets; ++i) {
        CopyTargetWithReferences(PlaceTarget(&targets[i]), source->targets[i], i);
    }
    alias->targets = targets;
    return alias;
}

} // namespace jxgl

// Plane, Cube and Volume texture object types, the image row copy, and the hand-over of a
// texture-like instance's GPU objects to the deferred release list.

#include "engine/scene/render_object/texture_types.h"

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/system/quon_system.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/render/vantor_renderer.h"

#include <cstring>
#include <iterator>
#include <new>

namespace quon::impl_jxgl {

namespace texture_types {

constexpr jxgl::SAllocTag kTextureObjectTag{kObjectSystemRequester, 0, nullptr};
constexpr std::uint32_t kS32 = 0x4000001u, kF32 = 0x8000001u, kU8 = 0x1000001u;

/// The properties of the three kinds, with their create defaults.
struct STextureProperties {
    std::int32_t width = 16, height = 16, depth = 16;
    float mipLodBias = 0.0f;
    std::uint8_t levelNum = 1, minMipLevel = 0, pixelFormat = 1, colorSpace = 1, usage = 0;
    std::uint8_t addressU = 1, addressV = 1, addressW = 1, magFilter = 1, minFilter = 1, mipFilter = 2;
    std::uint8_t aniso = 0, locationHint = 0;
};

inline constexpr SRenderPropertyRow kPlaneRows[] = {
    {kS32, "Width"},     {kS32, "Height"},    {kF32, "MipLodBias"},  {kU8, "LevelNum"},       {kU8, "MinMipLevel"},
    {kU8, "PixelFormat"}, {kU8, "ColorSpace"}, {kU8, "Usage"},      {kU8, "AddressU"},       {kU8, "AddressV"},
    {kU8, "MagFilter"},  {kU8, "MinFilter"},  {kU8, "MipFilter"},   {kU8, "AnisoSampleNum"}, {kU8, "LocationHint"}};
inline constexpr SRenderPropertyRow kCubeRows[] = {
    {kS32, "Width"},      {kF32, "MipLodBias"}, {kU8, "LevelNum"},  {kU8, "MinMipLevel"},    {kU8, "PixelFormat"},
    {kU8, "ColorSpace"},  {kU8, "Usage"},       {kU8, "AddressU"},  {kU8, "AddressV"},       {kU8, "MagFilter"},
    {kU8, "MinFilter"},   {kU8, "MipFilter"},   {kU8, "AnisoSampleNum"}, {kU8, "LocationHint"}};
inline constexpr SRenderPropertyRow kVolumeRows[] = {
    {kS32, "Width"},     {kS32, "Height"},     {kS32, "Depth"},       {kF32, "MipLodBias"}, {kU8, "LevelNum"},
    {kU8, "MinMipLevel"}, {kU8, "PixelFormat"}, {kU8, "ColorSpace"},  {kU8, "Usage"},       {kU8, "AddressU"},
    {kU8, "AddressV"},   {kU8, "AddressW"},    {kU8, "MagFilter"},    {kU8, "MinFilter"},   {kU8, "MipFilter"},
    {kU8, "AnisoSampleNum"}, {kU8, "LocationHint"}};

/// Where each property of a row table lands in STextureProperties.
void* Field(STextureProperties& p, const char* name) {
    struct Entry {
        const char* name;
        void* at;
    };
    const Entry entries[] = {{"Width", &p.width},           {"Height", &p.height},       {"Depth", &p.depth},
                             {"MipLodBias", &p.mipLodBias}, {"LevelNum", &p.levelNum},   {"MinMipLevel", &p.minMipLevel},
                             {"PixelFormat", &p.pixelFormat}, {"ColorSpace", &p.colorSpace}, {"Usage", &p.usage},
                             {"AddressU", &p.addressU},     {"AddressV", &p.addressV},   {"AddressW", &p.addressW},
                             {"MagFilter", &p.magFilter},   {"MinFilter", &p.minFilter}, {"MipFilter", &p.mipFilter},
                             {"AnisoSampleNum", &p.aniso},  {"LocationHint", &p.locationHint}};
    for (const Entry& e : entries) {
        if (std::strcmp(e.name, name) == 0) return e.at;
    }
    return nullptr;
}

enum class EKind { Plane, Cube, Volume };

template <std::uint32_t Hash, EKind Kind, const SRenderPropertyRow* Rows, std::size_t RowCount>
class TPlainTextureTypeInfo final : public TRenderObjectTypeInfo<Hash, kRenderTextureFolderHash> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        return WriteRenderPropertyDescriptors({Rows, RowCount}, out, maxCount, first);
    }

    bool Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record, const PropertyValueList* values) override {
        STextureProperties p;
        void* destinations[RowCount];
        std::uint32_t sizes[RowCount];
        for (std::size_t i = 0; i < RowCount; ++i) {
            destinations[i] = Field(p, Rows[i].name);
            sizes[i] = Rows[i].typeCode == kU8 ? 1u : 4u;
        }
        this->CopyPropertyValues(destinations, sizes, static_cast<std::uint32_t>(RowCount), values);
        const std::uint32_t dynamic = p.usage == 0 ? 0u : p.usage == 1 ? 1u : 2u;
        jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
        jxgl::CGpuResource* texture = nullptr;
        jxgl::STextureSlot* slot = nullptr;
        const bool sizesValid = p.width > 0 && p.height > 0 && p.depth > 0 && p.width <= 0xFFFF &&
                                p.height <= 0xFFFF && p.depth <= 0xFFFF;
        if (device != nullptr && sizesValid) {
            const auto w = static_cast<std::uint32_t>(p.width), h = static_cast<std::uint32_t>(p.height);
            if constexpr (Kind == EKind::Plane) {
                auto* t = device->CreateTexture(w, h, p.levelNum, p.pixelFormat, dynamic);
                if (t != nullptr) slot = &t->slot;
                texture = t;
            } else if constexpr (Kind == EKind::Cube) {
                auto* t = device->CreateCubeTexture(w, 0, p.levelNum, p.pixelFormat, dynamic);
                if (t != nullptr) slot = &t->slot;
                texture = t;
            } else {
                auto* t = device->CreateVolumeTexture(w, h, static_cast<std::uint32_t>(p.depth), p.levelNum,
                                                      p.pixelFormat, dynamic);
                if (t != nullptr) slot = &t->slot;
                texture = t;
            }
        }
        if (texture == nullptr) {
            record->instance = nullptr;
            FlushRecordResourceList(record, system);
            return false;
        }
        STextureSampling sampling;
        sampling.mipLodBias = p.mipLodBias;
        sampling.minMipLevel = p.minMipLevel;
        sampling.addressU = p.addressU;
        sampling.addressV = p.addressV;
        if constexpr (Kind == EKind::Volume) sampling.addressW = p.addressW;
        sampling.magFilter = p.magFilter;
        sampling.minFilter = p.minFilter;
        sampling.mipFilter = p.mipFilter;
        sampling.aniso = p.aniso;
        ApplyTextureSampling(slot, sampling);
        slot->SelectView(device, p.colorSpace);

        jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
        void* memory = allocator != nullptr ? allocator->Allocate(sizeof(CPlainTextureObject), kTextureObjectTag) : nullptr;
        if (memory == nullptr) {
            texture->Release();
            record->instance = nullptr;
            FlushRecordResourceList(record, system);
            return false;
        }
        record->instance = static_cast<ITextureObject*>(new (memory) CPlainTextureObject(slot, texture));
        SetPendingSetupSteps(record->state, 0, 0);
        return true;
    }

    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        if (auto* instance = static_cast<ITextureObject*>(record->instance)) {
            QueueTextureObjectGpuObjects(context, instance);
            auto* object = static_cast<CPlainTextureObject*>(instance);
            object->~CPlainTextureObject();
            if (jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind)) {
                allocator->Free(object);
            }
        }
        record->instance = nullptr;
        FlushRecordResourceList(record, system);
    }
};

using CPlaneTextureObjectTypeInfo = TPlainTextureTypeInfo<0xA099841Eu, EKind::Plane, kPlaneRows, 15>;
using CCubeTextureObjectTypeInfo = TPlainTextureTypeInfo<0x4ABDD02Du, EKind::Cube, kCubeRows, 14>;
using CVolumeTextureObjectTypeInfo = TPlainTextureTypeInfo<0x8F4BD228u, EKind::Volume, kVolumeRows, 17>;

} // namespace texture_types

std::span<const SRenderPropertyRow> PlaneTexturePropertyRows() { return texture_types::kPlaneRows; }

jxgl::CTexture* CreatePlaneTextureFromProperties(IObjectTypeInfo* type, const PropertyValueList* values) {
    namespace tt = texture_types;
    constexpr std::size_t kCount = std::size(tt::kPlaneRows);
    tt::STextureProperties p;
    void* destinations[kCount];
    std::uint32_t sizes[kCount];
    for (std::size_t i = 0; i < kCount; ++i) {
        destinations[i] = tt::Field(p, tt::kPlaneRows[i].name);
        sizes[i] = tt::kPlaneRows[i].typeCode == tt::kU8 ? 1u : 4u;
    }
    type->CopyPropertyValues(destinations, sizes, static_cast<std::uint32_t>(kCount), values);
    jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
    if (device == nullptr || p.width <= 0 || p.height <= 0 || p.width > 0xFFFF || p.height > 0xFFFF) return nullptr;
    const std::uint32_t dynamic = p.usage == 0 ? 0u : p.usage == 1 ? 1u : 2u;
    jxgl::CTexture* texture = device->CreateTexture(static_cast<std::uint32_t>(p.width),
                                                    static_cast<std::uint32_t>(p.height), p.levelNum, p.pixelFormat, dynamic);
    if (texture == nullptr) return nullptr;
    STextureSampling sampling;
    sampling.mipLodBias = p.mipLodBias;
    sampling.minMipLevel = p.minMipLevel;
    sampling.addressU = p.addressU;
    sampling.addressV = p.addressV;
    sampling.magFilter = p.magFilter;
    sampling.minFilter = p.minFilter;
    sampling.mipFilter = p.mipFilter;
    sampling.aniso = p.aniso;
    ApplyTextureSampling(&texture->slot, sampling);
    texture->slot.SelectView(device, p.colorSpace);
    return texture;
}

void ApplyTextureSampling(jxgl::STextureSlot* slot, const STextureSampling& s) {
    slot->sampler.mipLodBias = s.mipLodBias;
    std::uint32_t word0 = slot->sampler.word0;
    word0 = (word0 & ~(15u << 6)) | (s.minMipLevel & 15u) << 6;
    word0 = (word0 & ~0x000Fu) | (s.addressU & 3u) | (s.addressV & 3u) << 2;
    if (s.addressW >= 0) word0 = (word0 & ~0x0030u) | (static_cast<std::uint32_t>(s.addressW) & 3u) << 4;
    word0 = (word0 & ~0xFC00u) | (s.magFilter & 3u) << 10 | (s.minFilter & 3u) << 12 | (s.mipFilter & 3u) << 14;
    slot->sampler.word0 = static_cast<std::uint16_t>(word0);
    slot->sampler.word1 = static_cast<std::uint16_t>((slot->sampler.word1 & ~7u) | (s.aniso & 7u));
}

bool CopyImageRows(const SImageRecord* image, void* destination, std::uint64_t destinationSize, std::uint32_t rowPitch,
                   std::uint32_t format) {
    if (image == nullptr || destination == nullptr || image->pixels == nullptr) return false;
    if ((image->flags & 0xDu) != 0xDu || image->format != format) return false;
    const std::uint64_t bytesPerPixel = image->format <= 2 ? 4 : 0;
    if (bytesPerPixel == 0) return false;  // nothing could be copied: not a success
    const std::uint64_t rowBytes = image->width * bytesPerPixel;
    const std::uint64_t height = image->height;
    // Sizes in 64 bits; an image wider than a row or taller than the memory is refused.
    if (rowBytes > rowPitch || rowBytes * height > destinationSize) return false;
    if (height != 0 && (height - 1) * rowPitch + rowBytes > destinationSize) return false;
    auto* out = static_cast<std::uint8_t*>(destination);
    for (std::uint64_t row = 0; row < height; ++row) {
        std::memcpy(out + row * rowPitch, image->pixels + row * rowBytes, rowBytes);
    }
    return true;
}

void QueueTextureObjectGpuObjects(CTaskContext* context, ITextureObject* instance) {
    CVantorRenderer* renderer = GetCurrentRenderer();
    while (jxgl::CGpuResource* object = instance->TakeGpuObject()) {
        if (renderer != nullptr) {
            renderer->QueueDeferredRelease(context, object);
        } else {
            object->Release();
        }
    }
}

IObjectTypeInfo* GetPlaneTextureObjectTypeInfo() {
    static texture_types::CPlaneTextureObjectTypeInfo type;
    return &type;
}
IObjectTypeInfo* GetCubeTextureObjectTypeInfo() {
    static texture_types::CCubeTextureObjectTypeInfo type;
    return &type;
}
IObjectTypeInfo* GetVolumeTextureObjectTypeInfo() {
    static texture_types::CVolumeTextureObjectTypeInfo type;
    return &type;
}

} // namespace quon::impl_jxgl

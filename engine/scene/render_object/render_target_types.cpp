// The render-target object types: Plane, Cube, Array and CubeArray render textures with
// their target lists, relative sizes and aliases; Surface; the four device targets.

#include "engine/scene/render_object/render_target_types.h"

#include "engine/scene/render_object/parameter_types.h"
#include "engine/scene/render_object/render_state_types.h"
#include "engine/gfx/shader/shader_switches.h"

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/system/quon_system.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/render_object/texture_types.h"
#include "engine/render/vantor_renderer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace quon::impl_jxgl {

namespace render_target_types {

constexpr jxgl::SAllocTag kTargetObjectTag{kObjectSystemRequester, 0, nullptr};
constexpr std::uint32_t kS32 = 0x4000001u, kF32 = 0x8000001u, kU8 = 0x1000001u, kU32 = 0x5000001u;
/// Longest alias chain followed; a longer one counts as broken.
constexpr int kMaxAliasDepth = 64;

enum class EKind { Plane, Cube, Array, CubeArray };

/// The properties of the four kinds, with their create defaults.
struct STargetProperties {
    std::int32_t width = 16, height = 16, depth = 16;
    float mipLodBias = 0.0f;
    std::uint8_t levelNum = 1, minMipLevel = 0, pixelFormat = 1, colorSpace = 1, multiSample = 0;
    std::uint8_t addressU = 1, addressV = 1, magFilter = 1, minFilter = 1, mipFilter = 2, aniso = 0, locationHint = 0;
    std::uint8_t outputColorSpace = 2, needSliceTargets = 0, needAllTargets = 0, neverInternalCopy = 0;
    std::uint32_t noiseHash = 0, flag = 0;
};

inline constexpr SRenderPropertyRow kPlaneRows[] = {
    {kS32, "Width"},      {kS32, "Height"},      {kF32, "MipLodBias"},       {kU8, "LevelNum"},
    {kU8, "MinMipLevel"}, {kU8, "PixelFormat"},  {kU8, "ColorSpace"},        {kU8, "MultiSample"},
    {kU8, "AddressU"},    {kU8, "AddressV"},     {kU8, "MagFilter"},         {kU8, "MinFilter"},
    {kU8, "MipFilter"},   {kU8, "AnisoSampleNum"}, {kU8, "LocationHint"},    {kU8, "OutputColorSpace"},
    {kU32, "NoiseParameterObjectNameHash"}, {kU8, "NeverInternalCopy"}};
inline constexpr SRenderPropertyRow kCubeRows[] = {
    {kS32, "Width"},       {kF32, "MipLodBias"}, {kU8, "LevelNum"},  {kU8, "MinMipLevel"},  {kU8, "PixelFormat"},
    {kU8, "ColorSpace"},   {kU8, "MultiSample"}, {kU8, "AddressU"},  {kU8, "AddressV"},     {kU8, "MagFilter"},
    {kU8, "MinFilter"},    {kU8, "MipFilter"},   {kU8, "AnisoSampleNum"}, {kU8, "LocationHint"},
    {kU8, "OutputColorSpace"}};
inline constexpr SRenderPropertyRow kArrayRows[] = {
    {kS32, "Width"},      {kS32, "Height"},       {kS32, "Depth"},          {kF32, "MipLodBias"},
    {kU8, "LevelNum"},    {kU8, "MinMipLevel"},   {kU8, "PixelFormat"},     {kU8, "ColorSpace"},
    {kU8, "MultiSample"}, {kU8, "AddressU"},      {kU8, "AddressV"},        {kU8, "MagFilter"},
    {kU8, "MinFilter"},   {kU8, "MipFilter"},     {kU8, "AnisoSampleNum"},  {kU8, "LocationHint"},
    {kU8, "OutputColorSpace"}, {kU8, "NeedSliceTargets"}, {kU8, "NeedAllTargets"}, {kU32, "Flag"},
    {kU8, "NeverInternalCopy"}};
inline constexpr SRenderPropertyRow kCubeArrayRows[] = {
    {kS32, "Width"},       {kS32, "Depth"},      {kF32, "MipLodBias"}, {kU8, "LevelNum"},  {kU8, "MinMipLevel"},
    {kU8, "PixelFormat"},  {kU8, "ColorSpace"},  {kU8, "MultiSample"}, {kU8, "AddressU"},  {kU8, "AddressV"},
    {kU8, "MagFilter"},    {kU8, "MinFilter"},   {kU8, "MipFilter"},   {kU8, "AnisoSampleNum"},
    {kU8, "LocationHint"}, {kU8, "OutputColorSpace"}};
inline constexpr SRenderPropertyRow kSurfaceRows[] = {{kS32, "Width"},      {kS32, "Height"},      {kU8, "PixelFormat"},
                                                      {kU8, "ColorSpace"},  {kU8, "MultiSample"}, {kU8, "LocationHint"}};

void* TargetField(STargetProperties& p, const char* name) {
    struct Entry {
        const char* name;
        void* at;
    };
    const Entry entries[] = {
        {"Width", &p.width},           {"Height", &p.height},         {"Depth", &p.depth},
        {"MipLodBias", &p.mipLodBias}, {"LevelNum", &p.levelNum},     {"MinMipLevel", &p.minMipLevel},
        {"PixelFormat", &p.pixelFormat}, {"ColorSpace", &p.colorSpace}, {"MultiSample", &p.multiSample},
        {"AddressU", &p.addressU},     {"AddressV", &p.addressV},     {"MagFilter", &p.magFilter},
        {"MinFilter", &p.minFilter},   {"MipFilter", &p.mipFilter},   {"AnisoSampleNum", &p.aniso},
        {"LocationHint", &p.locationHint}, {"OutputColorSpace", &p.outputColorSpace},
        {"NoiseParameterObjectNameHash", &p.noiseHash}, {"NeedSliceTargets", &p.needSliceTargets},
        {"NeedAllTargets", &p.needAllTargets}, {"Flag", &p.flag}, {"NeverInternalCopy", &p.neverInternalCopy}};
    for (const Entry& e : entries) {
        if (std::strcmp(e.name, name) == 0) return e.at;
    }
    return nullptr;
}

template <std::size_t N>
void CopyTargetProperties(IObjectTypeInfo* type, const SRenderPropertyRow (&rows)[N], STargetProperties& p,
                          const PropertyValueList* values) {
    void* destinations[N];
    std::uint32_t sizes[N];
    for (std::size_t i = 0; i < N; ++i) {
        destinations[i] = TargetField(p, rows[i].name);
        sizes[i] = rows[i].typeCode == kU8 ? 1u : 4u;
    }
    type->CopyPropertyValues(destinations, sizes, static_cast<std::uint32_t>(N), values);
}

std::uint32_t MapCode(std::uint8_t code) { return code <= 1 ? code : 2u; }
std::uint32_t SrgbMode(const STargetProperties& p) {
    return p.outputColorSpace <= 1 ? p.outputColorSpace : MapCode(p.colorSpace);
}
/// A size spec against a render size: 0 the render size, negative n the render size >> (-n mod 32).
std::uint32_t ResolveSize(std::int32_t spec, std::uint32_t renderSize) {
    if (spec > 0) return static_cast<std::uint32_t>(spec);
    const std::uint32_t shift = static_cast<std::uint32_t>(-static_cast<std::int64_t>(spec)) % 32;
    return renderSize >> shift;
}
std::uint32_t FullChain(std::uint32_t w, std::uint32_t h) {
    std::uint32_t largest = std::max(w, h), mips = 1;
    while (largest >= 2) {
        largest >>= 1;
        ++mips;
    }
    return mips;
}
bool HasStencilFormat(std::uint32_t format) {
    for (std::uint32_t f : {5u, 19u, 31u, 32u, 108u, 109u, 110u, 121u}) {
        if (f == format) return true;
    }
    return false;
}
uint32_t NoCopyHook(uint8_t* wantCopy, const jxgl::SRenderTextureRequest*, void*) {
    *wantCopy = 0;
    return 0;
}

/// Whether `type` is one of the four texture kinds (their records may be aliased).
bool IsTargetKind(IObjectTypeInfo* type) {
    return type != nullptr && (type == GetPlaneRenderTargetObjectTypeInfo() || type == GetCubeRenderTargetObjectTypeInfo() ||
                               type == GetArrayRenderTargetObjectTypeInfo() ||
                               type == GetCubeArrayRenderTargetObjectTypeInfo());
}

void ReleaseTargetResources(CTaskContext* context, CQuonSystem* system, CRenderTargetObject* object) {
    if (object->noise != nullptr) {
        object->noise->Release(context, system);
        object->noise = nullptr;
    }
    if (object->alias != nullptr) {
        object->alias->Release(context, system);
        object->alias = nullptr;
    }
    QueueTextureObjectGpuObjects(context, object);
}

template <class Object>
void FreeInstance(IObjectTypeInfo* type, CQuonSystem* system, CObjectRecord* record, Object* object) {
    object->~Object();
    if (jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(type, system, record->memoryKind)) {
        allocator->Free(object);
    }
}

bool Fail(CQuonSystem* system, CObjectRecord* record) {
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
    return false;
}

/// A copy of a Cube target: its 15 properties read back from the texture, its slot and
/// target 0, then every value the record keeps a copy of, handed to a new unnamed object of
/// the same type.
CObjectRecord* CloneCubeTarget(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system,
                               CObjectRecord* record) {
    if (system == nullptr || record == nullptr || record->typeInfo != type || record->instance == nullptr) return nullptr;
    auto* object = static_cast<CRenderTargetObject*>(static_cast<ITextureObject*>(record->instance));
    if (object->texture == nullptr || object->slot == nullptr || object->count == 0 || object->targets[0] == nullptr) {
        return nullptr;
    }
    const jxgl::STextureSlot& slot = *object->slot;
    const jxgl::CRenderTarget& first = *object->targets[0];
    const std::uint32_t word0 = slot.sampler.word0;
    const std::int32_t width = static_cast<std::int32_t>(first.width);
    const float bias = slot.sampler.mipLodBias;
    // In descriptor order from LevelNum on (Width and MipLodBias come first).
    const std::uint8_t bytes[13] = {
        static_cast<std::uint8_t>(slot.MipCount()),    static_cast<std::uint8_t>((word0 >> 6) & 15u),
        static_cast<std::uint8_t>(slot.PixelFormat()), static_cast<std::uint8_t>(slot.SrgbSelected() ? 1 : 0),
        static_cast<std::uint8_t>(first.msaa),         static_cast<std::uint8_t>(word0 & 3u),
        static_cast<std::uint8_t>((word0 >> 2) & 3u),  static_cast<std::uint8_t>((word0 >> 10) & 3u),
        static_cast<std::uint8_t>((word0 >> 12) & 3u), static_cast<std::uint8_t>((word0 >> 14) & 3u),
        static_cast<std::uint8_t>(slot.sampler.word1 & 7u), 0,
        static_cast<std::uint8_t>(first.srgbMode)};
    std::vector<PropertyValue> values;
    values.reserve(15 + (record->propertyIndex != nullptr ? record->propertyIndex->count : 0));
    for (std::uint32_t i = 0; i < 15; ++i) {
        PropertyDescriptor descriptor;
        if (type->GetDescriptors(&descriptor, 1, i) != 1) return nullptr;
        const void* data = i == 0 ? static_cast<const void*>(&width) : i == 1 ? static_cast<const void*>(&bias) : &bytes[i - 2];
        values.push_back({descriptor.typeCode, descriptor.nameHash, descriptor.name, descriptor.annotation, data});
    }
    // The values kept inside the record travel as extra values with absolute data pointers.
    if (const SRecordPropertyIndex* index = record->propertyIndex) {
        for (std::uint32_t i = 0; i < index->count; ++i) {
            const PropertyDescriptor* kept = index->descriptors[i];
            if (kept == nullptr || (kept->typeCode & kTypeCodeInRecord) == 0) continue;
            values.push_back({(kept->typeCode & ~0x70000000u) | kTypeCodeCopied, kept->nameHash, kept->name, 0,
                              record->GetPropertyAddress(*kept)});
        }
    }
    const PropertyValueList list{static_cast<std::uint32_t>(values.size()), values.data()};
    return system->CreateObject(context, type, &list, 0);
}

/// The four texture kinds.
template <std::uint32_t Hash, EKind Kind, const SRenderPropertyRow* Rows, std::size_t RowCount>
class TRenderTargetTypeInfo final : public TRenderObjectTypeInfo<Hash, kRenderTargetFolderHash> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        return WriteRenderPropertyDescriptors({Rows, RowCount}, out, maxCount, first);
    }

    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        STargetProperties p;
        {
            void* destinations[RowCount];
            std::uint32_t sizes[RowCount];
            for (std::size_t i = 0; i < RowCount; ++i) {
                destinations[i] = TargetField(p, Rows[i].name);
                sizes[i] = Rows[i].typeCode == kU8 ? 1u : 4u;
            }
            this->CopyPropertyValues(destinations, sizes, static_cast<std::uint32_t>(RowCount), values);
        }
        jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
        CVantorRenderer* renderer = GetCurrentRenderer();
        if (device == nullptr) return Fail(system, record);
        const std::uint32_t renderW = renderer != nullptr ? renderer->RenderWidth() : 0;
        const std::uint32_t renderH = renderer != nullptr ? renderer->RenderHeight() : 0;
        const bool flat = Kind == EKind::Plane || Kind == EKind::Array;
        const std::int32_t heightSpec = flat ? p.height : p.width;
        if (!flat && p.width <= 0) return Fail(system, record);
        const std::uint32_t width = ResolveSize(p.width, renderW);
        const std::uint32_t height = ResolveSize(heightSpec, renderH);
        const bool relative = flat && (p.width <= 0 || heightSpec <= 0);
        if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || p.depth <= 0 || p.depth > 0xFFFF) {
            return Fail(system, record);
        }
        const bool autoMips = Kind == EKind::Plane && p.levelNum == 0;
        const std::uint32_t mips = autoMips ? FullChain(width, height) : p.levelNum;
        const std::uint32_t srgb = SrgbMode(p);
        const auto depth = static_cast<std::uint32_t>(p.depth);
        jxgl::CGpuResource* texture = nullptr;
        std::uint32_t count = 0;
        if constexpr (Kind == EKind::Plane) {
            texture = p.neverInternalCopy != 0
                          ? device->CreateRenderTextureEx(width, height, mips, p.pixelFormat, p.multiSample, srgb, 0, 0, 0,
                                                          NoCopyHook, nullptr)
                          : device->CreateRenderTexture(width, height, mips, p.pixelFormat, p.multiSample, srgb);
            count = mips;
        } else if constexpr (Kind == EKind::Array) {
            count = ((p.needSliceTargets != 0 ? depth : 0u) + (p.needAllTargets != 0 ? 1u : 0u)) * mips;
            if (count == 0) return Fail(system, record);
            texture = p.neverInternalCopy != 0
                          ? device->CreateRenderTextureEx(width, height, mips, p.pixelFormat, p.multiSample, srgb, 0, depth,
                                                          p.needSliceTargets, NoCopyHook, nullptr)
                          : device->CreateRenderTextureArray(width, height, depth, mips, p.pixelFormat, p.multiSample,
                                                             srgb, p.needSliceTargets);
        } else {
            const std::uint32_t cubes = Kind == EKind::Cube ? 0u : depth;
            texture = device->CreateCubeRenderTexture(width, cubes, mips, p.pixelFormat, p.multiSample, srgb);
            count = 6 * mips * (Kind == EKind::Cube ? 1u : depth);
        }
        if (texture == nullptr) return Fail(system, record);

        jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
        const std::size_t bytes = sizeof(CRenderTargetObject) + sizeof(jxgl::CRenderTarget*) * count;
        void* memory = allocator != nullptr ? allocator->Allocate(bytes, kTargetObjectTag) : nullptr;
        if (memory == nullptr) {
            texture->Release();
            return Fail(system, record);
        }
        auto* object = new (memory) CRenderTargetObject();
        object->targets = reinterpret_cast<jxgl::CRenderTarget**>(object + 1);
        object->count = count;
        object->widthSpec = static_cast<std::int16_t>(std::clamp(p.width, -32768, 32767));
        object->heightSpec = static_cast<std::int16_t>(std::clamp(heightSpec, -32768, 32767));
        object->renderWidth = static_cast<std::uint16_t>(renderW);
        object->renderHeight = static_cast<std::uint16_t>(renderH);
        object->flags = static_cast<std::uint32_t>(p.pixelFormat) << 8 | (p.neverInternalCopy != 0 ? 16u : 0u) |
                        (relative ? 8u : 0u) | (autoMips ? 2u : 0u);
        if constexpr (Kind == EKind::Array) object->flags |= p.needSliceTargets != 0 ? 5u : 1u;
        if constexpr (Kind == EKind::CubeArray) object->flags |= 5u | CRenderTargetObject::FlagCube;
        if constexpr (Kind == EKind::Cube) object->flags |= CRenderTargetObject::FlagCube;
        object->layerCount = Kind == EKind::Plane || Kind == EKind::Cube ? 1u : depth;
        object->needAllTargets = p.needAllTargets;
        object->ownsStencil = Kind == EKind::Plane && HasStencilFormat(p.pixelFormat);
        object->hasStencil = object->ownsStencil;
        if constexpr (Kind == EKind::Plane || Kind == EKind::Array) {
            auto* t = static_cast<jxgl::CTexture*>(texture);
            t->SelectShaderView(MapCode(p.colorSpace));
            STextureSampling sampling;
            sampling.mipLodBias = p.mipLodBias;
            sampling.minMipLevel = p.minMipLevel;
            sampling.addressU = p.addressU;
            sampling.addressV = p.addressV;
            sampling.magFilter = p.magFilter;
            sampling.minFilter = p.minFilter;
            sampling.mipFilter = p.mipFilter;
            sampling.aniso = p.aniso;
            ApplyTextureSampling(&t->slot, sampling);
        } else {
            static_cast<jxgl::CCubeTexture*>(texture)->slot.SelectView(device, MapCode(p.colorSpace));
        }
        object->RebindTargets(texture);
        if (Kind == EKind::Plane && p.noiseHash != 0) {
            // A name that names no object leaves the target without noise.
            if (CObjectHandle* handle = system->FindObject(context, p.noiseHash)) {
                if (CObjectRecord* noise = GetHandleTarget(handle)) {
                    noise->AddRef();
                    object->noise = noise;
                }
                ReleaseObjectHandle(handle, context, system);
            }
        }
        record->instance = static_cast<ITextureObject*>(object);
        SetPendingSetupSteps(record->state, 0, object->noise != nullptr ? 1 : 0);
        return true;
    }

    /// Plane with a noise object waits for it; one without an instance fails the target.
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override {
        auto* instance = static_cast<ITextureObject*>(record->instance);
        auto* object = static_cast<CRenderTargetObject*>(instance);
        if (object == nullptr || object->noise == nullptr) return true;
        if (!object->noise->ProceedSetup(context, system)) return false;
        if (object->noise->instance == nullptr) *failed = 1;
        *step = 1;
        return true;
    }

    /// Cube: a new unnamed Cube made from this one's read-back values and its record's values.
    CObjectRecord* CloneObject(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        if constexpr (Kind == EKind::Cube) {
            return CloneCubeTarget(this, context, system, record);
        } else {
            return nullptr;
        }
    }

    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        if (auto* instance = static_cast<ITextureObject*>(record->instance)) {
            auto* object = static_cast<CRenderTargetObject*>(instance);
            object->stencilBlock = nullptr;
            ReleaseTargetResources(context, system, object);
            FreeInstance(this, system, record, object);
        }
        record->instance = nullptr;
        FlushRecordResourceList(record, system);
    }
};

using CPlaneRenderTargetObjectTypeInfo = TRenderTargetTypeInfo<0x72233E17u, EKind::Plane, kPlaneRows, 18>;
using CCubeRenderTargetObjectTypeInfo = TRenderTargetTypeInfo<0xF4ADC3E6u, EKind::Cube, kCubeRows, 15>;
using CArrayRenderTargetObjectTypeInfo = TRenderTargetTypeInfo<0xD8272294u, EKind::Array, kArrayRows, 21>;
using CCubeArrayRenderTargetObjectTypeInfo = TRenderTargetTypeInfo<0x04F7DD1Fu, EKind::CubeArray, kCubeArrayRows, 16>;

class CSurfaceRenderTargetObjectTypeInfo final
    : public TRenderObjectTypeInfo<0x0F841DE8u, kRenderTargetFolderHash> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        return WriteRenderPropertyDescriptors(kSurfaceRows, out, maxCount, first);
    }
    bool Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record, const PropertyValueList* values) override {
        STargetProperties p;
        CopyTargetProperties(this, kSurfaceRows, p, values);
        jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
        CVantorRenderer* renderer = GetCurrentRenderer();
        const std::uint32_t w = p.width >= 1 ? static_cast<std::uint32_t>(p.width) : renderer != nullptr ? renderer->RenderWidth() : 0;
        const std::uint32_t h = p.height >= 1 ? static_cast<std::uint32_t>(p.height) : renderer != nullptr ? renderer->RenderHeight() : 0;
        jxgl::CRenderTarget* target =
            device != nullptr && w != 0 && h != 0 ? device->CreateRenderTarget(w, h, p.pixelFormat, p.multiSample, MapCode(p.colorSpace))
                                                  : nullptr;
        if (target == nullptr) return Fail(system, record);
        jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
        void* memory = allocator != nullptr ? allocator->Allocate(sizeof(CSurfaceObject), kTargetObjectTag) : nullptr;
        if (memory == nullptr) {
            target->Release();
            return Fail(system, record);
        }
        record->instance = static_cast<ITextureObject*>(new (memory) CSurfaceObject(target));
        SetPendingSetupSteps(record->state, 0, 0);
        return true;
    }
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        if (auto* instance = static_cast<ITextureObject*>(record->instance)) {
            QueueTextureObjectGpuObjects(context, instance);
            FreeInstance(this, system, record, static_cast<CSurfaceObject*>(instance));
        }
        record->instance = nullptr;
        FlushRecordResourceList(record, system);
    }
};

template <std::uint32_t Hash, int Which>
class TDeviceTargetTypeInfo final : public TRenderObjectTypeInfo<Hash, kRenderTargetFolderHash> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    bool Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record, const PropertyValueList*) override {
        jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
        void* memory = allocator != nullptr ? allocator->Allocate(sizeof(TDeviceTargetObject<Which>), kTargetObjectTag) : nullptr;
        if (memory == nullptr) return Fail(system, record);
        record->instance = static_cast<ITextureObject*>(new (memory) TDeviceTargetObject<Which>());
        SetPendingSetupSteps(record->state, 0, 0);
        return true;
    }
    void Destroy(CTaskContext*, CQuonSystem* system, CObjectRecord* record) override {
        if (auto* instance = static_cast<ITextureObject*>(record->instance)) {
            FreeInstance(this, system, record, static_cast<TDeviceTargetObject<Which>*>(instance));
        }
        record->instance = nullptr;
        FlushRecordResourceList(record, system);
    }
};

} // namespace render_target_types

using namespace render_target_types;

// --- the render-target instance ----------------------------------------------------------------

CRenderTargetObject* CRenderTargetObject::Root() {
    CRenderTargetObject* at = this;
    for (int depth = 0; depth < kMaxAliasDepth; ++depth) {
        if (at->alias == nullptr) return at;
        if (at->alias->instance == nullptr) return nullptr;
        at = static_cast<CRenderTargetObject*>(static_cast<ITextureObject*>(at->alias->instance));
    }
    return nullptr;
}

std::uint32_t CRenderTargetObject::GetTargetCount() {
    CRenderTargetObject* root = Root();
    return root != nullptr ? root->count : 0;
}

jxgl::STextureSlot* CRenderTargetObject::GetSlot() {
    CRenderTargetObject* root = Root();
    return root != nullptr ? root->slot : nullptr;
}

jxgl::CRenderTarget* CRenderTargetObject::GetTarget(std::uint32_t index) {
    CRenderTargetObject* root = Root();
    // A target that noise fills is reached only through its generated slot.
    return root != nullptr && root->noise == nullptr && index < root->count ? root->targets[index] : nullptr;
}

namespace render_target_noise {

/// The noise shader behind a noise parameter object: element 0 of its shader object's
/// value when that value is a shader render state (kind 16).
jxgl::CShader* NoiseShader(const CNoiseParameterObject* noise) {
    if (noise == nullptr || noise->shader == nullptr) return nullptr;
    const auto* holder = static_cast<const CRenderStateHolder*>(noise->shader->instance);
    const RenderValue* value = holder != nullptr ? holder->handle : nullptr;
    if (value == nullptr || value->Kind() != RenderValueShaderState || value->Count() == 0 || value->data == nullptr) {
        return nullptr;
    }
    return value->PointerAt<jxgl::CShader>(0);
}

/// Clears target 0 through a pushed set and, when the shader is ready, lets `draw` drive it
/// (it finishes the pass); answers whether a fill was drawn.
template <class Draw>
bool Fill(CRenderTargetObject* target, jxgl::CShader* shader, Draw draw) {
    jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
    if (device == nullptr || target->count == 0 || target->targets[0] == nullptr) return false;
    jxgl::CRenderTarget* first = target->targets[0];
    if (!device->PushRenderTargets(&first, 1, 1, 15, 0)) return false;
    bool drawn = false;
    if (jxgl::IsStandardShaderReady(shader)) {
        draw(shader);
        jxgl::FinishPass(shader);
        drawn = true;
    }
    device->PopRenderTargets(1);
    return drawn;
}

} // namespace render_target_noise

jxgl::STextureSlot* CRenderTargetObject::GetGeneratedSlot(CTaskContext*, const void* parameters, bool flag,
                                                          std::uint32_t value) {
    CRenderTargetObject* root = Root();
    if (root == nullptr) return nullptr;
    auto* noise = root->noise != nullptr ? static_cast<CNoiseParameterObject*>(root->noise->instance) : nullptr;
    if (noise == nullptr) return root->slot;
    if (parameters == nullptr && root->noiseGenerated) return root->slot;
    float rows[3][4] = {};
    if (parameters != nullptr) {
        std::memcpy(rows, parameters, sizeof rows);
        // Octave, persistence, both frequencies, the scale and the offset as last time.
        if (root->noiseGenerated && std::memcmp(rows[0], root->noiseParams2D[0], 16) == 0 &&
            rows[1][0] == root->noiseParams2D[1][0] && std::memcmp(rows[2], root->noiseParams2D[2], 16) == 0) {
            return root->slot;
        }
    } else {
        std::memcpy(rows, &noise->block, sizeof rows);
    }
    const bool drawn = render_target_noise::Fill(root, render_target_noise::NoiseShader(noise), [&](jxgl::CShader* shader) {
        jxgl::SetShaderSwitch0Direct(shader, 0);
        jxgl::SetLayeredNoiseSwitch(shader, false);
        jxgl::SetStandardValueSwitch(shader, static_cast<std::int32_t>(value));
        jxgl::SetShaderSwitch1Flag(shader, flag);
        jxgl::SetNoiseParameters2D(shader, rows);
    });
    if (drawn) root->noiseGenerated = true;
    std::memcpy(root->noiseParams2D, rows, sizeof rows);
    return root->slot;
}

jxgl::STextureSlot* CRenderTargetObject::GetGeneratedLayerSlot(CTaskContext*, const void* parameters,
                                                               std::uint32_t layer, bool flag, std::uint32_t value) {
    CRenderTargetObject* root = Root();
    if (root == nullptr) return nullptr;
    auto* noise = root->noise != nullptr ? static_cast<CNoiseParameterObject*>(root->noise->instance) : nullptr;
    if (noise == nullptr) return root->slot;
    if (parameters == nullptr && root->noiseGenerated) return root->slot;
    float rows[6][4] = {};
    if (parameters != nullptr) {
        std::memcpy(rows, parameters, sizeof rows);
        // The layer filled last is the lane of row 0 holding the done marker.
        std::uint32_t marked = 4;
        for (std::uint32_t lane = 0; lane < 4 && marked == 4; ++lane) {
            if (root->noiseParamsLayered[0][lane] == -1.0f) marked = lane;
        }
        if (root->noiseGenerated && layer == marked &&
            std::memcmp(rows[1], root->noiseParamsLayered[1], sizeof(float) * 20) == 0 &&
            std::memcmp(rows[0], root->noiseParamsLayered[0], sizeof(float) * marked) == 0) {
            return root->slot;
        }
    } else {
        // The noise object's block, each value spread over the four lanes of its row.
        const SNoiseBlock& b = noise->block;
        float octave;
        std::memcpy(&octave, &b.octave, 4);
        const float spread[5] = {octave, b.persistence, b.frequencyU, b.frequencyV, b.noiseScale};
        for (int row = 0; row < 5; ++row) {
            for (float& lane : rows[row]) lane = spread[row];
        }
        std::memcpy(rows[5], b.offset, sizeof rows[5]);
    }
    const bool drawn = render_target_noise::Fill(root, render_target_noise::NoiseShader(noise), [&](jxgl::CShader* shader) {
        jxgl::SetShaderSwitch0Direct(shader, static_cast<std::int32_t>(layer));
        jxgl::SetLayeredNoiseSwitch(shader, true);
        jxgl::SetStandardValueSwitch(shader, static_cast<std::int32_t>(value));
        jxgl::SetShaderSwitch1Flag(shader, flag);
        jxgl::SetNoiseParametersLayered(shader, rows);
    });
    if (drawn) root->noiseGenerated = true;
    std::memcpy(root->noiseParamsLayered, rows, sizeof rows);
    if (layer < 4) root->noiseParamsLayered[0][layer] = -1.0f;
    return root->slot;
}

jxgl::CRenderTarget* CRenderTargetObject::GetTargetForScale(CTaskContext* context, CVantorRenderer* renderer,
                                                            std::uint32_t index, float scale) {
    CRenderTargetObject* root = Root();
    if (root == nullptr || root->ResizeForScale(context, renderer, scale) == nullptr) return nullptr;
    return root->GetTarget(index);
}

jxgl::CGpuResource* CRenderTargetObject::TakeGpuObject() {
    jxgl::CGpuResource* taken = texture;
    texture = nullptr;
    return taken;
}

bool CRenderTargetObject::SetTargetAlias(CQuonSystem* system, CObjectRecord* record) {
    if (record != nullptr) {
        if (!IsTargetKind(record->typeInfo)) return false;
        // Refuse a record whose chain leads back here: following it would never end.
        CObjectRecord* at = record;
        for (int depth = 0; at != nullptr; ++depth) {
            if (depth >= kMaxAliasDepth || at->instance == nullptr) break;
            auto* instance = static_cast<CRenderTargetObject*>(static_cast<ITextureObject*>(at->instance));
            if (instance == this) return false;
            at = instance->alias;
        }
        record->AddRef();
    }
    CObjectRecord* old = alias;
    alias = record;
    if (old != nullptr) old->Release(nullptr, system);
    return true;
}

void CRenderTargetObject::RebindTargets(jxgl::CGpuResource* made) {
    texture = made;
    const bool cube = (flags & FlagCube) != 0;
    jxgl::STextureSlot* own = cube ? &static_cast<jxgl::CCubeTexture*>(made)->slot : &static_cast<jxgl::CTexture*>(made)->slot;
    jxgl::CRenderTarget* list = cube ? static_cast<jxgl::CCubeTexture*>(made)->targets : static_cast<jxgl::CTexture*>(made)->targets;
    const std::uint32_t mips = own->MipCount();
    if ((flags & FlagRelative) != 0) {
        jxgl::CopyTextureSlot(own, &slotCopy);
        slot = &slotCopy;
    } else {
        slot = own;
    }
    std::uint32_t n = 0;
    if (cube) {
        // Level-major for Cube and CubeArray alike: the six faces of mip 0, then of mip 1.
        for (std::uint32_t c = 0; c < layerCount; ++c) {
            for (std::uint32_t m = 0; m < mips; ++m) {
                for (std::uint32_t f = 0; f < 6 && n < count; ++f) targets[n++] = &list[(6 * c + f) * mips + m];
            }
        }
    } else if ((flags & FlagArray) != 0) {
        const bool slices = (flags & FlagSliceTargets) != 0;
        if (needAllTargets != 0) {
            for (std::uint32_t m = 0; m < mips && n < count; ++m) targets[n++] = &list[m];
        }
        if (slices) {
            auto* texture2d = static_cast<jxgl::CTexture*>(made);
            for (std::uint32_t s = 0; s < layerCount; ++s) {
                for (std::uint32_t m = 0; m < mips && n < count; ++m) {
                    targets[n++] = texture2d->perSliceTargets != 0 ? &list[(s + 1) * mips + m] : nullptr;
                }
            }
        }
    } else {
        for (std::uint32_t m = 0; m < mips && n < count; ++m) targets[n++] = list != nullptr ? &list[m] : nullptr;
    }
    while (n < count) targets[n++] = nullptr;
    if (ownsStencil && targets[0] != nullptr) {
        jxgl::CopyTextureSlot(own, &stencilSlot);
        stencilSlot.view = targets[0]->stencilView;
        stencilSlot.width = static_cast<std::uint16_t>(targets[0]->width);
        stencilSlot.height = static_cast<std::uint16_t>(targets[0]->height);
        stencilEntry = &stencilSlot;
        ownStencilBlock = {1, &stencilEntry};
        // A block a pass put in place stays; the own one is refreshed in place.
        if (stencilBlock == nullptr) stencilBlock = &ownStencilBlock;
    }
    changeMask = 7;
}

jxgl::CGpuResource* CRenderTargetObject::ResizeForScale(CTaskContext* context, CVantorRenderer* renderer, float scale) {
    CRenderTargetObject* root = Root();
    if (root == nullptr || root->texture == nullptr) return nullptr;
    if (root != this) return root->ResizeForScale(context, renderer, scale);
    if (widthSpec > 0 && heightSpec > 0) return texture;
    if ((flags & FlagCube) != 0 || renderer == nullptr) return texture;
    auto size = [scale](std::int16_t spec, std::uint32_t render) {
        if (spec > 0) return static_cast<std::uint32_t>(spec);
        const float scaled = static_cast<float>(render >> ((-static_cast<std::int32_t>(spec)) % 32)) * scale;
        return scaled >= 1.0f && scaled < 65536.0f ? static_cast<std::uint32_t>(scaled) : 0u;
    };
    const std::uint32_t width = size(widthSpec, renderer->RenderWidth());
    const std::uint32_t height = size(heightSpec, renderer->RenderHeight());
    auto* old = static_cast<jxgl::CTexture*>(texture);
    if (width == 0 || height == 0 || (width == old->slot.width && height == old->slot.height)) return texture;
    renderWidth = static_cast<std::uint16_t>(renderer->RenderWidth());
    renderHeight = static_cast<std::uint16_t>(renderer->RenderHeight());
    jxgl::CTexture* made = RecreateTargetTexture(context, renderer, old, width, height, (flags & FlagArray) != 0,
                                                 (flags & FlagAutoMips) != 0, (flags & FlagSliceTargets) != 0,
                                                 (flags & FlagNeverInternalCopy) != 0, jxgl::kPixelFormatNone);
    if (made != nullptr) RebindTargets(made);
    return texture;
}

jxgl::CTexture* RecreateTargetTexture(CTaskContext* context, CVantorRenderer* renderer, jxgl::CTexture* old,
                                      std::uint32_t width, std::uint32_t height, bool isArray, bool autoMips,
                                      bool perSlice, bool neverInternalCopy, std::uint32_t format) {
    jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
    if (device == nullptr || old == nullptr || old->targets == nullptr) return nullptr;
    const jxgl::CRenderTarget& first = old->targets[0];
    if (format == jxgl::kPixelFormatNone) format = old->slot.PixelFormat();
    std::uint32_t mips = old->slot.MipCount();
    if (autoMips) mips = std::min(mips, FullChain(width, height));
    const std::uint32_t layers = isArray ? old->slot.depth : 0;
    jxgl::CTexture* made = neverInternalCopy
                               ? device->CreateRenderTextureEx(width, height, mips, format, first.msaa, first.srgbMode, 0,
                                                               layers, perSlice ? 1 : 0, NoCopyHook, nullptr)
                           : isArray ? device->CreateRenderTextureArray(width, height, layers, mips, format, first.msaa,
                                                                        first.srgbMode, perSlice ? 1 : 0)
                                     : device->CreateRenderTexture(width, height, mips, format, first.msaa, first.srgbMode);
    if (made == nullptr) return nullptr;
    made->slot.sampler.word0 = static_cast<std::uint16_t>((old->slot.sampler.word0 & ~0x30u) | (made->slot.sampler.word0 & 0x30u));
    made->slot.sampler.word1 = static_cast<std::uint16_t>((made->slot.sampler.word1 & ~0xFu) | (old->slot.sampler.word1 & 0xFu));
    made->slot.sampler.mipLodBias = old->slot.sampler.mipLodBias;
    made->SelectShaderView(old->slot.SrgbSelected() ? 1 : 0);
    if (renderer != nullptr) {
        renderer->QueueDeferredRelease(context, old);
    } else {
        old->Release();
    }
    return made;
}

jxgl::CGpuResource* CSurfaceObject::TakeGpuObject() {
    jxgl::CRenderTarget* taken = target;
    target = nullptr;
    return taken;
}

template <int Which>
jxgl::STextureSlot* TDeviceTargetObject<Which>::GetSlot() {
    return nullptr;  // the device keeps no texture behind its depth target
}

template <int Which>
jxgl::CRenderTarget* TDeviceTargetObject<Which>::GetTarget(std::uint32_t index) {
    jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
    if (index != 0 || device == nullptr) return nullptr;
    switch (Which) {
    case 0: return device->ColorTarget();
    case 1: return device->GetRenderTarget(0);
    case 2: return device->DepthTarget();
    default: return device->GetDepthTarget();
    }
}

template class TDeviceTargetObject<0>;
template class TDeviceTargetObject<1>;
template class TDeviceTargetObject<2>;
template class TDeviceTargetObject<3>;

// --- operations for passes -----------------------------------------------------------------

jxgl::CGpuResource* GetRenderTargetTextureForScale(jxgl::CGpuResource** out, CObjectRecord* record,
                                                   CQuonSystem*, float scale) {
    jxgl::CGpuResource* texture = nullptr;
    if (CRenderTargetObject* object = AsRenderTargetObject(record)) {
        if (CRenderTargetObject* root = object->Root()) {
            texture = scale <= 0.0f ? root->texture : root->ResizeForScale(nullptr, GetCurrentRenderer(), scale);
        }
    }
    if (out != nullptr) *out = texture;
    return texture;
}

CRenderTargetObject* AsRenderTargetObject(CObjectRecord* record) {
    if (record == nullptr || !IsTargetKind(record->typeInfo) || record->instance == nullptr) return nullptr;
    return static_cast<CRenderTargetObject*>(static_cast<ITextureObject*>(record->instance));
}

std::uint32_t GetRootTargetMipCount(CRenderTargetObject* instance) {
    CRenderTargetObject* root = instance != nullptr ? instance->Root() : nullptr;
    if (root == nullptr || root->texture == nullptr) return 0;
    const bool cube = (root->flags & CRenderTargetObject::FlagCube) != 0;
    return cube ? static_cast<jxgl::CCubeTexture*>(root->texture)->slot.MipCount()
                : static_cast<jxgl::CTexture*>(root->texture)->slot.MipCount();
}

const SStencilBlock* SetStencilBlock(CRenderTargetObject* instance, const SStencilBlock* block, bool flag) {
    CRenderTargetObject* root = instance != nullptr ? instance->Root() : nullptr;
    if (root == nullptr) return nullptr;
    const SStencilBlock* old = root->stencilBlock;
    root->stencilBlock = block;
    root->hasStencil = flag;
    return old;
}

jxgl::STextureSlot* GetStencilSlot(CRenderTargetObject* instance, std::uint32_t index) {
    CRenderTargetObject* root = instance != nullptr ? instance->Root() : nullptr;
    const SStencilBlock* block = root != nullptr ? root->stencilBlock : nullptr;
    return block != nullptr && block->slots != nullptr && index < block->count ? block->slots[index] : nullptr;
}

jxgl::STextureSlot* GetObjectSlot(jxgl::STextureSlot** out, CObjectRecord* record, CQuonSystem*, std::uint64_t) {
    jxgl::STextureSlot* slot = nullptr;
    // Only texture and render-target instances are ITextureObjects.
    if (record != nullptr && IsTextureObjectType(record->typeInfo) && record->instance != nullptr) {
        slot = static_cast<ITextureObject*>(record->instance)->GetSlot();
    }
    if (out != nullptr) *out = slot;
    return slot;
}

IObjectTypeInfo* GetPlaneRenderTargetObjectTypeInfo() {
    static CPlaneRenderTargetObjectTypeInfo type;
    return &type;
}
IObjectTypeInfo* GetCubeRenderTargetObjectTypeInfo() {
    static CCubeRenderTargetObjectTypeInfo type;
    return &type;
}
IObjectTypeInfo* GetArrayRenderTargetObjectTypeInfo() {
    static CArrayRenderTargetObjectTypeInfo type;
    return &type;
}
IObjectTypeInfo* GetCubeArrayRenderTargetObjectTypeInfo() {
    static CCubeArrayRenderTargetObjectTypeInfo type;
    return &type;
}
IObjectTypeInfo* GetSurfaceRenderTargetObjectTypeInfo() {
    static CSurfaceRenderTargetObjectTypeInfo type;
    return &type;
}
IObjectTypeInfo* GetDefaultColorRenderTargetObjectTypeInfo() {
    static TDeviceTargetTypeInfo<0x1BFEF619u, 0> type;
    return &type;
}
IObjectTypeInfo* GetCurrentColorRenderTargetObjectTypeInfo() {
    static TDeviceTargetTypeInfo<0x7DB88A91u, 1> type;
    return &type;
}
IObjectTypeInfo* GetDefaultDepthRenderTargetObjectTypeInfo() {
    static TDeviceTargetTypeInfo<0xF3BD0179u, 2> type;
    return &type;
}
IObjectTypeInfo* GetCurrentDepthRenderTargetObjectTypeInfo() {
    static TDeviceTargetTypeInfo<0x557695F1u, 3> type;
    return &type;
}

} // namespace quon::impl_jxgl

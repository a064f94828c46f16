// GBuffers, OffScreenRenderingParams, FullSpecForwardRenderingParams and FontParameter.

#include "engine/scene/render_object/render_params_types.h"

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/database/data_file_types.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/system/quon_system.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/render_object/render_target_types.h"
#include "engine/scene/render_object/texture_object.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/shader/shader.h"
#include "engine/render/vantor_renderer.h"
#include "engine/scene/bind_table/texture_bind_table.h"
#include "engine/scl/font/bitmap_font.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace quon::impl_jxgl {

namespace render_params_types {

constexpr jxgl::SAllocTag kParamsTag{kObjectSystemRequester, 0, nullptr};
constexpr std::uint32_t kU32 = 0x5000001u, kS32 = 0x4000001u, kU32Array = 0x5000000u;

inline constexpr SRenderPropertyRow kGBufferRows[] = {
    {kU32Array, "GBufferTextureObjectNameHashArray"},
    {kU32, "GBufferDepthTextureObjectNameHash"},
    {kU32, "GBufferAlbedoUsageIndex"},
    {kU32, "GBufferReflectanceUsageIndex"},
    {kU32, "GBufferLinearRoughnessOrGlossinessUsageIndex"},
    {kU32, "GBufferNormalUsageIndex"},
    {kU32, "GBufferVelocityUsageIndex"}};
inline constexpr SRenderPropertyRow kOffScreenRows[] = {{kS32, "ViewID"},
                                                       {kU32, "ColorRenderTargetObjectNameHash"},
                                                       {kU32, "DepthRenderTargetObjectNameHash"},
                                                       {kU32, "ForwardRenderingParamsObjectNameHash"}};
inline constexpr SRenderPropertyRow kForwardRows[] = {
    {0x4000002u, "RenderTargetResolution"}, {kS32, "IsEnabledSSSS"},        {kS32, "IsEnabledLowResolutionBufferEffect"},
    {kS32, "IsEnabledTsb"},                 {kS32, "IsEnabledLocalLightShadow"}, {kS32, "IsEnabledToonEdge2"},
    {kS32, "IsEnabledRefraction"},          {kS32, "NumOfPointLight"},      {kS32, "NumOfSpotLight"},
    {kS32, "NeverInternalCopy"},            {kS32, "DepthPrepassTest"},     {kS32, "IsEnabledPrepassedDepthTexture"}};
inline constexpr SRenderPropertyRow kFontRows[] = {{kU32, "G1NResourceHash"}, {kU32, "MaxPrintCharNum"}};

template <class T>
T* NewInstance(IObjectTypeInfo* type, CQuonSystem* system, CObjectRecord* record, std::size_t extra = 0) {
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(type, system, record->memoryKind);
    void* memory = allocator != nullptr ? allocator->Allocate(sizeof(T) + extra, kParamsTag) : nullptr;
    return memory != nullptr ? new (memory) T() : nullptr;
}

template <class T>
void DeleteInstance(IObjectTypeInfo* type, CQuonSystem* system, CObjectRecord* record, T* object) {
    if (object != nullptr) {
        object->~T();
        if (jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(type, system, record->memoryKind)) {
            allocator->Free(object);
        }
    }
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
}

bool Refuse(CQuonSystem* system, CObjectRecord* record) {
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
    return false;
}

/// The named object's record with a reference taken, or null.
CObjectRecord* TakeNamed(CTaskContext* context, CQuonSystem* system, std::uint32_t nameHash) {
    if (nameHash == 0) return nullptr;
    CObjectHandle* handle = system->FindObject(context, nameHash);
    if (handle == nullptr) return nullptr;
    CObjectRecord* record = GetHandleTarget(handle);
    if (record != nullptr) record->AddRef();
    ReleaseObjectHandle(handle, context, system);
    return record;
}

void Drop(CTaskContext* context, CQuonSystem* system, CObjectRecord*& record) {
    if (record != nullptr) record->Release(context, system);
    record = nullptr;
}

/// Runs the records' set-up; false while one is not ready. `failed` is set when one is
/// ready without an instance.
bool SetUpAll(CTaskContext* context, CQuonSystem* system, CObjectRecord* const* records, std::uint32_t count,
              std::uint8_t* failed) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (records[i] != nullptr && !records[i]->ProceedSetup(context, system)) return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (records[i] != nullptr && records[i]->instance == nullptr) *failed = 1;
    }
    return true;
}

void QueueRelease(CTaskContext* context, jxgl::CGpuResource*& object) {
    if (object == nullptr) return;
    if (CVantorRenderer* renderer = GetCurrentRenderer()) {
        renderer->QueueDeferredRelease(context, object);
    } else {
        object->Release();
    }
    object = nullptr;
}

uint32_t NoDepthCopy(uint8_t* wantCopy, const jxgl::SRenderTextureRequest*, void*) {
    *wantCopy = 0;
    return 0;
}

// --- GBuffers --------------------------------------------------------------------------------

class CGBuffersTypeInfo final : public TRenderObjectTypeInfo<0x9E5B35E9u, kRenderFolderHash> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        return WriteRenderPropertyDescriptors(kGBufferRows, out, maxCount, first);
    }
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        CGBuffersObject defaults;
        std::uint32_t depthHash = 0;
        void* destinations[7] = {nullptr,
                                 &depthHash,
                                 &defaults.albedoIndex,
                                 &defaults.reflectanceIndex,
                                 &defaults.linearRoughnessIndex,
                                 &defaults.normalIndex,
                                 &defaults.velocityIndex};
        const std::uint32_t sizes[7] = {0, 4, 4, 4, 4, 4, 4};
        CopyPropertyValues(destinations, sizes, 7, values);
        const PropertyValue* list =
            FindPropertyValue(values, TypePathHash("GBufferTextureObjectNameHashArray"), E_PropertyUInt32);
        const std::uint32_t n = list != nullptr && list->data != nullptr ? TypeCodeCount(list->typeCode) : 0u;
        if (n == 0) return Refuse(system, record);
        auto* object = NewInstance<CGBuffersObject>(this, system, record, std::size_t{n} * sizeof(CObjectRecord*));
        if (object == nullptr) return Refuse(system, record);
        object->members = reinterpret_cast<CObjectRecord**>(object + 1);
        object->count = n;
        std::fill_n(object->members, n, nullptr);
        const auto* hashes = static_cast<const std::uint32_t*>(list->data);
        bool found = true;
        for (std::uint32_t i = 0; i < n && found; ++i) {
            std::uint32_t hash;
            std::memcpy(&hash, hashes + i, 4);
            if (hash == 0) continue;
            object->members[i] = TakeNamed(context, system, hash);
            found = object->members[i] != nullptr;
        }
        if (found && depthHash != 0) {
            object->depth = TakeNamed(context, system, depthHash);
            found = object->depth != nullptr;
        }
        if (!found) {
            Release(context, system, object);
            DeleteInstance(this, system, record, object);
            return false;
        }
        object->albedoIndex = defaults.albedoIndex;
        object->reflectanceIndex = defaults.reflectanceIndex;
        object->linearRoughnessIndex = defaults.linearRoughnessIndex;
        object->normalIndex = defaults.normalIndex;
        object->velocityIndex = defaults.velocityIndex;
        record->instance = object;
        SetPendingSetupSteps(record->state, 0, 1);
        return true;
    }
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override {
        auto* object = static_cast<CGBuffersObject*>(record->instance);
        if (object == nullptr) return true;
        if (!SetUpAll(context, system, object->members, object->count, failed)) return false;
        if (!SetUpAll(context, system, &object->depth, 1, failed)) return false;
        *step = 1;
        return true;
    }
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        auto* object = static_cast<CGBuffersObject*>(record->instance);
        if (object != nullptr) Release(context, system, object);
        DeleteInstance(this, system, record, object);
    }

private:
    static void Release(CTaskContext* context, CQuonSystem* system, CGBuffersObject* object) {
        for (std::uint32_t i = 0; i < object->count; ++i) Drop(context, system, object->members[i]);
        Drop(context, system, object->depth);
    }
};

// --- OffScreenRenderingParams ----------------------------------------------------------------

class COffScreenTypeInfo final : public TRenderObjectTypeInfo<0x8361F814u, kRenderFolderHash> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        return WriteRenderPropertyDescriptors(kOffScreenRows, out, maxCount, first);
    }
    bool Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record, const PropertyValueList* values) override {
        auto* object = NewInstance<COffScreenRenderingParamsObject>(this, system, record);
        if (object == nullptr) return Refuse(system, record);
        void* destinations[4] = {&object->viewId, &object->colorHash, &object->depthHash, &object->forwardHash};
        const std::uint32_t sizes[4] = {4, 4, 4, 4};
        CopyPropertyValues(destinations, sizes, 4, values);
        record->instance = object;
        SetPendingSetupSteps(record->state, 0, 2);
        return true;
    }
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override {
        auto* object = static_cast<COffScreenRenderingParamsObject*>(record->instance);
        if (object == nullptr) return true;
        if (*step == 0) {
            object->colorTarget = TakeNamed(context, system, object->colorHash);
            object->depthTarget = TakeNamed(context, system, object->depthHash);
            object->forwardParams = TakeNamed(context, system, object->forwardHash);
            *step = 1;
        }
        CObjectRecord* const records[3] = {object->colorTarget, object->depthTarget, object->forwardParams};
        if (!SetUpAll(context, system, records, 3, failed)) return false;
        object->ready = 1;
        *step = 2;
        return true;
    }
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        auto* object = static_cast<COffScreenRenderingParamsObject*>(record->instance);
        if (object != nullptr) {
            Drop(context, system, object->colorTarget);
            Drop(context, system, object->depthTarget);
            Drop(context, system, object->forwardParams);
            object->ready = 0;
            object->colorHash = object->depthHash = object->forwardHash = 0;
            QueueRelease(context, object->output);
            QueueRelease(context, object->outputData);
            QueueRelease(context, object->gpuSlots[1]);
            QueueRelease(context, object->gpuSlots[2]);
        }
        DeleteInstance(this, system, record, object);
    }
};

// --- FullSpecForwardRenderingParams ----------------------------------------------------------

struct SForwardProperties {
    std::int32_t resolution[2] = {0, 0};
    std::int32_t ssss = 1, lowRes = 1, tsb = 1, localLightShadow = 0, toonEdge2 = 0, refraction = 1;
    std::int32_t pointLights = 8, spotLights = 8, neverInternalCopy = 0, depthPrepassTest = 0, prepassedDepth = 0;
};

class CForwardTypeInfo final : public TRenderObjectTypeInfo<0x675CE194u, kRenderFolderHash> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        return WriteRenderPropertyDescriptors(kForwardRows, out, maxCount, first);
    }
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        SForwardProperties p;
        void* destinations[12] = {p.resolution,          &p.ssss,       &p.lowRes,           &p.tsb,
                                  &p.localLightShadow,   &p.toonEdge2,  &p.refraction,       &p.pointLights,
                                  &p.spotLights,         &p.neverInternalCopy, &p.depthPrepassTest, &p.prepassedDepth};
        const std::uint32_t sizes[12] = {8, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
        CopyPropertyValues(destinations, sizes, 12, values);
        auto* object = NewInstance<CFullSpecForwardRenderingParamsObject>(this, system, record);
        if (object == nullptr) return Refuse(system, record);
        SForwardBuffers& b = object->buffers;
        if (p.ssss > 0) b.ssssObject = TakeNamed(context, system, kForwardSsssObject);
        b.object1 = TakeNamed(context, system, kForwardObject1);
        b.object2 = TakeNamed(context, system, kForwardObject2);
        if (p.tsb > 0) {
            b.tsbObject0 = TakeNamed(context, system, kForwardTsbObject0);
            b.tsbObject1 = TakeNamed(context, system, kForwardTsbObject1);
        }
        if (p.toonEdge2 != 0) b.toonEdgeObject = TakeNamed(context, system, kForwardToonEdgeObject);
        b.extraObject0 = TakeNamed(context, system, kForwardExtraObject0);
        b.extraObject1 = TakeNamed(context, system, kForwardExtraObject1);
        object->width = p.resolution[0];
        object->height = p.resolution[1];
        const std::int32_t switches[8] = {p.ssss,      p.lowRes,     p.tsb,               p.localLightShadow,
                                          p.toonEdge2, p.refraction, p.neverInternalCopy, p.prepassedDepth};
        for (std::uint32_t i = 0; i < 8; ++i) {
            if (switches[i] != 0) object->flags |= 2u << i;
        }
        object->depthPrepassTest = static_cast<std::uint32_t>(p.depthPrepassTest);
        object->numPointLights = static_cast<std::uint32_t>(p.pointLights);
        object->numSpotLights = static_cast<std::uint32_t>(p.spotLights);
        record->instance = object;
        SetPendingSetupSteps(record->state, 0, 1);
        return true;
    }
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override {
        auto* object = static_cast<CFullSpecForwardRenderingParamsObject*>(record->instance);
        if (object == nullptr) return true;
        SForwardBuffers& b = object->buffers;
        CObjectRecord* const records[6] = {b.ssssObject, b.object1, b.object2, b.tsbObject0, b.tsbObject1, b.toonEdgeObject};
        if (!SetUpAll(context, system, records, 6, failed)) return false;
        *step = 1;
        // A resolution below 1 would divide by zero in the Tsb sizes: no buffers are made.
        if (*failed != 0 || object->width < 1 || object->height < 1) {
            *failed = 1;
            return true;
        }
        if (!MakeBuffers(object) || !Complete(object)) {
            *failed = 1;
            return true;
        }
        object->flags |= 1;
        return true;
    }
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        auto* object = static_cast<CFullSpecForwardRenderingParamsObject*>(record->instance);
        if (object != nullptr) {
            SForwardBuffers& b = object->buffers;
            for (CObjectRecord** r : {&b.ssssObject, &b.object1, &b.object2, &b.tsbObject0, &b.tsbObject1,
                                      &b.toonEdgeObject, &b.extraObject0, &b.extraObject1}) {
                Drop(context, system, *r);
            }
            ForEachBuffer(b, [&](jxgl::CGpuResource*& buffer) { QueueRelease(context, buffer); });
            object->flags = 0;
        }
        DeleteInstance(this, system, record, object);
    }

private:
    template <class F>
    static void ForEachBuffer(SForwardBuffers& b, F f) {
        for (jxgl::CGpuResource** buffer :
             {&b.colorB, &b.colorA, &b.lowResColor, &b.lowResAux, &b.prepassDepth, &b.ssssA, &b.ssssB, &b.ssssC, &b.depth,
              &b.depth1024, &b.pointShadows, &b.pointShadowDepth, &b.spotShadows, &b.spotShadowDepth, &b.refraction,
              &b.tsbChain, &b.tsbHalf, &b.tsbAux0, &b.tsbAux1, &b.toonEdge, &b.toonEdgeUav0, &b.toonEdgeUav1,
              &b.tsbHalfChain}) {
            f(*buffer);
        }
        for (jxgl::CGpuResource*& alias : b.tsbChainMips) f(alias);
        for (jxgl::CGpuResource*& alias : b.tsbHalfChainMips) f(alias);
    }

    /// The six single-mip aliases of a chain; on a failure those made are released.
    static void MakeAliases(jxgl::CGraphicsDevice* device, jxgl::CGpuResource* chain, jxgl::CGpuResource* (&aliases)[6]) {
        auto* texture = static_cast<jxgl::CTexture*>(chain);
        if (texture == nullptr) return;
        const std::uint32_t count = std::min<std::uint32_t>(6, texture->slot.MipCount() - 1);
        for (std::uint32_t i = 0; i < count; ++i) {
            jxgl::CTexture* alias = device->CreateTextureAlias(texture);
            if (alias == nullptr || !alias->slot.RecreateViewsForMipRange(device, i, i)) {
                if (alias != nullptr) alias->Release();
                for (jxgl::CGpuResource*& made : aliases) {
                    if (made != nullptr) made->Release();
                    made = nullptr;
                }
                return;
            }
            aliases[i] = alias;
        }
    }

    static bool MakeBuffers(CFullSpecForwardRenderingParamsObject* object) {
        jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
        if (device == nullptr) return false;
        SForwardBuffers& b = object->buffers;
        const std::uint32_t f = object->flags;
        const auto w = static_cast<std::uint32_t>(object->width), h = static_cast<std::uint32_t>(object->height);
        const std::uint32_t hw = w / 2, hh = h / 2;
        const bool noCopy = (f & 0x80) != 0;
        auto target = [&](std::uint32_t tw, std::uint32_t th, std::uint32_t mips, std::uint32_t format) {
            return device->CreateRenderTexture(tw, th, mips, format, 0, 0);
        };
        auto depthTarget = [&](std::uint32_t tw, std::uint32_t th, std::uint32_t format, bool refuseCopy) -> jxgl::CGpuResource* {
            if (!refuseCopy) return target(tw, th, 1, format);
            return device->CreateRenderTextureEx(tw, th, 1, format, 0, 0, 0, 0, 0, NoDepthCopy, nullptr);
        };
        b.colorA = target(w, h, 1, 3);
        b.colorB = target(w, h, 1, 3);
        if ((f & 0x4) != 0) {
            b.lowResColor = target(hw, hh, 1, 3);
            b.lowResAux = target(hw, hh, 1, 108);
        }
        if ((f & 0x2) != 0) {
            b.ssssA = target(w, h, 1, 107);
            b.ssssB = target(w, h, 1, 3);
            b.ssssC = target(w, h, 1, 107);
        }
        b.depth = depthTarget(w, h, 5, noCopy);
        b.depth1024 = depthTarget(1024, 1024, 78, noCopy);
        if ((f & 0x10) != 0 && object->numPointLights > 0) {
            jxgl::CCubeTexture* cube = device->CreateCubeRenderTexture(256, object->numPointLights, 1, 2, 0, 0);
            if (cube != nullptr) cube->slot.sampler.word0 &= static_cast<std::uint16_t>(~0xFC00u);
            b.pointShadows = cube;
            b.pointShadowDepth = device->CreateRenderTarget(256, 256, 78, 0, 0);
        }
        if ((f & 0x10) != 0 && object->numSpotLights > 0) {
            jxgl::CTexture* spots = device->CreateRenderTextureArray(1024, 1024, object->numSpotLights, 1, 2, 0, 0, 1);
            if (spots != nullptr) spots->slot.sampler.word0 &= static_cast<std::uint16_t>(~0xFC00u);
            b.spotShadows = spots;
            b.spotShadowDepth = device->CreateRenderTarget(1024, 1024, 78, 0, 0);
        }
        if ((f & 0x100) != 0) b.prepassDepth = depthTarget(w, h, 5, true);
        if ((f & 0x40) != 0) b.refraction = target(w, h, 1, 108);
        if ((f & 0x8) != 0) {
            const STsbSize full = TsbSize(object->width, object->height);
            const STsbSize half = TsbSize(static_cast<std::int32_t>(hw), static_cast<std::int32_t>(hh));
            if (full.width >= 1 && full.height >= 1 && half.width >= 1 && half.height >= 1) {
                b.tsbChain = target(static_cast<std::uint32_t>(full.width), static_cast<std::uint32_t>(full.height), 7, 107);
                b.tsbHalfChain =
                    target(static_cast<std::uint32_t>(half.width), static_cast<std::uint32_t>(half.height), 7, 107);
                MakeAliases(device, b.tsbChain, b.tsbChainMips);
                MakeAliases(device, b.tsbHalfChain, b.tsbHalfChainMips);
            }
            if (b.tsbChain == nullptr || b.tsbHalfChain == nullptr || b.tsbChainMips[0] == nullptr ||
                b.tsbHalfChainMips[0] == nullptr) {
                for (jxgl::CGpuResource** chain : {&b.tsbChain, &b.tsbHalfChain}) {
                    if (*chain != nullptr) (*chain)->Release();
                    *chain = nullptr;
                }
                for (jxgl::CGpuResource*& alias : b.tsbChainMips) {
                    if (alias != nullptr) alias->Release();
                    alias = nullptr;
                }
                for (jxgl::CGpuResource*& alias : b.tsbHalfChainMips) {
                    if (alias != nullptr) alias->Release();
                    alias = nullptr;
                }
            }
            b.tsbHalf = target(hw, hh, 1, 107);
            b.tsbAux0 = target(hw, hh, 1, 2);
            b.tsbAux1 = target(hw, hh, 1, 2);
        }
        if ((f & 0x20) != 0) {
            b.toonEdge = target(w, h, 1, 1);
            b.toonEdgeUav0 = device->CreateTextureUAV(w, h, 1, 106, 0);
            b.toonEdgeUav1 = device->CreateTextureUAV(w, h, 1, 106, 0);
        }
        return true;
    }

    /// Whether every buffer and object the flags ask for exists.
    static bool Complete(const CFullSpecForwardRenderingParamsObject* object) {
        const SForwardBuffers& b = object->buffers;
        const std::uint32_t f = object->flags;
        bool ok = b.colorA && b.colorB && b.depth && b.depth1024 && b.object1 && b.object2;
        if ((f & 0x4) != 0) ok = ok && b.lowResColor && b.lowResAux;
        if ((f & 0x2) != 0) ok = ok && b.ssssA && b.ssssB && b.ssssC && b.ssssObject;
        if ((f & 0x10) != 0 && object->numPointLights > 0) ok = ok && b.pointShadows && b.pointShadowDepth;
        if ((f & 0x10) != 0 && object->numSpotLights > 0) ok = ok && b.spotShadows && b.spotShadowDepth;
        if ((f & 0x100) != 0) ok = ok && b.prepassDepth;
        if ((f & 0x40) != 0) ok = ok && b.refraction;
        if ((f & 0x8) != 0) {
            ok = ok && b.tsbChain && b.tsbHalfChain && b.tsbHalf && b.tsbAux0 && b.tsbAux1 && b.tsbObject0 && b.tsbObject1;
            for (const jxgl::CGpuResource* alias : b.tsbChainMips) ok = ok && alias != nullptr;
        }
        if ((f & 0x20) != 0) ok = ok && b.toonEdge && b.toonEdgeUav0 && b.toonEdgeUav1 && b.toonEdgeObject;
        return ok;
    }
};

// --- FontParameter ---------------------------------------------------------------------------

class CFontTypeInfo final : public TRenderObjectTypeInfo<0x9C1CED03u, kRenderFolderHash> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        return WriteRenderPropertyDescriptors(kFontRows, out, maxCount, first);
    }
    bool Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record, const PropertyValueList* values) override {
        std::uint32_t hash = 0, maxChars = 0;
        void* destinations[2] = {&hash, &maxChars};
        const std::uint32_t sizes[2] = {4, 4};
        CopyPropertyValues(destinations, sizes, 2, values);
        auto* object = NewInstance<CFontParameterObject>(this, system, record);
        if (object == nullptr) return Refuse(system, record);
        object->maxPrintCharNum = maxChars;
        // A name that no resource has leaves the object ready without a font.
        if (CResourceHeader* entry = system->FindResourceByHash(hash)) {
            AddResourceRef(entry, system);
            object->resource = entry;
        }
        record->instance = object;
        SetPendingSetupSteps(record->state, 0, 1);
        return true;
    }
    bool ProceedSetup(CTaskContext*, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override {
        auto* object = static_cast<CFontParameterObject*>(record->instance);
        if (object == nullptr || object->resource == nullptr) return true;
        void* data = GetResourceIfReady(object->resource, system);
        if (data == nullptr) return false;
        // The font file record: its data pointer and size.
        const auto* file = static_cast<const SBinaryFileData*>(data);
        jxgl::CMemoryInputStream stream;
        if (file->data == nullptr || !jxgl::OpenMemoryInputStream(stream, file->data, 0, file->size)) {
            *failed = 1;
            return true;
        }
        object->font = jxgl::scl::LoadBitmapFont(stream, GetInstanceAllocator(system));
        stream.Close();
        ReleaseResourceRef(object->resource, system);
        object->resource = nullptr;
        if (object->font == nullptr) *failed = 1;
        *step = 1;
        return true;
    }
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        auto* object = static_cast<CFontParameterObject*>(record->instance);
        if (object != nullptr) {
            if (object->resource != nullptr) ReleaseResourceRef(object->resource, system);
            object->resource = nullptr;
            if (object->font != nullptr) {
                if (CVantorRenderer* renderer = GetCurrentRenderer()) {
                    renderer->QueueDeferredRelease(context, object->font);
                } else {
                    object->font->Release();
                }
                object->font = nullptr;
            }
        }
        DeleteInstance(this, system, record, object);
    }
};

} // namespace render_params_types

STsbSize TsbSize(std::int32_t x, std::int32_t y) {
    if (x < 1 || y < 1) return {0, 0};
    if (x > y && x < 64) return {64, static_cast<std::int32_t>(static_cast<std::int64_t>(y) * 64 / x)};
    if (y >= x && y < 64) return {static_cast<std::int32_t>(static_cast<std::int64_t>(x) * 64 / y), 64};
    return {x, y};
}

namespace render_params_gbuffers {

/// The texture-object instance of a G-buffer entry, or null (empty, or no texture type).
ITextureObject* EntryTexture(CObjectRecord* entry) {
    return entry != nullptr && IsTextureObjectType(entry->typeInfo) && entry->instance != nullptr
               ? static_cast<ITextureObject*>(entry->instance)
               : nullptr;
}

} // namespace render_params_gbuffers

std::uint32_t CollectGBufferTargets(const CGBuffersObject* instance, jxgl::CRenderTarget** out,
                                    const std::uint32_t* bases, const std::uint32_t* steps, std::uint32_t count) {
    if (instance == nullptr || out == nullptr) return 0;
    const std::uint32_t n = std::min(instance->count, count);
    for (std::uint32_t i = 0; i < n; ++i) {
        ITextureObject* texture = render_params_gbuffers::EntryTexture(instance->members[i]);
        if (texture == nullptr) {
            out[i] = nullptr;
            continue;
        }
        const std::uint32_t mips = std::max(GetRootTargetMipCount(AsRenderTargetObject(instance->members[i])), 1u);
        const std::uint64_t index = std::uint64_t{bases != nullptr ? bases[i] : 0u} +
                                    std::uint64_t{steps != nullptr ? steps[i] : 0u} * (mips - 1);
        out[i] = index <= 0xFFFFFFFFu ? texture->GetTarget(static_cast<std::uint32_t>(index)) : nullptr;
    }
    return n;
}

bool BindGBufferTextures(const CGBuffersObject* instance, CQuonSystem*, std::uint32_t usage, jxgl::CShader* shader) {
    if (instance == nullptr || shader == nullptr) return false;
    std::vector<jxgl::STextureSlot*> slots(instance->count, nullptr);
    const std::vector<platform::gpu::GpuView*> views(instance->count, nullptr);
    for (std::uint32_t i = 0; i < instance->count; ++i) {
        if (ITextureObject* texture = render_params_gbuffers::EntryTexture(instance->members[i])) slots[i] = texture->GetSlot();
    }
    const bool handed = shader->SetGBufferTextures(slots.data(), views.data(), instance->count);
    if (instance->depth != nullptr) {
        ITextureObject* depth = render_params_gbuffers::EntryTexture(instance->depth);
        shader->StoreTextureForUsage(usage, nullptr, depth != nullptr ? depth->GetSlot() : nullptr);
    }
    return handed;
}

SForwardRenderingSet* CopyForwardRenderingSet(const CFullSpecForwardRenderingParamsObject* instance,
                                              SForwardRenderingSet* out) {
    *out = SForwardRenderingSet{};
    constexpr std::size_t kFields = sizeof(SForwardBuffers) / sizeof(void*);
    static_assert(kFields * sizeof(void*) == sizeof(SForwardBuffers), "SForwardBuffers holds pointers only");
    void* fields[kFields];
    std::memcpy(fields, &instance->buffers, sizeof fields);
    // colorA before colorB; the rest in field order.
    out->pointers[0] = fields[1];
    out->pointers[1] = fields[0];
    for (std::size_t i = 2; i < kFields; ++i) out->pointers[i] = fields[i];
    out->depthPrepassTest = instance->depthPrepassTest;
    return out;
}

void SetForwardRenderingParams(COffScreenRenderingParamsObject* instance, CQuonSystem* system, CObjectRecord* record) {
    if (record != nullptr) record->AddRef();
    CObjectRecord* old = instance->forwardParams;
    instance->forwardParams = record;
    if (old != nullptr) old->Release(nullptr, system);
}

IObjectTypeInfo* GetGBuffersObjectTypeInfo() {
    static render_params_types::CGBuffersTypeInfo type;
    return &type;
}
IObjectTypeInfo* GetOffScreenRenderingParamsObjectTypeInfo() {
    static render_params_types::COffScreenTypeInfo type;
    return &type;
}
IObjectTypeInfo* GetFullSpecForwardRenderingParamsObjectTypeInfo() {
    static render_params_types::CForwardTypeInfo type;
    return &type;
}
IObjectTypeInfo* GetFontParameterObjectTypeInfo() {
    static render_params_types::CFontTypeInfo type;
    return &type;
}

} // namespace quon::impl_jxgl

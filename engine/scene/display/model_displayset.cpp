// The Model displayset: create, instance queries, occluders, sampled cloth curves, the node
// group map, swap draw parts and release.

#include "engine/scene/display/model_displayset.h"

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/data/curve/curve_object.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_info.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/scene/bind_table/bind_tables.h"
#include "engine/core/system/quon_system.h"
#include "engine/render/render_resource_cache.h"
#include "engine/scene/display/displayset_setup.h"
#include "engine/scene/setting/model_render_set.h"
#include "engine/scene/setting/type_kind_tests.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace quon {

namespace model_displayset {

constexpr jxgl::SAllocTag kTag{12393, 0, nullptr};
constexpr std::uint32_t kU32 = 5, kF32 = 8;

std::atomic<CollisionRecordReader> g_collisionReader{nullptr};

const char* const kFixedNames[kFixedResourceCount] = {
    "JXGLG1iiResourceHash",         "JXGLRBFDataResourceHash",
    "JXGLSwingDataResourceHash",    "JXGLOIDBindTableExResourceHash",
    "SDFResourceHash",              "JXGLMaterialGroupBindTableResourceHash",
    "JXGLPartsModelGroupBindTableResourceHash", "JXGLShaderBindTableResourceHash",
    "JXGLModelDataResourceHash"};

/// Reads of the create's property values.
class CValues {
public:
    explicit CValues(const PropertyValueList* values) : m_values(values) {}
    const PropertyValue* Find(const char* name, std::uint32_t elementType) const {
        return FindPropertyValue(m_values, TypePathHash(name), elementType);
    }
    std::uint32_t Count(const PropertyValue* v) const {
        return v != nullptr && v->data != nullptr ? TypeCodeCount(v->typeCode) : 0;
    }
    std::uint32_t U32(const char* name, std::uint32_t fallback = 0) const {
        const PropertyValue* v = Find(name, kU32);
        return Count(v) > 0 ? *static_cast<const std::uint32_t*>(v->data) : fallback;
    }
    float F32(const char* name, float fallback) const {
        const PropertyValue* v = Find(name, kF32);
        return Count(v) > 0 ? *static_cast<const float*>(v->data) : fallback;
    }
    void F32x3(const char* name, float out[3]) const {
        const PropertyValue* v = Find(name, kF32);
        if (Count(v) >= 3) std::memcpy(out, v->data, 12);
    }
    const std::uint32_t* U32Array(const char* name, std::uint32_t* count) const {
        const PropertyValue* v = Find(name, kU32);
        *count = Count(v);
        return v != nullptr ? static_cast<const std::uint32_t*>(v->data) : nullptr;
    }
    const float* F32Array(const char* name, std::uint32_t* count) const {
        const PropertyValue* v = Find(name, kF32);
        *count = Count(v);
        return v != nullptr ? static_cast<const float*>(v->data) : nullptr;
    }

private:
    const PropertyValueList* m_values;
};

void ReleaseObject(CObjectRecord*& object, CTaskContext* context, CQuonSystem* system) {
    if (object != nullptr) object->ReleaseResolved(context, system);
    object = nullptr;
}

/// Takes every object of `hashes`; all or nothing.
CObjectRecord** TakeObjectArray(CQuonSystem* system, CTaskContext* context, jxgl::IMemoryAllocator* allocator,
                                const std::uint32_t* hashes, std::uint32_t count, std::uint32_t slots) {
    if (count == 0 || slots < count) return nullptr;
    auto* array = static_cast<CObjectRecord**>(allocator->AllocateZeroed(sizeof(CObjectRecord*) * slots, kTag));
    if (array == nullptr) return nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        array[i] = TakeObjectByHash(system, context, hashes[i]);
        if (array[i] == nullptr) {
            for (std::uint32_t k = 0; k < i; ++k) ReleaseObject(array[k], context, system);
            allocator->Free(array);
            return nullptr;
        }
    }
    return array;
}

template <class T>
T* CopyArray(jxgl::IMemoryAllocator* allocator, const T* data, std::uint32_t count, bool reverse = false) {
    auto* copy = static_cast<T*>(allocator->Allocate(sizeof(T) * count, kTag));
    if (copy == nullptr) return nullptr;
    for (std::uint32_t i = 0; i < count; ++i) copy[reverse ? count - 1 - i : i] = data[i];
    return copy;
}

float SquareOrNone(float distance) { return distance >= 0.0f ? distance * distance : -1.0f; }

} // namespace model_displayset

using model_displayset::CValues;
using model_displayset::kTag;
using model_displayset::ReleaseObject;

void SetCollisionRecordReader(CollisionRecordReader reader) {
    model_displayset::g_collisionReader.store(reader, std::memory_order_release);
}

CollisionRecordReader GetCollisionRecordReader() {
    return model_displayset::g_collisionReader.load(std::memory_order_acquire);
}

// --- instance queries -------------------------------------------------------------------

void ModelDisplaysetInstance::GetDrawItems(std::uint32_t category, float variant, const DrawItem** items,
                                           std::uint32_t* count) {
    *items = nullptr;
    *count = 0;
    if (renderSet == nullptr || drawItems == nullptr || category >= kDrawCategoryCount || !(variant >= 0.0f)) return;
    // Clamped below 2^32 before the cast: a larger value (or infinity) has no integer, and
    // would otherwise wrap round to a real level.
    const std::uint32_t level = static_cast<std::uint32_t>(std::min(variant, 4294967040.0f));
    if (level >= renderSet->groupCount) return;
    const std::uint32_t* runs = renderSet->groupRuns;
    // Groups lie one after another: a level starts after every item of the levels before it.
    std::uint64_t first = 0;
    for (std::uint32_t k = 0; k < 3 * level; ++k) first += runs[k];
    for (std::uint32_t c = 0; c < category; ++c) first += runs[3 * level + c];
    const std::uint32_t n = runs[3 * level + category];
    if (n == 0 || first + n > drawItemCount) return;
    *items = drawItems + first;
    *count = n;
}

bool ModelDisplaysetInstance::GetLocalBounds(float* outMin, float* outMax) {
    if (renderSet == nullptr) return false;
    for (int k = 0; k < 3; ++k) {
        outMin[k] = renderSet->centre[k] - renderSet->halfExtent[k];
        outMax[k] = renderSet->centre[k] + renderSet->halfExtent[k];
    }
    outMin[3] = outMax[3] = 0.0f;
    return true;
}

CResourceHeader* ModelDisplaysetInstance::FixedEntry(std::uint32_t k) const {
    if (resourceEntries == nullptr || k >= kFixedResourceCount) return nullptr;
    return resourceEntries[swapCount + rigBinaryCount + collisionCount + k];
}

void* ModelDisplaysetInstance::GetPrimaryResource(CQuonSystem* system) {
    CResourceHeader* entry = FixedEntry(kFixedModelData);
    return entry != nullptr ? GetResourceIfReady(entry, system) : nullptr;
}

void ModelDisplaysetInstance::GetShadowClipScaleBias(float outMin[4], float outMax[4]) const {
    for (int k = 0; k < 3; ++k) {
        outMin[k] = shadowClipScaleBiasMin[k];
        outMax[k] = shadowClipScaleBiasMax[k];
    }
    outMin[3] = outMax[3] = 0.0f;
}

std::uint32_t ModelDisplaysetInstance::GetSwapDrawPart(std::uint32_t swapSlot, std::uint32_t part,
                                                       RenderValue** outShader, RenderValue** outValue) const {
    if (swapSlot == 0 || itemMaterialSlots == nullptr || swapSlot - 1 >= swapCount || part >= drawItemCount) {
        return kSwapPartAbsent;
    }
    std::uint32_t slot = swapSlot - 1;
    if (swapTableSlots != nullptr) {
        if (swapTableSlots[slot] == 0xFFFF) return kSwapPartAbsent;
        slot = swapTableSlots[slot];
    }
    const std::uint32_t material = itemMaterialSlots[2 * part];
    const std::uint32_t item = itemMaterialSlots[2 * part + 1];
    if (swapShaderObjects == nullptr || material >= materialCount || item >= drawItemCount) return 0;
    CObjectRecord* object = swapShaderObjects[slot * materialCount + material];
    if (object == nullptr) return 0;
    *outShader = GetObjectValue(object);
    *outValue = swapParameterSets != nullptr ? swapParameterSets[slot * drawItemCount + item] : nullptr;
    return 1;
}

// --- create and its routines -------------------------------------------------------------

SOccluderList* BuildOccluderList(const PropertyValueList* values, jxgl::IMemoryAllocator* allocator) {
    const CValues v(values);
    std::uint32_t nA = 0, nT = 0, nR = 0;
    const std::uint32_t* attachments = v.U32Array("OccluderAttachmentNameHash", &nA);
    const std::uint32_t* types = v.U32Array("OccluderShapeType", &nT);
    const float* radii = v.F32Array("OccluderRadius", &nR);
    if (nA == 0 || nA != nT || nA != nR || attachments == nullptr || types == nullptr || radii == nullptr) return nullptr;
    void* memory = allocator->Allocate(sizeof(SOccluderList), kTag);
    auto* records = static_cast<SOccluderRecord*>(allocator->AllocateZeroed(sizeof(SOccluderRecord) * nA, kTag));
    if (memory == nullptr || records == nullptr) {
        allocator->Free(memory);
        allocator->Free(records);
        return nullptr;
    }
    auto* list = new (memory) SOccluderList();
    list->count = nA;
    list->records = records;
    for (std::uint32_t i = 0; i < nA; ++i) {
        records[i].attachment = attachments[i];
        records[i].shapeType = types[i];
        if (types[i] == 0) {
            records[i].radius = radii[i];
            ++list->sphereCount;
        }
    }
    return list;
}

void SampleClothFunctionCurves(ModelDisplaysetInstance* instance, CQuonSystem* system, CObjectRecord* curveObject) {
    (void)system;
    if (curveObject == nullptr || curveObject->instance == nullptr) return;
    const auto* list = static_cast<const SClothFunctionCurveList*>(curveObject->instance);
    if (list->count == 0 || list->curves == nullptr) return;
    jxgl::IMemoryAllocator* allocator = instance->allocator;
    auto* blocks = static_cast<SSampledCurve**>(allocator->AllocateZeroed(sizeof(SSampledCurve*) * list->count, kTag));
    if (blocks == nullptr) return;
    // The curve ids the object's record keeps under its child key.
    const std::uint32_t* ids = nullptr;
    std::uint32_t idCount = 0;
    if (const PropertyDescriptor* d = curveObject->FindPropertyByHash(kClothCurveIdKeyHash)) {
        ids = static_cast<const std::uint32_t*>(curveObject->GetPropertyAddress(*d));
        idCount = TypeCodeCount(d->typeCode);
    }
    for (std::uint32_t i = 0; i < list->count; ++i) {
        auto* block = static_cast<SSampledCurve*>(allocator->AllocateZeroed(sizeof(SSampledCurve), kTag));
        if (block == nullptr) {
            for (std::uint32_t k = 0; k < i; ++k) allocator->Free(blocks[k]);
            allocator->Free(blocks);
            return;
        }
        blocks[i] = block;
        block->id = ids != nullptr && i < idCount ? ids[i] : 0;
        block->sampleCount = kClothCurveSamples;
        block->samples = block->values;
        CObjectRecord* curveRecord = list->curves[i];
        auto* curve = curveRecord != nullptr ? static_cast<ICurve*>(curveRecord->instance) : nullptr;
        if (curve == nullptr) continue;
        const float duration = curve->GetDuration();
        for (std::uint32_t j = 0; j < kClothCurveSamples; ++j) {
            const float t = std::clamp(static_cast<float>(j) * duration / kClothCurveSamples, 0.0f, std::max(duration, 0.0f));
            curve->Sample(t, &block->values[j]);
        }
    }
    instance->clothFunctionCurves = blocks;
    instance->clothFunctionCurveCount = list->count;
}

namespace model_displayset {

/// The create's resource entry list; false (references taken so far given back by the
/// caller through the instance) when a named resource is missing.
bool GatherEntries(ModelDisplaysetInstance* m, CQuonSystem* system, const CValues& v, bool* ok) {
    std::uint32_t bvhCount = 0, g1coCount = 0, swapCount = 0, rigCount = 0;
    const PropertyValue* bvhValue = v.Find("BVHCollisionResourceNameHash", kU32);
    const std::uint32_t* bvh = v.U32Array("BVHCollisionResourceNameHash", &bvhCount);
    const std::uint32_t* g1co = v.U32Array("G1COCollisionResourceNameHash", &g1coCount);
    const std::uint32_t* swaps = v.U32Array("JXGLShaderBindTableResourceHashForSwap", &swapCount);
    const std::uint32_t* rigs = v.U32Array("JXGLRigBinResourceHash", &rigCount);
    const std::uint32_t* collisions = nullptr;
    std::uint32_t collisionCount = 0;
    if (bvhValue == nullptr) {
        swapCount = 0;  // no BVH value at all: no collision list and no swap list
    } else if (bvhCount > g1coCount) {
        collisions = bvh;
        collisionCount = bvhCount;
    } else if (g1coCount > bvhCount) {
        collisions = g1co;
        collisionCount = g1coCount;
        m->modelDisplaysetFlags |= kModelFlagG1coCollisions;
    }
    m->swapCount = swapCount;
    m->rigBinaryCount = rigCount;
    m->collisionCount = collisionCount;
    const std::uint32_t total = swapCount + rigCount + collisionCount + kFixedResourceCount;
    m->resourceEntries = static_cast<CResourceHeader**>(m->allocator->AllocateZeroed(sizeof(void*) * total, kTag));
    if (m->resourceEntries == nullptr) return false;
    CResourceHeader** e = m->resourceEntries;
    for (std::uint32_t i = 0; i < swapCount; ++i) {
        if (swaps[i] != 0 && (e[i] = system->FindResourceByHash(swaps[i])) == nullptr) return false;
    }
    e += swapCount;
    for (std::uint32_t i = 0; i < rigCount; ++i) {
        if (rigs[i] != 0 && (e[i] = system->FindResourceByHash(rigs[i])) == nullptr) return false;
    }
    e += rigCount;
    for (std::uint32_t i = 0; i < collisionCount; ++i) {
        if (collisions[i] == 0 || (e[i] = system->FindResourceByHash(collisions[i])) == nullptr) return false;
    }
    e += collisionCount;
    for (std::uint32_t k = 0; k < kFixedResourceCount; ++k) {
        const std::uint32_t hash = v.U32(kFixedNames[k]);
        if (hash != 0) e[k] = system->FindResourceByHash(hash);
        const bool required = k == kFixedShaderBindTable || k == kFixedModelData || hash != 0;
        if (e[k] == nullptr && required) *ok = false;
    }
    // One reference on every entry found.
    for (std::uint32_t i = 0; i < total; ++i) {
        if (m->resourceEntries[i] != nullptr) AddResourceRef(m->resourceEntries[i], system);
    }
    return true;
}

void ReleaseEntries(ModelDisplaysetInstance* m, CQuonSystem* system) {
    if (m->resourceEntries == nullptr) return;
    const std::uint32_t total = m->swapCount + m->rigBinaryCount + m->collisionCount + kFixedResourceCount;
    for (std::uint32_t i = 0; i < total; ++i) {
        if (m->resourceEntries[i] != nullptr) ReleaseResourceRef(m->resourceEntries[i], system);
    }
}

/// Everything of the create after the entries; false fails it.
bool TakeObjectsAndCopies(ModelDisplaysetInstance* m, IObjectTypeInfo*, CTaskContext* context, CQuonSystem* system,
                          const PropertyValueList* values, const CValues& v) {
    jxgl::IMemoryAllocator* allocator = m->allocator;
    const std::uint32_t c = m->collisionCount;
    if ((m->modelDisplaysetFlags & kModelFlagG1coCollisions) != 0 && c > 0) {
        std::uint32_t nTypes = 0, nOids = 0;
        const std::uint32_t* types = v.U32Array("G1COCollisionResourcePartsType", &nTypes);
        const std::uint32_t* oids = v.U32Array("G1COCollisionResourceAttachedOIDNameHashArray", &nOids);
        if (nTypes == c && nOids == c) {
            m->collisionPartsTypes = CopyArray(allocator, types, c, true);
            m->collisionAttachedOids = CopyArray(allocator, oids, c, true);
            if (m->collisionPartsTypes == nullptr || m->collisionAttachedOids == nullptr) return false;
        }
    }
    std::uint32_t pairElements = 0;
    const std::uint32_t* pairs = v.U32Array("ResourceSetMaterialsReference", &pairElements);
    if (pairElements > 0) {
        if ((m->resourceSetMaterialPairs = CopyArray(allocator, pairs, pairElements)) == nullptr) return false;
        m->resourceSetMaterialPairCount = pairElements / 2;
    }
    // Textures: with a low-detail object named the set-up chooses; else the named object when
    // it is a textures object; else the default one.
    const std::uint32_t textures = v.U32("TexturesRenderStateObjectHash");
    if (textures != 0) {
        const std::uint32_t low = v.U32("LowTexturesRenderStateObjectHash");
        if (v.U32("NoUseTextures") == 0 && low != 0) {
            m->texturesHash = textures;
            m->lowTexturesHash = low;
        } else if ((m->texturesRecord = TakeObjectByHash(system, context, textures)) != nullptr &&
                   !IsOrDerivesFromTypeHash(m->texturesRecord->typeInfo, system, kTexturesRenderStateTypeHash)) {
            ReleaseObject(m->texturesRecord, context, system);
        }
        if (m->texturesRecord == nullptr) m->texturesRecord = TakeObjectByHash(system, context, kDefaultTexturesObjectHash);
    }
    std::uint32_t validatorCount = 0;
    const std::uint32_t* validators = v.U32Array("RTRigValidatorHash", &validatorCount);
    const std::uint32_t slots = std::max(validatorCount, m->rigBinaryCount);
    m->rtRigValidatorRecords = TakeObjectArray(system, context, allocator, validators, validatorCount, slots);
    m->rigSlotCount = m->rtRigValidatorRecords != nullptr ? slots : 0;
    if (m->rtRigValidatorRecords == nullptr) {
        m->realtimeRigScriptRecord = TakeObjectByHash(system, context, v.U32("RealtimeRigScriptCodeObjectHash"));
    }
    m->automatonRigScriptRecord = TakeObjectByHash(system, context, v.U32("AutomatonRigScriptCodeObjectHash"));
    m->rigAnimationDataRecord = TakeObjectByHash(system, context, v.U32("RigAnimationDataObjectNameHash"));
    m->fbIkLinkTreeRecord = TakeObjectByHash(system, context, v.U32("FbIKLinkTreeObjectNameHash"));
    m->physEntityTreeRecord = TakeObjectByHash(system, context, v.U32("PhysEntityTreeObjectHash"));
    m->clothFunctionCurveRecord = TakeObjectByHash(system, context, v.U32("ClothFunctionCurveHash"));
    m->partsSetTypeContainerRecord = TakeObjectByHash(system, context, v.U32("PartsSetTypeContainerObjectNameHash"));
    m->commonSwapShaderBindTableRecord = TakeObjectByHash(system, context, v.U32("CommonJXGLShaderBindTableObjectHashForSwap"));
    m->motionSoundContainerRecord = TakeObjectByHash(system, context, v.U32("MotionSoundContainerObjectNameHash"));
    const std::uint32_t container = v.U32("PartsSetContainerObjectNameHash");
    m->partsSetContainerRecord = TakeObjectByHash(system, context, container);
    if (container == 0) {
        std::uint32_t count = 0;
        const std::uint32_t* sets = v.U32Array("PartsSetObjectNameHash", &count);
        m->partsSetRecords = TakeObjectArray(system, context, allocator, sets, count, count);
        m->partsSetRecordCount = m->partsSetRecords != nullptr ? count : 0;
    }
    std::uint32_t soft = 0, vivid = 0;
    const float* softly = v.F32Array("ClothParamSoftly", &soft);
    const float* vividly = v.F32Array("ClothParamVivid", &vivid);
    if (soft > 0 && (m->clothParamSoftly = CopyArray(allocator, softly, soft)) == nullptr) return false;
    m->clothParamCount = m->clothParamSoftly != nullptr ? soft : 0;
    if (vivid > 0 && (m->clothParamVivid = CopyArray(allocator, vividly, vivid)) == nullptr) return false;
    m->clothParamVividCount = m->clothParamVivid != nullptr ? vivid : 0;
    m->occluderList = BuildOccluderList(values, allocator);
    const std::uint32_t slotCount = m->swapCount + c;
    if (slotCount > 0) {
        m->swapAndCollisionSlots = static_cast<void**>(allocator->AllocateZeroed(sizeof(void*) * slotCount, kTag));
        if (m->swapAndCollisionSlots == nullptr) return false;
    }
    SampleClothFunctionCurves(m, system, m->clothFunctionCurveRecord);
    m->forceRegisterNormalZDistance = v.F32("ForceRegisterNormalZDistance", -1.0f);
    m->registerNormalZDistanceBias = v.F32("RegisterNormalZDistanceBias", 0.0f);
    m->clipDistanceSquared = SquareOrNone(v.F32("ClipDistance", -1.0f));
    m->shadowClipDistanceSquared = SquareOrNone(v.F32("ShadowClipDistance", -1.0f));
    m->lodMidPartsDistance = v.F32("LevelOfDetailMidPartsDistance", -1.0f);
    m->lodLowPartsDistance = v.F32("LevelOfDetailLowPartsDistance", -1.0f);
    v.F32x3("ShadowClipScaleBiasMin", m->shadowClipScaleBiasMin);
    v.F32x3("ShadowClipScaleBiasMax", m->shadowClipScaleBiasMax);
    if (m->shadowClipScaleBiasMin[0] > 0.0f) m->modelDisplaysetFlags |= kModelFlagShadowClipScaleBias;
    for (int k = 0; k < 3; ++k) {
        m->shadowClipScaleBiasMin[k] = std::fabs(m->shadowClipScaleBiasMin[k]);
        m->shadowClipScaleBiasMax[k] = std::fabs(m->shadowClipScaleBiasMax[k]);
    }
    return true;
}

void DestroyInstance(ModelDisplaysetInstance* m, jxgl::IMemoryAllocator* allocator) {
    m->~ModelDisplaysetInstance();
    allocator->Free(m);
}

} // namespace model_displayset

bool CreateModelDisplayset(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                           const PropertyValueList* values) {
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(type, system, record->memoryKind);
    void* memory = allocator != nullptr ? allocator->AllocateAligned(sizeof(ModelDisplaysetInstance), 16, kTag) : nullptr;
    if (memory == nullptr) {
        record->instance = nullptr;
        FlushRecordResourceList(record, system);
        return false;
    }
    auto* m = new (memory) ModelDisplaysetInstance();
    m->allocator = allocator;
    const CValues v(values);
    // A missing required entry clears `ok` but the create goes on taking its references, so
    // the failure path below gives back one complete set; a missing named list entry stops at once.
    bool ok = true;
    const bool gathered = model_displayset::GatherEntries(m, system, v, &ok);
    ok = gathered && model_displayset::TakeObjectsAndCopies(m, type, context, system, values, v) && ok;
    if (ok) {
        // The record's resource list holds the references of every present entry.
        const std::uint32_t total = m->swapCount + m->rigBinaryCount + m->collisionCount + kFixedResourceCount;
        std::vector<CResourceHeader*> present;
        for (std::uint32_t i = 0; i < total; ++i) {
            if (m->resourceEntries[i] != nullptr) present.push_back(m->resourceEntries[i]);
        }
        ok = BuildRecordResourceList(record, system, present.data(), static_cast<std::uint32_t>(present.size()));
    }
    if (!ok) {
        model_displayset::ReleaseEntries(m, system);
        ReleaseModelDisplayset(m, context, system, false, record);
        model_displayset::DestroyInstance(m, allocator);
        record->instance = nullptr;
        FlushRecordResourceList(record, system);
        return false;
    }
    record->instance = static_cast<DisplaysetInstance*>(m);
    SetPendingSetupSteps(record->state, 0, 5);
    return true;
}

void DestroyModelDisplayset(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    auto* instance = static_cast<DisplaysetInstance*>(record->instance);
    if (auto* m = dynamic_cast<ModelDisplaysetInstance*>(instance)) {
        ReleaseModelDisplayset(m, context, system, record->IsReady(), record);
        jxgl::IMemoryAllocator* allocator = m->allocator != nullptr ? m->allocator
                                                                   : GetTypeAllocatorOfKind(type, system, record->memoryKind);
        model_displayset::DestroyInstance(m, allocator);
    }
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
}

void ReleaseModelDisplayset(ModelDisplaysetInstance* m, CTaskContext* context, CQuonSystem* system,
                            bool setupComplete, CObjectRecord*) {
    jxgl::IMemoryAllocator* allocator = m->allocator;
    CRenderResourceCache* cache = GetDisplaysetRenderCache();
    void* block = m->block;
    if (m->drawItems != nullptr && setupComplete && cache != nullptr) {
        for (std::uint32_t i = 0; i < m->drawItemCount; ++i) {
            if (m->drawItems[i].parameters != nullptr) cache->Release(context, m->drawItems[i].parameters);
            m->drawItems[i].parameters = nullptr;
        }
    }
    m->drawItems = nullptr;
    ReleaseObject(m->texturesRecord, context, system);
    ReleaseObject(m->realtimeRigScriptRecord, context, system);
    ReleaseObject(m->automatonRigScriptRecord, context, system);
    if (m->rtRigValidatorRecords != nullptr) {
        for (std::uint32_t i = 0; i < m->rigSlotCount; ++i) ReleaseObject(m->rtRigValidatorRecords[i], context, system);
        allocator->Free(m->rtRigValidatorRecords);
        m->rtRigValidatorRecords = nullptr;
    }
    ReleaseObject(m->rigAnimationDataRecord, context, system);
    ReleaseObject(m->fbIkLinkTreeRecord, context, system);
    ReleaseObject(m->physEntityTreeRecord, context, system);
    if (m->partsSetContainerRecord != nullptr) {
        ReleaseObject(m->partsSetContainerRecord, context, system);
    } else if (m->partsSetRecords != nullptr) {
        for (std::uint32_t i = 0; i < m->partsSetRecordCount; ++i) ReleaseObject(m->partsSetRecords[i], context, system);
        allocator->Free(m->partsSetRecords);
        m->partsSetRecords = nullptr;
    }
    ReleaseObject(m->clothFunctionCurveRecord, context, system);
    if (m->occluderList != nullptr) {
        allocator->Free(m->occluderList->records);
        m->occluderList->~SOccluderList();
        allocator->Free(m->occluderList);
        m->occluderList = nullptr;
    }
    ReleaseObject(m->commonSwapShaderBindTableRecord, context, system);
    if (m->materialShaderObjects != nullptr) {
        for (std::uint32_t i = 0; i < m->materialCount; ++i) ReleaseObject(m->materialShaderObjects[i], context, system);
    }
    if (m->swapShaderObjects != nullptr) {
        for (std::uint32_t i = 0; i < m->presentSwapCount * m->materialCount; ++i) {
            ReleaseObject(m->swapShaderObjects[i], context, system);
        }
    }
    if (m->swapParameterSets != nullptr && cache != nullptr) {
        for (std::uint32_t i = 0; i < m->presentSwapCount * m->drawItemCount; ++i) {
            if (m->swapParameterSets[i] != nullptr) cache->Release(context, m->swapParameterSets[i]);
            m->swapParameterSets[i] = nullptr;
        }
    }
    m->materialShaderObjects = nullptr;
    m->swapShaderObjects = nullptr;
    m->swapParameterSets = nullptr;
    m->presentSwapCount = 0;
    allocator->Free(m->resourceSetMaterialPairs);
    m->resourceSetMaterialPairs = nullptr;
    if (m->nodeObjects != nullptr) {
        for (std::uint32_t i = 0; i < m->nodeObjectCount; ++i) ReleaseObject(m->nodeObjects[i], context, system);
        allocator->Free(m->nodeObjects);
        m->nodeObjects = nullptr;
    }
    ReleaseObject(m->partsSetTypeContainerRecord, context, system);
    ReleaseObject(m->motionSoundContainerRecord, context, system);
    if (m->clothFunctionCurves != nullptr) {
        for (std::uint32_t i = 0; i < m->clothFunctionCurveCount; ++i) allocator->Free(m->clothFunctionCurves[i]);
        allocator->Free(m->clothFunctionCurves);
        m->clothFunctionCurves = nullptr;
    }
    if (m->nodeNameEntry != nullptr) ReleaseResourceRef(m->nodeNameEntry, system);
    m->nodeNameEntry = nullptr;
    allocator->Free(m->collisionAttachedOids);
    allocator->Free(m->collisionPartsTypes);
    allocator->Free(m->clothParamSoftly);
    allocator->Free(m->clothParamVivid);
    allocator->Free(m->swapAndCollisionSlots);
    allocator->Free(m->nodeGroupMap);
    allocator->Free(m->resourceEntries);
    m->collisionAttachedOids = m->collisionPartsTypes = m->nodeGroupMap = nullptr;
    m->clothParamSoftly = m->clothParamVivid = nullptr;
    m->swapAndCollisionSlots = nullptr;
    m->resourceEntries = nullptr;
    allocator->Free(block);
    m->block = nullptr;
    m->renderSet = nullptr;
}

bool MapOccluderNodes(SOccluderList* list, const std::uint32_t* nodeNameTable) {
    if (nodeNameTable == nullptr) return false;
    if (list == nullptr) return true;
    const std::uint32_t count = nodeNameTable[0];
    for (std::uint32_t i = 0; i < list->count; ++i) {
        std::uint32_t index = 0xFFFFFFFFu;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (nodeNameTable[1 + k] == list->records[i].attachment) {
                index = k;
                break;
            }
        }
        list->records[i].attachment = index;
    }
    return true;
}

bool BuildNodeGroupMap(ModelDisplaysetInstance* m, CQuonSystem*, CObjectRecord*) {
    const auto* table = static_cast<const SPartsModelGroupTable*>(m->partsGroupTable);
    if (m->nodeGroupMap != nullptr || table == nullptr || m->nodeNameTable == nullptr) return false;
    const std::uint32_t nodes = m->nodeNameTable[0];
    if (nodes == 0) return false;
    m->nodeGroupMap = static_cast<std::uint32_t*>(m->allocator->AllocateZeroed(4ull * nodes, kTag));
    if (m->nodeGroupMap == nullptr) return false;
    // A group lists the nodes of its first range: [start, start + count), the start in the
    // low ten bits of its begin word, the count the step of the running sums in its end
    // word. A node takes the name hash of the first group that lists it.
    for (std::uint32_t node = 0; node < nodes; ++node) {
        std::uint32_t previousSum = 0;
        for (std::uint32_t g = 0; g < table->n; ++g) {
            const std::uint32_t start = table->begin[g] & 0x3FFu, sum = table->end[g] & 0x3FFu;
            const std::uint32_t count = (sum - previousSum) & 0x3FFu;
            previousSum = sum;
            if (node < start || node - start >= count) continue;
            for (std::uint32_t k = 0; k < table->index.count; ++k) {
                if (table->index.groupIndexes[k] == g) m->nodeGroupMap[node] = table->index.hashes[k];
            }
            break;
        }
    }
    return true;
}

} // namespace quon

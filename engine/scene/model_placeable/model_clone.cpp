// Cloning a model placeable: the live model is read back into a property value list (plus
// the values stored with its record) and a new object is created from it.

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/model_placeable/model_lifecycle.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/model_placeable_type_info.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"

#include <cstring>
#include <vector>

namespace quon::impl_jxgl {

namespace {

constexpr jxgl::SAllocTag kCloneTag{kModelRequesterTag, 0, nullptr};
constexpr std::uint32_t kCloneStackRoom = 65536;

// One value to write: where its words come from and how many there are.
struct SCloneSource {
    const void* data = nullptr;
    std::uint32_t count = 0;  // elements
    bool array = false;
};

// Placement of the values' data in the working memory.
class CCloneArena {
public:
    CCloneArena(unsigned char* memory, std::uint32_t size) : m_memory(memory), m_size(size) {}
    void* Put(const void* data, std::uint32_t bytes) {
        const std::uint32_t room = (bytes + 15u) & ~15u;
        if (m_used + room > m_size) return nullptr;
        void* at = m_memory + m_used;
        if (bytes > 0) std::memcpy(at, data, bytes);
        m_used += room;
        return at;
    }

private:
    unsigned char* m_memory;
    std::uint32_t m_size;
    std::uint32_t m_used = 0;
};

} // namespace

CObjectRecord* CloneModelPlaceable(IObjectTypeInfo* type, const CModelPlaceable& model, CObjectRecord* record,
                                   CTaskContext* context, CQuonSystem* system, std::uint32_t stackBytes) {
    const CModelPlaceable& m = model;
    std::uint32_t u32[kModelPropertyCount] = {};
    float floats[kModelPropertyCount][4] = {};
    SCloneSource sources[kModelPropertyCount];
    auto word = [&](std::uint32_t index, std::uint32_t value) {
        u32[index] = value;
        sources[index] = {&u32[index], 1, false};
    };
    auto vec = [&](std::uint32_t index, const float* value, std::uint32_t count) {
        std::memcpy(floats[index], value, count * sizeof(float));
        sources[index] = {floats[index], count, false};
    };
    auto list = [&](std::uint32_t index, const std::uint32_t* data, std::uint32_t count) {
        sources[index] = {data, data != nullptr ? count : 0, true};
    };

    vec(kPropWorldPosition, m.worldPosition, 3);
    vec(kPropWorldQuaternion, m.worldRotation, 4);
    vec(kPropWorldScale, m.worldScale, 3);
    word(kPropDisplaysetObjectNameHash, m.names.displayset);
    word(kPropForcePartsSetObjectNameHash, m.names.forcePartsSet);
    word(kPropDestructionDisplaysetObjectNameHash, m.names.destructionDisplayset);
    word(kPropExpressionAnimationDataObjectNameHash, m.names.expressionAnimation);
    word(kPropResourcePhysicsObjectNameHash, m.names.resourcePhysics);
    word(kPropModelPropertyAnimationHash, m.names.modelPropertyAnimation);
    word(kPropCollisionVisualizerObjectNameHash, m.names.collisionVisualizer);
    word(kPropPhysSceneObjectNameHash, m.names.physicsScene);
    word(kPropFlag, m.renderFlags & 0xFFu);
    word(kPropDynamicFlag, m.dynamicFlag & 0xFFu);
    list(kPropSelectRenderParts, m.selectRenderParts, m.selectRenderPartCount);
    if (m.unitBoneTranslations != nullptr) {
        list(kPropIsUnitBoneTranslation, m.unitBoneTranslations + 1, m.unitBoneTranslations[0]);
    }
    list(kPropStaticDopeSheetObjectNameHash, m.staticDopeSheetHashes, m.staticDopeSheetCount[0]);
    vec(kPropPartsSet, &m.partsSet, 1);
    word(kPropTreeWindObjectNameHash, m.treeWindHash);
    word(kPropSimpleAnimationParamObjectNameHash, m.simpleAnimationParamHash);
    word(kPropGroupMask, m.groupMask);
    word(kPropSubShadowMapTargetID, m.subShadowMapTargetId);
    list(kPropAppendDisplaysetObjectNameHash, m.names.attachedDraws, m.attachedDrawCount);
    word(kPropBoundingCollisionShapeType, m.boundingCollisionShapeType);
    word(kPropBoundingCollisionGroupID, m.boundingCollisionGroupId);
    word(kPropBoundingCollisionIgnoreGroupID, m.boundingCollisionIgnoreGroupId);
    word(kPropNoEntryZoneDetectionAlgorithmType, m.noEntryZoneDetectionAlgorithmType);
    word(kPropShadowCastFlag, m.shadowCastFlag);
    word(kPropExpressionAnimationFrame, static_cast<std::uint32_t>(m.expressionAnimationFrame));
    vec(kPropMaterialScaleDiffuseAndAmbient, m.materialScaleDiffuseAndAmbient, 3);
    vec(kPropMaterialScaleSpecular, m.materialScaleSpecular, 3);
    vec(kPropMaterialScaleTransparency, &m.materialScaleTransparency, 1);
    // The replacement pairs, split back into names and objects.
    const std::uint32_t pairs = m.materialReplacement != nullptr ? m.materialReplacementPairCount : 0;
    std::vector<std::uint32_t> replacementNames(pairs), replacementObjects(pairs);
    for (std::uint32_t i = 0; i < pairs; ++i) {
        replacementNames[i] = m.materialReplacement[2 * i];
        replacementObjects[i] = m.materialReplacement[2 * i + 1];
    }
    list(kPropMaterialReplacementNameHashes, replacementNames.data(), pairs);
    list(kPropMaterialReplacementObjectNames, replacementObjects.data(), pairs);
    list(kPropAdditionalRegisteredObjectArray, m.names.additionalRegistered, m.additionalRegisteredCount);
    list(kPropChildObjectNameHashArray, m.names.children, m.childObjectCount);
    list(kPropChildObjectOIDNameHashArray, m.childObjectIds, m.childObjectIds != nullptr ? m.childObjectCount : 0);
    list(kPropAdditionalModelObjectDatabaseResourceHashArray, m.names.additionalModelResources, m.additionalModelCount);
    list(kPropAdditionalModelObjectDatabaseEntryHashArray, m.additionalModelEntryHashes, m.additionalModelCount);
    word(kPropMaterialRegisterType, m.materialRegisterType);
    word(kPropPreviewVisibilitySet, static_cast<std::uint32_t>(m.previewVisibilitySet));
    word(kPropBehaviorHash, m.behaviorHash);
    word(kPropAnimationParamsHash, m.animationParamsHash);

    // The values stored with the source record travel as copied values.
    std::uint32_t stored = 0;
    if (const SRecordPropertyIndex* index = record->propertyIndex) {
        for (std::uint32_t i = 0; i < index->count; ++i) {
            if ((index->descriptors[i]->typeCode & kTypeCodeInRecord) != 0) ++stored;
        }
    }

    std::uint64_t bytes = std::uint64_t{kModelPropertyCount + stored} * sizeof(PropertyValue);
    for (const SCloneSource& s : sources) bytes += (std::uint64_t{s.count} * 4 + 15) & ~15ull;
    alignas(16) unsigned char stackMemory[kCloneStackRoom];
    unsigned char* memory = stackMemory;
    jxgl::IMemoryAllocator* scratch = nullptr;
    if (bytes > stackBytes || bytes > kCloneStackRoom) {
        scratch = type->GetScratchAllocator(system);
        memory = scratch != nullptr ? static_cast<unsigned char*>(scratch->AllocateAligned(bytes, 16, kCloneTag)) : nullptr;
        if (memory == nullptr) return nullptr;
    }
    auto* values = reinterpret_cast<PropertyValue*>(memory);
    const std::uint32_t valueBytes = (kModelPropertyCount + stored) * static_cast<std::uint32_t>(sizeof(PropertyValue));
    CCloneArena arena(memory + valueBytes, static_cast<std::uint32_t>(bytes - valueBytes));

    PropertyDescriptor descriptors[kModelPropertyCount];
    const std::uint32_t count = type->GetDescriptors(descriptors, kModelPropertyCount, 0);
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const SCloneSource& s = sources[i];
        if (s.data == nullptr) continue;  // an absent value: the new object takes the default
        PropertyValue& v = values[n++];
        v.typeCode = s.array ? (descriptors[i].typeCode & 0xFF000000u) | s.count : descriptors[i].typeCode;
        v.nameHash = descriptors[i].nameHash;
        v.name = descriptors[i].name;
        v.annotation = descriptors[i].annotation;
        v.data = arena.Put(s.data, s.count * 4);
    }
    if (const SRecordPropertyIndex* index = record->propertyIndex) {
        for (std::uint32_t i = 0; i < index->count; ++i) {
            const PropertyDescriptor& d = *index->descriptors[i];
            if ((d.typeCode & kTypeCodeInRecord) == 0) continue;
            PropertyValue& v = values[n++];
            v.typeCode = (d.typeCode & 0x0FFFFFFFu) | kTypeCodeCopied;
            v.nameHash = d.nameHash;
            v.name = d.name;
            v.annotation = d.annotation;
            v.data = record->GetPropertyAddress(d);
        }
    }
    const PropertyValueList valueList{n, values};
    auto* objectType = static_cast<IObjectTypeInfo*>(type);
    CObjectRecord* copy = system->CreateObject(context, objectType, &valueList, 0);
    if (scratch != nullptr) scratch->Free(memory);
    return copy;
}

} // namespace quon::impl_jxgl

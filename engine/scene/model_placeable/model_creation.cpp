// Creating a model placeable from its property values, and cloning a live one.
//
// The create resolves every object the values name (one reference each), references the
// resource entries of the additional model databases, builds the optional bounding box shape
// and leaves set-up steps 0 to 5 pending. Whatever fails, everything taken so far is given
// back through the destroy path before the create answers false.

#include "engine/core/base/debug_print.h"
#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/services/spin_lock_scope.h"
#include "engine/core/system/quon_system.h"
#include "engine/physics/collision/world/collision_system.h"
#include "engine/physics/entity/physics_entity_unit.h"
#include "engine/physics/geometry/oriented_box.h"
#include "engine/scene/environment/displayset_hash_conversion_table.h"
#include "engine/scene/model_placeable/model_lifecycle.h"
#include "engine/scene/model_placeable/object/records/model_object_refs.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/model_placeable_type_info.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"
#include "engine/scene/model_placeable/object/records/model_record_list.h"
#include "engine/scene/placeable/empty_object.h"
#include "engine/scene/setting/type_kind_tests.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace quon::impl_jxgl {

namespace {

constexpr jxgl::SAllocTag kModelTag{kModelRequesterTag, 0, nullptr};
// Resource entries the create keeps on the stack before it takes memory for the list.
constexpr std::uint32_t kStackResourceEntries = 8192;
// Working bytes a clone keeps on the stack before it takes memory.
constexpr std::uint32_t kCloneStackBytes = 65536;

// One working value: room for the largest fixed-size property (four words).
struct SWorkingValue {
    std::uint32_t words[4];
};

// An array property of the value list (count 0 and null data when absent).
struct SArrayValue {
    std::uint32_t count = 0;
    const std::uint32_t* data = nullptr;
};

SArrayValue FindArray(const PropertyValueList* values, std::uint32_t index) {
    const PropertyValue* v =
        FindPropertyValue(values, TypePathHash(GetModelPropertyTable()[index].name), E_PropertyUInt32);
    if (v == nullptr || v->data == nullptr) return {};
    return {TypeCodeCount(v->typeCode), static_cast<const std::uint32_t*>(v->data)};
}

template <class T>
T* AllocArray(jxgl::IMemoryAllocator* allocator, std::uint64_t count) {
    if (count == 0) return nullptr;
    return static_cast<T*>(allocator->AllocateAlignedZeroed(count * sizeof(T), 16, kModelTag));
}

// Stores the key's conversion when `tableHash` names a table object with an instance and the
// key converts to an existing object: that object (referenced) replaces `*record`, whose
// reference is given back. Answers the name hash now shown.
std::uint32_t ConvertDisplayset(CModelObjectRefs& refs, std::uint32_t tableHash, std::uint32_t keyHash,
                                CObjectRecord** record, std::uint32_t nameHash) {
    if (tableHash == 0) return nameHash;
    CObjectRecord* table = refs.Find(tableHash);
    const auto* type =
        table != nullptr ? dynamic_cast<const IDisplaysetHashConversionTableTypeInfo*>(table->typeInfo) : nullptr;
    const IDisplaysetHashConversionTable* conversion = type != nullptr ? type->ConversionTableOf(*table) : nullptr;
    if (conversion == nullptr) {  // no table, no instance yet, or an object of another type
        refs.Drop(table);
        return nameHash;
    }
    const std::uint32_t converted = conversion->Convert(keyHash);
    refs.Drop(table);
    CObjectRecord* replacement = refs.Find(converted);
    if (replacement == nullptr) return nameHash;
    refs.Drop(*record);
    *record = replacement;
    return converted;
}

// A model that draws another displayset with the first model's placement.
CModelPlaceable* MakeAttachedDraw(const CModelPlaceable& model, CObjectRecord* displayset) {
    void* memory = model.allocator->AllocateAligned(sizeof(CModelPlaceable), 16, kModelTag);
    if (memory == nullptr) return nullptr;
    auto* draw = new (memory) CModelPlaceable();
    std::memcpy(draw->worldPosition, model.worldPosition, sizeof(draw->worldPosition));
    std::memcpy(draw->worldRotation, model.worldRotation, sizeof(draw->worldRotation));
    std::memcpy(draw->worldScale, model.worldScale, sizeof(draw->worldScale));
    draw->renderFlags = model.renderFlags & 0xFFu;
    draw->dynamicFlag = model.dynamicFlag;
    draw->groupMask = model.groupMask;
    draw->subShadowMapTargetId = model.subShadowMapTargetId;
    draw->serialNumber = 0xFFFFFFFFu;
    draw->allocator = model.allocator;
    draw->displaysetRecord = displayset;
    return draw;
}

// The fail path: everything the half-built model holds goes back, then the record's pending
// resources.
bool FailCreate(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, CModelPlaceable* model,
                CResourceHeader** entries, std::uint32_t entryCount, const char* reason) {
    jxgl::DebugPrintf("model placeable not created: %s\n", reason);
    for (std::uint32_t i = 0; i < entryCount; ++i) ReleaseResourceRef(entries[i], system);
    if (model != nullptr) DestroyModelPlaceable(model, context, system);
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
    return false;
}

} // namespace

bool CModelPlaceableTypeInfo::CreateWithArgument(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                                 const PropertyValueList* values, std::uint64_t argument) {
    auto* owner = reinterpret_cast<CObjectRecord*>(static_cast<std::uintptr_t>(argument));
    jxgl::IMemoryAllocator* allocator = GetInstanceAllocator(system);
    if (allocator == nullptr) return FailCreate(context, system, record, nullptr, nullptr, 0, "no memory interface");

    // 1. The fixed-size values 0 to 50 from their defaults.
    const SModelPropertyInfo* table = GetModelPropertyTable();
    constexpr std::uint32_t kFixed = kPropDynamicFlag + 1;
    SWorkingValue working[kFixed];
    void* destinations[kFixed];
    std::uint32_t sizes[kFixed];
    for (std::uint32_t i = 0; i < kFixed; ++i) {
        std::memcpy(working[i].words, table[i].defaultWords, sizeof(working[i].words));
        destinations[i] = working[i].words;
        sizes[i] = GetPropertyValueSize(table[i].typeCode);
    }
    CopyPropertyValues(destinations, sizes, kFixed, values);
    working[kPropBehaviorObjectNameHash].words[0] = 0;
    auto u32 = [&](std::uint32_t index) { return working[index].words[0]; };
    auto f32 = [&](std::uint32_t index, std::uint32_t k) {
        float value;
        std::memcpy(&value, &working[index].words[k], sizeof(value));
        return value;
    };
    const std::uint8_t flagByte = static_cast<std::uint8_t>(u32(kPropFlag));

    // The model is built first, so that every later failure gives back what it holds through
    // the one destroy path.
    void* memory = allocator->AllocateAligned(sizeof(CModelPlaceable), 16, kModelTag);
    if (memory == nullptr) return FailCreate(context, system, record, nullptr, nullptr, 0, "no memory for the model");
    auto* model = new (memory) CModelPlaceable();
    model->allocator = allocator;
    CModelObjectRefs refs(system, context);

    // 2. The render-part selection (a count whose low 8 bits are 0 selects nothing).
    const SArrayValue select = FindArray(values, kPropSelectRenderParts);
    if ((select.count & 0xFFu) != 0) {
        model->selectRenderParts = AllocArray<std::uint32_t>(allocator, select.count);
        if (model->selectRenderParts == nullptr) {
            return FailCreate(context, system, record, model, nullptr, 0, "no memory for the render-part selection");
        }
        std::memcpy(model->selectRenderParts, select.data, select.count * sizeof(std::uint32_t));
        model->selectRenderPartCount = select.count;
    }

    // 3. The unit-bone translation bits.
    const SArrayValue unitBones = FindArray(values, kPropIsUnitBoneTranslation);
    if ((flagByte & kRenderFlagRigid) == 0 && unitBones.count > 0) {
        model->unitBoneTranslations = AllocArray<std::uint32_t>(allocator, std::uint64_t{unitBones.count} + 1);
        if (model->unitBoneTranslations == nullptr) {
            return FailCreate(context, system, record, model, nullptr, 0, "no memory for the unit-bone list");
        }
        model->unitBoneTranslations[0] = unitBones.count;
        std::memcpy(model->unitBoneTranslations + 1, unitBones.data, unitBones.count * sizeof(std::uint32_t));
    }

    // 4. Static dope sheets (both arrays with room for twice the entries).
    const SArrayValue dopeSheets = FindArray(values, kPropStaticDopeSheetObjectNameHash);
    if (dopeSheets.count > 0) {
        if (dopeSheets.count > 0x7FFFu) {
            return FailCreate(context, system, record, model, nullptr, 0, "too many static dope sheets");
        }
        model->staticDopeSheetHashes = AllocArray<std::uint32_t>(allocator, 2ull * dopeSheets.count);
        model->staticDopeSheets = AllocArray<CObjectRecord*>(allocator, 2ull * dopeSheets.count);
        if (model->staticDopeSheetHashes == nullptr || model->staticDopeSheets == nullptr) {
            return FailCreate(context, system, record, model, nullptr, 0, "no memory for the dope sheets");
        }
        std::memcpy(model->staticDopeSheetHashes, dopeSheets.data, dopeSheets.count * sizeof(std::uint32_t));
        for (std::uint32_t i = 0; i < dopeSheets.count; ++i) model->staticDopeSheets[i] = refs.Find(dopeSheets.data[i]);
        model->staticDopeSheetCount[0] = static_cast<std::uint16_t>(dopeSheets.count);
        model->staticDopeSheetCount[1] = static_cast<std::uint16_t>(dopeSheets.count);
    }

    // 5. The world transform; a zero or broken quaternion takes the default rotation.
    const Quaternion rotation = NormalizeRotationOrDefault(Quaternion{
        f32(kPropWorldQuaternion, 0), f32(kPropWorldQuaternion, 1), f32(kPropWorldQuaternion, 2),
        f32(kPropWorldQuaternion, 3)});
    for (std::uint32_t k = 0; k < 3; ++k) {
        model->worldPosition[k] = f32(kPropWorldPosition, k);
        model->worldScale[k] = f32(kPropWorldScale, k);
    }
    model->worldPosition[3] = 1.0f;
    model->SetWorldRotation(rotation);

    // 6. The physics scene, its entity units and the resource physics object.
    std::uint32_t sceneHash = u32(kPropPhysSceneObjectNameHash);
    if (sceneHash == 0 &&
        (u32(kPropResourcePhysicsObjectNameHash) != 0 || u32(kPropDestructionDisplaysetObjectNameHash) != 0)) {
        sceneHash = kDefaultPhysicsSceneObjectHash;
    }
    if (sceneHash != 0) {
        if (CObjectRecord* scene = refs.Find(sceneHash)) {
            model->physicsSceneRecord = scene;
            model->names.physicsScene = sceneHash;
            const SArrayValue entities = FindArray(values, kPropPhysEntityObjectNameHash);
            if (entities.count > 0) {
                void* listMemory = allocator->Allocate(sizeof(CModelRecordList), kModelTag);
                if (listMemory == nullptr) {
                    return FailCreate(context, system, record, model, nullptr, 0, "no memory for the entity list");
                }
                model->physicsEntityList = new (listMemory) CModelRecordList(allocator);
                for (std::uint32_t i = 0; i < entities.count; ++i) {
                    CObjectRecord* entity = refs.Find(entities.data[i]);
                    if (entity == nullptr) continue;
                    auto* unit = IsOrDerivesFromEntityUnit(entity->typeInfo, system)
                                     ? static_cast<CPhysicsEntityUnit*>(entity->instance)
                                     : nullptr;
                    if (unit != nullptr && unit->HasBody() &&
                        model->physicsEntityList->Insert(entity, static_cast<std::int32_t>(unit->bodyKey))) {
                        unit->SetHeldRecord(scene, context, system);
                    }
                    refs.Drop(entity);  // the list holds its own reference
                }
            }
            const std::uint32_t resourcePhysics = u32(kPropResourcePhysicsObjectNameHash);
            if (resourcePhysics != 0) {
                model->resourcePhysicsRecord = refs.Find(resourcePhysics);
                if (model->resourcePhysicsRecord != nullptr) model->names.resourcePhysics = resourcePhysics;
            }
        }
    }

    // 7. Pulse channels and the attached-object time scale, from values outside the tables.
    const bool pulses = FindPropertyValue(values, kPulseKeyValueHash, E_PropertyInt32) != nullptr &&
                        FindPropertyValue(values, kPulseModeValueHash, E_PropertyInt32) != nullptr &&
                        FindPropertyValue(values, kPulseTimingBValueHash, E_PropertyFloat) != nullptr &&
                        FindPropertyValue(values, kPulseParamsBValueHash, E_PropertyFloat) != nullptr &&
                        FindPropertyValue(values, kPulseTimingAValueHash, E_PropertyFloat) != nullptr &&
                        FindPropertyValue(values, kPulseParamsAValueHash, E_PropertyFloat) != nullptr;
    const bool timeScale = FindPropertyValue(values, kAttachedTimeScaleValueHash, E_PropertyFloat) != nullptr;

    // 8. Material replacement: name/object pairs, else a flat pair list.
    const SArrayValue replaceNames = FindArray(values, kPropMaterialReplacementNameHashes);
    const SArrayValue replaceObjects = FindArray(values, kPropMaterialReplacementObjectNames);
    const SArrayValue replacePairs = FindArray(values, kPropMaterialReplacementNameHash);
    if (replaceNames.data != nullptr && replaceObjects.data != nullptr && replaceNames.count > 0) {
        model->materialReplacement = AllocArray<std::uint32_t>(allocator, 2ull * replaceNames.count);
        if (model->materialReplacement == nullptr) {
            return FailCreate(context, system, record, model, nullptr, 0, "no memory for the material replacement");
        }
        for (std::uint32_t i = 0; i < replaceNames.count; ++i) {
            model->materialReplacement[2 * i] = replaceNames.data[i];
            // A shorter object list leaves the rest of the pairs without an object.
            model->materialReplacement[2 * i + 1] = i < replaceObjects.count ? replaceObjects.data[i] : 0;
        }
        model->materialReplacementCount = 2 * replaceNames.count;
        model->materialReplacementPairCount = replaceNames.count;
    } else if (replacePairs.count > 1) {
        model->materialReplacement = AllocArray<std::uint32_t>(allocator, replacePairs.count);
        if (model->materialReplacement == nullptr) {
            return FailCreate(context, system, record, model, nullptr, 0, "no memory for the material pairs");
        }
        std::memcpy(model->materialReplacement, replacePairs.data, replacePairs.count * sizeof(std::uint32_t));
        model->materialReplacementCount = replacePairs.count;
        model->materialReplacementPairCount = replacePairs.count / 2;
    }

    // 9. The model's own values.
    model->renderFlags = flagByte | (select.count & 0xFFu) << kRenderFlagSelectionShift |
                         (pulses ? kRenderFlagPulseChannels : 0u) | (timeScale ? kRenderFlagAttachedTimeScale : 0u);
    model->dynamicFlag = static_cast<std::uint8_t>(u32(kPropDynamicFlag));
    model->groupMask = u32(kPropGroupMask);
    model->subShadowMapTargetId = u32(kPropSubShadowMapTargetID);
    model->serialNumber = NextPlaceableSerialNumber();
    model->behaviorHash = u32(kPropBehaviorHash);
    model->animationParamsHash = u32(kPropAnimationParamsHash);

    // 10. The per-step buffer (its absence is no failure).
    model->updateStepFlag = 0;
    if (u32(kPropUpdateStepFlag) != 0) {
        model->updateStepBuffer = static_cast<std::uint8_t*>(allocator->AllocateAligned(kUpdateStepBufferSize, 16, kModelTag));
        if (model->updateStepBuffer != nullptr) {
            for (std::uint32_t k = 0; k < 24; ++k) {
                const float minusOne = -1.0f;
                const std::int32_t none = -1;
                std::memcpy(model->updateStepBuffer + 80 + 4 * k, &minusOne, 4);
                std::memcpy(model->updateStepBuffer + 176 + 4 * k, &none, 4);
            }
        }
    }

    // 11. Material scales.
    for (std::uint32_t k = 0; k < 3; ++k) {
        model->materialScaleDiffuseAndAmbient[k] = f32(kPropMaterialScaleDiffuseAndAmbient, k);
        model->materialScaleSpecular[k] = f32(kPropMaterialScaleSpecular, k);
    }
    model->materialScaleTransparency = f32(kPropMaterialScaleTransparency, 0);

    // 12. Models drawing appended displaysets with this model's placement.
    const SArrayValue appended = FindArray(values, kPropAppendDisplaysetObjectNameHash);
    if (appended.count > 0) {
        model->attachedDraws = AllocArray<CModelPlaceable*>(allocator, appended.count);
        model->names.attachedDraws = AllocArray<std::uint32_t>(allocator, appended.count);
        if (model->attachedDraws == nullptr || model->names.attachedDraws == nullptr) {
            return FailCreate(context, system, record, model, nullptr, 0, "no memory for the appended models");
        }
        model->attachedDrawCapacity = appended.count;
        for (std::uint32_t i = 0; i < appended.count; ++i) {
            CObjectRecord* displayset = refs.Find(appended.data[i]);
            if (displayset == nullptr) continue;
            CModelPlaceable* draw = displayset->instance != nullptr ? MakeAttachedDraw(*model, displayset) : nullptr;
            if (draw == nullptr) {
                refs.Drop(displayset);  // no instance, or no memory: skipped
                continue;
            }
            model->names.attachedDraws[model->attachedDrawCount] = appended.data[i];
            model->attachedDraws[model->attachedDrawCount++] = draw;
        }
    }

    // 13. The named objects: the displayset (converted, or the fallback), the pose script and
    // animation textures (resolved, not kept), the parts set, the destruction displayset, the
    // expression animation and the property animation.
    const std::uint32_t tableHash = u32(kPropDisplaysetHashConversionTableHash);
    std::uint32_t displaysetHash = u32(kPropDisplaysetObjectNameHash);
    CObjectRecord* displayset = refs.Find(displaysetHash);
    if (displayset != nullptr) {
        displaysetHash = ConvertDisplayset(refs, tableHash, u32(kPropDisplaysetHashConversionKeyHash), &displayset,
                                          displaysetHash);
    } else {
        displaysetHash = kFallbackDisplaysetObjectHash;
        displayset = refs.Find(kFallbackDisplaysetObjectHash);
        if (displayset == nullptr) {
            return FailCreate(context, system, record, model, nullptr, 0, "neither the displayset nor the fallback exists");
        }
        const Vector4 scale{model->worldScale[0], model->worldScale[1], model->worldScale[2], 0.0f};
        model->SetWorldScale(scale);
    }
    model->displaysetRecord = displayset;
    model->names.displayset = displaysetHash;
    refs.Drop(refs.Find(u32(kPropPoseScripCodeObjectNameHash)));
    refs.Drop(refs.Find(u32(kPropAnimationTexturesObjectNameHash)));
    model->forcePartsSetRecord = refs.Find(u32(kPropForcePartsSetObjectNameHash));
    if (model->forcePartsSetRecord != nullptr) model->names.forcePartsSet = u32(kPropForcePartsSetObjectNameHash);
    std::uint32_t destructionHash = u32(kPropDestructionDisplaysetObjectNameHash);
    CObjectRecord* destruction = refs.Find(destructionHash);
    if (destruction != nullptr && destruction->typeInfo != nullptr &&
        destruction->typeInfo->GetHash() == kDestructionModelDisplaysetTypeHash) {
        destructionHash = ConvertDisplayset(refs, tableHash, destructionHash, &destruction, destructionHash);
        model->destructionDisplaysetRecord = destruction;
        model->names.destructionDisplayset = destructionHash;
        model->stateFlags |= kStateFlagDestructionDisplayset;
    } else {
        refs.Drop(destruction);
    }
    model->expressionAnimationRecord = refs.Find(u32(kPropExpressionAnimationDataObjectNameHash));
    if (model->expressionAnimationRecord != nullptr) {
        model->names.expressionAnimation = u32(kPropExpressionAnimationDataObjectNameHash);
    }
    model->modelPropertyAnimationRecord = refs.Find(u32(kPropModelPropertyAnimationHash));
    if (model->modelPropertyAnimationRecord != nullptr) {
        model->names.modelPropertyAnimation = u32(kPropModelPropertyAnimationHash);
    }

    // 14. Generators come with the displayset's generator list; then the fixed objects.
    model->generatorCount = 0;
    model->collisionVisualizerRecord = refs.Find(kCollisionVisualizerObjectHash);
    if (model->collisionVisualizerRecord != nullptr) model->names.collisionVisualizer = kCollisionVisualizerObjectHash;
    model->visibilitySetRecord = refs.Find(kVisibilitySetObjectHash);

    // 15. Additional registered objects: placeables are cloned, others kept as they are.
    const SArrayValue registered = FindArray(values, kPropAdditionalRegisteredObjectArray);
    if (registered.count > 0) {
        model->additionalRegisteredObjects = AllocArray<CObjectRecord*>(allocator, registered.count);
        model->additionalRegisteredOwned = AllocArray<std::uint8_t>(allocator, registered.count);
        model->names.additionalRegistered = AllocArray<std::uint32_t>(allocator, registered.count);
        if (model->additionalRegisteredObjects == nullptr || model->additionalRegisteredOwned == nullptr ||
            model->names.additionalRegistered == nullptr) {
            return FailCreate(context, system, record, model, nullptr, 0, "no memory for the registered objects");
        }
        model->additionalRegisteredCount = registered.count;
        std::memcpy(model->names.additionalRegistered, registered.data, registered.count * sizeof(std::uint32_t));
        for (std::uint32_t i = 0; i < registered.count; ++i) {
            CObjectRecord* object = refs.Find(registered.data[i]);
            if (object == nullptr) continue;
            if (object->typeInfo != nullptr && IsKindOfPlaceable(object->typeInfo, system)) {
                model->additionalRegisteredObjects[i] = object->typeInfo->CloneObject(context, system, object);
                model->additionalRegisteredOwned[i] = model->additionalRegisteredObjects[i] != nullptr ? 1 : 0;
            } else {
                model->additionalRegisteredObjects[i] = object;
            }
            refs.Drop(object);
        }
    }

    // 16. Additional model databases: their resource entries are referenced for the set-up.
    const SArrayValue modelResources = FindArray(values, kPropAdditionalModelObjectDatabaseResourceHashArray);
    const SArrayValue modelEntries = FindArray(values, kPropAdditionalModelObjectDatabaseEntryHashArray);
    CResourceHeader* stackEntries[64];
    CResourceHeader** entries = stackEntries;
    std::uint32_t entryCount = 0;
    jxgl::IMemoryAllocator* scratch = nullptr;
    if (modelResources.count > 0 && modelResources.count == modelEntries.count) {
        const std::uint32_t n = modelResources.count;
        if (n > 64) {
            scratch = n <= kStackResourceEntries ? allocator : GetScratchAllocator(system);
            entries = scratch != nullptr ? AllocArray<CResourceHeader*>(scratch, n) : nullptr;
        }
        model->additionalModels = AllocArray<CObjectRecord*>(allocator, n);
        model->additionalModelEntryHashes = AllocArray<std::uint32_t>(allocator, n);
        model->names.additionalModelResources = AllocArray<std::uint32_t>(allocator, n);
        if (entries == nullptr || model->additionalModels == nullptr || model->additionalModelEntryHashes == nullptr ||
            model->names.additionalModelResources == nullptr) {
            if (entries != stackEntries && entries != nullptr) scratch->Free(entries);
            return FailCreate(context, system, record, model, nullptr, 0, "no memory for the additional models");
        }
        std::memcpy(model->additionalModelEntryHashes, modelEntries.data, n * sizeof(std::uint32_t));
        std::memcpy(model->names.additionalModelResources, modelResources.data, n * sizeof(std::uint32_t));
        model->additionalModelCount = n;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (modelResources.data[i] == 0) continue;
            CResourceHeader* entry = system->FindResourceByHash(modelResources.data[i]);
            if (entry == nullptr) continue;
            AddResourceRef(entry, system);
            entries[entryCount++] = entry;
        }
    }
    auto freeEntries = [&]() {
        if (entries != stackEntries && entries != nullptr) scratch->Free(entries);
        entries = nullptr;
    };

    // 17. Child objects attached to the model, each paired with its joint name.
    const SArrayValue childNames = FindArray(values, kPropChildObjectNameHashArray);
    const SArrayValue childOids = FindArray(values, kPropChildObjectOIDNameHashArray);
    if (childOids.count > 0) {
        model->childObjectIds = AllocArray<std::uint32_t>(allocator, childOids.count);
        if (model->childObjectIds == nullptr) {
            FailCreate(context, system, record, model, entries, entryCount, "no memory for the child ids");
            freeEntries();
            return false;
        }
        model->childObjectIdCapacity = childOids.count;
    }
    if (childNames.count > 0) {
        model->names.children = AllocArray<std::uint32_t>(allocator, childNames.count);
        if (model->names.children == nullptr) {
            FailCreate(context, system, record, model, entries, entryCount, "no memory for the child names");
            freeEntries();
            return false;
        }
    }
    const bool pairedOids = childOids.count == childNames.count;
    for (std::uint32_t i = 0; i < childNames.count; ++i) {
        CObjectRecord* child = refs.Find(childNames.data[i]);
        if (child == nullptr) continue;
        if (child->typeInfo != nullptr && IsKindOfChain(child->typeInfo, system)) {
            const std::uint32_t k = model->childObjectCount++;
            model->AttachChild(child, -1);
            model->names.children[k] = childNames.data[i];
            // The id that goes with the child is the one given beside its own name.
            if (pairedOids) model->childObjectIds[k] = childOids.data[i];
        }
        refs.Drop(child);
    }

    // 18. The bounding box shape.
    model->boundingCollisionShapeType = u32(kPropBoundingCollisionShapeType);
    model->boundingCollisionGroupId = u32(kPropBoundingCollisionGroupID);
    model->boundingCollisionIgnoreGroupId = u32(kPropBoundingCollisionIgnoreGroupID);
    if (model->boundingCollisionShapeType == 1) {
        if (jxgl::CCollisionSystem* collision = jxgl::GetCollisionSystem()) {
            const jxgl::S_FLOAT_VECTOR4 centre{0.0f, 0.0f, 0.0f, 1.0f};
            const jxgl::S_FLOAT_VECTOR4 identity{0.0f, 0.0f, 0.0f, 1.0f};
            const jxgl::S_FLOAT_VECTOR4 half{1.0f, 1.0f, 1.0f, 0.0f};
            jxgl::Obb box;
            jxgl::ObbSetFromRotation(&box, &centre, &identity, &half);
            model->collisionShapes = AllocArray<jxgl::CCollisionShape*>(allocator, 1);
            jxgl::CCollisionShape* shape = model->collisionShapes != nullptr ? collision->CreateBoxShape(box) : nullptr;
            if (shape != nullptr) {
                jxgl::CSpinLockScope lock(shape->lock);
                shape->groupBits = model->boundingCollisionGroupId;
                shape->ignoreBits = model->boundingCollisionIgnoreGroupId;
                shape->userOwner = owner;
            }
            if (shape != nullptr) {
                model->collisionShapes[0] = shape;
                model->collisionShapeCount = 1;
            }
        }
    }

    // 19. The remaining plain values.
    model->noEntryZoneDetectionAlgorithmType = u32(kPropNoEntryZoneDetectionAlgorithmType);
    model->expressionAnimationFrame = static_cast<std::int32_t>(u32(kPropExpressionAnimationFrame));
    model->treeWindHash = u32(kPropTreeWindObjectNameHash);
    model->partsSet = f32(kPropPartsSet, 0);
    model->simpleAnimationParamHash = u32(kPropSimpleAnimationParamObjectNameHash);
    model->shadowCastFlag = u32(kPropShadowCastFlag);
    model->materialRegisterType = u32(kPropMaterialRegisterType);
    model->previewVisibilitySet = static_cast<std::int32_t>(u32(kPropPreviewVisibilitySet));

    // 20. Publish: the instance, the resource entries, steps 0 to 5 pending.
    record->instance = static_cast<IPlaceable*>(model);
    if (entryCount > 0 && !BuildRecordResourceList(record, system, entries, entryCount)) {
        FailCreate(context, system, record, model, entries, entryCount, "no memory for the resource list");
        freeEntries();
        return false;
    }
    freeEntries();
    SetPendingSetupSteps(record->state, 0, kModelSetupStepCount);
    return true;
}

CObjectRecord* CModelPlaceableTypeInfo::CloneObject(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    CModelPlaceable* model = CModelPlaceable::FromRecord(record);
    if (model == nullptr) return nullptr;
    return CloneModelPlaceable(this, *model, record, context, system, kCloneStackBytes);
}

} // namespace quon::impl_jxgl

// The model's six set-up steps: its resources and displaysets with the pose binding, the
// appended models, the additional models made from the model's own resource list, the objects
// it registered, its children bound to their joints, and the fixed objects it waits for.

#include "engine/scene/model_placeable/model_setup.h"

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/model_placeable_type_info.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"
#include "engine/scene/model_placeable/pose/model_pose_binding.h"
#include "engine/scene/model_placeable/object/placeable/model_render_parts.h"
#include "engine/scene/setting/type_kind_tests.h"

#include <atomic>
#include <cstring>

namespace quon::impl_jxgl {

namespace {

constexpr jxgl::SAllocTag kSetupTag{kModelRequesterTag, 0, nullptr};

std::atomic<ModelJointIdLookup> g_jointIdLookup{nullptr};

// The outcome of advancing a set of records.
enum class EAdvance { Ready, Wait, Failed };

// Advances one record (null counts as ready); a record that is ready without an instance fails.
EAdvance Advance(CObjectRecord* record, CTaskContext* context, CQuonSystem* system) {
    if (record == nullptr) return EAdvance::Ready;
    if (!record->ProceedSetup(context, system)) return EAdvance::Wait;
    return record->instance != nullptr ? EAdvance::Ready : EAdvance::Failed;
}

// Advances every record; Failed as soon as one fails, else Wait while any waits.
EAdvance AdvanceAll(CObjectRecord* const* records, std::uint32_t count, CTaskContext* context, CQuonSystem* system) {
    EAdvance result = EAdvance::Ready;
    for (std::uint32_t i = 0; records != nullptr && i < count; ++i) {
        const EAdvance one = Advance(records[i], context, system);
        if (one == EAdvance::Failed) return EAdvance::Failed;
        if (one == EAdvance::Wait) result = EAdvance::Wait;
    }
    return result;
}

bool IsModelRecord(const CObjectRecord* record) {
    return record != nullptr && record->instance != nullptr && record->typeInfo == GetModelPlaceableTypeInfo();
}

// Step 0: the record's resources, the destruction displayset, the physics data object and the
// displayset, then the pose.
EAdvance BindOwnDisplayset(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    if (!AreRecordResourcesReady(record, system)) return EAdvance::Wait;
    CObjectRecord* const waited[3] = {
        (model->stateFlags & kStateFlagDestructionDisplayset) != 0 ? model->destructionDisplaysetRecord : nullptr,
        model->resourcePhysicsRecord, model->displaysetRecord};
    for (CObjectRecord* r : waited) {
        const EAdvance one = Advance(r, context, system);
        if (one != EAdvance::Ready) return one;
    }
    if (!BindModelAttachments(model, system, context, record)) return EAdvance::Failed;
    BuildTextureOverrides(model, system);
    return EAdvance::Ready;
}

// Step 1: the appended models, once all their displaysets are ready.
EAdvance BindAppendedModels(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    EAdvance all = EAdvance::Ready;
    for (std::uint32_t i = 0; i < model->attachedDrawCount; ++i) {
        const EAdvance one = Advance(model->attachedDraws[i]->displaysetRecord, context, system);
        if (one == EAdvance::Failed) return one;
        if (one == EAdvance::Wait) all = EAdvance::Wait;
    }
    if (all != EAdvance::Ready) return all;
    for (std::uint32_t i = 0; i < model->attachedDrawCount; ++i) {
        if (!BindModelAttachments(model->attachedDraws[i], system, context, record)) return EAdvance::Failed;
    }
    return EAdvance::Ready;
}

// Step 2: additional model i comes from the entry (count - 1 - i) of the record's resource
// list; entries the list does not have make no model.
void CreateAdditionalModels(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    const std::uint32_t listCount = GetRecordResourceCount(record) & 0xFFFFu;
    for (std::uint32_t i = 0; i < model->additionalModelCount && i < listCount; ++i) {
        CResourceHeader* entry = GetRecordResourceAt(record, listCount - 1 - i);
        if (entry == nullptr || GetResourceIfReady(entry, system) == nullptr || model->additionalModels[i] != nullptr) {
            continue;
        }
        CObjectRecord* created = system->CreateObjectFromResource(context, entry, model->additionalModelEntryHashes[i]);
        model->additionalModels[i] = created;
        if (!IsModelRecord(created)) continue;
        CModelPlaceable* additional = CModelPlaceable::FromRecord(created);
        additional->poseAlt = model->pose;
        additional->shadowCastFlag = model->shadowCastFlag;
        additional->previewVisibilitySet = model->previewVisibilitySet;
        std::memcpy(additional->worldScale, model->worldScale, sizeof(additional->worldScale));
        CopyMaterialReplacementPairs(additional, system, model->materialReplacement, model->materialReplacementPairCount);
    }
}

// Step 3: the registered objects and the additional models; then the models take the model's
// placement.
EAdvance PlaceAdditionalModels(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system) {
    EAdvance registered = AdvanceAll(model->additionalRegisteredObjects, model->additionalRegisteredCount, context, system);
    if (registered == EAdvance::Failed) return registered;
    const EAdvance additional = AdvanceAll(model->additionalModels, model->additionalModelCount, context, system);
    if (additional == EAdvance::Failed) return additional;
    if (registered == EAdvance::Wait || additional == EAdvance::Wait) return EAdvance::Wait;
    Vector4 position, scale;
    Quaternion rotation;
    model->GetWorldTransform(&position, &rotation, &scale);
    for (std::uint32_t i = 0; i < model->additionalModelCount; ++i) {
        CObjectRecord* r = model->additionalModels[i];
        if (r == nullptr || r->typeInfo == nullptr || !IsOrDerivesFromPlaceable(r->typeInfo, system)) continue;
        auto* placeable = static_cast<IPlaceable*>(r->instance);
        placeable->SetWorldPosition(position);
        placeable->SetWorldRotation(rotation);
        placeable->SetWorldScale(scale);
    }
    return EAdvance::Ready;
}

// The world transform of `joint` (the model's own for -1 or without a pose).
VectorSRT JointWorldTransform(CModelPlaceable* model, std::int32_t joint) {
    VectorSRT srt;
    const ModelPose* pose = model->pose != nullptr ? model->pose : model->poseAlt;
    if (pose != nullptr && joint >= 0 && joint < pose->jointCount) {
        srt = pose->CurrentWorld()[joint];
        srt.scale.w = 0.0f;
        return srt;
    }
    model->GetWorldScale(&srt.scale);
    srt.scale.w = 0.0f;
    model->GetWorldRotation(&srt.rotation);
    model->GetWorldPosition(&srt.position);
    return srt;
}

// Step 4: the children, bound to their joints and re-based on them.
EAdvance BindChildren(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system) {
    EAdvance all = EAdvance::Ready;
    for (std::uint32_t k = 0; k < model->GetChildCount(); ++k) {
        const EAdvance one = Advance(model->GetChild(k)->record, context, system);
        if (one == EAdvance::Failed) return one;
        if (one == EAdvance::Wait) all = EAdvance::Wait;
    }
    if (all != EAdvance::Ready) return all;
    const ModelJointIdLookup lookup = g_jointIdLookup.load(std::memory_order_acquire);
    const std::uint32_t count = model->GetChildCount();
    if (count != 0 && count == model->childObjectCount && model->childObjectIds != nullptr && lookup != nullptr) {
        // The ids were stored in the order the children were attached; child k takes id k.
        for (std::uint32_t k = 0; k < count; ++k) {
            std::int32_t joint = -1;
            if (lookup(model->displaysetRecord, system, model->childObjectIds[k], &joint)) model->SetChildJoint(k, joint);
        }
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        const SModelChild* child = model->GetChild(k);
        CObjectRecord* r = child->record;
        if (r->instance == nullptr || r->typeInfo == nullptr || !IsKindOfPlaceable(r->typeInfo, system)) continue;
        auto* placeable = static_cast<IPlaceable*>(r->instance);
        Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
        Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
        Vector4 scale{1.0f, 1.0f, 1.0f, 0.0f};
        placeable->GetWorldPosition(&position);
        placeable->GetWorldRotation(&rotation);
        placeable->GetWorldScale(&scale);
        placeable->SetLocalPosition(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
        placeable->SetLocalRotation(Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
        placeable->SetLocalScale(Vector4{1.0f, 1.0f, 1.0f, 0.0f});
        const VectorSRT joint = JointWorldTransform(model, child->joint);
        placeable->Attach(system, -1, 0, &joint, true);
        placeable->SetWorldScale(scale);
        placeable->SetWorldRotation(rotation);
        placeable->SetWorldPosition(position);
    }
    return EAdvance::Ready;
}

// Step 5: the collision visualizer and the visibility set.
EAdvance WaitForFixedObjects(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system) {
    CObjectRecord* const fixed[2] = {model->collisionVisualizerRecord, model->visibilitySetRecord};
    return AdvanceAll(fixed, 2, context, system);
}

} // namespace

void SetModelJointIdLookup(ModelJointIdLookup lookup) { g_jointIdLookup.store(lookup, std::memory_order_release); }

bool CopyMaterialReplacementPairs(CModelPlaceable* model, CQuonSystem* system, const std::uint32_t* pairs,
                                  std::uint32_t count) {
    ReleaseTextureOverrides(model);
    if (model->materialReplacement != nullptr) model->allocator->Free(model->materialReplacement);
    model->materialReplacement = nullptr;
    model->materialReplacementCount = 0;
    model->materialReplacementPairCount = 0;
    if (count == 0 || pairs == nullptr || model->displaysetRecord == nullptr) return true;
    auto* copy = static_cast<std::uint32_t*>(model->allocator->Allocate(std::uint64_t{count} * 8, kSetupTag));
    if (copy == nullptr) return false;
    std::memcpy(copy, pairs, std::uint64_t{count} * 8);
    model->materialReplacement = copy;
    model->materialReplacementCount = 2 * count;
    model->materialReplacementPairCount = count;
    return BuildTextureOverrides(model, system);
}

bool ProceedSetupByName(SNamedObjectSlot* slot, CQuonSystem* system, CTaskContext* context) {
    if (slot->record == nullptr) {
        CObjectHandle* handle = system->FindObject(context, slot->nameHash);
        if (handle == nullptr) return false;
        slot->record = GetHandleTarget(handle);
        if (slot->record != nullptr && !AddPackedObjectRef(slot->record)) slot->record = nullptr;
        ReleaseObjectHandle(handle, context, system);
        if (slot->record == nullptr) return false;
    }
    return slot->record->ProceedSetup(context, system);
}

bool CModelPlaceableTypeInfo::ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                           std::uint32_t* step, std::uint8_t* failed) {
    CModelPlaceable* model = CModelPlaceable::FromRecord(record);
    if (model == nullptr) {
        *failed = 1;
        return false;
    }
    while (*step < kModelSetupStepCount) {
        EAdvance result = EAdvance::Ready;
        switch (*step) {
        case 0: result = BindOwnDisplayset(model, context, system, record); break;
        case 1: result = BindAppendedModels(model, context, system, record); break;
        case 2:
            CreateAdditionalModels(model, context, system, record);
            if (model->additionalModelEntryHashes != nullptr) model->allocator->Free(model->additionalModelEntryHashes);
            model->additionalModelEntryHashes = nullptr;
            break;
        case 3: result = PlaceAdditionalModels(model, context, system); break;
        case 4: result = BindChildren(model, context, system); break;
        default: result = WaitForFixedObjects(model, context, system); break;
        }
        if (result == EAdvance::Failed) {
            *failed = 1;
            return false;
        }
        if (result == EAdvance::Wait) return false;
        ++*step;
    }
    return true;
}

} // namespace quon::impl_jxgl

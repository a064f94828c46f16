// Destroying a model placeable: every reference, shape, child, clone and array the create,
// the set-up and the binding took goes back, the memory last.

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/scene/model_placeable/object/placeable/model_attachments.h"
#include "engine/scene/model_placeable/object/links/model_child_links.h"
#include "engine/scene/model_placeable/object/simulation/model_dynamics.h"
#include "engine/scene/model_placeable/model_lifecycle.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/model_placeable_type_info.h"
#include "engine/scene/model_placeable/pose/model_pose_binding.h"
#include "engine/scene/model_placeable/object/placeable/model_render_parts.h"
#include "engine/scene/model_placeable/object/records/model_record_list.h"
#include "engine/scene/placeable/srt_model_attachment.h"

namespace quon::impl_jxgl {

namespace {

void ReleaseRecord(CObjectRecord*& record, CTaskContext* context, CQuonSystem* system) {
    CObjectRecord* held = record;
    record = nullptr;
    if (held != nullptr) held->ReleaseResolved(context, system);
}

template <class T>
void FreeArray(jxgl::IMemoryAllocator* allocator, T*& array) {
    if (array != nullptr) allocator->Free(const_cast<void*>(static_cast<const void*>(array)));
    array = nullptr;
}

// An appended-displayset model holds only its displayset.
void DestroyAttachedDraw(CModelPlaceable* draw, CTaskContext* context, CQuonSystem* system) {
    ReleaseRecord(draw->displaysetRecord, context, system);
    jxgl::IMemoryAllocator* allocator = draw->allocator;
    draw->~CModelPlaceable();
    allocator->Free(draw);
}

} // namespace

void DestroyModelPlaceable(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system) {
    if (model == nullptr) return;
    jxgl::IMemoryAllocator* allocator = model->allocator;

    ReleaseModelPose(model, context, system);
    ReleaseModelObjectLists(model, context, system);
    for (std::uint32_t i = 0; i < model->collisionShapeCount; ++i) {
        if (model->collisionShapes[i] != nullptr) model->collisionShapes[i]->Release();
    }
    model->collisionShapeCount = 0;
    FreeArray(allocator, model->collisionShapes);
    ReleaseNoEntryZone(model);
    model->ReleaseChildren(context, system);
    ReleaseChildLinks(model, context, system);
    if (auto* forces = static_cast<SForceQueue*>(model->rigBuffers)) {
        ReleaseForceQueue(forces);
        forces->~SForceQueue();
        allocator->Free(forces);
        model->rigBuffers = nullptr;
    }
    for (std::uint32_t i = 0; i < model->additionalModelCount; ++i) {
        if (model->additionalModels != nullptr) ReleaseRecord(model->additionalModels[i], context, system);
    }
    for (std::uint32_t i = 0; i < model->additionalRegisteredCount; ++i) {
        if (model->additionalRegisteredOwned[i] != 0) ReleaseRecord(model->additionalRegisteredObjects[i], context, system);
    }
    for (std::uint32_t i = 0; i < model->attachedDrawCount; ++i) DestroyAttachedDraw(model->attachedDraws[i], context, system);
    model->attachedDrawCount = 0;
    for (std::uint32_t i = 0; i < model->staticDopeSheetCount[0]; ++i) {
        ReleaseRecord(model->staticDopeSheets[i], context, system);
    }
    if (model->physicsEntityList != nullptr) {
        model->physicsEntityList->Clear(context, system);
        model->physicsEntityList->~CModelRecordList();
        allocator->Free(model->physicsEntityList);
        model->physicsEntityList = nullptr;
    }
    if (model->parentLink != nullptr) {
        model->parentLink->~CSrtModelAttachment();
        allocator->Free(model->parentLink);
        model->parentLink = nullptr;
    }
    for (CObjectRecord** record :
         {&model->displaysetRecord, &model->forcePartsSetRecord, &model->destructionDisplaysetRecord,
          &model->expressionAnimationRecord, &model->modelPropertyAnimationRecord, &model->collisionVisualizerRecord,
          &model->visibilitySetRecord, &model->resourcePhysicsRecord, &model->physicsSceneRecord,
          &model->treeWindRecord, &model->activeMotion, &model->auxRecord}) {
        ReleaseRecord(*record, context, system);
    }
    FreeArray(allocator, model->selectRenderParts);
    FreeArray(allocator, model->unitBoneTranslations);
    FreeArray(allocator, model->staticDopeSheetHashes);
    FreeArray(allocator, model->staticDopeSheets);
    FreeArray(allocator, model->attachedDraws);
    ReleaseTextureOverrides(model);
    FreeArray(allocator, model->materialReplacement);
    FreeArray(allocator, model->additionalRegisteredObjects);
    FreeArray(allocator, model->additionalRegisteredOwned);
    FreeArray(allocator, model->additionalModels);
    FreeArray(allocator, model->additionalModelEntryHashes);
    FreeArray(allocator, model->childObjectIds);
    FreeArray(allocator, model->updateStepBuffer);
    FreeArray(allocator, model->names.attachedDraws);
    FreeArray(allocator, model->names.additionalRegistered);
    FreeArray(allocator, model->names.children);
    FreeArray(allocator, model->names.additionalModelResources);
    model->~CModelPlaceable();
    allocator->Free(model);
}

void CModelPlaceableTypeInfo::Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    CModelPlaceable* model = CModelPlaceable::FromRecord(record);
    record->instance = nullptr;
    DestroyModelPlaceable(model, context, system);
    FlushRecordResourceList(record, system);
}

} // namespace quon::impl_jxgl

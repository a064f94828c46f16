// The model's attached-object lists and property queue.

#include "engine/scene/model_placeable/object/placeable/model_attachments.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/display/model_displayset.h"
#include "engine/scene/model_placeable/object/placeable/model_bounds.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"
#include "engine/scene/model_placeable/object/records/model_record_list.h"
#include "engine/scene/model_placeable/object/records/object_list.h"
#include "engine/scene/setting/type_kind_tests.h"

#include <new>

namespace quon::impl_jxgl {

namespace model_attachments {

constexpr jxgl::SAllocTag kQueueTag{kModelRequesterTag, 0, nullptr};

// Kinds that go to `attachedObjects` and answer GetAttachment from it.
bool IsAttachedKind(std::uint32_t hash) {
    switch (hash) {
    case kPointLightTypeHash:
    case kSpotLightTypeHash:
    case kPointWindTypeHash:
    case kSpotWindTypeHash:
    case kAreaWindTypeHash:
    case kPlaceableEmptyTypeHash:
    case kModelPlaceableTypeHash:
    case kEffectWorldPQTypeHash: return true;
    default: return false;
    }
}

// Kinds that go to `indexedAttachments`.
bool IsIndexedKind(std::uint32_t hash) {
    return hash == kPointLightTypeHash || hash == kSpotLightTypeHash || hash == kModelPlaceableTypeHash ||
           hash == kEffectWorldPQTypeHash;
}

// Adds to `*list` at the key (made on first use).
bool AddKeyed(ObjectList*& list, jxgl::IMemoryAllocator* allocator, CObjectRecord* record, std::int32_t key) {
    if (key < 0) return false;
    if (list == nullptr) list = ObjectList::Create(allocator);
    return list != nullptr && list->InsertAt(static_cast<std::uint32_t>(key), record);
}

std::uint32_t HashOf(const CObjectRecord* record) {
    return record != nullptr && record->typeInfo != nullptr ? record->typeInfo->GetHash() : 0;
}

} // namespace model_attachments

using namespace model_attachments;

bool AttachObject(CModelPlaceable* model, CQuonSystem* system, CObjectRecord* record, std::int32_t key) {
    const std::uint32_t hash = HashOf(record);
    if (hash == 0) return false;
    if (IsAttachedKind(hash)) return AddKeyed(model->attachedObjects, model->allocator, record, key);
    if (IsOrDerivesFromEntityUnit(record->typeInfo, system)) {
        if (model->physicsEntityList == nullptr) {
            void* memory = model->allocator->Allocate(sizeof(CModelRecordList), kQueueTag);
            if (memory == nullptr) return false;
            model->physicsEntityList = new (memory) CModelRecordList(model->allocator);
        }
        return model->physicsEntityList->Insert(record, key);
    }
    if (hash == kActiveHandlesTypeHash) return AddKeyed(model->animationObjects, model->allocator, record, key);
    return false;
}

bool AttachObjectToNamedList(CModelPlaceable* model, CQuonSystem*, CObjectRecord* record, std::int32_t key) {
    const std::uint32_t hash = HashOf(record);
    if (IsIndexedKind(hash)) return AddKeyed(model->indexedAttachments, model->allocator, record, key);
    if (hash == kActiveHandlesTypeHash) return AddKeyed(model->indexedHandles, model->allocator, record, key);
    return false;
}

CObjectRecord* GetAttachment(CModelPlaceable* model, CQuonSystem*, std::uint32_t index, std::uint32_t typeHash) {
    if (IsAttachedKind(typeHash)) return model->attachedObjects != nullptr ? model->attachedObjects->GetAt(index) : nullptr;
    if (typeHash == kEntityUnitTypeHash) {
        CModelRecordList* list = model->physicsEntityList;
        const std::uint32_t n = list != nullptr ? list->Count() : 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (CObjectRecord* r = list->GetAtWithKey(i, static_cast<std::int32_t>(index))) return r;
        }
        return nullptr;
    }
    if (typeHash == kActiveHandlesTypeHash) {
        return model->animationObjects != nullptr ? model->animationObjects->GetAt(index) : nullptr;
    }
    return nullptr;
}

CObjectRecord* GetIndexedAttachment(CModelPlaceable* model, std::uint32_t index, std::uint32_t typeHash) {
    if (IsIndexedKind(typeHash)) {
        return model->indexedAttachments != nullptr ? model->indexedAttachments->GetAt(index) : nullptr;
    }
    if (typeHash == kActiveHandlesTypeHash) return model->indexedHandles != nullptr ? model->indexedHandles->GetAt(index) : nullptr;
    return nullptr;
}

void RetireAttachedObjects(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system, bool releaseNow) {
    ObjectList* attached = model->attachedObjects;
    if (attached == nullptr) return;
    if (model->retiredAttachedObjects == nullptr) model->retiredAttachedObjects = ObjectList::Create(model->allocator);
    if (model->lingeringEffects == nullptr) model->lingeringEffects = ObjectList::Create(model->allocator);
    if (ObjectList* retired = model->retiredAttachedObjects) {
        retired->ReleaseAll(context, system);
        for (std::uint32_t i = 0; i < attached->GetCount(); ++i) retired->AddFirstFree(attached->GetAt(i));
    }
    if (ObjectList* lingering = model->lingeringEffects) {
        for (std::uint32_t i = 0; i < attached->GetCount(); ++i) {
            CObjectRecord* r = attached->GetAt(i);
            if (HashOf(r) == kEffectWorldPQTypeHash) lingering->AddUnique(r);
        }
    }
    if (releaseNow) {
        attached->ReleaseAll(context, system);
    } else {
        attached->releaseRequest |= ObjectList::kReleaseAtFinish;
    }
}

bool ModelEnqueueProperty(CModelPlaceable* model, CQuonSystem*, std::uint32_t nameHash, std::uint32_t value,
                          std::uint32_t extra) {
    if (model->propertyQueue == nullptr) {
        void* memory = model->allocator->AllocateZeroed(sizeof(PropertyQueue), kQueueTag);
        if (memory == nullptr) return false;
        model->propertyQueue = new (memory) PropertyQueue();
    }
    PropertyQueue* queue = model->propertyQueue;
    if (queue->count >= PropertyQueue::kCapacity) return false;
    queue->entries[queue->count++] = PropertyQueue::Entry{nameHash, value, extra};
    return true;
}

void ReleaseModelObjectLists(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system) {
    for (ObjectList** list : {&model->attachedObjects, &model->indexedAttachments, &model->animationObjects,
                              &model->indexedHandles, &model->motionObjects, &model->retiredAttachedObjects,
                              &model->lingeringEffects}) {
        ObjectList::Destroy(*list, context, system);
        *list = nullptr;
    }
    if (model->propertyQueue != nullptr) {
        model->propertyQueue->~PropertyQueue();
        model->allocator->Free(model->propertyQueue);
        model->propertyQueue = nullptr;
    }
}

CResourceHeader* GetModelResourceEntry(CModelPlaceable* model, CQuonSystem* system) {
    const bool levels = (model->renderFlags & kRenderFlagLodDisplayset) != 0;
    if (!levels && (model->renderFlags & kRenderFlagNotModelDisplayset) != 0) return nullptr;
    ModelDisplaysetInstance* instance =
        GetModelDisplaysetInstance(levels ? GetPrimaryDisplayset(model) : model->displaysetRecord, system);
    if (instance == nullptr || instance->GetPrimaryResource(system) == nullptr) return nullptr;
    CResourceManager& resources = system->GetResourceManager();
    const std::uint32_t hash = resources.GetEntryNameHash(instance->FixedEntry(kFixedModelData));
    if (hash == 0 || hash == 0xFFFFFFFFu) return nullptr;
    const std::uint32_t index = resources.FindIndexByHash(hash);
    return index < resources.GetEntryCount() ? resources.GetEntry(index) : nullptr;
}

ModelPose* GetAttachedDrawPose(CModelPlaceable* model, std::uint32_t index) {
    if ((model->renderFlags & kRenderFlagPoseFromSource) == 0 || index >= model->attachedDrawCount ||
        model->attachedDraws == nullptr || model->attachedDraws[index] == nullptr) {
        return nullptr;
    }
    return model->attachedDraws[index]->pose;
}

} // namespace quon::impl_jxgl

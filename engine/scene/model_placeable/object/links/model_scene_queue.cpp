// The scene request queue's model side and the model's registered effects (model_scene_queue.h).

#include "engine/scene/model_placeable/object/links/model_scene_queue.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/effect/effect_placeable_events.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"

#include <cstring>

namespace quon::impl_jxgl {

namespace model_scene_queue {

constexpr jxgl::SAllocTag kSceneQueueTag{0x3069, 0, nullptr};
constexpr std::uint32_t kLockBit = 0x1u;

bool IsModelRequest(std::uint32_t code) {
    for (std::uint32_t c : kSceneRequestModelCodes) {
        if (c == code) return true;
    }
    return false;
}

template <class F>
void ForEachEffect(CModelPlaceable* model, F each) {
    for (std::uint32_t i = 0; model->additionalRegisteredObjects != nullptr && i < model->additionalRegisteredCount; ++i) {
        if (IEffectPlaceableEvents* effect = GetEffectPlaceableEvents(model->additionalRegisteredObjects[i])) each(effect);
    }
}

} // namespace model_scene_queue

using namespace model_scene_queue;

bool QueueSceneObject(SSceneRequestQueue* queue, CObjectRecord* object) {
    if (queue == nullptr || object == nullptr) return false;
    AcquireBitLock(queue->lockWord, kLockBit);
    bool queued = true;
    if (queue->count == queue->capacity) {
        const std::uint64_t capacity = std::uint64_t{queue->capacity} + kSceneQueueGrowth;
        SSceneRequest* grown = nullptr;
        if (capacity <= 0xFFFFFFFFu && queue->allocator != nullptr) {
            grown = static_cast<SSceneRequest*>(queue->allocator->Allocate(capacity * sizeof(SSceneRequest), kSceneQueueTag));
        }
        if (grown == nullptr) {
            queued = false;
        } else {
            if (queue->count > 0) std::memcpy(grown, queue->entries, sizeof(SSceneRequest) * queue->count);
            if (queue->entries != nullptr) queue->allocator->Free(queue->entries);
            queue->entries = grown;
            queue->capacity = static_cast<std::uint32_t>(capacity);
        }
    }
    if (queued) {
        object->AddRef();
        queue->entries[queue->count++] = SSceneRequest{kSceneRequestRegisterObject, 0, object};
    }
    ReleaseBitLock(queue->lockWord, kLockBit);
    return queued;
}

std::uint32_t RemoveFromSceneQueue(SSceneRequestQueue* queue, const void* object) {
    if (queue == nullptr) return 0;
    AcquireBitLock(queue->lockWord, kLockBit);
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < queue->count; ++i) {
        const SSceneRequest& r = queue->entries[i];
        if (r.object == object && IsModelRequest(r.code)) continue;
        queue->entries[kept++] = r;
    }
    const std::uint32_t removed = queue->count - kept;
    queue->count = kept;
    ReleaseBitLock(queue->lockWord, kLockBit);
    return removed;
}

void ReleaseSceneRequestQueue(SSceneRequestQueue* queue, CTaskContext* context, CQuonSystem* system) {
    if (queue == nullptr) return;
    for (std::uint32_t i = 0; i < queue->count; ++i) {
        if (queue->entries[i].code == kSceneRequestRegisterObject) {
            static_cast<CObjectRecord*>(queue->entries[i].object)->Release(context, system);
        }
    }
    if (queue->entries != nullptr) queue->allocator->Free(queue->entries);
    queue->entries = nullptr;
    queue->count = queue->capacity = 0;
}

void ResetEffectFades(CModelPlaceable* model) {
    ForEachEffect(model, [](IEffectPlaceableEvents* effect) { effect->SetFade(-1.0f); });
}

void ForwardEffectEvent(CModelPlaceable* model, const SEffectEvent& event) {
    ForEachEffect(model, [&event](IEffectPlaceableEvents* effect) { effect->TakeEvent(event); });
}

} // namespace quon::impl_jxgl

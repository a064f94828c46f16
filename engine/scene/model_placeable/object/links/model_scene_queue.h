#pragma once
// A physics scene's request queue as the model side uses it: objects queued for registration
// (code 4, one reference each), model requests taken out again, and the model's registered
// effects reset or handed an event.
//
//   QueueSceneObject(&queue, record);         // {4, record}, the record referenced
//   RemoveFromSceneQueue(&queue, model);      // drops the model's body/proxy/object requests
//   ResetEffectFades(model);
//
// The queue is guarded by bit 0 of its lock word; it grows by 64 entries at a time.

#include <atomic>
#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;
struct SEffectEvent;

namespace impl_jxgl {

class CModelPlaceable;

/// Request codes of the queue.
inline constexpr std::uint32_t kSceneRequestRegisterObject = 0x4u;
inline constexpr std::uint32_t kSceneRequestModelCodes[6] = {0x10u, 0x20u, 0x40u, 0x80u, 0x100u, 0x200u};
/// Entries the queue grows by.
inline constexpr std::uint32_t kSceneQueueGrowth = 64;

/// One request: its code and the object it is for.
struct SSceneRequest {
    std::uint32_t code = 0;
    std::uint32_t reserved = 0;
    void* object = nullptr;
};

/// The request queue of a physics scene.
struct SSceneRequestQueue {
    std::atomic<std::uint32_t> lockWord{0};   ///< bit 0: locked
    std::uint32_t sceneFlags = 0;
    SSceneRequest* entries = nullptr;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
    jxgl::IMemoryAllocator* allocator = nullptr;
};

/// Takes a reference on `object` and appends {4, object}; false (no reference kept) when the
/// queue cannot grow.
bool QueueSceneObject(SSceneRequestQueue* queue, CObjectRecord* object);
/// Removes every request for `object` whose code is a model request (0x10 .. 0x200); answers
/// how many went. Other codes stay, in order.
std::uint32_t RemoveFromSceneQueue(SSceneRequestQueue* queue, const void* object);
/// Gives the references of the queued objects back and frees the array (the scene's teardown).
void ReleaseSceneRequestQueue(SSceneRequestQueue* queue, CTaskContext* context, CQuonSystem* system);

/// The fade of every effect placeable among the model's registered objects becomes -1.
void ResetEffectFades(CModelPlaceable* model);
/// Hands `event` to every effect placeable among the model's registered objects.
void ForwardEffectEvent(CModelPlaceable* model, const SEffectEvent& event);

} // namespace impl_jxgl
} // namespace quon

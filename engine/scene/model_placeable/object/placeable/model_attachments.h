#pragma once
// The objects attached to a model and its property queue: attaching by the object's kind to
// the model's lists, the lookups by kind and index, retiring the attached objects when a new
// action starts (their effects linger), and queuing material property changes.
//
//   quon::impl_jxgl::AttachObject(model, system, lightRecord, 0);
//   CObjectRecord* light = quon::impl_jxgl::GetAttachment(model, system, 0, quon::kPointLightTypeHash);
//   quon::impl_jxgl::ModelEnqueueProperty(model, system, nameHash, value, 0);   // at most 32 a frame

#include <cstdint>

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;
struct CResourceHeader;
struct ModelPose;

namespace impl_jxgl {

class CModelPlaceable;

/// Adds `record` by its kind: effects, models, lights, winds and empties to `attachedObjects`
/// (key >= 0), physics entity units to `physicsEntityList`, ActiveHandles to
/// `animationObjects`; false for any other kind or a failed insert.
bool AttachObject(CModelPlaceable* model, CQuonSystem* system, CObjectRecord* record, std::int32_t key);
/// Adds `record` to the indexed lists: effects, models and lights to `indexedAttachments`,
/// ActiveHandles to `indexedHandles`; false for any other kind.
bool AttachObjectToNamedList(CModelPlaceable* model, CQuonSystem* system, CObjectRecord* record, std::int32_t key);
/// The attached object of kind `typeHash` at `index`, or null.
CObjectRecord* GetAttachment(CModelPlaceable* model, CQuonSystem* system, std::uint32_t index, std::uint32_t typeHash);
/// The indexed attachment of kind `typeHash` at `index`, or null.
CObjectRecord* GetIndexedAttachment(CModelPlaceable* model, std::uint32_t index, std::uint32_t typeHash);
/// Moves the attached objects to the retired list (effects also to the lingering list) and
/// releases them now or at the next finish step.
void RetireAttachedObjects(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system, bool releaseNow);
/// Queues a material property change; false when 32 are queued or memory is short.
bool ModelEnqueueProperty(CModelPlaceable* model, CQuonSystem* system, std::uint32_t nameHash, std::uint32_t value,
                          std::uint32_t extra);
/// The resource entry of the model's model data: read from the first level's displayset when
/// the model shows a level-of-detail group (renderFlags bit 25), else from its displayset;
/// null when that is no Model displayset (bit 26 without bit 25), the model data is not
/// loaded, or its name is not in the system's resource table.
CResourceHeader* GetModelResourceEntry(CModelPlaceable* model, CQuonSystem* system);
/// The pose of attached draw model `index` when the model takes its pose by bone ids
/// (renderFlags bit 3) and the index is below attachedDrawCount; otherwise null.
ModelPose* GetAttachedDrawPose(CModelPlaceable* model, std::uint32_t index);
/// Destroys every object list and the property queue (the destroy path).
void ReleaseModelObjectLists(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system);

} // namespace impl_jxgl
} // namespace quon

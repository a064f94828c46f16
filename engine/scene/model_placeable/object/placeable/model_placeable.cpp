// The model placeable's own transform answers, its child list and the creation counter.

#include "engine/scene/model_placeable/object/placeable/model_placeable.h"

#include "engine/core/math/math_quaternion.h"
#include "engine/core/object/type_info.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/physics/geometry/oriented_box.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/scene/model_placeable/object/placeable/model_bounds.h"
#include "engine/scene/model_placeable/object/placeable/model_collision.h"
#include "engine/scene/model_placeable/object/placeable/model_attached_lists.h"
#include "engine/scene/model_placeable/object/placeable/model_attachments.h"
#include "engine/scene/model_placeable/object/placeable/model_generator.h"
#include "engine/scene/model_placeable/object/placeable/model_render_parts.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"
#include "engine/scene/placeable/empty_object.h"
#include "engine/scene/placeable/srt_model_attachment.h"
#include "engine/scene/setting/type_kind_tests.h"
#include "engine/physics/collision/world/collision_shape.h"

#include <new>

#include <atomic>

namespace quon::impl_jxgl {

namespace model_placeable {

constexpr jxgl::SAllocTag kChildListTag{kModelRequesterTag, 0, nullptr};

// Shared by every thread that creates objects: relaxed is enough, each caller only needs a
// value no other caller gets.
std::atomic<std::uint32_t> g_placeableSerialCounter{0};

} // namespace model_placeable

using namespace model_placeable;

std::uint32_t NextPlaceableSerialNumber() {
    return g_placeableSerialCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

CModelPlaceable::CModelPlaceable() = default;

CModelPlaceable::~CModelPlaceable() {
    scratchBuffers[0] = nullptr;
    scratchBuffers[1] = nullptr;
    scratchBufferSize = 0;
}

void CModelPlaceable::AddWorldPosition(const Vector4& delta) {
    worldPosition[0] += delta.x;
    worldPosition[1] += delta.y;
    worldPosition[2] += delta.z;
}

void CModelPlaceable::AddWorldRotation(const Quaternion& rotation) {
    Quaternion current{worldRotation[0], worldRotation[1], worldRotation[2], worldRotation[3]};
    Quaternion turned;
    jxgl::MultiplyQuaternion(&turned, &rotation, &current);
    SetWorldRotation(NormalizeRotationOrDefault(turned));
}

void CModelPlaceable::SetWorldPosition(const Vector4& position) {
    worldPosition[0] = position.x;
    worldPosition[1] = position.y;
    worldPosition[2] = position.z;
    worldPosition[3] = 1.0f;
}

void CModelPlaceable::SetWorldRotation(const Quaternion& rotation) {
    worldRotation[0] = rotation.x;
    worldRotation[1] = rotation.y;
    worldRotation[2] = rotation.z;
    worldRotation[3] = rotation.w;
}

void CModelPlaceable::SetWorldScale(const Vector4& scale) {
    worldScale[0] = scale.x;
    worldScale[1] = scale.y;
    worldScale[2] = scale.z;
}

const CSrtModelAttachment* CModelPlaceable::RootLink() const {
    return parentLink != nullptr && parentLink->m_kind == -1 ? parentLink : nullptr;
}

void CModelPlaceable::GetWorldPosition(Vector4* out) {
    const CSrtModelAttachment* link = RootLink();
    if (link == nullptr) {
        *out = Vector4{worldPosition[0], worldPosition[1], worldPosition[2], 1.0f};
        return;
    }
    // The local position is scaled by the parent's and the model's own scale before the
    // parent's rotation and translation apply.
    const Vector4 scaled{worldPosition[0] * link->m_scale.x * worldScale[0],
                         worldPosition[1] * link->m_scale.y * worldScale[1],
                         worldPosition[2] * link->m_scale.z * worldScale[2], 0.0f};
    Vector4 turned;
    jxgl::RotateVectorByQuaternion(&turned, &link->m_rotation, &scaled);
    *out = Vector4{turned.x + link->m_position.x, turned.y + link->m_position.y, turned.z + link->m_position.z, 1.0f};
}

void CModelPlaceable::GetWorldRotation(Quaternion* out) {
    const Quaternion own{worldRotation[0], worldRotation[1], worldRotation[2], worldRotation[3]};
    const CSrtModelAttachment* link = RootLink();
    if (link == nullptr) {
        *out = own;
        return;
    }
    Quaternion combined;
    jxgl::MultiplyQuaternion(&combined, &link->m_rotation, &own);
    *out = NormalizeRotationOrDefault(combined);
}

void CModelPlaceable::GetWorldScale(Vector4* out) {
    const CSrtModelAttachment* link = RootLink();
    out->x = worldScale[0] * (link != nullptr ? link->m_scale.x : 1.0f);
    out->y = worldScale[1] * (link != nullptr ? link->m_scale.y : 1.0f);
    out->z = worldScale[2] * (link != nullptr ? link->m_scale.z : 1.0f);
}

void CModelPlaceable::GetLocalPosition(Vector4* out) {
    *out = Vector4{worldPosition[0], worldPosition[1], worldPosition[2], 1.0f};
}

void CModelPlaceable::GetLocalRotation(Quaternion* out) {
    *out = Quaternion{worldRotation[0], worldRotation[1], worldRotation[2], worldRotation[3]};
}

void CModelPlaceable::GetLocalScale(Vector4* out) { *out = Vector4{worldScale[0], worldScale[1], worldScale[2], 0.0f}; }

void CModelPlaceable::GetParentPosition(Vector4* out) {
    *out = parentLink != nullptr ? Vector4{parentLink->m_position.x, parentLink->m_position.y, parentLink->m_position.z, 1.0f}
                                 : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

void CModelPlaceable::GetParentRotation(Quaternion* out) {
    *out = parentLink != nullptr ? parentLink->m_rotation : Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
}

void CModelPlaceable::GetParentScale(Vector4* out) {
    *out = parentLink != nullptr ? Vector4{parentLink->m_scale.x, parentLink->m_scale.y, parentLink->m_scale.z, 0.0f}
                                 : Vector4{1.0f, 1.0f, 1.0f, 0.0f};
}

bool CModelPlaceable::Attach(CQuonSystem*, std::int32_t attachmentId, std::uint32_t objectId, const VectorSRT* parent,
                             bool) {
    if (attachmentId != -1 || parent == nullptr || allocator == nullptr) return false;
    if (parentLink != nullptr) {
        parentLink->Reset(objectId, *parent);
        return true;
    }
    void* memory = allocator->Allocate(sizeof(CSrtModelAttachment), kChildListTag);
    if (memory == nullptr) return false;
    parentLink = new (memory) CSrtModelAttachment(objectId, *parent);
    return true;
}

bool CModelPlaceable::Detach(CQuonSystem*, std::uint32_t, std::uint32_t) {
    if (parentLink != nullptr) {
        parentLink->~CSrtModelAttachment();
        allocator->Free(parentLink);
        parentLink = nullptr;
    }
    return true;
}

bool CModelPlaceable::SetAttachmentMatrix(std::int32_t attachmentId, std::uint32_t value, const VectorSRT& parent) {
    if (attachmentId != -1 || parentLink == nullptr) return false;
    parentLink->Reset(value, parent);
    return true;
}

void CModelPlaceable::PropagateTransform(CQuonSystem* system, std::uint32_t flags) {
    Vector4 position, scale;
    Quaternion rotation;
    GetWorldTransform(&position, &rotation, &scale);
    for (std::uint32_t i = 0; additionalModels != nullptr && i < additionalModelCount; ++i) {
        CObjectRecord* r = additionalModels[i];
        if (r == nullptr || r->instance == nullptr || r->typeInfo == nullptr || !IsOrDerivesFromPlaceable(r->typeInfo, system)) {
            continue;
        }
        auto* placeable = static_cast<IPlaceable*>(r->instance);
        if ((flags & 1u) != 0) placeable->SetWorldPosition(position);
        if ((flags & 2u) != 0) placeable->SetWorldRotation(rotation);
        if ((flags & 4u) != 0) placeable->SetWorldScale(scale);
    }
    CObjectRecord* displayset = GetPrimaryDisplayset(this);
    if (displayset == nullptr || displayset->instance == nullptr) return;
    UpdateCollisionShapes(this, GetModelDisplaysetInstance(displayset, system));
}

CModelPlaceable* AsModelPlaceable(const CObjectRecord* record) {
    if (record == nullptr || record->instance == nullptr || record->typeInfo == nullptr ||
        record->typeInfo->GetHash() != kModelPlaceableTypeHash) {
        return nullptr;
    }
    return CModelPlaceable::FromRecord(record);
}

bool CModelPlaceable::AttachSpawnedChild(CQuonSystem* system, CObjectRecord* child, std::int32_t key) {
    return AttachObject(this, system, child, key);
}

void CModelPlaceable::DetachSpawnedChild(CQuonSystem* system, std::uint32_t kindHash, std::int32_t key) {
    if (key >= 0) impl_jxgl::OnAttachedObjectRemovedB(this, nullptr, system, static_cast<std::uint32_t>(key), kindHash);
}

CObjectRecord* CModelPlaceable::FindSpawnedChild(CQuonSystem* system, std::uint32_t kindHash, std::int32_t key) {
    return key >= 0 ? GetAttachment(this, system, static_cast<std::uint32_t>(key), kindHash) : nullptr;
}

void CModelPlaceable::SetPartVisible(CQuonSystem* system, std::uint32_t partHash, bool visible) {
    impl_jxgl::SetPartVisible(this, system, partHash, visible);
}

bool CModelPlaceable::AttachObjectToNamedList(CQuonSystem* system, CObjectRecord* record, std::int32_t key) {
    return impl_jxgl::AttachObjectToNamedList(this, system, record, key);
}

void CModelPlaceable::OnAttachedObjectRemovedA(CTaskContext* context, CQuonSystem* system, std::uint32_t index,
                                               std::uint32_t typeHash) {
    impl_jxgl::OnAttachedObjectRemovedA(this, context, system, index, typeHash);
}

CObjectRecord* CModelPlaceable::GetIndexedAttachment(std::uint32_t index, std::uint32_t typeHash) {
    return impl_jxgl::GetIndexedAttachment(this, index, typeHash);
}

void CModelPlaceable::ForEachGenerator(void* argument) {
    for (std::uint32_t i = 0; generators != nullptr && i < generatorCount; ++i) {
        if (generators[i] != nullptr) generators[i]->Notify(argument);
    }
}

void CModelPlaceable::ApplyModelViewHooks(CQuonSystem*, const void*, std::uint32_t) {}

bool CModelPlaceable::ForwardDestructionSettings(CQuonSystem* system, const SDisplayProxySetting& setting) {
    return ForwardDisplayProxySetting(this, system, setting);
}

bool CModelPlaceable::GetLocalBounds(CQuonSystem* system, Vector4* min, Vector4* max) {
    return ModelLocalBounds(this, system, min, max);
}

bool CModelPlaceable::GetWorldBounds(CQuonSystem* system, Vector4* min, Vector4* max, std::int32_t node) {
    return ModelWorldBounds(this, system, min, max, node);
}

bool CModelPlaceable::GetNodeSRT(std::int32_t node, PlaceableSRT* out, std::uint32_t) {
    NodeTransform t;
    if (!GetNodeWorldTransform(this, node, &t)) return false;
    *out = PlaceableSRT{{t.scale[0], t.scale[1], t.scale[2]},
                        {t.rotation[0], t.rotation[1], t.rotation[2], t.rotation[3]},
                        {t.translation[0], t.translation[1], t.translation[2]}};
    return true;
}

bool CModelPlaceable::IsHitRay(CQuonSystem* system, Vector4* hitPoint, std::uint32_t, const jxgl::Ray& ray,
                               std::uint32_t flags, const Vector4*) {
    Vector4 normal;
    return ModelIsHitRay(this, system, hitPoint, &normal, ray, flags);
}

bool CModelPlaceable::IsInFrustum(CQuonSystem* system, const jxgl::Frustum& frustum) {
    return ModelTouchesFrustum(this, system, frustum);
}

bool CModelPlaceable::AttachChild(CObjectRecord* child, std::int32_t joint) {
    if (child == nullptr || allocator == nullptr) return false;
    if (m_childCount == m_childCapacity) {
        const std::uint32_t capacity = m_childCapacity + 4;
        void* grown = allocator->Reallocate(m_children, std::uint64_t{capacity} * sizeof(SModelChild), kChildListTag);
        if (grown == nullptr) return false;
        m_children = static_cast<SModelChild*>(grown);
        m_childCapacity = capacity;
    }
    child->AddRef();
    m_children[m_childCount++] = SModelChild{child, joint};
    return true;
}

void CModelPlaceable::ReleaseChildren(CTaskContext* context, CQuonSystem* system) {
    SModelChild* children = m_children;
    const std::uint32_t count = m_childCount;
    m_children = nullptr;
    m_childCount = 0;
    m_childCapacity = 0;
    for (std::uint32_t i = 0; i < count; ++i) children[i].record->ReleaseResolved(context, system);
    if (children != nullptr && allocator != nullptr) allocator->Free(children);
}

} // namespace quon::impl_jxgl

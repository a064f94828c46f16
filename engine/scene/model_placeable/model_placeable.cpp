// The model placeable's own transform answers, its child list and the creation counter.

#include "engine/scene/model_placeable/model_placeable.h"

#include "engine/core/math/math_quaternion.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/scene/display/displayset_instance.h"
#include "engine/scene/model_placeable/model_placeable_types.h"
#include "engine/scene/placeable/empty_object.h"

#include <atomic>

namespace quon::impl_jxgl {

namespace {

constexpr jxgl::SAllocTag kChildListTag{kModelRequesterTag, 0, nullptr};

// Shared by every thread that creates objects: relaxed is enough, each caller only needs a
// value no other caller gets.
std::atomic<std::uint32_t> g_placeableSerialCounter{0};

} // namespace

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

void CModelPlaceable::GetWorldPosition(Vector4* out) {
    *out = Vector4{worldPosition[0], worldPosition[1], worldPosition[2], 1.0f};
}

void CModelPlaceable::GetWorldRotation(Quaternion* out) {
    *out = Quaternion{worldRotation[0], worldRotation[1], worldRotation[2], worldRotation[3]};
}

void CModelPlaceable::GetWorldScale(Vector4* out) {
    out->x = worldScale[0];
    out->y = worldScale[1];
    out->z = worldScale[2];
}

bool CModelPlaceable::GetLocalBounds(CQuonSystem*, Vector4* min, Vector4* max) {
    if (displaysetRecord == nullptr || displaysetRecord->instance == nullptr) return false;
    auto* displayset = static_cast<DisplaysetInstance*>(displaysetRecord->instance);
    float low[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float high[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!displayset->GetLocalBounds(low, high)) return false;
    *min = Vector4{low[0], low[1], low[2], 1.0f};
    *max = Vector4{high[0], high[1], high[2], 1.0f};
    return true;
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

// The generic scene object classes (see scene_objects.h).

#include "engine/scene/object/scene_objects.h"

#include "engine/core/math/math_quaternion.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace quon {

namespace scene_objects {

constexpr jxgl::SAllocTag kSceneTag{12393, 0, nullptr};

Quaternion Product(const Quaternion& a, const Quaternion& b) {
    Quaternion out;
    jxgl::MultiplyQuaternion(&out, &a, &b);
    return out;
}

// The writer lock of the release queue (a plain spin on the word).
void LockWriter(std::atomic<std::int32_t>& word) {
    std::int32_t expected = 0;
    for (std::uint32_t spins = 0; !word.compare_exchange_weak(expected, -1, std::memory_order_acquire); ++spins) {
        expected = 0;
        if ((spins & 4095u) == 4095u) std::this_thread::yield();
    }
}

void UnlockWriter(std::atomic<std::int32_t>& word) { word.store(0, std::memory_order_release); }

} // namespace scene_objects

using namespace scene_objects;

bool SSceneValues::Read(const char* name, std::uint32_t typeCode, void* out, std::uint32_t size) const {
    if (m_values == nullptr || m_values->values == nullptr) return false;
    const std::uint32_t nameHash = TypePathHash(name);
    for (std::uint32_t i = 0; i < m_values->count; ++i) {
        const PropertyValue& value = m_values->values[i];
        if (value.nameHash != nameHash || (value.typeCode & 0x0FFFFFFFu) != typeCode || value.data == nullptr) continue;
        std::memcpy(out, value.data, size);
        return true;
    }
    return false;
}

std::span<const std::uint32_t> SSceneValues::Words(const char* name) const {
    const PropertyValue* value = FindPropertyValue(m_values, TypePathHash(name), E_PropertyUInt32);
    if (value == nullptr || value->data == nullptr) return {};
    return {static_cast<const std::uint32_t*>(value->data), TypeCodeCount(value->typeCode)};
}

CObjectRecord* KeepNamedObject(CTaskContext* context, CQuonSystem* system, std::uint32_t nameHash) {
    if (nameHash == 0 || system == nullptr) return nullptr;
    CObjectHandle* handle = system->FindObject(context, nameHash);
    if (handle == nullptr) return nullptr;
    CObjectRecord* record = GetHandleTarget(handle);
    if (record != nullptr) record->AddRef();
    ReleaseObjectHandle(handle, context, system);
    return record;
}

void ReleaseKeptObject(CObjectRecord** slot, CTaskContext* context, CQuonSystem* system) {
    if (*slot != nullptr) (*slot)->ReleaseResolved(context, system);
    *slot = nullptr;
}

bool PollKeptObjects(std::span<CObjectRecord* const> records, CTaskContext* context, CQuonSystem* system) {
    for (CObjectRecord* record : records) {
        if (record != nullptr && !record->IsReady() && !record->ProceedSetup(context, system)) return false;
    }
    return true;
}

void ReadNormalisedTrio(const SSceneValues& values, float position[3], float rotation[4], float scale[3]) {
    const float defaults[10] = {0, 0, 0, 0, 0, -1, 0, 1, 1, 1};
    std::memcpy(position, defaults, 12);
    std::memcpy(rotation, defaults + 3, 16);
    std::memcpy(scale, defaults + 7, 12);
    values.Read("WorldPosition", 0x8000003u, position, 12);
    values.Read("WorldQuaternion", 0x8000004u, rotation, 16);
    values.Read("WorldScale", 0x8000003u, scale, 12);
    const Quaternion unit = NormalizeRotationOrDefault(Quaternion{rotation[0], rotation[1], rotation[2], rotation[3]});
    rotation[0] = unit.x;
    rotation[1] = unit.y;
    rotation[2] = unit.z;
    rotation[3] = unit.w;
    for (int i = 0; i < 3; ++i) {
        if (!(scale[i] >= kPlaceableMinExtent)) scale[i] = kPlaceableMinExtent;  // NaN too
    }
}

void ReadPlainTrio(const SSceneValues& values, float position[3], float rotation[4], float scale[3]) {
    const float defaults[10] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    std::memcpy(position, defaults, 12);
    std::memcpy(rotation, defaults + 3, 16);
    std::memcpy(scale, defaults + 7, 12);
    values.Read("WorldPosition", 0x8000003u, position, 12);
    values.Read("WorldQuaternion", 0x8000004u, rotation, 16);
    values.Read("WorldScale", 0x8000003u, scale, 12);
}

// --- GlobalEmpty and Null ---------------------------------------------------------------------

void CGlobalEmptyObject::AddWorldPosition(const Vector4& delta) {
    m_position[0] += delta.x;
    m_position[1] += delta.y;
    m_position[2] += delta.z;
}

void CGlobalEmptyObject::AddWorldRotation(const Quaternion& rotation) {
    const Quaternion local{m_rotation[0], m_rotation[1], m_rotation[2], m_rotation[3]};
    SetLocalRotation(NormalizeRotationOrDefault(Product(rotation, local)));
}

void CNullObject::AddWorldPosition(const Vector4& delta) {
    m_position[0] += delta.x;
    m_position[1] += delta.y;
    m_position[2] += delta.z;
}

void CNullObject::AddWorldRotation(const Quaternion& rotation) {
    const Quaternion local{m_rotation[0], m_rotation[1], m_rotation[2], m_rotation[3]};
    SetLocalRotation(NormalizeRotationOrDefault(Product(rotation, local)));
}

bool CNullObject::GetNodeSRT(std::int32_t node, PlaceableSRT* out, std::uint32_t) {
    if (node > 0 || node < -1) return false;
    Vector4 scale{1.0f, 1.0f, 1.0f, 0.0f};
    Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    if (IsScaleEnabled()) GetWorldScale(&scale);
    GetWorldRotation(&rotation);
    GetWorldPosition(&position);
    if (node == 0) {
        // The node transform composed with the world one: the node applies first.
        Quaternion turn{nodeRotation[0], nodeRotation[1], nodeRotation[2], nodeRotation[3]};
        const float length = std::sqrt(turn.x * turn.x + turn.y * turn.y + turn.z * turn.z + turn.w * turn.w);
        if (!(length > 0.0f)) turn = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};  // a zero node turns nothing
        const Vector4 scaled{nodePosition[0] * scale.x, nodePosition[1] * scale.y, nodePosition[2] * scale.z, 0.0f};
        Vector4 turned;
        jxgl::RotateVectorByQuaternion(&turned, &rotation, &scaled);
        position = Vector4{position.x + turned.x, position.y + turned.y, position.z + turned.z, 1.0f};
        rotation = NormalizeRotationOrDefault(Product(rotation, turn));
    }
    *out = PlaceableSRT{};
    out->scale[0] = scale.x;
    out->scale[1] = scale.y;
    out->scale[2] = scale.z;
    out->rotation[0] = rotation.x;
    out->rotation[1] = rotation.y;
    out->rotation[2] = rotation.z;
    out->rotation[3] = rotation.w;
    out->position[0] = position.x;
    out->position[1] = position.y;
    out->position[2] = position.z;
    return true;
}

void CNullObject::SetNodeSRT(const PlaceableSRT* srt, std::int32_t node) {
    if (node != 0 || srt == nullptr) return;
    std::memcpy(nodePosition, srt->position, sizeof(nodePosition));
    std::memcpy(nodeRotation, srt->rotation, sizeof(nodeRotation));
    std::memcpy(nodeScale, srt->scale, sizeof(nodeScale));
}

// --- Release ----------------------------------------------------------------------------------

bool CReleaseObject::Enqueue(CQuonSystem* system, CObjectRecord* record) {
    if (record == nullptr || system == nullptr) return false;
    jxgl::IMemoryAllocator* allocator = system->GetMainAllocator();
    LockWriter(lock);
    if (queueCount == queueCapacity) {
        const std::uint32_t grown = queueCapacity == 0 ? 16u : queueCapacity * 2u;
        auto* larger = allocator != nullptr
                           ? static_cast<CObjectRecord**>(allocator->Allocate(grown * sizeof(CObjectRecord*), kSceneTag))
                           : nullptr;
        if (larger == nullptr) {
            UnlockWriter(lock);
            return false;
        }
        if (queueCount != 0) std::memcpy(larger, queue, queueCount * sizeof(CObjectRecord*));
        if (queue != nullptr) allocator->Free(queue);
        queue = larger;
        queueCapacity = grown;
    }
    record->AddRef();
    queue[queueCount++] = record;
    UnlockWriter(lock);
    return true;
}

void CReleaseObject::Draw(IRenderJob*, CQuonSystem* system, RenderContext*, CObjectRecord*, std::uint32_t,
                          std::uint32_t, std::uint32_t) {
    LockWriter(lock);
    for (std::uint32_t i = 0; i < queueCount; ++i) ReleaseKeptObject(&queue[i], nullptr, system);
    queueCount = 0;
    UnlockWriter(lock);
}

void CReleaseObject::ReleaseQueue(CTaskContext* context, CQuonSystem* system) {
    LockWriter(lock);
    for (std::uint32_t i = 0; i < queueCount; ++i) ReleaseKeptObject(&queue[i], context, system);
    queueCount = 0;
    if (queue != nullptr && system != nullptr && system->GetMainAllocator() != nullptr) {
        system->GetMainAllocator()->Free(queue);
    }
    queue = nullptr;
    queueCapacity = 0;
    UnlockWriter(lock);
}

void COctreeObject::UpdateViewpoint(CQuonSystem*, const VectorSRT& value) { viewpoint = value; }

void COctreeObject::BehaviourWalk(CTaskContext*, CQuonSystem* system, CObjectRecord*, float time) {
    // Objects of bit 31 are those the behaviour walk updates.
    constexpr std::uint32_t kBehaviourBit = 0x80000000u;
    walked = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const SOctreeEntry& entry = entries[i];
        if ((entry.type & kBehaviourBit) == 0 || entry.record == nullptr || entry.record->instance == nullptr) continue;
        static_cast<IPlaceable*>(entry.record->instance)->UpdateBehavior(system, entry.record, time);
        ++walked;
    }
}

} // namespace quon

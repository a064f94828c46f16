// The animation types' shared type info, value reading and object references.

#include "engine/scene/anim/player/animation_type_info.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/data/animation/model_animation.h"

#include <algorithm>

namespace quon {

namespace animation_type_info {

// The zero value every descriptor's default designates.
constexpr std::uint64_t kZeroDefault[2] = {0, 0};
// Hashes resolved per chunk.
constexpr std::size_t kReferenceChunk = 16;

} // namespace animation_type_info

const PropertyValue* SAnimationValues::Find(std::uint32_t row) const {
    if (m_values == nullptr || m_values->values == nullptr || row >= m_rows.size()) return nullptr;
    return FindPropertyValue(m_values, TypePathHash(m_rows[row].name), TypeCodeElementType(m_rows[row].typeCode));
}

const PropertyValue* SAnimationValues::FindExact(std::uint32_t row) const {
    if (m_values == nullptr || m_values->values == nullptr || row >= m_rows.size()) return nullptr;
    const std::uint32_t nameHash = TypePathHash(m_rows[row].name);
    for (std::uint32_t i = 0; i < m_values->count; ++i) {
        const PropertyValue& value = m_values->values[i];
        if (value.nameHash == nameHash && (value.typeCode & 0x0FFFFFFFu) == m_rows[row].typeCode) return &value;
    }
    return nullptr;
}

std::uint32_t CAnimationTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                 std::uint32_t first) {
    std::uint32_t written = 0;
    while (written < maxCount && first < m_properties.size() && first + written < m_properties.size()) {
        const SAnimationProperty& row = m_properties[first + written];
        out[written] = {row.typeCode, TypePathHash(row.name), row.name,
                        reinterpret_cast<std::uintptr_t>(animation_type_info::kZeroDefault)};
        ++written;
    }
    return written;
}

const char** CAnimationTypeInfo::GetName(const char** out) {
    *out = m_name;
    return out;
}

void* CAnimationTypeInfo::AllocateInstance(CQuonSystem* system, const CObjectRecord* record, std::size_t size) {
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    if (allocator == nullptr) return nullptr;
    return allocator->AllocateAligned(size, 16, jxgl::SAllocTag{kAnimationRequester, 0, nullptr});
}

void CAnimationTypeInfo::FreeInstance(CQuonSystem* system, const CObjectRecord* record, void* memory) {
    if (memory == nullptr) return;
    if (jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind)) {
        allocator->Free(memory);
    }
}

void CAnimationTypeInfo::Publish(CObjectRecord* record, void* instance, std::uint32_t pendingSteps) {
    record->instance = instance;
    SetPendingSetupSteps(record->state, 0, pendingSteps);
}

bool CAnimationTypeInfo::FailCreation(CObjectRecord* record, CQuonSystem* system, const char* name, const char* why) {
    jxgl::DebugPrintf("animation object %s not created: %s\n", name, why);
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
    return false;
}

void CAnimationTypeInfo::FinishDestroy(CObjectRecord* record, CQuonSystem* system) {
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
}

CObjectRecord* AcquireAnimationReference(CTaskContext* context, CQuonSystem* system, std::uint32_t nameHash) {
    if (nameHash == 0 || system == nullptr) return nullptr;
    CObjectHandle* handle = system->FindObject(context, nameHash);
    if (handle == nullptr) return nullptr;
    CObjectRecord* record = GetHandleTarget(handle);
    if (record != nullptr) record->AddRef();  // one reference and one user, in one step
    ReleaseObjectHandle(handle, context, system);
    return record;
}

void ReleaseAnimationReference(CObjectRecord** slot, CTaskContext* context, CQuonSystem* system) {
    if (*slot != nullptr) (*slot)->ReleaseResolved(context, system);
    *slot = nullptr;
}

void ReleaseAnimationReferences(CObjectRecord** slots, std::uint32_t count, CTaskContext* context,
                                CQuonSystem* system) {
    if (slots == nullptr) return;
    for (std::uint32_t i = 0; i < count; ++i) ReleaseAnimationReference(&slots[i], context, system);
}

bool AcquireAnimationReferences(std::span<const std::uint32_t> hashes, CObjectRecord** out, CTaskContext* context,
                                CQuonSystem* system) {
    std::uint32_t chunk[animation_type_info::kReferenceChunk];
    for (std::size_t start = 0; start < hashes.size(); start += animation_type_info::kReferenceChunk) {
        const std::size_t n = std::min(animation_type_info::kReferenceChunk, hashes.size() - start);
        std::copy_n(hashes.begin() + static_cast<std::ptrdiff_t>(start), n, chunk);
        for (std::size_t i = 0; i < n; ++i) {
            out[start + i] = AcquireAnimationReference(context, system, chunk[i]);
            if (out[start + i] == nullptr) {
                ReleaseAnimationReferences(out, static_cast<std::uint32_t>(start + i), context, system);
                return false;
            }
        }
    }
    return true;
}

int PollAnimationReference(CObjectRecord* record, CTaskContext* context, CQuonSystem* system) {
    if (record == nullptr) return 1;
    if (!record->IsReady() && !record->ProceedSetup(context, system)) return 0;
    return record->instance != nullptr ? 1 : -1;
}

bool RecordIsOrDerivesFrom(const CObjectRecord* record, CQuonSystem* system, std::uint32_t hash) {
    if (record == nullptr || record->typeInfo == nullptr) return false;
    return record->typeInfo->GetHash() == hash || IsDerivedFromType(record->typeInfo, system, hash);
}

IModelAnimationDataObject* GetModelAnimation(const CObjectRecord* record, CQuonSystem* system) {
    if (record == nullptr || record->instance == nullptr || record->typeInfo == nullptr) return nullptr;
    if (dynamic_cast<IModelAnimationTypeInfo*>(record->typeInfo) == nullptr) return nullptr;
    if (!IsDerivedFromType(record->typeInfo, system, kModelAnimationTypeHash)) return nullptr;
    return static_cast<IModelAnimationDataObject*>(record->instance);
}

} // namespace quon

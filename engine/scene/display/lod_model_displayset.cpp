// The level-of-detail displayset: its levels, bounds, create and destroy.

#include "engine/scene/display/lod_model_displayset.h"

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_info.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/display/displayset_catalogue.h"

#include <new>

namespace quon {

namespace lod_model_displayset {

constexpr jxgl::SAllocTag kTag{12393, 0, nullptr};
constexpr std::uint32_t kU32Type = 5;

void GiveBack(CObjectRecord** levels, std::uint32_t count, CTaskContext* context, CQuonSystem* system) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (levels[i] != nullptr) levels[i]->ReleaseResolved(context, system);
        levels[i] = nullptr;
    }
}

} // namespace lod_model_displayset

bool LodModelDisplaysetInstance::GetLocalBounds(float* outMin, float* outMax) {
    CObjectRecord* first = Level(0);
    auto* instance = first != nullptr ? static_cast<DisplaysetInstance*>(first->instance) : nullptr;
    return instance != nullptr && instance->GetLocalBounds(outMin, outMax);
}

LodModelDisplaysetInstance* AsLodModelDisplayset(const CObjectRecord* record) {
    if (record == nullptr || record->instance == nullptr || record->typeInfo == nullptr ||
        record->typeInfo->GetHash() != kLodModelDisplaysetTypeHash) {
        return nullptr;
    }
    return static_cast<LodModelDisplaysetInstance*>(static_cast<DisplaysetInstance*>(record->instance));
}

bool CreateLodModelDisplayset(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system,
                              CObjectRecord* record, const PropertyValueList* values) {
    using namespace lod_model_displayset;
    record->instance = nullptr;
    const PropertyValue* v = FindPropertyValue(values, TypePathHash("DisplaysetObjectNameHash"), kU32Type);
    const std::uint32_t n = v != nullptr && v->data != nullptr ? TypeCodeCount(v->typeCode) : 0;
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(type, system, record->memoryKind);
    if (n == 0 || allocator == nullptr) {
        FlushRecordResourceList(record, system);
        return false;
    }
    const std::size_t bytes = sizeof(LodModelDisplaysetInstance) + std::size_t(n) * sizeof(void*) * 2;
    void* memory = allocator->AllocateZeroed(bytes, kTag);
    if (memory == nullptr) {
        FlushRecordResourceList(record, system);
        return false;
    }
    auto* instance = new (memory) LodModelDisplaysetInstance();
    auto* after = reinterpret_cast<void**>(instance + 1);
    instance->childRecords = reinterpret_cast<CObjectRecord**>(after);
    instance->childResources = after + n;
    const auto* hashes = static_cast<const std::uint32_t*>(v->data);
    for (std::uint32_t i = 0; i < n; ++i) {
        CObjectHandle* handle = system->FindObject(context, hashes[i]);
        CObjectRecord* level = handle != nullptr ? GetHandleTarget(handle) : nullptr;
        if (level != nullptr) level->AddRef();
        if (handle != nullptr) ReleaseObjectHandle(handle, context, system);
        if (level == nullptr) {
            GiveBack(instance->childRecords, i, context, system);
            instance->~LodModelDisplaysetInstance();
            allocator->Free(memory);
            FlushRecordResourceList(record, system);
            return false;
        }
        instance->childRecords[i] = level;
    }
    instance->childCount = n;
    instance->members.children = instance->childRecords;
    instance->members.childCount = n;
    instance->members.childResources = instance->childResources;
    record->instance = static_cast<DisplaysetInstance*>(instance);
    SetPendingSetupSteps(record->state, 0, 2);
    return true;
}

void DestroyLodModelDisplayset(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system,
                               CObjectRecord* record) {
    auto* instance = static_cast<LodModelDisplaysetInstance*>(static_cast<DisplaysetInstance*>(record->instance));
    record->instance = nullptr;
    if (instance != nullptr) {
        lod_model_displayset::GiveBack(instance->childRecords, instance->childCount, context, system);
        instance->~LodModelDisplaysetInstance();
        if (jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(type, system, record->memoryKind)) {
            allocator->Free(instance);
        }
    }
    FlushRecordResourceList(record, system);
}

} // namespace quon

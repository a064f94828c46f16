// The ShaderBindTables object; see shader_bind_tables_displayset.h.

#include "engine/scene/display/shader_bind_tables_displayset.h"

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_info.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/system/quon_system.h"

#include <new>
#include <vector>

namespace quon {

namespace shader_bind_tables_displayset {

constexpr jxgl::SAllocTag kTag{12393, 0, nullptr};
constexpr std::uint32_t kU32 = 5;

void GiveBack(const std::vector<CResourceHeader*>& taken, CQuonSystem* system) {
    for (CResourceHeader* entry : taken) ReleaseResourceRef(entry, system);
}

} // namespace shader_bind_tables_displayset

namespace sbt = shader_bind_tables_displayset;

void ShaderBindTablesInstance::GetDrawItems(std::uint32_t, float, const DrawItem** items, std::uint32_t* count) {
    *items = nullptr;
    *count = 0;
}

bool CreateShaderBindTablesDisplayset(IObjectTypeInfo* type, CTaskContext*, CQuonSystem* system,
                                      CObjectRecord* record, const PropertyValueList* values) {
    record->instance = nullptr;
    const PropertyValue* v = FindPropertyValue(values, TypePathHash("JXGLShaderBindTableResourceHash"), sbt::kU32);
    const std::uint32_t n = v != nullptr && v->data != nullptr ? TypeCodeCount(v->typeCode) : 0;
    const auto* hashes = n > 0 ? static_cast<const std::uint32_t*>(v->data) : nullptr;
    std::vector<CResourceHeader*> slots(n, nullptr), taken;
    taken.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (hashes[i] == 0) continue;
        CResourceHeader* entry = system->FindResourceByHash(hashes[i]);
        if (entry == nullptr) {
            sbt::GiveBack(taken, system);
            FlushRecordResourceList(record, system);
            return false;
        }
        AddResourceRef(entry, system);
        taken.push_back(entry);
        slots[i] = entry;
    }
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(type, system, record->memoryKind);
    const std::size_t bytes = sizeof(ShaderBindTablesInstance) + std::size_t(n) * (sizeof(void*) * 2);
    void* memory = allocator != nullptr ? allocator->Allocate(bytes, sbt::kTag) : nullptr;
    if (memory == nullptr ||
        (!taken.empty() && !BuildRecordResourceList(record, system, taken.data(), static_cast<std::uint32_t>(taken.size())))) {
        if (memory != nullptr) allocator->Free(memory);
        sbt::GiveBack(taken, system);
        FlushRecordResourceList(record, system);
        return false;
    }
    auto* instance = new (memory) ShaderBindTablesInstance();
    auto* after = reinterpret_cast<void**>(instance + 1);
    instance->count = n;
    instance->entries = reinterpret_cast<CResourceHeader**>(after);
    instance->tables = const_cast<const void**>(after + n);
    for (std::uint32_t i = 0; i < n; ++i) {
        instance->entries[i] = slots[i];
        instance->tables[i] = nullptr;
    }
    instance->members.tables = instance->tables;
    instance->members.tableCount = n;
    record->instance = static_cast<DisplaysetInstance*>(instance);
    SetPendingSetupSteps(record->state, 0, 1);
    return true;
}

void DestroyShaderBindTablesDisplayset(IObjectTypeInfo* type, CTaskContext*, CQuonSystem* system,
                                       CObjectRecord* record) {
    if (auto* instance = static_cast<DisplaysetInstance*>(record->instance)) {
        instance->~DisplaysetInstance();
        if (jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(type, system, record->memoryKind)) {
            allocator->Free(instance);
        }
    }
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
}

bool SetUpShaderBindTables(const SDisplaysetSetupCall& call, ShaderBindTablesInstance* instance) {
    if (!WaitForResources(call)) return false;
    // Each slot reads its own entry: a zero hash keeps its place, where positions in the
    // record's list (which holds no empty entries) would shift the later tables.
    for (std::uint32_t i = 0; i < instance->count; ++i) {
        CResourceHeader* entry = instance->entries[i];
        instance->tables[i] = entry != nullptr ? GetResourceIfReady(entry, call.system) : nullptr;
    }
    return true;
}

} // namespace quon

// The references of a displayset create.

#include "engine/scene/display/displayset_references.h"

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/system/quon_system.h"

namespace quon {

CResourceHeader* CDisplaysetReferences::TakeResource(std::uint32_t nameHash) {
    if (m_resourceCount == kCapacity) return nullptr;
    CResourceHeader* entry = m_system->FindResourceByHash(nameHash);
    if (entry == nullptr) return nullptr;
    AddResourceRef(entry, m_system);
    m_resources[m_resourceCount++] = entry;
    return entry;
}

CObjectRecord* CDisplaysetReferences::TakeObject(std::uint32_t nameHash) {
    if (m_objectCount == kCapacity) return nullptr;
    CObjectHandle* handle = m_system->FindObject(m_context, nameHash);
    if (handle == nullptr) return nullptr;
    CObjectRecord* record = GetHandleTarget(handle);
    if (record != nullptr) record->AddRef();
    ReleaseObjectHandle(handle, m_context, m_system);
    if (record != nullptr) m_objects[m_objectCount++] = record;
    return record;
}

void CDisplaysetReferences::GiveBack() {
    while (m_resourceCount > 0) ReleaseResourceRef(m_resources[--m_resourceCount], m_system);
    while (m_objectCount > 0) m_objects[--m_objectCount]->ReleaseResolved(m_context, m_system);
}

bool CDisplaysetReferences::Fail(CObjectRecord* record) {
    GiveBack();
    record->instance = nullptr;
    FlushRecordResourceList(record, m_system);
    return false;
}

bool CDisplaysetReferences::Succeed(CObjectRecord* record, std::uint32_t steps) {
    if (m_resourceCount > 0 && !BuildRecordResourceList(record, m_system, m_resources, m_resourceCount)) {
        return Fail(record);
    }
    m_resourceCount = 0;  // the record holds them now
    m_objectCount = 0;    // the instance holds them now
    SetPendingSetupSteps(record->state, 0, steps);
    return true;
}

} // namespace quon

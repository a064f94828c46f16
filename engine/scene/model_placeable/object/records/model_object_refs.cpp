// Object lookups of the model routines.

#include "engine/scene/model_placeable/object/records/model_object_refs.h"

#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"

namespace quon {

CObjectRecord* CModelObjectRefs::Find(std::uint32_t nameHash) const {
    if (nameHash == 0) return nullptr;
    CObjectHandle* handle = m_system->FindObject(m_context, nameHash);
    if (handle == nullptr) return nullptr;
    CObjectRecord* record = GetHandleTarget(handle);
    if (record != nullptr) record->AddRef();
    ReleaseObjectHandle(handle, m_context, m_system);
    return record;
}

void CModelObjectRefs::Drop(CObjectRecord* record) const {
    if (record != nullptr) record->ReleaseResolved(m_context, m_system);
}

} // namespace quon

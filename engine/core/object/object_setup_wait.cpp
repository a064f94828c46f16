// Waiting for, referencing and polling objects (see object_setup_wait.h).

#include "engine/core/object/object_setup_wait.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"

namespace quon {

void WaitForObjectSetup(CQuonSystem* system, CObjectRecord* record) {
    if (record == nullptr) return;
    while (!record->ProceedSetup(nullptr, system)) YieldThread();
}

CObjectRecord* AcquireNamedObject(CTaskContext* context, CQuonSystem* system, std::uint32_t nameHash,
                                  bool* withoutInstance) {
    if (withoutInstance != nullptr) *withoutInstance = false;
    CObjectHandle* handle = system->FindObject(context, nameHash);
    if (handle == nullptr) return nullptr;
    CObjectRecord* record = GetHandleTarget(handle);
    if (record != nullptr) {
        record->AddRef();
        if (withoutInstance != nullptr) *withoutInstance = record->instance == nullptr;
    }
    ReleaseObjectHandle(handle, context, system);
    return record;
}

void ReleaseNamedObject(CObjectRecord* record, CTaskContext* context, CQuonSystem* system) {
    if (record != nullptr) record->ReleaseResolved(context, system);
}

int PollObjectSetup(CObjectRecord* record, CTaskContext* context, CQuonSystem* system) {
    if (record == nullptr) return 1;
    if (!record->IsReady() && !record->ProceedSetup(context, system)) return 0;
    return record->instance != nullptr ? 1 : -1;
}

} // namespace quon

// Object lookups of the application's fixed references (see object_ref_group.h).

#include "app/application/object_ref_group.h"

#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "platform/os/system/time.h"

quon::CObjectRecord* FindObjectInstance(quon::CQuonSystem* system, uint32_t nameHash) {
    if (system == nullptr) return nullptr;
    quon::CObjectHandle* handle = system->FindObject(nullptr, nameHash);
    if (handle == nullptr) return nullptr;
    quon::CObjectRecord* record = quon::GetHandleTarget(handle);
    if (record != nullptr) record->AddRef();
    quon::ReleaseObjectHandle(handle, nullptr, system);
    return record;
}

bool WaitObjectReady(quon::CQuonSystem* system, quon::CObjectRecord* record) {
    if (record == nullptr) return false;
    while (!record->ProceedSetup(nullptr, system)) platform::os::Sleep(0);
    if (record->instance != nullptr) return true;
    record->Release(nullptr, system);
    return false;
}

void ReleaseHeldObject(quon::CQuonSystem* system, quon::CObjectRecord* record) {
    if (record != nullptr) record->Release(nullptr, system);
}

void* InstanceOf(const quon::CObjectRecord* record) { return record != nullptr ? record->instance : nullptr; }

// Storage, loading and waiting shared by every resource loader (resource_loader_base.h).

#include "game/flow/resource_loader_base.h"

#include "engine/core/database/database_chain.h"
#include "engine/core/object/object_setup_wait.h"
#include "engine/core/system/quon_system.h"
#include "game/memory/app_memory_allocator.h"
#include "engine/core/base/bit_lock.h"

#include <atomic>

namespace resource_loader_base {

// Written on the main thread at start-up and shutdown, read by the loader worker: the
// release/acquire pair makes the system the worker sees a finished one.
std::atomic<quon::CQuonSystem*> g_system{nullptr};

void* Allocate(uint64_t size) {
    return GetAppHeap(0).AllocateZeroed(size, SAllocTag{kGameRequester, 0, nullptr});
}

void WaitForDatabases(quon::CQuonSystem* system) {
    quon::CDatabaseChain* chain = system->GetDatabaseChain();
    if (chain == nullptr) return;
    while (!chain->PollDatabaseLoading(nullptr)) quon::YieldThread();
}

} // namespace resource_loader_base

void SetResourceLoaderSystem(quon::CQuonSystem* system) {
    resource_loader_base::g_system.store(system, std::memory_order_release);
}

quon::CQuonSystem* GetResourceLoaderSystem() {
    return resource_loader_base::g_system.load(std::memory_order_acquire);
}

CResourceLoaderStorage::CResourceLoaderStorage(uint32_t recordCount, uint32_t objectsPerRecord, int32_t noneId)
    : m_noneId(noneId) {
    using resource_loader_base::Allocate;
    if (recordCount == 0 || objectsPerRecord == 0) return;
    const uint64_t handleCount = static_cast<uint64_t>(recordCount) * objectsPerRecord;
    auto* records = static_cast<SResourceLoaderRecord*>(Allocate(sizeof(SResourceLoaderRecord) * recordCount));
    auto* lists = static_cast<SResourceObjectList*>(Allocate(sizeof(SResourceObjectList) * recordCount));
    auto* handles = static_cast<quon::CObjectRecord**>(Allocate(sizeof(quon::CObjectRecord*) * handleCount));
    auto* vector = static_cast<SResourceLoaderRecord**>(Allocate(sizeof(SResourceLoaderRecord*) * recordCount));
    if (records == nullptr || lists == nullptr || handles == nullptr || vector == nullptr) {
        GetAppHeap(0).Free(vector);
        GetAppHeap(0).Free(handles);
        GetAppHeap(0).Free(lists);
        GetAppHeap(0).Free(records);
        return;
    }
    for (uint32_t i = 0; i < recordCount; ++i) {
        lists[i].handles = handles + static_cast<uint64_t>(i) * objectsPerRecord;
        lists[i].capacity = objectsPerRecord;
        records[i].id = noneId;
        records[i].objects = &lists[i];
        vector[i] = &records[i];
    }
    m_lists = lists;
    m_handles = handles;
    m_vector = vector;
    m_recordCount = recordCount;
    m_records = records;
}

CResourceLoaderStorage::~CResourceLoaderStorage() {
    GetAppHeap(0).Free(m_vector);
    GetAppHeap(0).Free(m_handles);
    GetAppHeap(0).Free(m_lists);
    GetAppHeap(0).Free(m_records);
}

bool CResourceLoaderStorage::AddObject(SResourceLoaderRecord& record, quon::CObjectRecord* object) {
    SResourceObjectList* list = record.objects;
    if (list == nullptr || object == nullptr || list->count >= list->capacity) return false;
    list->handles[list->count++] = object;
    return true;
}

void CResourceLoaderStorage::ResetRecord(SResourceLoaderRecord& record) const {
    record.id = m_noneId;
    record.loadedValue = 0;
    if (record.objects != nullptr) {
        for (uint32_t i = 0; i < record.objects->count; ++i) record.objects->handles[i] = nullptr;
        record.objects->count = 0;
    }
}

bool CResourceLoaderStorage::ReleaseRecord(SResourceLoaderRecord& record) {
    if (HoldsSomething(record) && !UnloadRecord(record, GetResourceLoaderSystem())) return false;
    ResetRecord(record);
    return true;
}

bool CResourceLoaderStorage::LoadRecords(bool (*isValid)(int32_t), bool wait) {
    quon::CQuonSystem* system = GetResourceLoaderSystem();
    if (!IsConstructed() || system == nullptr) return false;
    // The allocation category (GetAllocCategory) is the one every loader uses; the object
    // system here keeps no per-caller category, so there is nothing to switch.
    bool allLoaded = true;
    for (uint32_t i = 0; i < m_recordCount; ++i) {
        SResourceLoaderRecord& record = *m_vector[i];
        if (!isValid(record.id) || HoldsSomething(record)) continue;
        const bool loaded = LoadRecord(record, system);
        if (wait) {
            resource_loader_base::WaitForDatabases(system);
            for (uint32_t k = 0; k < record.objects->count; ++k) {
                quon::WaitForObjectSetup(system, record.objects->handles[k]);
            }
        }
        if (!loaded) {
            // What a failed load made before it failed is given back, not forgotten.
            if (HoldsSomething(record)) UnloadRecord(record, system);
            ResetRecord(record);
            allLoaded = false;
        }
    }
    return allLoaded;
}

void CResourceLoaderStorage::WaitRecords(bool (*isValid)(int32_t)) {
    quon::CQuonSystem* system = GetResourceLoaderSystem();
    if (!IsConstructed() || system == nullptr) return;
    resource_loader_base::WaitForDatabases(system);
    for (uint32_t i = 0; i < m_recordCount; ++i) {
        SResourceLoaderRecord& record = *m_vector[i];
        if (!isValid(record.id)) continue;
        for (uint32_t k = 0; k < record.objects->count; ++k) {
            quon::WaitForObjectSetup(system, record.objects->handles[k]);
            OnLoaded(record.objects->handles[k], system);
        }
    }
}

// Reference counting and readiness of resource entries.

#include "engine/core/resource/resource_entry.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/io/name_database.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/resource/resource_table.h"
#include "engine/core/base/task_context.h"
#include "engine/core/object/type_info.h"

namespace quon {

namespace {

// Wakes the scheduler when the main loop is not running: start-up code that polls an entry
// has nobody else to kick the scheduler for it.
void WakeWhileNotRunning(CQuonSystem* system) {
    if ((system->GetState() & kStateRunning) == 0) system->GetResourceManager().WakeScheduler();
}

} // namespace

std::uint32_t AddResourceRef(CResourceHeader* entry, CQuonSystem* system) {
    std::uint32_t word = entry->control.load(std::memory_order_relaxed);
    std::uint32_t next;
    do {
        if ((word & CResourceHeader::kCountMask) == CResourceHeader::kCountMask) {
            jxgl::DebugPrintf("AddResourceRef: resource %u already holds %u references; count kept\n",
                              entry->id, CResourceHeader::kCountMask);
            return CResourceHeader::kCountMask;
        }
        next = (word & ~CResourceHeader::kCountMask) | ((word + 1) & CResourceHeader::kCountMask);
    } while (!entry->control.compare_exchange_weak(word, next, std::memory_order_acq_rel));
    const std::uint32_t count = next & CResourceHeader::kCountMask;
    // Only the thread whose exchange produced 1 requests the load.
    if (count == 1) system->GetResourceManager().MarkRequested(entry);
    return count;
}

std::uint32_t ReleaseResourceRef(CResourceHeader* entry, CQuonSystem* system) {
    std::uint32_t word = entry->control.load(std::memory_order_relaxed);
    std::uint32_t next;
    do {
        if ((word & CResourceHeader::kCountMask) == 0) {
            jxgl::DebugPrintf("ReleaseResourceRef: resource %u has no reference to release; count kept\n",
                              entry->id);
            return 0;
        }
        next = (word & ~CResourceHeader::kCountMask) | ((word - 1) & CResourceHeader::kCountMask);
    } while (!entry->control.compare_exchange_weak(word, next, std::memory_order_acq_rel));
    const std::uint32_t count = next & CResourceHeader::kCountMask;
    if (count == 0) system->GetResourceManager().MarkReleased(entry);
    return count;
}

void* GetResourceIfReady(CResourceHeader* entry, CQuonSystem* system) {
    if (entry->GetRefCount() == 0) {
        WakeWhileNotRunning(system);
        return nullptr;
    }
    if (system->GetResourceManager().IsBusy(entry->id)) return nullptr;
    // Acquire: pairs with the loader's release store of the data.
    void* data = entry->data.load(std::memory_order_acquire);
    if (data == nullptr) WakeWhileNotRunning(system);
    return data;
}

ITypeInfo* CResourceHeader::GetTypeInfo(CQuonSystem* system) const { return system->FindTypeInfo(typeHash); }

void CResourceHeader::WaitLoaded(CTaskContext* context, CQuonSystem* system) {
    CResourceManager& manager = system->GetResourceManager();
    while (GetResourceIfReady(this, system) == nullptr) {
        // Nothing loads an entry nobody references: waiting for it would never end.
        if (GetRefCount() == 0) {
            jxgl::DebugPrintf("CResourceHeader::WaitLoaded: resource %u is not referenced\n", id);
            return;
        }
        if ((manager.GetFlags() & CResourceManager::kLoadFailed) != 0) return;
        if (context != nullptr) {
            std::uint8_t wakeOther = 1;
            context->HelpWhileWaiting(&wakeOther, false);
        } else {
            YieldThread();
        }
    }
}

const SNameRecord* CResourceHeader::FindNameRecord(CQuonSystem* system) const {
    if (system == nullptr || (system->GetConfigFlags() & kConfigNamedResources) == 0) return nullptr;
    CResourceManager& manager = system->GetResourceManager();
    const CResourceTable* table = manager.GetTable();
    const std::uint32_t package = GetPackageIndex();
    if (table == nullptr || package >= table->GetPackageCount()) return nullptr;
    const std::uint32_t databaseHash = table->GetSourceHeader(package).nameDatabaseHash;
    CResourceHeader* database = system->FindResourceByHash(databaseHash);
    if (database == nullptr || database->typeHash != kNameDatabaseFileTypeHash) return nullptr;
    const auto* names = static_cast<const CNameDatabase*>(GetResourceIfReady(database, system));
    const std::uint32_t nameHash = manager.GetEntryNameHash(this);
    if (names == nullptr || nameHash == 0xFFFFFFFFu) return nullptr;
    return names->FindRecord(nameHash);
}

const char* CResourceHeader::GetName(CQuonSystem* system) const {
    const SNameRecord* record = FindNameRecord(system);
    return record != nullptr && record->textCount != 0 ? GetNameRecordText(record, 0) : nullptr;
}

} // namespace quon

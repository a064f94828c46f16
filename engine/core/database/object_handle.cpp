// Scene databases: their set-up over a loaded object-database file, their handles in the
// object name table, lazy and eager object creation, and teardown.

#include "engine/core/database/object_handle.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/base/bit_lock.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/io/name_database.h"
#include "engine/core/database/object_database.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/resource/resource_entry.h"

#include <cstring>
#include <new>

namespace quon {

namespace {

constexpr SAllocTag kHandleTag{kObjectSystemRequester, 0, nullptr};
// Value buffers up to this size live on the stack.
constexpr std::uint64_t kStackValueBuffer = 16384;
// Set-up steps a scene database runs (the record's steps 3..7 are marked done at creation).
constexpr std::uint32_t kSceneDatabaseSteps = 3;
constexpr std::uint32_t kDestroyLockBits = 0x60000000u;
constexpr std::uint32_t kUnlinkLockBits = CSceneDatabase::kPollLock | CSceneDatabase::kListLock;

void TakeBit(std::atomic<std::uint32_t>& word, std::uint32_t mask, CTaskContext* context) {
    if (context != nullptr) {
        AcquireBitLockHelping(word, mask, context);
    } else {
        AcquireBitLock(word, mask);
    }
}

bool TryTakeBit(std::atomic<std::uint32_t>& word, std::uint32_t mask) {
    std::uint32_t old = word.load(std::memory_order_relaxed);
    while ((old & mask) == 0) {
        if (word.compare_exchange_weak(old, old | mask, std::memory_order_acquire)) return true;
    }
    return false;
}

CDatabaseHandle* AsDatabaseHandle(CObjectHandle* handle) { return static_cast<CDatabaseHandle*>(handle); }

void FreeHandleMemory(CDatabaseHandle* handle, CQuonSystem* system) {
    handle->~CDatabaseHandle();
    system->GetMainAllocator()->Free(handle);
}

// Puts the handle at the head of the record's handle chain and makes the record its target.
void AttachToRecord(CDatabaseHandle* handle, CObjectRecord* record, CTaskContext* context) {
    TakeBit(record->state, CObjectRecord::kDetachLock, context);
    handle->nextForRecord = record->handleChain;
    record->handleChain = handle;
    handle->target = record;
    ReleaseBitLock(record->state, CObjectRecord::kDetachLock);
}

void UnlinkFromDatabaseList(CDatabaseHandle* handle) {
    CSceneDatabase* database = handle->database;
    if (database == nullptr) return;
    if (handle->previousInDatabase != nullptr) {
        handle->previousInDatabase->nextInDatabase = handle->nextInDatabase;
    } else if (database->head == handle) {
        database->head = handle->nextInDatabase;
    }
    if (handle->nextInDatabase != nullptr) handle->nextInDatabase->previousInDatabase = handle->previousInDatabase;
    handle->previousInDatabase = nullptr;
    handle->nextInDatabase = nullptr;
    handle->database = nullptr;
}

// A handle that left its database is freed once nothing designates through it any more.
bool IsAbandoned(const CDatabaseHandle* handle) { return handle->database == nullptr && handle->target == nullptr; }

std::uint32_t ReadU32Value(const PropertyValueList* values, std::uint32_t nameHash) {
    const PropertyValue* value = FindPropertyValue(values, nameHash, E_PropertyUInt32);
    if (value == nullptr || value->data == nullptr || TypeCodeCount(value->typeCode) == 0) return 0;
    std::uint32_t word = 0;
    std::memcpy(&word, value->data, sizeof(word));
    return word;
}

bool ManagerStopping(CQuonSystem* system) {
    const std::uint32_t flags = system->GetResourceManager().GetFlags();
    return (flags & (CResourceManager::kLoadFailed | CResourceManager::kShuttingDown)) != 0;
}

} // namespace

// --- handles -------------------------------------------------------------------------------

CSceneDatabase* GetSceneDatabase(CObjectRecord* record) {
    if (record == nullptr || record->typeInfo == nullptr || record->typeInfo->GetHash() != CSceneDatabaseTypeInfo::kHash) {
        return nullptr;
    }
    return static_cast<CSceneDatabase*>(record->instance);
}

std::uint32_t GetHandleNameHash(const CObjectHandle* handle) {
    return handle != nullptr ? static_cast<const CDatabaseHandle*>(handle)->nameHash : 0;
}

const char* GetHandleDisplayName(const CObjectHandle* handle) {
    return handle != nullptr ? static_cast<const CDatabaseHandle*>(handle)->displayName : nullptr;
}

CResourceHeader* GetHandleDatabaseFile(CDatabaseHandle* handle) {
    if (handle == nullptr) return nullptr;
    AcquireBitLock(handle->lock, CDatabaseHandle::kDatabaseLock);
    CResourceHeader* file = handle->database != nullptr ? handle->database->file : nullptr;
    ReleaseBitLock(handle->lock, CDatabaseHandle::kDatabaseLock);
    return file;
}

CObjectRecord* CreateObjectFromEntry(CQuonSystem* system, CTaskContext* context, const void* entry,
                                     const SNameRecord* binding) {
    if (system == nullptr || entry == nullptr) return nullptr;
    CEntryChain chain;
    CObjectRecord* record = nullptr;
    if (chain.Resolve(context, system, entry, binding)) {
        ITypeInfo* type = system->GetTypeInfo(chain.typeHash);
        if (type == nullptr || type->IsNullType() || !IsDerivedFromObjectType(type, system)) {
            jxgl::DebugPrintf("object entry: type 0x%08x is not a registered object type\n", chain.typeHash);
        } else {
            alignas(16) std::uint8_t stackBuffer[kStackValueBuffer];
            void* buffer = stackBuffer;
            jxgl::IMemoryAllocator* heap = nullptr;
            if (chain.bufferSize > kStackValueBuffer) {
                heap = system->GetValueBufferAllocator() != nullptr ? system->GetValueBufferAllocator()
                                                                    : system->GetSecondAllocator();
                buffer = heap != nullptr ? heap->AllocateAligned(chain.bufferSize, 16, kHandleTag) : nullptr;
            }
            if (buffer != nullptr) {
                const PropertyValueList* values = chain.BuildValueList(system, buffer, chain.bufferSize, type);
                if (values != nullptr) record = system->CreateObject(context, static_cast<IObjectTypeInfo*>(type), values, 0);
                if (heap != nullptr) heap->Free(buffer);
            }
        }
    }
    chain.ReleaseResources(system);
    return record;
}

bool AcquireDatabaseHandle(CDatabaseHandle* handle, CTaskContext* context, CQuonSystem* system) {
    if (handle == nullptr) return false;
    if (!handle->lazy) {
        // While its database creates its objects, a lookup (a Folder's, say) creates the
        // object it needs first. The creation lock is only tried: objects that name each
        // other in a cycle find an empty slot instead of waiting for themselves.
        CSceneDatabase* database = handle->database;
        if (handle->target == nullptr && database != nullptr &&
            (database->options.load(std::memory_order_acquire) & CSceneDatabase::kCreating) != 0 &&
            TryTakeBit(handle->lock, CDatabaseHandle::kCreationLock)) {
            if (handle->target == nullptr) database->CreateEntryObject(context, system, handle);
            ReleaseBitLock(handle->lock, CDatabaseHandle::kCreationLock);
        }
        return handle->Acquire(context, system);
    }
    TakeBit(handle->lock, CDatabaseHandle::kCreationLock, context);
    if (handle->target != nullptr) {
        handle->target->AddRef();
    } else if (handle->database != nullptr) {
        // The new record's own reference and user are the caller's.
        handle->database->CreateEntryObject(context, system, handle);
    }
    const bool held = handle->target != nullptr;
    ReleaseBitLock(handle->lock, CDatabaseHandle::kCreationLock);
    return held;
}

void ReleaseDatabaseHandle(CObjectHandle* base, CTaskContext* context, CQuonSystem* system) {
    CDatabaseHandle* handle = AsDatabaseHandle(base);
    if (handle == nullptr) return;
    TakeBit(handle->lock, CDatabaseHandle::kCreationLock, context);
    if (CObjectRecord* target = handle->target) {
        if (handle->lazy) {
            target->Release(context, system);  // at (0, 0) the record detaches: target becomes null
        } else {
            ReleasePackedObjectRef(target, context, system);
        }
    }
    const bool abandoned = IsAbandoned(handle);
    ReleaseBitLock(handle->lock, CDatabaseHandle::kCreationLock);
    if (abandoned) FreeHandleMemory(handle, system);
}

CObjectHandle* FindDatabaseObject(CQuonSystem* system, CTaskContext* context, std::uint32_t nameHash) {
    if (system == nullptr || nameHash == 0) return nullptr;
    // The name table stays shared until the lookup is taken, so the handle cannot leave the
    // table (and be freed) in between. Readers nest, so a creation that looks names up
    // itself does not wait for this lock.
    AcquireSharedLock(system->NameTableLock(), context);
    CObjectHandle* handle = FindNamedHandle(system, context, nameHash);
    const bool held = handle != nullptr && AcquireDatabaseHandle(AsDatabaseHandle(handle), context, system);
    ReleaseSharedLock(system->NameTableLock());
    return held ? handle : nullptr;
}

void DestroyDatabaseHandle(CDatabaseHandle* handle, CTaskContext* context, CQuonSystem* system, bool lockList) {
    if (handle == nullptr || system == nullptr) return;
    TakeBit(handle->lock, CDatabaseHandle::kDatabaseLock, context);
    if (handle->nameHash != 0) UnregisterObjectName(system, context, handle->nameHash, handle);
    if (CSceneDatabase* database = handle->database) {
        if (lockList) TakeBit(database->lock, kUnlinkLockBits, context);
        UnlinkFromDatabaseList(handle);
        if (lockList) ReleaseBitLock(database->lock, kUnlinkLockBits);
    }
    ReleaseBitLock(handle->lock, CDatabaseHandle::kDatabaseLock);

    TakeBit(handle->lock, CDatabaseHandle::kCreationLock, context);
    // An eager database held its object; a lazy database's objects belong to their holders.
    if (handle->target != nullptr && !handle->lazy) handle->target->Release(context, system);
    const bool abandoned = IsAbandoned(handle);
    ReleaseBitLock(handle->lock, CDatabaseHandle::kCreationLock);
    if (abandoned) FreeHandleMemory(handle, system);
}

// --- the database --------------------------------------------------------------------------

void CSceneDatabase::LockList(CTaskContext* context) { TakeBit(lock, kListLock, context); }

void CSceneDatabase::UnlockListChanged() {
    lock.fetch_or(kListChanged, std::memory_order_acq_rel);
    ReleaseBitLock(lock, kListLock);
}

std::uint32_t CSceneDatabase::CountHandles() {
    std::uint32_t count = 0;
    for (CDatabaseHandle* handle = head; handle != nullptr; handle = handle->nextInDatabase) ++count;
    return count;
}

CDatabaseHandle* CSceneDatabase::AddHandle(CTaskContext* context, CQuonSystem* system, CObjectRecord* parent,
                                           const char* displayName, std::uint32_t nameHash) {
    if (system == nullptr || system->GetMainAllocator() == nullptr) return nullptr;
    void* memory = system->GetMainAllocator()->AllocateZeroed(sizeof(CDatabaseHandle), kHandleTag);
    if (memory == nullptr) return nullptr;
    auto* handle = new (memory) CDatabaseHandle;
    handle->database = this;
    handle->nameHash = nameHash;
    handle->displayName = displayName;
    handle->lazy = (options.load(std::memory_order_acquire) & kLazy) != 0;
    handle->nextInDatabase = head;
    if (head != nullptr) head->previousInDatabase = handle;
    head = handle;

    if (nameHash != 0) {
        auto* newest = AsDatabaseHandle(FindNamedHandle(system, context, nameHash));
        if (newest != nullptr && file != nullptr && GetHandleDatabaseFile(newest) == file) {
            jxgl::DebugPrintf("scene database: name 0x%08x defined twice by file 0x%08x\n", nameHash, fileHash);
            UnlinkFromDatabaseList(handle);
            FreeHandleMemory(handle, system);
            return nullptr;
        }
        if (!RegisterObjectName(system, context, nameHash, handle)) {
            jxgl::DebugPrintf("scene database: name table refused 0x%08x\n", nameHash);
            UnlinkFromDatabaseList(handle);
            FreeHandleMemory(handle, system);
            return nullptr;
        }
    }
    if (parent != nullptr) AttachToRecord(handle, parent, context);
    return handle;
}

CObjectRecord* CSceneDatabase::CreateEntryObject(CTaskContext* context, CQuonSystem* system, CDatabaseHandle* handle) {
    CObjectDatabase* loaded = GetLoadedObjectDatabase(file, system);
    if (loaded == nullptr || handle == nullptr) return nullptr;
    const void* entry = handle->nameHash != 0 ? loaded->FindEntry(handle->nameHash) : loaded->GetEntryAt(handle->entryPosition);
    if (entry == nullptr) return nullptr;
    SObjectEntryView view;
    ParseObjectEntry(entry, view);
    const SNameRecord* binding = FindBindingRecord(system, loaded->GetBindingHash(), view.nameHash);
    CObjectRecord* record = CreateObjectFromEntry(system, context, entry, binding);
    if (record != nullptr) AttachToRecord(handle, record, context);
    return record;
}

bool CSceneDatabase::PollObjects(CTaskContext* context, CQuonSystem* system, std::uint8_t* failed) {
    if ((options.load(std::memory_order_acquire) & kLazy) != 0) return true;
    TakeBit(lock, kPollLock, context);
    bool ready = true;
    CDatabaseHandle* handle = head;
    while (handle != nullptr) {
        if (ManagerStopping(system) || handle->target == nullptr) {
            *failed = 1;
            break;
        }
        CObjectRecord* target = handle->target;
        if (!target->ProceedSetup(context, system)) {
            ready = false;
        } else if (target->instance == nullptr) {
            *failed = 1;
            break;
        }
        TakeBit(lock, kListLock, context);
        if ((lock.load(std::memory_order_acquire) & kListChanged) != 0) {
            lock.fetch_and(~kListChanged, std::memory_order_acq_rel);
            handle = head;
            ready = true;
        } else {
            handle = handle->nextInDatabase;
        }
        ReleaseBitLock(lock, kListLock);
    }
    ReleaseBitLock(lock, kPollLock);
    return ready && *failed == 0;
}

bool CSceneDatabase::ListObjects(std::uint32_t* hashes, std::uint32_t maxFound, std::uint32_t firstPosition,
                                 std::uint32_t typeHash, std::uint32_t* visited, std::uint32_t* found,
                                 CQuonSystem* system) {
    std::uint32_t seen = 0;
    std::uint32_t taken = 0;
    CDatabaseHandle* handle = head;
    for (std::uint32_t i = 0; i < firstPosition && handle != nullptr; ++i) handle = handle->nextInDatabase;
    while (handle != nullptr && taken < maxFound) {
        ++seen;
        CObjectRecord* target = handle->target;
        if (handle->database == this && target != nullptr && target->typeInfo != nullptr &&
            (typeHash == 0 || target->typeInfo->GetHash() == typeHash ||
             IsDerivedFromType(target->typeInfo, system, typeHash))) {
            if (hashes != nullptr) hashes[taken] = handle->nameHash;
            ++taken;
        }
        handle = handle->nextInDatabase;
    }
    if (visited != nullptr) *visited = seen;
    if (found != nullptr) *found = taken;
    return handle != nullptr;
}

// --- the type ------------------------------------------------------------------------------

std::uint32_t CSceneDatabaseTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) {
    static const char kFileAnnotation[] = "<Comment>Name hash of the object database file</Comment>";
    static const char kOptionsAnnotation[] = "<Comment>Options: bit 31 lazy, 30 skip known names, 29 keep the file</Comment>";
    static const PropertyDescriptor kDescriptors[] = {
        {0x05000001u, kFileNameHashName, "SceneDatabaseFileNameHash", reinterpret_cast<std::uintptr_t>(kFileAnnotation)},
        {0x05000001u, kOptionsName, "FindAlreadyCreatedObject", reinterpret_cast<std::uintptr_t>(kOptionsAnnotation)},
    };
    std::uint32_t written = 0;
    while (out != nullptr && written < maxCount && first + written < 2) {
        out[written] = kDescriptors[first + written];
        ++written;
    }
    return written;
}

const char** CSceneDatabaseTypeInfo::GetName(const char** out) {
    *out = "SceneDatabase";
    return out;
}

bool CSceneDatabaseTypeInfo::Create(CTaskContext* /*context*/, CQuonSystem* system, CObjectRecord* record,
                                    const PropertyValueList* values) {
    const std::uint32_t fileHash = ReadU32Value(values, kFileNameHashName);
    const std::uint32_t optionWord = ReadU32Value(values, kOptionsName);
    CResourceHeader* file = fileHash != 0 ? system->FindResourceByHash(fileHash) : nullptr;
    if (file == nullptr) {
        jxgl::DebugPrintf("scene database: no database file 0x%08x\n", fileHash);
        return false;
    }
    jxgl::IMemoryAllocator* allocator = GetInstanceAllocator(system);
    void* memory = allocator != nullptr ? allocator->AllocateZeroed(sizeof(CSceneDatabase), kHandleTag) : nullptr;
    if (memory == nullptr) return false;
    auto* database = new (memory) CSceneDatabase;
    database->options.store(optionWord, std::memory_order_relaxed);
    database->file = file;
    database->fileHash = fileHash;
    AddResourceRef(file, system);
    database->fileReferenced = true;
    record->instance = database;
    // Three steps to go: steps 3..7 count as done.
    record->state.fetch_or(0x1Fu << (CObjectRecord::kStepShift + kSceneDatabaseSteps), std::memory_order_acq_rel);
    return true;
}

void CSceneDatabaseTypeInfo::Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    auto* database = static_cast<CSceneDatabase*>(record->instance);
    if (database == nullptr) return;
    TakeBit(database->lock, kDestroyLockBits, context);
    CDatabaseHandle* handle = database->head;
    while (handle != nullptr) {
        CDatabaseHandle* next = handle->nextInDatabase;
        DestroyDatabaseHandle(handle, context, system, false);
        handle = next;
    }
    database->head = nullptr;
    ReleaseBitLock(database->lock, kDestroyLockBits);
    if (database->fileReferenced) ReleaseResourceRef(database->file, system);
    database->~CSceneDatabase();
    GetInstanceAllocator(system)->Free(database);
    record->instance = nullptr;
}

bool CSceneDatabaseTypeInfo::ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                          std::uint32_t* step, std::uint8_t* failed) {
    auto* database = static_cast<CSceneDatabase*>(record->instance);
    if (database == nullptr) {
        *failed = 1;
        return true;
    }
    if (*step == 0) {
        CObjectRecord* linked = database->sameGeneration != nullptr ? database->sameGeneration : database->olderGeneration;
        if (linked != nullptr) {
            if (!linked->ProceedSetup(context, system)) return false;
            if (linked->instance == nullptr) {
                *failed = 1;
                return true;
            }
        }
        *step = 1;
    }
    if (*step == 1) {
        CObjectDatabase* loaded = GetLoadedObjectDatabase(database->file, system);
        if (loaded == nullptr) {
            // A failed load ends the wait with a failure instead of polling forever.
            if ((system->GetResourceManager().GetFlags() & CResourceManager::kLoadFailed) != 0 ||
                database->file->typeHash != CObjectDatabaseFileTypeInfo::kHash) {
                jxgl::DebugPrintf("scene database: file 0x%08x did not load\n", database->fileHash);
                *failed = 1;
                return true;
            }
            return false;
        }
        if ((loaded->GetFlags() & 0x80000000u) != 0) database->options.fetch_or(CSceneDatabase::kLazy);
        const std::uint32_t optionWord = database->options.load(std::memory_order_acquire);
        const bool lazy = (optionWord & CSceneDatabase::kLazy) != 0;
        const std::uint32_t first = database->CountHandles();
        database->LockList(context);
        for (std::uint32_t j = first; j < loaded->GetEntryCount(); ++j) {
            const std::uint32_t nameHash = loaded->GetNameHashAt(j);
            if ((optionWord & CSceneDatabase::kSkipKnownNames) != 0 && nameHash != 0 &&
                FindNamedHandle(system, context, nameHash) != nullptr) {
                continue;
            }
            const char* displayName =
                GetNameRecordText(FindBindingRecord(system, loaded->GetBindingHash(), nameHash), 0);
            CDatabaseHandle* handle = database->AddHandle(context, system, nullptr, displayName, nameHash);
            if (handle == nullptr) {
                *failed = 1;
                break;
            }
            handle->entryPosition = j;
        }
        ReleaseBitLock(database->lock, CSceneDatabase::kListLock);
        if (*failed != 0) return true;
        if (!lazy) {
            database->options.fetch_or(CSceneDatabase::kCreating);
            for (CDatabaseHandle* handle = database->head; handle != nullptr; handle = handle->nextInDatabase) {
                if (handle->target != nullptr) continue;
                TakeBit(handle->lock, CDatabaseHandle::kCreationLock, context);
                if (handle->target == nullptr && database->CreateEntryObject(context, system, handle) == nullptr) {
                    jxgl::DebugPrintf("scene database: entry 0x%08x of file 0x%08x made no object\n", handle->nameHash,
                                      database->fileHash);
                    *failed = 1;
                }
                ReleaseBitLock(handle->lock, CDatabaseHandle::kCreationLock);
            }
            database->options.fetch_and(~CSceneDatabase::kCreating);
            if ((optionWord & CSceneDatabase::kKeepFile) == 0 && database->fileReferenced) {
                database->fileReferenced = false;
                ReleaseResourceRef(database->file, system);
            }
        }
        if (*failed != 0) return true;
        *step = 2;
    }
    if (*step == 2) {
        if (!database->PollObjects(context, system, failed)) return *failed != 0;
        *step = kSceneDatabaseSteps;
    }
    return true;
}

// --- Empty ---------------------------------------------------------------------------------

namespace {
// The one instance every Empty object shares.
std::uint64_t g_emptyPlaceholder = 0;
}

const char** CEmptyObjectTypeInfo::GetName(const char** out) {
    *out = "Empty";
    return out;
}

bool CEmptyObjectTypeInfo::Create(CTaskContext*, CQuonSystem*, CObjectRecord* record, const PropertyValueList*) {
    record->instance = &g_emptyPlaceholder;
    record->state.fetch_or(CObjectRecord::kStepMask, std::memory_order_acq_rel);
    return true;
}

void CEmptyObjectTypeInfo::Destroy(CTaskContext*, CQuonSystem*, CObjectRecord* record) { record->instance = nullptr; }

bool CEmptyObjectTypeInfo::ProceedSetup(CTaskContext*, CQuonSystem*, CObjectRecord*, std::uint32_t* step, std::uint8_t*) {
    *step = 8;
    return true;
}

// --- Folder --------------------------------------------------------------------------------

std::uint32_t CFolderTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) {
    static const char kAnnotation[] = "<Comment>Name hashes of the objects the folder holds</Comment>";
    if (out == nullptr || maxCount == 0 || first != 0) return 0;
    *out = {0x05000000u, kNamesName, "ObjectNameHashArray", reinterpret_cast<std::uintptr_t>(kAnnotation)};
    return 1;
}

const char** CFolderTypeInfo::GetName(const char** out) {
    *out = "Folder";
    return out;
}

bool CFolderTypeInfo::Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                             const PropertyValueList* values) {
    const PropertyValue* names = FindPropertyValue(values, kNamesName, E_PropertyUInt32);
    const std::uint32_t count = names != nullptr && names->data != nullptr ? TypeCodeCount(names->typeCode) : 0;
    jxgl::IMemoryAllocator* allocator = GetInstanceAllocator(system);
    if (allocator == nullptr) return false;
    const std::uint64_t bytes = sizeof(SFolderInstance) + std::uint64_t{count} * sizeof(CObjectRecord*);
    auto* block = static_cast<std::uint8_t*>(allocator->AllocateZeroed(bytes, kHandleTag));
    if (block == nullptr) return false;
    auto* folder = new (block) SFolderInstance;
    folder->count = count;
    folder->records = reinterpret_cast<CObjectRecord**>(block + sizeof(SFolderInstance));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t nameHash = 0;
        std::memcpy(&nameHash, static_cast<const std::uint8_t*>(names->data) + 4 * std::uint64_t{i}, sizeof(nameHash));
        CObjectHandle* handle = FindDatabaseObject(system, context, nameHash);
        if (handle == nullptr) continue;  // an empty slot: the name names nothing
        CObjectRecord* target = GetHandleTarget(handle);
        if (target != nullptr && target->instance != nullptr) {
            target->AddRef();
            folder->records[i] = target;
        }
        ReleaseDatabaseHandle(handle, context, system);
    }
    record->instance = folder;
    record->state.fetch_or(0x7Fu << (CObjectRecord::kStepShift + 1), std::memory_order_acq_rel);  // one step to go
    return true;
}

bool CFolderTypeInfo::ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                   std::uint32_t* step, std::uint8_t* failed) {
    const auto* folder = static_cast<const SFolderInstance*>(record->instance);
    if (folder == nullptr) {
        *failed = 1;
        return true;
    }
    bool ready = true;
    for (std::uint32_t i = 0; i < folder->count; ++i) {
        CObjectRecord* kept = folder->records[i];
        if (kept == nullptr) continue;
        if (!kept->ProceedSetup(context, system)) {
            ready = false;
        } else if (kept->instance == nullptr) {
            *failed = 1;
            return true;
        }
    }
    if (ready) *step = 8;
    return ready;
}

void CFolderTypeInfo::Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    auto* folder = static_cast<SFolderInstance*>(record->instance);
    if (folder == nullptr) return;
    for (std::uint32_t i = 0; i < folder->count; ++i) {
        if (folder->records[i] != nullptr) folder->records[i]->Release(context, system);
        folder->records[i] = nullptr;
    }
    folder->~SFolderInstance();
    GetInstanceAllocator(system)->Free(folder);
    record->instance = nullptr;
}

// --- ResourceKeeper ------------------------------------------------------------------------

std::uint32_t CResourceKeeperTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                      std::uint32_t first) {
    static const char kAnnotation[] = "<Comment>Name hashes of the resources kept loaded</Comment>";
    if (out == nullptr || maxCount == 0 || first != 0) return 0;
    *out = {0x05000000u, kNamesName, "ResourceNameHashArray", reinterpret_cast<std::uintptr_t>(kAnnotation)};
    return 1;
}

const char** CResourceKeeperTypeInfo::GetName(const char** out) {
    *out = "ResourceKeeper";
    return out;
}

bool CResourceKeeperTypeInfo::Create(CTaskContext* /*context*/, CQuonSystem* system, CObjectRecord* record,
                                     const PropertyValueList* values) {
    const PropertyValue* names = FindPropertyValue(values, kNamesName, E_PropertyUInt32);
    std::uint32_t count = names != nullptr && names->data != nullptr ? TypeCodeCount(names->typeCode) : 0;
    const auto* hashes = names != nullptr ? static_cast<const std::uint8_t*>(names->data) : nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t hash = 0;
        std::memcpy(&hash, hashes + 4 * std::uint64_t{i}, sizeof(hash));
        if (hash == 0) {
            count = i;  // a 0 hash ends the list
            break;
        }
    }
    jxgl::IMemoryAllocator* allocator = GetInstanceAllocator(system);
    if (allocator == nullptr) return false;
    const std::uint64_t bytes = sizeof(SResourceKeeperInstance) + std::uint64_t{count} * sizeof(CResourceHeader*);
    auto* block = static_cast<std::uint8_t*>(allocator->AllocateZeroed(bytes, kHandleTag));
    if (block == nullptr) return false;
    auto* keeper = new (block) SResourceKeeperInstance;
    keeper->entries = reinterpret_cast<CResourceHeader**>(block + sizeof(SResourceKeeperInstance));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t hash = 0;
        std::memcpy(&hash, hashes + 4 * std::uint64_t{i}, sizeof(hash));
        CResourceHeader* entry = system->FindResourceByHash(hash);
        if (entry == nullptr) {
            jxgl::DebugPrintf("ResourceKeeper: no resource 0x%08x\n", hash);
            for (std::uint32_t j = 0; j < keeper->count; ++j) ReleaseResourceRef(keeper->entries[j], system);
            keeper->~SResourceKeeperInstance();
            allocator->Free(block);
            return false;
        }
        AddResourceRef(entry, system);
        keeper->entries[keeper->count++] = entry;
    }
    record->instance = keeper;
    record->state.fetch_or(0x7Fu << (CObjectRecord::kStepShift + 1), std::memory_order_acq_rel);  // one step to go
    return true;
}

bool CResourceKeeperTypeInfo::ProceedSetup(CTaskContext* /*context*/, CQuonSystem* system, CObjectRecord* record,
                                           std::uint32_t* step, std::uint8_t* failed) {
    const auto* keeper = static_cast<const SResourceKeeperInstance*>(record->instance);
    if (keeper == nullptr) {
        *failed = 1;
        return true;
    }
    for (std::uint32_t i = 0; i < keeper->count; ++i) {
        if (GetResourceIfReady(keeper->entries[i], system) != nullptr) continue;
        // A failed load ends the wait with a failure instead of polling forever.
        if ((system->GetResourceManager().GetFlags() & CResourceManager::kLoadFailed) != 0) *failed = 1;
        return *failed != 0;
    }
    *step = 8;
    return true;
}

void CResourceKeeperTypeInfo::Destroy(CTaskContext* /*context*/, CQuonSystem* system, CObjectRecord* record) {
    auto* keeper = static_cast<SResourceKeeperInstance*>(record->instance);
    if (keeper == nullptr) return;
    for (std::uint32_t i = 0; i < keeper->count; ++i) ReleaseResourceRef(keeper->entries[i], system);
    keeper->~SResourceKeeperInstance();
    GetInstanceAllocator(system)->Free(keeper);
    record->instance = nullptr;
}

} // namespace quon

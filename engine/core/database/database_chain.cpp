// The loaded database chain.

#include "engine/core/database/database_chain.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/base/bit_lock.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/database/object_handle.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/resource/resource_entry.h"
#include "platform/base/log.h"

#include <cstdio>
#include <new>

namespace quon {

namespace {
constexpr SAllocTag kChainTag{kObjectSystemRequester, 0, nullptr};
}

CDatabaseChain::~CDatabaseChain() { Shutdown(nullptr); }

void CDatabaseChain::Lock(CTaskContext* context) {
    if (context != nullptr) {
        AcquireBitLockHelping(m_system->StateWord(), kStateDatabaseChainLock, context);
    } else {
        AcquireBitLock(m_system->StateWord(), kStateDatabaseChainLock);
    }
}

void CDatabaseChain::Unlock(std::uint32_t alsoClear) {
    if (alsoClear != 0) m_system->StateWord().fetch_and(~alsoClear, std::memory_order_acq_rel);
    ReleaseBitLock(m_system->StateWord(), kStateDatabaseChainLock);
}

std::uint32_t CDatabaseChain::GetGeneration() const { return m_system->GetState() & kStateDatabaseGenerationMask; }

std::uint32_t CDatabaseChain::GetCount() const {
    std::uint32_t count = 0;
    for (const SNode* node = m_head; node != nullptr; node = Next(node)) ++count;
    return count;
}

void CDatabaseChain::SetGeneration(std::uint32_t generation) {
    std::atomic<std::uint32_t>& word = m_system->StateWord();
    std::uint32_t old = word.load(std::memory_order_relaxed);
    while (!word.compare_exchange_weak(old, (old & ~kStateDatabaseGenerationMask) | (generation & kStateDatabaseGenerationMask),
                                       std::memory_order_acq_rel)) {
    }
}

std::uint32_t CDatabaseChain::NameHashOf(const SNode* node) {
    return node->file != nullptr ? m_system->GetResourceManager().GetEntryNameHash(node->file) : 0xFFFFFFFFu;
}

void CDatabaseChain::MirrorLinks(SNode* node) {
    if (CSceneDatabase* database = GetSceneDatabase(node->record)) {
        database->generation = node->generation;
        database->olderGeneration = node->older != nullptr ? node->older->record : nullptr;
        database->sameGeneration = node->same != nullptr ? node->same->record : nullptr;
    }
}

void CDatabaseChain::ReleaseNode(CTaskContext* context, SNode* node) {
    node->older = nullptr;
    node->same = nullptr;
    node->generation = 0;
    MirrorLinks(node);
    if (node->record != nullptr) node->record->ReleaseResolved(context, m_system);
    node->~SNode();
    m_system->GetMainAllocator()->Free(node);
}

bool CDatabaseChain::Add(CTaskContext* context, std::uint32_t fileHash, bool skipKnownNames, bool keepFile, bool push) {
    if (push) {
        Lock(context);
        const bool empty = m_head == nullptr;
        Unlock(0);
        if (empty) return false;
    }
    void* memory = m_system->GetMainAllocator()->AllocateZeroed(sizeof(SNode), kChainTag);
    if (memory == nullptr) return false;
    const std::uint32_t flags = (skipKnownNames ? kSkipKnownNames : 0) | (keepFile ? kKeepFile : 0);
    CObjectRecord* record = m_system->CreateSceneDatabaseObject(context, fileHash, flags);
    if (record == nullptr) {
        m_system->GetMainAllocator()->Free(memory);
        return false;
    }
    auto* node = new (memory) SNode;
    node->record = record;
    Lock(context);
    const bool wasLoading = (m_system->GetState() & kStateDatabaseLoading) != 0;
    m_system->StateWord().fetch_or(kStateDatabaseLoading, std::memory_order_acq_rel);
    CSceneDatabase* database = GetSceneDatabase(record);
    if (database == nullptr || (push && m_head == nullptr)) {
        Unlock(wasLoading ? 0u : std::uint32_t{kStateDatabaseLoading});
        node->record = nullptr;
        ReleaseNode(context, node);
        record->ReleaseResolved(context, m_system);
        return false;
    }
    node->file = database->file;
    if (push) {
        node->generation = GetGeneration();
        node->same = m_head;
    } else {
        node->generation = (GetGeneration() + 1) & kStateDatabaseGenerationMask;
        SetGeneration(node->generation);
        node->older = m_head;
    }
    MirrorLinks(node);
    m_head = node;
    Unlock(0);
    return true;
}

bool CDatabaseChain::LoadDatabase(CTaskContext* context, std::uint32_t fileHash, bool skipKnownNames, bool keepFile) {
    return Add(context, fileHash, skipKnownNames, keepFile, false);
}

bool CDatabaseChain::PushSceneDatabase(CTaskContext* context, std::uint32_t fileHash, bool skipKnownNames,
                                       bool keepFile) {
    return Add(context, fileHash, skipKnownNames, keepFile, true);
}

bool CDatabaseChain::PollDatabaseLoading(CTaskContext* context) {
    if ((m_system->GetState() & kStateDatabaseLoading) == 0) return true;
    Lock(context);
    if ((m_system->GetState() & kStateDatabaseLoading) == 0) {
        Unlock(0);
        return true;
    }
    if (m_head == nullptr) {
        // The loading database was popped or unloaded: nothing is left to finish.
        Unlock(kStateDatabaseLoading);
        return true;
    }
    SNode* head = m_head;
    SNode* successor = Next(head);
    if (!head->record->ProceedSetup(context, m_system)) {
        Unlock(0);
        return false;
    }
    if (head->record->instance == nullptr) {
        // The set-up failed: the database leaves the chain, and its generation with it when it
        // was the only one of its generation.
        const bool ownGeneration = successor == nullptr || successor->record->instance == nullptr ||
                                   successor->generation != GetGeneration();
        m_head = successor;
        ReleaseNode(context, head);
        if (ownGeneration) SetGeneration((GetGeneration() - 1) & kStateDatabaseGenerationMask);
    }
    Unlock(kStateDatabaseLoading);
    return true;
}

bool CDatabaseChain::PopDatabase(CTaskContext* context) {
    Lock(context);
    const std::uint32_t generation = GetGeneration();
    if (generation == 0) {
        Unlock(0);
        return false;
    }
    SetGeneration((generation - 1) & kStateDatabaseGenerationMask);
    SNode* node = m_head;
    SNode* newHead = m_head;
    while (node != nullptr && node->generation == generation) {
        SNode* same = node->same;
        newHead = node->older != nullptr ? node->older : same;
        if (same != nullptr && same->generation != generation) newHead = same;
        ReleaseNode(context, node);
        node = same;
    }
    m_head = newHead;
    Unlock(0);
    return true;
}

CDatabaseChain::SNode* CDatabaseChain::Find(std::uint32_t resourceHash, SNode** previous) {
    SNode* before = nullptr;
    for (SNode* node = m_head; node != nullptr; before = node, node = Next(node)) {
        if (NameHashOf(node) == resourceHash) {
            if (previous != nullptr) *previous = before;
            return node;
        }
    }
    return nullptr;
}

bool CDatabaseChain::UnloadDatabase(CTaskContext* context, std::uint32_t resourceHash) {
    Lock(context);
    SNode* previous = nullptr;
    SNode* node = Find(resourceHash, &previous);
    bool removed = false;
    if (node != nullptr && node->older == nullptr) {
        if (previous == nullptr) {
            m_head = node->same;
        } else if (previous->same == node) {
            previous->same = node->same;
        } else {
            previous->older = node->same;
        }
        if (previous != nullptr) MirrorLinks(previous);
        ReleaseNode(context, node);
        removed = true;
    }
    Unlock(0);
    return removed;
}

bool CDatabaseChain::IsDatabaseLoaded(CTaskContext* context, std::uint32_t resourceHash) {
    Lock(context);
    const bool loaded = Find(resourceHash, nullptr) != nullptr;
    Unlock(0);
    return loaded;
}

bool CDatabaseChain::ListDatabaseObjects(CTaskContext* context, std::uint32_t resourceHash, std::uint32_t* hashes,
                                         std::uint32_t maxFound, std::uint32_t firstPosition, std::uint32_t typeHash,
                                         std::uint32_t* visited, std::uint32_t* found) {
    Lock(context);
    bool answer = false;
    if (SNode* node = Find(resourceHash, nullptr)) {
        if (CSceneDatabase* database = GetSceneDatabase(node->record)) {
            answer = database->ListObjects(hashes, maxFound, firstPosition, typeHash, visited, found, m_system);
        }
    }
    Unlock(0);
    return answer;
}

CDatabaseHandle* CDatabaseChain::AddObjectToNewestDatabase(CTaskContext* context, CObjectRecord* record,
                                                           const char* displayName, std::uint32_t nameHash) {
    if (record == nullptr) return nullptr;
    Lock(context);
    CSceneDatabase* database = m_head != nullptr ? GetSceneDatabase(m_head->record) : nullptr;
    CDatabaseHandle* handle = nullptr;
    if (database != nullptr) {
        database->LockList(context);
        handle = database->AddHandle(context, m_system, record, displayName, nameHash);
        if (handle != nullptr) {
            handle->lazy = false;  // the database holds this object whatever its option word
            record->AddRef();
        }
        database->UnlockListChanged();
    }
    Unlock(0);
    return handle;
}

void CDatabaseChain::Shutdown(CTaskContext* context) {
    // Each pop removes one generation: the generations counted now bound the pops, so a
    // release that moves the counter on (a load started from a teardown) cannot keep the
    // shutdown going. What is left is released below and said.
    const std::uint32_t generations = GetGeneration();
    std::uint32_t pops = 0;
    while (pops < generations && PopDatabase(context)) ++pops;
    // Whatever the counter no longer covers (databases of a generation already counted off).
    Lock(context);
    std::uint32_t leftDatabases = 0;
    while (SNode* node = m_head) {
        m_head = Next(node);
        ReleaseNode(context, node);
        ++leftDatabases;
    }
    const std::uint32_t leftGeneration = GetGeneration();
    if (leftGeneration != 0) SetGeneration(0);
    Unlock(kStateDatabaseLoading);
    if (leftGeneration != 0) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "database chain: shutdown popped %u generations; generation %u was left (set back to 0) "
                      "and %u databases released outside it",
                      pops, leftGeneration, leftDatabases);
        platform::Log(platform::LogLevel::Error, line);
    }
}

} // namespace quon

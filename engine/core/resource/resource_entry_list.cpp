// Handle lists of resource references.

#include "engine/core/resource/resource_entry_list.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/base/bit_lock.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/resource/resource_entry.h"

namespace quon {

namespace {

constexpr SAllocTag kListTag{kObjectSystemRequester, 0, nullptr};
constexpr std::uintptr_t kMarker = 1;

CResourceHeader* EntryOf(const SResourceListNode* node) {
    return node->value > kMarker ? reinterpret_cast<CResourceHeader*>(node->value) : nullptr;
}

} // namespace

bool BuildResourceHandleList(CResourceHandleList* list, CQuonSystem* system, CResourceHeader* const* entries,
                             std::uint32_t count) {
    if (list == nullptr || system == nullptr || count == 0) return count == 0;
    jxgl::IMemoryAllocator* allocator = system->GetMainAllocator();
    if (allocator == nullptr || entries == nullptr) return false;
    auto* nodes = static_cast<SResourceListNode*>(
        allocator->Allocate(std::uint64_t{count + 1} * sizeof(SResourceListNode), kListTag));
    if (nodes == nullptr) return false;
    for (std::uint32_t k = 0; k < count; ++k) {
        nodes[k + 1].value = reinterpret_cast<std::uintptr_t>(entries[k]);
        nodes[k + 1].next = &nodes[k];
    }
    nodes[0].value = kMarker;
    const std::uint32_t before = AcquireBitLock(list->word, CResourceHandleList::kLockBit);
    if ((before & CResourceHandleList::kCountMask) + count > CResourceHandleList::kCountMask) {
        // The count would carry into the owner's bits: refuse rather than wrap.
        list->word.fetch_and(~CResourceHandleList::kLockBit, std::memory_order_release);
        allocator->Free(nodes);
        jxgl::DebugPrintf("BuildResourceHandleList: %u more entries would pass the list's limit of 65535\n", count);
        return false;
    }
    nodes[0].next = list->head;
    list->head = &nodes[count];
    // One store publishes the new count and releases the lock (bit 31 clear).
    list->word.store((before & ~CResourceHandleList::kCountMask) | ((before & CResourceHandleList::kCountMask) + count),
                     std::memory_order_release);
    return true;
}

void FlushReleaseList(CResourceHandleList* list, CQuonSystem* system) {
    if (list == nullptr) return;
    const std::uint32_t before = AcquireBitLock(list->word, CResourceHandleList::kLockBit);
    SResourceListNode* node = list->head;
    list->head = nullptr;
    list->word.store(before & ~(CResourceHandleList::kCountMask | CResourceHandleList::kLockBit),
                     std::memory_order_release);
    jxgl::IMemoryAllocator* allocator = system != nullptr ? system->GetMainAllocator() : nullptr;
    while (node != nullptr) {
        SResourceListNode* next = node->next;
        if (CResourceHeader* entry = EntryOf(node)) {
            if (system != nullptr) ReleaseResourceRef(entry, system);
        } else if (allocator != nullptr) {
            // The marker is node 0 of its block: every node of the block came before it.
            allocator->Free(node);
        }
        node = next;
    }
}

CResourceHeader* GetFirstResourceInList(const CResourceHandleList* list) {
    for (const SResourceListNode* node = list->head; node != nullptr; node = node->next) {
        if (CResourceHeader* entry = EntryOf(node)) return entry;
    }
    return nullptr;
}

CResourceHeader* GetNextResourceInList(const CResourceHandleList* list, const CResourceHeader* entry) {
    const SResourceListNode* node = list->head;
    while (node != nullptr && node->value != reinterpret_cast<std::uintptr_t>(entry)) node = node->next;
    if (node == nullptr) return nullptr;
    for (node = node->next; node != nullptr; node = node->next) {
        if (CResourceHeader* next = EntryOf(node)) return next;
    }
    return nullptr;
}

CResourceHeader* GetResourceInListAt(const CResourceHandleList* list, std::uint32_t position) {
    const SResourceListNode* node = list->head;
    for (std::uint32_t i = 0; i < position && node != nullptr; ++i) node = node->next;
    return node != nullptr ? EntryOf(node) : nullptr;
}

bool AreListResourcesReady(const CResourceHandleList* list, CQuonSystem* system) {
    CResourceManager& manager = system->GetResourceManager();
    bool ready = true;
    for (const SResourceListNode* node = list->head; node != nullptr && ready; node = node->next) {
        CResourceHeader* entry = EntryOf(node);
        if (entry == nullptr) continue;
        if (entry->GetRefCount() == 0 || entry->data.load(std::memory_order_acquire) == nullptr) ready = false;
        if (manager.IsBusy(entry->id)) return false;
    }
    if (!ready && (system->GetState() & kStateStopping) == 0) manager.KickScheduler();
    return ready;
}

} // namespace quon

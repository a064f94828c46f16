// The held-resource list of object records (see animation_data_held_resources.h).

#include "engine/core/data/animation/animation_data_held_resources.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/resource/resource_entry.h"

#include <atomic>

namespace quon {
namespace animation_data_held_resources {

constexpr SAllocTag kListTag{kObjectSystemRequester, 0, nullptr};

struct SHeldResourceNode {
    CResourceHeader* entry = nullptr;
    SHeldResourceNode* next = nullptr;
};

// The list head lives in the record's word after the state word (0: empty).
std::atomic_ref<std::uint64_t> Head(CObjectRecord* record) { return std::atomic_ref<std::uint64_t>(record->reserved); }

SHeldResourceNode* First(const CObjectRecord* record) {
    auto& word = const_cast<std::uint64_t&>(record->reserved);
    // Acquire: pairs with the release of the push, so the node's fields are visible.
    return reinterpret_cast<SHeldResourceNode*>(std::atomic_ref<std::uint64_t>(word).load(std::memory_order_acquire));
}

} // namespace animation_data_held_resources

using namespace animation_data_held_resources;

bool BuildRecordResourceList(CObjectRecord* record, CQuonSystem* system, CResourceHeader* const* entries,
                             std::uint32_t count) {
    if (record == nullptr || system == nullptr || count == 0) return count == 0;
    jxgl::IMemoryAllocator* allocator = system->GetMainAllocator();
    if (allocator == nullptr || entries == nullptr) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (entries[i] == nullptr) return false;
    }
    // The new nodes in entry order: entries[0] ends up first on the list.
    SHeldResourceNode* first = nullptr;
    SHeldResourceNode* last = nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto* node = static_cast<SHeldResourceNode*>(allocator->Allocate(sizeof(SHeldResourceNode), kListTag));
        if (node == nullptr) {
            while (first != nullptr) {
                SHeldResourceNode* next = first->next;
                allocator->Free(first);
                first = next;
            }
            return false;
        }
        node->entry = entries[i];
        node->next = nullptr;
        (last != nullptr ? last->next : first) = node;
        last = node;
    }
    auto head = Head(record);
    std::uint64_t old = head.load(std::memory_order_relaxed);
    do {
        last->next = reinterpret_cast<SHeldResourceNode*>(old);
    } while (!head.compare_exchange_weak(old, reinterpret_cast<std::uint64_t>(first), std::memory_order_release,
                                         std::memory_order_relaxed));
    return true;
}

void FlushRecordResourceList(CObjectRecord* record, CQuonSystem* system) {
    if (record == nullptr || system == nullptr) return;
    auto head = Head(record);
    if (head.load(std::memory_order_relaxed) == 0) return;
    // Acquire: the nodes were published by the push's release.
    auto* node = reinterpret_cast<SHeldResourceNode*>(head.exchange(0, std::memory_order_acquire));
    jxgl::IMemoryAllocator* allocator = system->GetMainAllocator();
    while (node != nullptr) {
        SHeldResourceNode* next = node->next;
        ReleaseResourceRef(node->entry, system);
        if (allocator != nullptr) allocator->Free(node);
        node = next;
    }
}

bool AreRecordResourcesReady(CObjectRecord* record, CQuonSystem* system) {
    if (record == nullptr || system == nullptr) return false;
    for (SHeldResourceNode* node = First(record); node != nullptr; node = node->next) {
        if (GetResourceIfReady(node->entry, system) == nullptr) {
            if ((system->GetState() & kStateStopping) == 0) system->GetResourceManager().KickScheduler();
            return false;
        }
    }
    return true;
}

CResourceHeader* GetFirstRecordResource(const CObjectRecord* record) {
    if (record == nullptr) return nullptr;
    SHeldResourceNode* node = First(record);
    return node != nullptr ? node->entry : nullptr;
}

std::uint32_t GetRecordResourceCount(const CObjectRecord* record) {
    std::uint32_t count = 0;
    for (SHeldResourceNode* node = record != nullptr ? First(record) : nullptr; node != nullptr; node = node->next) ++count;
    return count;
}

CResourceHeader* GetRecordResourceAt(const CObjectRecord* record, std::uint32_t position) {
    for (SHeldResourceNode* node = record != nullptr ? First(record) : nullptr; node != nullptr; node = node->next) {
        if (position-- == 0) return node->entry;
    }
    return nullptr;
}

} // namespace quon

// Item lists and their pools (see item_list.h).

#include "engine/render/view/item_list.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/engine_primitives.h"
#include "engine/render/view/radix_sort.h"

#include <cstring>
#include <new>

namespace quon {

bool AppendViewItems(ViewItemList* list, std::uint32_t count, void** out) {
    bool all = true;
    jxgl::AcquireSpinLock(list->lock);
    for (std::uint32_t s = 0; s < list->streamCount; ++s) {
        SItemStream& stream = list->streams[s];
        const std::uint64_t bytes = std::uint64_t{count} * list->elementSizes[s];
        if (stream.base != nullptr && stream.fill + bytes <= stream.capacity) {
            out[s] = stream.base + stream.fill;
            stream.fill += bytes;
        } else {
            out[s] = nullptr;
            all = false;
        }
    }
    if (!all) {
        // The streams that fitted stay advanced: their elements become empty items.
        for (std::uint32_t s = 0; s < list->streamCount; ++s) {
            if (out[s] != nullptr) std::memset(out[s], 0, std::size_t{count} * list->elementSizes[s]);
        }
    }
    jxgl::ReleaseSpinLock(list->lock);
    return all;
}

namespace item_list {
void ResetLocked(ViewItemList* list) {
    for (std::uint32_t s = 0; s < list->streamCount; ++s) {
        list->streams[s].base = list->storedBase[s];
        list->streams[s].fill = 0;
        list->streams[s].capacity = list->storedBase[s] != nullptr ? list->storedCapacity[s] : 0;
    }
}
} // namespace item_list

void ResetItemList(ViewItemList* list) {
    jxgl::AcquireSpinLock(list->lock);
    item_list::ResetLocked(list);
    jxgl::ReleaseSpinLock(list->lock);
}

void ConfigureItemListPool(SItemListPool* pool, jxgl::IMemoryAllocator* allocator, std::uint32_t streamCount,
                           const std::uint32_t* elementSizes, std::uint32_t elementCount) {
    pool->allocator = allocator;
    pool->streamCount = streamCount > 4 ? 4 : streamCount;
    for (std::uint32_t s = 0; s < pool->streamCount; ++s) pool->elementSizes[s] = elementSizes[s];
    pool->elementCount = elementCount;
}

ViewItemList* GetItemList(SItemListPool* pool) {
    jxgl::AcquireSpinLock(pool->lock);
    ViewItemList* list = pool->freeChain;
    if (list != nullptr) {
        pool->freeChain = list->freeLink;
        list->freeLink = nullptr;
        ResetItemList(list);
    } else if (pool->allocator != nullptr) {
        const jxgl::SAllocTag tag{kViewRequester, 0, nullptr};
        void* memory = pool->allocator->Allocate(sizeof(ViewItemList), tag);
        if (memory != nullptr) {
            list = new (memory) ViewItemList;
            list->streamCount = pool->streamCount;
            for (std::uint32_t s = 0; s < pool->streamCount; ++s) {
                list->elementSizes[s] = pool->elementSizes[s];
                const std::uint64_t bytes = std::uint64_t{pool->elementCount} * pool->elementSizes[s];
                list->storedBase[s] = bytes != 0 ? static_cast<std::uint8_t*>(pool->allocator->Allocate(bytes, tag)) : nullptr;
                list->storedCapacity[s] = list->storedBase[s] != nullptr ? bytes : 0;
            }
            item_list::ResetLocked(list);
            list->chainLink = pool->allChain;
            pool->allChain = list;
            ++pool->created;
        }
    }
    jxgl::ReleaseSpinLock(pool->lock);
    return list;
}

void ResetItemListPool(SItemListPool* pool) {
    jxgl::AcquireSpinLock(pool->lock);
    pool->freeChain = pool->allChain;
    for (ViewItemList* list = pool->allChain; list != nullptr; list = list->chainLink) {
        list->freeLink = list->chainLink;
        ResetItemList(list);
    }
    jxgl::ReleaseSpinLock(pool->lock);
}

void ReleaseItemListPool(SItemListPool* pool) {
    ViewItemList* list = pool->allChain;
    while (list != nullptr) {
        ViewItemList* next = list->chainLink;
        for (std::uint32_t s = 0; s < list->streamCount; ++s) pool->allocator->Free(list->storedBase[s]);
        list->~ViewItemList();
        pool->allocator->Free(list);
        list = next;
    }
    pool->allChain = nullptr;
    pool->freeChain = nullptr;
    pool->created = 0;
}

} // namespace quon

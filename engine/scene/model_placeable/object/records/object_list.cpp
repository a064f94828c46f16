// The model's object lists.

#include "engine/scene/model_placeable/object/records/object_list.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"

#include <cstring>
#include <new>

namespace quon {

namespace object_list {
constexpr jxgl::SAllocTag kObjectListTag{kModelRequesterTag, 0, nullptr};
} // namespace object_list

using namespace object_list;

ObjectList* ObjectList::Create(jxgl::IMemoryAllocator* allocator) {
    void* memory = allocator != nullptr ? allocator->AllocateZeroed(sizeof(ObjectList), kObjectListTag) : nullptr;
    if (memory == nullptr) return nullptr;
    auto* list = new (memory) ObjectList();
    list->allocator = allocator;
    return list;
}

void ObjectList::Destroy(ObjectList* list, CTaskContext* context, CQuonSystem* system) {
    if (list == nullptr) return;
    list->ReleaseAll(context, system);
    jxgl::IMemoryAllocator* allocator = list->allocator;
    if (list->items != nullptr) allocator->Free(list->items);
    list->~ObjectList();
    allocator->Free(list);
}

bool ObjectList::InsertAt(std::uint32_t index, CObjectRecord* record) {
    if (record == nullptr) return false;
    if (index >= capacity) {
        const std::uint64_t grown = capacity + ((std::uint64_t{index} - capacity + 16) & ~std::uint64_t{15});
        if (grown > 0x10000000u) return false;
        void* memory = allocator->Reallocate(items, grown * sizeof(CObjectRecord*), kObjectListTag);
        if (memory == nullptr) return false;
        items = static_cast<CObjectRecord**>(memory);
        std::memset(items + capacity, 0, (grown - capacity) * sizeof(CObjectRecord*));
        capacity = static_cast<std::uint32_t>(grown);
    }
    if (items[index] != nullptr) return false;
    record->AddRef();
    items[index] = record;
    if (index + 1 > count) count = index + 1;
    return true;
}

bool ObjectList::AddFirstFree(CObjectRecord* record) {
    if (record == nullptr) return false;
    for (std::uint32_t i = 0; i < capacity; ++i) {
        if (items[i] == nullptr) return InsertAt(i, record);
    }
    return InsertAt(capacity, record);
}

bool ObjectList::AddUnique(CObjectRecord* record) {
    if (record == nullptr || IndexOf(record) >= 0) return false;
    return AddFirstFree(record);
}

std::int32_t ObjectList::IndexOf(const CObjectRecord* record) const {
    for (std::uint32_t i = count; i > 0; --i) {
        if (items[i - 1] == record) return static_cast<std::int32_t>(i - 1);
    }
    return -1;
}

void ObjectList::ClearAt(std::uint32_t index, CTaskContext* context, CQuonSystem* system) {
    if (index >= count || items[index] == nullptr) return;
    CObjectRecord* record = items[index];
    items[index] = nullptr;
    while (count > 0 && items[count - 1] == nullptr) --count;
    record->ReleaseResolved(context, system);
}

void ObjectList::ReleaseAll(CTaskContext* context, CQuonSystem* system) {
    const std::uint32_t n = count;
    count = 0;
    releaseRequest = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        CObjectRecord* record = items[i];
        items[i] = nullptr;
        if (record != nullptr) record->ReleaseResolved(context, system);
    }
}

} // namespace quon

// The array-list container type info (see array_list_type_info.h).

#include "engine/core/data/animation/array_list_type_info.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/task/list_container.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/object/type_path_hash.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace quon {
namespace array_list_type_info {

constexpr SAllocTag kContainerTag{kObjectSystemRequester, 0, nullptr};
// Hashes are looked up this many at a time from a local copy.
constexpr std::uint32_t kLookupChunk = 16;
constexpr std::uint32_t kDefaultLength = 16;

struct SListDescriptor {
    std::uint32_t typeCode;
    const char* name;
    const char* annotation;
};

const SListDescriptor kListDescriptors[] = {
    {MakeTypeCode(E_PropertyUInt32, 1), "ArrayMaxLength",
     "<Comment>Max number of array.</Comment><DefaultValues>\"16\"</DefaultValues><UnitCount>1</UnitCount>"},
    {MakeTypeCode(E_PropertyUInt32, 1), "ArrayExtendLength",
     "<Comment>Extend number per one extend.</Comment><DefaultValues>\"16\"</DefaultValues><UnitCount>1</UnitCount>"},
    {MakeTypeCode(E_PropertyUInt32, 0), "NodeObjectNameHashArray",
     "<Comment>Array of node object name hash.</Comment><Type Optional=\"FALSE\" Shared=\"TRUE\" "
     "QueryCondition=\"\">TypeInfo::Object</Type><UnitCount>1</UnitCount>"},
};
constexpr std::uint32_t kDescriptorCount = 3;

// Gives back what a failed creation took: the element references and the array.
void UndoElements(CObjectRecord** elements, std::uint32_t stored, jxgl::IMemoryAllocator* allocator,
                  CTaskContext* context, CQuonSystem* system) {
    for (std::uint32_t i = 0; i < stored; ++i) ReleasePackedObjectRef(elements[i], context, system);
    if (elements != nullptr) allocator->Free(elements);
}

bool FailCreation(CObjectRecord* record, CQuonSystem* system, const char* why) {
    jxgl::DebugPrintf("array list container not created: %s\n", why);
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
    return false;
}

} // namespace array_list_type_info

using namespace array_list_type_info;

jxgl::IMemoryAllocator* IFennicSystemObjectTypeInfo::GetInstanceAllocator(CQuonSystem* system) {
    if (system == nullptr) return nullptr;
    jxgl::IMemoryAllocator* allocator = system->GetRenderStateAllocator();
    return allocator != nullptr ? allocator : system->GetMainAllocator();
}

template <class O, std::uint32_t H, class B, std::uint32_t P>
std::uint32_t CTemplateArrayListContainerObjectTypeInfo<O, H, B, P>::GetDescriptors(PropertyDescriptor* out,
                                                                                    std::uint32_t maxCount,
                                                                                    std::uint32_t first) {
    std::uint32_t written = 0;
    for (std::uint32_t i = first; i < kDescriptorCount && written < maxCount; ++i, ++written) {
        const SListDescriptor& text = kListDescriptors[i];
        MakePropertyDescriptor(&out[written], TypePathHash(text.name), &text.name, TypeCodeElementType(text.typeCode),
                               TypeCodeCount(text.typeCode), &text.annotation);
    }
    return written;
}

template <class O, std::uint32_t H, class B, std::uint32_t P>
const char** CTemplateArrayListContainerObjectTypeInfo<O, H, B, P>::GetName(const char** out) {
    *out = "Array";
    return out;
}

template <class O, std::uint32_t H, class B, std::uint32_t P>
bool CTemplateArrayListContainerObjectTypeInfo<O, H, B, P>::Create(CTaskContext* context, CQuonSystem* system,
                                                                   CObjectRecord* record,
                                                                   const PropertyValueList* values) {
    std::uint32_t maxLength = kDefaultLength;
    std::uint32_t extendLength = kDefaultLength;
    void* const destinations[2] = {&maxLength, &extendLength};
    const std::uint32_t sizes[2] = {4, 4};
    this->CopyPropertyValues(destinations, sizes, 2, values);

    const PropertyValue* names = FindPropertyValue(values, TypePathHash(kListDescriptors[2].name), E_PropertyUInt32);
    const std::uint32_t nameCount = names != nullptr && names->data != nullptr ? TypeCodeCount(names->typeCode) : 0;
    const std::uint32_t capacity = std::max(maxLength, nameCount);

    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    if (allocator == nullptr) return FailCreation(record, system, "no allocator for the record's memory kind");
    CObjectRecord** elements = nullptr;
    if (capacity != 0) {
        elements = static_cast<CObjectRecord**>(allocator->Allocate(std::uint64_t{capacity} * sizeof(CObjectRecord*),
                                                                    kContainerTag));
        if (elements == nullptr) return FailCreation(record, system, "no memory for the element array");
    }

    // Named objects in order; names no object carries are dropped, so the elements stay packed.
    std::uint32_t stored = 0;
    const auto* hashes = static_cast<const std::uint8_t*>(names != nullptr ? names->data : nullptr);
    for (std::uint32_t done = 0; done < nameCount;) {
        std::uint32_t chunk[kLookupChunk];
        const std::uint32_t n = std::min(kLookupChunk, nameCount - done);
        std::memcpy(chunk, hashes + std::size_t{done} * 4, std::size_t{n} * 4);
        for (std::uint32_t i = 0; i < n; ++i) {
            CObjectHandle* handle = system->FindObject(context, chunk[i]);
            if (handle == nullptr) continue;
            CObjectRecord* element = GetHandleTarget(handle);
            if (element != nullptr && AddPackedObjectRef(element)) elements[stored++] = element;
            ReleaseObjectHandle(handle, context, system);
        }
        done += n;
    }

    void* memory = allocator->Allocate(sizeof(O), kContainerTag);
    if (memory == nullptr) {
        UndoElements(elements, stored, allocator, context, system);
        return FailCreation(record, system, "no memory for the container");
    }
    record->instance = new (memory) O(elements, capacity, stored, extendLength, allocator);
    SetPendingSetupSteps(record->state, 0, 1);
    return true;
}

template <class O, std::uint32_t H, class B, std::uint32_t P>
void CTemplateArrayListContainerObjectTypeInfo<O, H, B, P>::Destroy(CTaskContext* context, CQuonSystem* system,
                                                                    CObjectRecord* record) {
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    if (auto* container = static_cast<O*>(record->instance)) {
        container->Clear(context, system);
        container->~O();
        if (allocator != nullptr) allocator->Free(container);
    }
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
}

template <class O, std::uint32_t H, class B, std::uint32_t P>
bool CTemplateArrayListContainerObjectTypeInfo<O, H, B, P>::ProceedSetup(CTaskContext* context, CQuonSystem* system,
                                                                         CObjectRecord* record, std::uint32_t* step,
                                                                         std::uint8_t* /*failed*/) {
    if (*step != 0) return *step == 1;
    auto* container = static_cast<O*>(record->instance);
    bool ready = true;
    const std::uint32_t count = container != nullptr ? container->Count() : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Every element is polled even after one is not ready, so all make progress.
        CObjectRecord* element = container->AtLocked(i);
        if (element != nullptr && !element->ProceedSetup(context, system)) ready = false;
    }
    if (!ready) return false;
    *step = 1;
    return true;
}

template class CTemplateArrayListContainerObjectTypeInfo<CArrayListContainerObject, kArrayListContainerTypeHash,
                                                         IFennicSystemObjectTypeInfo, kListContainerFolderTypeHash>;

CArrayListContainerObjectTypeInfo* GetArrayListContainerObjectTypeInfo() {
    static CArrayListContainerObjectTypeInfo s_type;
    return &s_type;
}

} // namespace quon

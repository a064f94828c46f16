// Object-system operations (see property_ops.h).

#include "engine/core/object_ops/property_ops.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/core/system/quon_system.h"

#include <cstring>

namespace quon {

std::int64_t FindSortedHashIndex(const std::uint32_t* keys, std::uint32_t count, std::uint32_t key) {
    if (keys == nullptr) return -1;
    std::uint32_t first = 0;
    while (count >= 5) {
        const std::uint32_t middle = count >> 1;
        const std::uint32_t middleKey = keys[first + middle];
        if (middleKey == key) return first + middle;
        if (middleKey > key) {
            count = middle;
        } else {
            first += middle + 1;
            count -= middle + 1;
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (keys[first + i] == key) return first + i;
    }
    return -1;
}

const PropertyDescriptor* FindPropertyEntry(const CObjectRecord* record, std::uint32_t nameHash) {
    if (record == nullptr || record->propertyIndex == nullptr) return nullptr;
    const SRecordPropertyIndex& index = *record->propertyIndex;
    const PropertyDescriptor* const* entry = FindSortedHashEntry(index.descriptors, index.keys, index.count, nameHash);
    return entry != nullptr ? *entry : nullptr;
}

namespace property_ops {

/// The address of 32-bit element `element` of the property, or null where the accessors refuse.
void* ElementAddress(const CObjectRecord* record, const PropertyDescriptor* entry, std::uint32_t element) {
    if (record == nullptr || entry == nullptr || element >= TypeCodeCount(entry->typeCode)) return nullptr;
    auto* base = static_cast<std::uint8_t*>(record->GetPropertyAddress(*entry));
    return base != nullptr ? base + std::uint64_t{element} * 4 : nullptr;
}

} // namespace property_ops

bool SetPropertyFloat(CObjectRecord* record, const PropertyDescriptor* entry, std::uint32_t element, float value) {
    void* at = property_ops::ElementAddress(record, entry, element);
    if (at == nullptr) return false;
    std::memcpy(at, &value, 4);
    return true;
}

float GetPropertyFloat(const CObjectRecord* record, const PropertyDescriptor* entry, std::uint32_t element) {
    const void* at = property_ops::ElementAddress(record, entry, element);
    float value = 0.0f;
    if (at != nullptr) std::memcpy(&value, at, 4);
    return value;
}

bool SetPropertyWord(CObjectRecord* record, const PropertyDescriptor* entry, std::uint32_t element,
                     std::uint32_t value) {
    void* at = property_ops::ElementAddress(record, entry, element);
    if (at == nullptr) return false;
    std::memcpy(at, &value, 4);
    return true;
}

std::uint32_t GetPropertyWord(const CObjectRecord* record, const PropertyDescriptor* entry, std::uint32_t element) {
    const void* at = property_ops::ElementAddress(record, entry, element);
    std::uint32_t value = 0;
    if (at != nullptr) std::memcpy(&value, at, 4);
    return value;
}

bool IsDerivedFromSoundActiveHandles(ITypeInfo* type, CQuonSystem* system) {
    return IsDerivedFromType(type, system, kSoundActiveHandlesTypeHash);
}

bool IsSoundActiveHandlesType(ITypeInfo* type, CQuonSystem* system) {
    return type != nullptr && (type->GetHash() == kSoundActiveHandlesTypeHash || IsDerivedFromSoundActiveHandles(type, system));
}

bool IsDerivedFromParallelLight(ITypeInfo* type, CQuonSystem* system) {
    return IsDerivedFromType(type, system, kParallelLightTypeHash);
}

} // namespace quon

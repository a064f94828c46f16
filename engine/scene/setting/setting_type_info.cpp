// The shared part of the application setting object types (see setting_type_info.h).

#include "engine/scene/setting/setting_type_info.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/scene/setting/property_table.h"

#include <cstring>

namespace quon {

std::uint32_t SSettingArray::Word(std::uint32_t index) const {
    if (data == nullptr || index >= count) return 0;
    const std::uint8_t* element = data + std::size_t{index} * elementSize;
    switch (elementSize) {
    case 1: return element[0];
    case 2: {
        std::uint16_t value;
        std::memcpy(&value, element, 2);
        return value;
    }
    default: {
        std::uint32_t value = 0;
        std::memcpy(&value, element, elementSize < 4 ? elementSize : 4);
        return value;
    }
    }
}

std::size_t CSettingBlockLayout::Reserve(std::size_t bytes, std::size_t alignment) {
    const std::size_t offset = (m_size + alignment - 1) & ~(alignment - 1);
    m_size = offset + bytes;
    return offset;
}

void BuildNameTable(const SSettingArray& names, char* textBytes, const char** table, std::uint32_t count) {
    const std::uint32_t bytes = names.data != nullptr ? names.count : 0;
    if (bytes != 0) std::memcpy(textBytes, names.data, bytes);
    textBytes[bytes] = '\0';  // the last text ends inside the block even when the data did not end it
    std::uint32_t at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        table[i] = textBytes + at;  // at == bytes: the final NUL, an empty text
        if (at < bytes) {
            while (at < bytes && textBytes[at] != '\0') ++at;
            if (at < bytes) ++at;
        }
    }
}

CSettingTypeInfo::CSettingTypeInfo(const char* name, std::uint32_t hash, std::uint32_t baseHash,
                                   std::span<const SSettingProperty> properties)
    : m_name(name), m_hash(hash), m_baseHash(baseHash), m_properties(properties) {}

std::uint32_t CSettingTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) {
    return WritePropertyTable(m_properties, out, maxCount, first);
}

const char** CSettingTypeInfo::GetName(const char** out) {
    *out = m_name;
    return out;
}

SSettingArray CSettingTypeInfo::ReadArray(const PropertyValueList* values, std::uint32_t index) const {
    SSettingArray array;
    if (index >= m_properties.size()) return array;
    const SSettingProperty& property = m_properties[index];
    const PropertyValue* value =
        FindPropertyValue(values, TypePathHash(property.name), TypeCodeElementType(property.typeCode));
    if (value == nullptr) return array;
    array.present = true;
    array.elementSize = GetPropertyElementSize(value->typeCode);
    array.count = TypeCodeCount(value->typeCode);
    array.data = static_cast<const std::uint8_t*>(value->data);
    if (array.data == nullptr || array.elementSize == 0) array.count = 0;
    return array;
}

std::uint32_t CSettingTypeInfo::ReadWord(const PropertyValueList* values, std::uint32_t index,
                                         std::uint32_t fallback) const {
    std::uint32_t word = fallback;
    if (index >= m_properties.size() || values == nullptr || values->values == nullptr) return word;
    const SSettingProperty& property = m_properties[index];
    const std::uint32_t nameHash = TypePathHash(property.name);
    for (std::uint32_t i = 0; i < values->count; ++i) {
        const PropertyValue& value = values->values[i];
        if (value.typeCode == property.typeCode && value.nameHash == nameHash && value.data != nullptr) {
            std::memcpy(&word, value.data, sizeof(word));
            break;
        }
    }
    return word;
}

void* CSettingTypeInfo::AllocateBlock(CQuonSystem* system, const CObjectRecord* record, std::size_t bytes,
                                      std::size_t alignment) {
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    if (allocator == nullptr) return nullptr;
    return allocator->AllocateAligned(bytes, alignment, SAllocTag{kSettingRequester, 0, nullptr});
}

void CSettingTypeInfo::FreeBlock(CQuonSystem* system, const CObjectRecord* record, void* block) {
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    if (allocator != nullptr && block != nullptr) allocator->Free(block);
}

bool CSettingTypeInfo::FinishCreate(CObjectRecord* record, void* instance, std::uint32_t stepsLeft) {
    record->instance = instance;
    const std::uint32_t leftMask = ((1u << (stepsLeft > 8 ? 8 : stepsLeft)) - 1u) << CObjectRecord::kStepShift;
    const std::uint32_t done = CObjectRecord::kStepMask & ~leftMask;
    std::uint32_t state = record->state.load(std::memory_order_acquire);
    while (!record->state.compare_exchange_weak(state, (state & ~CObjectRecord::kStepMask) | done,
                                                std::memory_order_acq_rel)) {
    }
    return true;
}

void* CSettingTypeInfo::RecordInstance(const CObjectRecord* record) { return record->instance; }

void CSettingTypeInfo::ClearInstance(CObjectRecord* record) { record->instance = nullptr; }

bool CSettingTypeInfo::FailCreate(CObjectRecord* record, const char* typeName, const char* reason) {
    jxgl::DebugPrintf("%s: not created: %s\n", typeName, reason);
    record->instance = nullptr;
    return false;
}

} // namespace quon

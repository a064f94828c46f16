// Base behaviour of the type-info interfaces, the element type table, value lookups, type
// path hashes through the registry and the derivation tests.

#include "engine/core/object/type_info.h"

#include "engine/core/object/object_container_types.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/system/quon_system.h"

#include <cstring>

namespace quon {

namespace {

struct SElementType {
    std::uint8_t size;
    std::uint8_t alignment;
    std::uint8_t components;
    std::uint8_t scriptKind;
};

// Indexed by bits 24..27 of a type code; 14 is the unset marker, 15 is not in use.
constexpr SElementType kElementTypes[16] = {
    {1, 1, 1, 2},   {1, 1, 1, 2},  {2, 2, 1, 2}, {2, 2, 1, 2}, {4, 4, 1, 2}, {4, 4, 1, 0},
    {8, 8, 1, 0},   {8, 8, 1, 0},  {4, 4, 1, 3}, {8, 8, 1, 0}, {16, 16, 4, 0}, {64, 16, 16, 0},
    {8, 4, 2, 0},   {12, 4, 3, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
};

constexpr SAllocTag kTypeTag{kObjectSystemRequester, 0, nullptr};

const char* const kEmptyText = "";

} // namespace

std::uint32_t GetPropertyElementSize(std::uint32_t typeCode) {
    return kElementTypes[TypeCodeElementType(typeCode)].size;
}
std::uint32_t GetPropertyElementAlignment(std::uint32_t typeCode) {
    return kElementTypes[TypeCodeElementType(typeCode)].alignment;
}
std::uint32_t GetPropertyComponentCount(std::uint32_t typeCode) {
    return kElementTypes[TypeCodeElementType(typeCode)].components;
}
std::uint32_t GetPropertyScriptKind(std::uint32_t typeCode) {
    return kElementTypes[TypeCodeElementType(typeCode)].scriptKind;
}
std::uint32_t GetPropertyValueSize(std::uint32_t typeCode) {
    return TypeCodeCount(typeCode) * GetPropertyElementSize(typeCode);
}

const PropertyValue* FindPropertyValue(const PropertyValueList* list, std::uint32_t nameHash,
                                       std::uint32_t elementType) {
    if (list == nullptr || list->values == nullptr) return nullptr;
    for (std::uint32_t i = 0; i < list->count; ++i) {
        const PropertyValue& value = list->values[i];
        if (value.nameHash == nameHash && TypeCodeElementType(value.typeCode) == elementType) return &value;
    }
    return nullptr;
}

bool ITypeInfo::Attach(CQuonSystem* /*system*/) { return true; }

void ITypeInfo::Detach(CQuonSystem* /*system*/) {}

bool ITypeInfo::FindDescriptor(std::uint32_t nameHash, PropertyDescriptor* out) {
    for (std::uint32_t i = 0;; ++i) {
        if (GetDescriptors(out, 1, i) == 0) return false;
        if (out->nameHash == nameHash) return true;
    }
}

const char** ITypeInfo::GetDescription(const char** out) {
    *out = kEmptyText;
    return out;
}

bool ITypeInfo::IsNullType() { return false; }

jxgl::IMemoryAllocator* ITypeInfo::GetInstanceAllocator(CQuonSystem* system) {
    return system->GetMainAllocator();
}

jxgl::IMemoryAllocator* ITypeInfo::GetScratchAllocator(CQuonSystem* system) {
    return system->GetSecondAllocator();
}

jxgl::IMemoryAllocator* ITypeInfo::GetInstanceAllocator2(CQuonSystem* /*system*/) { return nullptr; }

jxgl::IMemoryAllocator* ITypeInfo::GetScratchAllocator2(CQuonSystem* /*system*/) { return nullptr; }

bool IResourceTypeInfo::ResourceQuery() { return false; }

bool IObjectTypeInfo::CreateWithArgument(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                         const PropertyValueList* values, std::uint64_t /*argument*/) {
    return Create(context, system, record, values);
}

CObjectRecord* IObjectTypeInfo::CloneObject(CTaskContext* /*context*/, CQuonSystem* /*system*/,
                                            CObjectRecord* /*record*/) {
    return nullptr;
}

std::uint32_t IObjectTypeInfo::CopyPropertyValues(void* const* destinations, const std::uint32_t* sizes,
                                                  std::uint32_t count, const PropertyValueList* values) {
    std::uint32_t copies = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        PropertyDescriptor descriptor;
        if (GetDescriptors(&descriptor, 1, i) == 0) break;
        if (destinations[i] == nullptr || sizes[i] == 0 || GetPropertyValueSize(descriptor.typeCode) == 0 ||
            values == nullptr || values->count == 0 || values->values == nullptr) {
            continue;
        }
        for (std::uint32_t v = 0; v < values->count; ++v) {
            const PropertyValue& value = values->values[v];
            if (value.typeCode == descriptor.typeCode && value.nameHash == descriptor.nameHash) {
                std::memcpy(destinations[i], value.data, sizes[i]);
                ++copies;
                break;
            }
        }
    }
    return copies;
}

bool AppendTypePathHash(ITypeInfo* type, CQuonSystem* system, STypePathHashState& state) {
    if (type->GetParentCount() != 0) {
        ITypeInfo* parent = system->FindTypeInfo(type->GetParentHash(0));
        if (parent == nullptr || !AppendTypePathHash(parent, system, state)) return false;
        AppendTypePathHash(state, "::");
    }
    const char* name = nullptr;
    type->GetName(&name);
    AppendTypePathHash(state, name != nullptr ? name : "");
    return true;
}

std::uint32_t ComputeTypePathHash(ITypeInfo* type, CQuonSystem* system) {
    STypePathHashState state;
    return AppendTypePathHash(type, system, state) ? state.hash : 0u;
}

bool IsDerivedFromType(ITypeInfo* type, CQuonSystem* system, std::uint32_t ancestor) {
    // The one bounded walk every derivation test shares (object_container_types.cpp).
    return IsDerivedFromType(type, static_cast<const CQuonSystem*>(system), ancestor);
}

bool IsDerivedFromObjectType(ITypeInfo* type, CQuonSystem* system) {
    return IsDerivedFromType(type, system, kObjectTypeHash);
}

bool IsDerivedFromTypeHashC4B9B28D(ITypeInfo* type, CQuonSystem* system) {
    return IsDerivedFromType(type, system, kModelWorldPQTypeHash);
}

bool IsDerivedFromTypeHashE736B039(ITypeInfo* type, CQuonSystem* system) {
    return IsDerivedFromType(type, system, kEffectWorldPQTypeHash);
}

bool BuildDescriptorIndex(ITypeInfo* type, CDescriptorIndex& index, CQuonSystem* system) {
    FreeDescriptorIndex(index, system);
    std::uint32_t count = 0;
    PropertyDescriptor descriptor;
    while (type->GetDescriptors(&descriptor, 1, count) != 0) ++count;

    HashIndexSetup(index.index, 64, sizeof(std::uint32_t));
    const std::uint64_t bytes = HashIndexSizeFor(index.index, count);
    jxgl::IMemoryAllocator* allocator = system->GetMainAllocator();
    index.memory = allocator != nullptr ? allocator->AllocateAligned(bytes, index.index.blockSize, kTypeTag) : nullptr;
    if (index.memory == nullptr) {
        HashIndexSetup(index.index, 64, sizeof(std::uint32_t));
        return false;
    }
    HashIndexInit(index.index, count, index.memory, bytes);
    for (std::uint32_t j = 0; j < count; ++j) {
        type->GetDescriptors(&descriptor, 1, j);
        HashIndexAppend(index.index, descriptor.nameHash);
    }
    HashIndexBuild(index.index);
    for (std::uint32_t j = 0; j < count; ++j) {
        type->GetDescriptors(&descriptor, 1, j);
        const std::uint32_t rank = HashIndexFind(index.index, descriptor.nameHash);
        if (rank < index.index.count) *static_cast<std::uint32_t*>(HashIndexItem(index.index, rank)) = j;
    }
    return true;
}

void FreeDescriptorIndex(CDescriptorIndex& index, CQuonSystem* system) {
    if (index.memory != nullptr && system != nullptr && system->GetMainAllocator() != nullptr) {
        system->GetMainAllocator()->Free(index.memory);
    }
    index.memory = nullptr;
    HashIndexSetup(index.index, 64, sizeof(std::uint32_t));
}

bool FindDescriptorByHash(ITypeInfo* type, const CDescriptorIndex& index, std::uint32_t nameHash,
                          PropertyDescriptor* out) {
    const std::uint32_t rank = HashIndexFind(index.index, nameHash);
    if (rank >= index.index.count) return false;
    const std::uint32_t number = *static_cast<const std::uint32_t*>(HashIndexItem(index.index, rank));
    return type->GetDescriptors(out, 1, number) == 1;
}

} // namespace quon

#pragma once
// The answers most object types give alike: a fixed hash, exactly one parent, no properties
// laid out inside the instance and no current values to read back. A type derives from
//
//   class CFolderTypeInfo final : public TObjectTypeInfoBase<0x63026395u, kObjectTypeHash, true> { ... };
//
// and writes only what is its own (descriptors, name, creation, destruction, set-up); it can
// still override any of the shared answers. The base adds no data and no virtual slot, so
// the interface's slot order is the one IObjectTypeInfo fixes.

#include "engine/core/object/type_info.h"

#include <cstdint>

namespace quon {

/// Object type `Hash` whose one parent is `ParentHash`; RecordHook answers `RecordHookAnswer`.
/// `Base` is IObjectTypeInfo or a class over it that answers other slots for a family of types.
template <std::uint32_t Hash, std::uint32_t ParentHash, bool RecordHookAnswer, class Base = IObjectTypeInfo>
class TObjectTypeInfoBase : public Base {
public:
    /// The type's hash.
    static constexpr std::uint32_t kHash = Hash;
    /// The hash of its only parent.
    static constexpr std::uint32_t kParentHash = ParentHash;

    std::uint32_t GetHash() override { return Hash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? ParentHash : 0; }
    bool RecordHook(CObjectRecord*, CQuonSystem*) override { return RecordHookAnswer; }
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    bool ReadPropertyValue(CObjectRecord*, std::uint32_t, PropertyValueList*) override { return false; }
};

/// The allocator a type's instances of memory kind `memoryKind` come from: the second
/// instance allocator for kind 2, the first for any other (either may be null).
inline jxgl::IMemoryAllocator* GetTypeAllocatorOfKind(ITypeInfo* type, CQuonSystem* system,
                                                      std::uint32_t memoryKind) {
    return memoryKind == 2 ? type->GetInstanceAllocator2(system) : type->GetInstanceAllocator(system);
}

/// The first descriptor's value in `values` as one 32-bit word (0 when the list has none),
/// copied the way CopyPropertyValues copies.
inline std::uint32_t CopyFirstWordValue(IObjectTypeInfo* type, const PropertyValueList* values) {
    std::uint32_t word = 0;
    void* destination = &word;
    const std::uint32_t size = sizeof(word);
    type->CopyPropertyValues(&destination, &size, 1, values);
    return word;
}

} // namespace quon

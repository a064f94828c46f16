#pragma once
// What the application setting object types share: the type info answers of the family
// (descriptors from a fixed table, one base, no instance layout, creation again forwards to
// creation), reading array and name-array properties from a creation's values, laying a
// setting's tables out in one block, and finishing a create with the type's set-up steps.
//
//   class CMySettingTypeInfo final : public quon::CSettingTypeInfo {
//   public:
//       CMySettingTypeInfo() : CSettingTypeInfo("MySetting", hash, kObjectTypeHash, kProperties) {}
//       bool Create(...) override {
//           quon::SSettingArray keys = ReadArray(values, 0);     // by descriptor index
//           quon::CSettingBlockLayout layout;                    // sizes, then the block
//           ...
//           return FinishCreate(record, instance, 0);            // no set-up steps left
//       }
//   };
//
// Arrays are read safely: an element index at or past the value's count reads 0, a name
// text past the texts present reads "", and the copied texts always end in a NUL inside
// the block.

#include "engine/core/object/type_info.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quon {

/// Type codes of setting properties.
inline constexpr std::uint32_t kSettingU32 = 0x05000001u;        ///< one u32
inline constexpr std::uint32_t kSettingU32Array = 0x05000000u;   ///< a u32 array (count in the value)
inline constexpr std::uint32_t kSettingNameArray = 0x01000000u;  ///< NUL-terminated texts, one after another
inline constexpr std::uint32_t kSettingVector3 = 0x08000003u;    ///< three f32
/// The allocation requester of setting instances.
inline constexpr std::uint32_t kSettingRequester = 12393;

/// One row of a setting type's property table.
struct SSettingProperty {
    const char* name = nullptr;
    std::uint32_t typeCode = kSettingU32;
};

/// An array property as a creation's values give it.
struct SSettingArray {
    const std::uint8_t* data = nullptr;
    std::uint32_t count = 0;        ///< elements (bytes for a name array)
    std::uint32_t elementSize = 0;  ///< from the value's own type code
    bool present = false;

    /// Element `index` as a u32 (read with the element size; 0 past the count).
    std::uint32_t Word(std::uint32_t index) const;
    /// Elements 0 .. count-1 as u32 into `out` (0 past the array's own count).
    void CopyWords(std::uint32_t* out, std::uint32_t count) const {
        for (std::uint32_t i = 0; i < count; ++i) out[i] = Word(i);
    }
};

/// Lays a setting block out: reserve every part first, then allocate Size() bytes and
/// take each part's address from the block.
class CSettingBlockLayout {
public:
    /// Reserves `bytes` at an `alignment` boundary; answers the part's offset.
    std::size_t Reserve(std::size_t bytes, std::size_t alignment);
    /// Bytes of the whole block.
    std::size_t Size() const { return m_size; }

private:
    std::size_t m_size = 0;
};

/// A setting block being laid out and filled: the header at offset 0 and tables behind it.
class CSettingTableBlock {
public:
    CSettingTableBlock(std::size_t headerSize, std::size_t headerAlignment) {
        m_layout.Reserve(headerSize, headerAlignment);
    }
    /// Reserves a table of `count` words; answers its offset.
    std::size_t Words(std::uint32_t count) { return m_layout.Reserve(sizeof(std::uint32_t) * count, 4); }
    std::size_t Pointers(std::uint32_t count) { return m_layout.Reserve(sizeof(void*) * count, 8); }
    std::size_t Bytes(std::size_t count, std::size_t alignment = 1) { return m_layout.Reserve(count, alignment); }
    std::size_t Size() const { return m_layout.Size(); }
    /// The table at `offset` of `block`, or none for an empty one.
    template <typename T>
    static T* At(std::uint8_t* block, std::size_t offset, std::uint32_t count) {
        return count != 0 ? reinterpret_cast<T*>(block + offset) : nullptr;
    }
    /// A copy of `from`'s first `count` words at `offset` (none for count 0).
    static const std::uint32_t* Copy(std::uint8_t* block, std::size_t offset, const SSettingArray& from,
                                     std::uint32_t count) {
        std::uint32_t* table = At<std::uint32_t>(block, offset, count);
        if (table != nullptr) from.CopyWords(table, count);
        return table;
    }

private:
    CSettingBlockLayout m_layout;
};

/// Copies the texts of a name array into `textBytes` (name.count + 1 bytes) and points
/// `table[i]` (count entries) at the i-th text; entries past the texts present point at the
/// block's final NUL, an empty text.
void BuildNameTable(const SSettingArray& names, char* textBytes, const char** table, std::uint32_t count);

/// The family's type info: table-driven descriptors and the constant answers.
class CSettingTypeInfo : public IObjectTypeInfo {
public:
    CSettingTypeInfo(const char* name, std::uint32_t hash, std::uint32_t baseHash,
                     std::span<const SSettingProperty> properties);

    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override { return m_hash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? m_baseHash : 0; }
    bool RecordHook(CObjectRecord*, CQuonSystem*) override { return true; }
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    /// Types without set-up steps are ready at once.
    bool ProceedSetup(CTaskContext*, CQuonSystem*, CObjectRecord*, std::uint32_t* step, std::uint8_t*) override {
        *step = 8;
        return true;
    }
    bool ReadPropertyValue(CObjectRecord*, std::uint32_t, PropertyValueList*) override { return false; }

    /// The property table.
    std::span<const SSettingProperty> Properties() const { return m_properties; }

protected:
    /// The array value of descriptor `index` (absent: count 0, not present).
    SSettingArray ReadArray(const PropertyValueList* values, std::uint32_t index) const;
    /// The u32 scalar of descriptor `index`, or `fallback` when no value has its exact type code.
    std::uint32_t ReadWord(const PropertyValueList* values, std::uint32_t index, std::uint32_t fallback = 0) const;
    /// `bytes` from the allocator of the record's memory kind, or none.
    void* AllocateBlock(CQuonSystem* system, const CObjectRecord* record, std::size_t bytes, std::size_t alignment);
    /// Returns a block to the allocator of the record's memory kind.
    void FreeBlock(CQuonSystem* system, const CObjectRecord* record, void* block);
    /// Stores the instance and marks every set-up step done but the first `stepsLeft`.
    static bool FinishCreate(CObjectRecord* record, void* instance, std::uint32_t stepsLeft);
    /// Destroys a setting instance of type Instance that holds no references and frees its block.
    template <typename Instance>
    void DestroyPlain(CQuonSystem* system, CObjectRecord* record) {
        auto* setting = static_cast<Instance*>(RecordInstance(record));
        if (setting == nullptr) return;
        setting->~Instance();
        FreeBlock(system, record, setting);
        ClearInstance(record);
    }
    /// The record's instance, and clearing it (for the template above).
    static void* RecordInstance(const CObjectRecord* record);
    static void ClearInstance(CObjectRecord* record);
    /// Clears the instance of a failed create; answers false.
    static bool FailCreate(CObjectRecord* record, const char* typeName, const char* reason);

private:
    const char* m_name;
    std::uint32_t m_hash;
    std::uint32_t m_baseHash;
    std::span<const SSettingProperty> m_properties;
};

} // namespace quon

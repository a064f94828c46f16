#pragma once
// Texture bind tables: a loaded table from texture number to texture name hash, in its
// binary form ({u32 key, u32 value} records, no header) or its CSV form (rows {number,
// name}, the name hashed), searched through a sorted index; and the small accessors of
// loaded resource data that texture objects use (first member, typed value, the static
// texture kind test).
//
//   quon::STextureBindTable* table = quon::LoadTextureBindTableCsv(stream, allocator);
//   std::uint32_t nameHash = quon::FindIntByHash(table, 3);   // 0: no row 3
//   quon::ReleaseTextureBindTable(table, allocator);

#include "engine/scene/setting/sorted_lookup.h"

#include <cstdint>

namespace jxgl {
class IInputStream;
class IMemoryAllocator;
}

namespace quon {

class CQuonSystem;
class ITypeInfo;
struct SCsvFileData;

/// A loaded texture bind table: one block from the loading allocator holding this head, the
/// sorted keys and their values. The CSV form keeps its text (freed with the table).
struct STextureBindTable {
    const void* operations = nullptr;  ///< the table's operation table (none here)
    SSortedIndex index;                ///< keys unsigned ascending, equal keys by value
    SCsvFileData* csvText = nullptr;   ///< CSV form only
};

/// Binary form: length / 8 records {u32 key, u32 value}; a tail under 8 bytes is ignored and
/// an empty stream gives an empty table. Null when memory is short.
STextureBindTable* LoadTextureBindTableBinary(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator);
/// CSV form: data rows {decimal texture number, texture name}; rows whose first cell is
/// empty or starts with ';' and rows without a second cell are skipped. No data row gives
/// an empty table. Null when memory is short.
STextureBindTable* LoadTextureBindTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator);
/// Frees a table of either form (null: nothing).
void ReleaseTextureBindTable(STextureBindTable* table, jxgl::IMemoryAllocator* allocator);

/// The value stored for `key` (linear search under 5 entries, else binary); 0 when absent.
std::uint32_t FindIntByHash(const STextureBindTable* table, std::uint32_t key);

/// The first pointer-sized member of loaded resource data (null data: null).
void* GetFirstMember(const void* data);

/// A loaded typed value: its type code and, for code 20, the object it holds.
struct STypedValue {
    std::uint32_t typeCode = 0;
    std::uint32_t reserved = 0;
    void* object = nullptr;
};
/// The type code of a typed value that holds an object.
inline constexpr std::uint32_t kTypedValueObjectCode = 20;
/// The object a loaded typed value holds; null for another type code or null data.
void* GetTypedValuePointer(const void* data);

/// Whether the type is, or derives from, TypeInfo::Object::Render::Texture::Static.
bool IsKindOfTypeFF7DBFD4(ITypeInfo* type, CQuonSystem* system);

} // namespace quon

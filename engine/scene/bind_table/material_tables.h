#pragma once
// The two material CSV tables that are not bind tables: the G-buffer material id table (four
// small numbers per row, read by the view's material-id table) and the ground material type
// table (groups of four name hashes keyed by a group name hash, looked up by the model
// placeable components through the process-wide current table).
//
//   quon::SGroundMaterialTypeTable* table = quon::LoadGroundMaterialTypeTableCsv(stream, allocator, scratch);
//   const quon::SGroundMaterialGroup* group = quon::FindGroundMaterialGroup(
//       quon::GetCurrentGroundMaterialTypeTable(), groupHash);
//   quon::ReleaseGroundMaterialTypeTable(table, allocator);   // no longer current
//
// Both answer null on a missing text, no data row, no memory or (ground table) a group row
// without its four value cells, more groups than declared or more rows in a group than its
// capacity.

#include <cstdint>

namespace jxgl {
class IInputStream;
class IMemoryAllocator;
}

namespace quon {

struct SCsvFileData;

/// G-buffer material id table: n rows of four bytes.
struct SGBufferMaterialIdTable {
    SCsvFileData* csvText = nullptr;
    const std::uint8_t* rows = nullptr;  ///< n x {a, b, c, d}
    std::uint32_t count = 0;
};

/// One group of a ground material type table: its entries are (p0[k], p1[k], p2[k], p3[k]).
struct SGroundMaterialGroup {
    std::uint32_t* p[4] = {};
};
static_assert(sizeof(SGroundMaterialGroup) == 32, "group records are four pointers");

/// Ground material type table.
struct SGroundMaterialTypeTable {
    SCsvFileData* csvText = nullptr;
    SGroundMaterialGroup* groups = nullptr;  ///< in hash order
    std::uint32_t* hashes = nullptr;         ///< group hashes ascending
    std::uint32_t groupCount = 0;            ///< groups the file made
    std::uint32_t capacity = 0;              ///< entries each group may hold (e)
    std::uint32_t* entryCounts = nullptr;    ///< entries each group holds, in hash order
};

SGBufferMaterialIdTable* LoadGBufferMaterialIdTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator);
void ReleaseGBufferMaterialIdTable(SGBufferMaterialIdTable* table, jxgl::IMemoryAllocator* allocator);

/// Loads the table and makes it the current one.
SGroundMaterialTypeTable* LoadGroundMaterialTypeTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator,
                                                         jxgl::IMemoryAllocator* scratch);
/// Frees the table; when it is the current one the current table becomes none.
void ReleaseGroundMaterialTypeTable(SGroundMaterialTypeTable* table, jxgl::IMemoryAllocator* allocator);
/// The table loaded last (and not released), or null.
const SGroundMaterialTypeTable* GetCurrentGroundMaterialTypeTable();
/// The group named `hash`, or null.
const SGroundMaterialGroup* FindGroundMaterialGroup(const SGroundMaterialTypeTable* table, std::uint32_t hash);

} // namespace quon

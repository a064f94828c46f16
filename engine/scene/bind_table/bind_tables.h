#pragma once
// The bind and stage tables that models, motions and materials bind by resource hash, each
// loaded from its binary or its CSV form into one block (the CSV form keeping its text):
//   OID bind           skeleton node id -> node name hash, with one base node
//   OID bind Ex        node id -> paired node id and two values
//   material group     group name hash -> a list of small numbers, plus two number lists
//   parts model group  group name hash -> three packed ranges, found through a sorted index
//   texture stage      one fixed 200-byte stage table
//   shader bind        name variant hash -> shader name hash (CSV only), sorted index
//
//   quon::SOidBindTable* oid = quon::LoadOidBindTableCsv(stream, allocator, scratch);
//   std::uint32_t hash = oid->hashes[node];
//   quon::ReleaseBindTable(oid, allocator);
//
// Every load answers null on a short read, a wrong magic, no data row where one is needed,
// a node id that is negative or above the largest, a pairing conflict, counts that do not
// add up or pass a count byte, or no memory; what it took is freed.

#include "engine/scene/setting/sorted_lookup.h"

#include <cstdint>

namespace jxgl {
class IInputStream;
class IMemoryAllocator;
}

namespace quon {

struct SCsvFileData;

/// A node name of an OID CSV table: its text in the CSV text and its length.
struct SOidNodeName {
    const char* text = nullptr;
    std::uint64_t length = 0;
};

/// OID bind table.
struct SOidBindTable {
    const void* operations = nullptr;
    std::uint32_t* hashes = nullptr;   ///< count name hashes (0: unnamed)
    std::uint32_t count = 0;           ///< largest node id + 1
    std::int32_t baseNodeId = -1;      ///< -1 when none
    SOidNodeName* names = nullptr;     ///< CSV form only
    SCsvFileData* csvText = nullptr;   ///< CSV form only
};

/// One entry of an OID bind Ex table (all bits one until a pair names it).
struct SOidBindExEntry {
    std::int32_t partner = -1;
    std::uint32_t first = 0xFFFFFFFFu;
    std::uint32_t second = 0xFFFFFFFFu;
};
/// OID bind Ex table.
struct SOidBindExTable {
    const void* operations = nullptr;
    SOidBindExEntry* entries = nullptr;
    std::uint32_t count = 0;           ///< largest node id + 1
    SCsvFileData* csvText = nullptr;   ///< CSV form only
};

/// A number list of a material group bind table.
struct SMaterialGroupList {
    std::uint32_t count = 0;
    std::uint32_t values[1];           ///< count values
};
/// The two extra lists.
struct SMaterialGroupExtraLists {
    SMaterialGroupList* listA = nullptr;
    SMaterialGroupList* listB = nullptr;
};
/// Material group bind table.
struct SMaterialGroupBindTable {
    const void* operations = nullptr;
    std::uint32_t* hashes = nullptr;          ///< n group name hashes
    std::uint8_t** lists = nullptr;           ///< n lists {count byte, count value bytes}
    SMaterialGroupExtraLists* extra = nullptr;  ///< null when both lists are empty
    std::uint32_t n = 0;
    SCsvFileData* csvText = nullptr;          ///< CSV form only
};

/// Sorted index of a parts model group table: group hashes ascending with their indexes.
struct SPartsGroupIndex {
    std::uint8_t* groupIndexes = nullptr;
    std::uint32_t* hashes = nullptr;
    std::uint32_t count = 0;
};
/// Parts model group bind table: per group a begin and an end word of three 10-bit fields.
struct SPartsModelGroupTable {
    const void* operations = nullptr;
    std::uint32_t* begin = nullptr;
    std::uint32_t* end = nullptr;
    SPartsGroupIndex index;
    std::uint32_t n = 0;
    SCsvFileData* csvText = nullptr;          ///< CSV form only
};
/// The most groups a parts model group table addresses (8-bit indexes).
inline constexpr std::uint32_t kMaxPartsModelGroups = 256;

/// Texture stage table: u16 stage count at 0, u16 at 2 and 4, then 16 entries of six u16
/// at 8 + 12 x i.
struct STexStageTable {
    const void* operations = nullptr;
    alignas(8) std::uint8_t table[200] = {};
    SCsvFileData* csvText = nullptr;          ///< CSV form only
    std::uint16_t StageCount() const { return static_cast<std::uint16_t>(table[0] | table[1] << 8); }
    std::uint16_t Word(std::uint32_t offset) const { return static_cast<std::uint16_t>(table[offset] | table[offset + 1] << 8); }
};
/// "GSXJ": the binary texture stage file's magic.
inline constexpr std::uint32_t kTexStageMagic = 0x4A585347u;

/// Shader bind table (CSV only): keys are (first byte of the variant name, signed) plus its
/// name hash, values the shader name hash.
struct SShaderBindTable {
    SCsvFileData* csvText = nullptr;
    SSortedIndex index;
};

SOidBindTable* LoadOidBindTableBinary(jxgl::IInputStream& stream, std::uint64_t length, jxgl::IMemoryAllocator* allocator,
                                      jxgl::IMemoryAllocator* scratch);
SOidBindTable* LoadOidBindTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator);
SOidBindExTable* LoadOidBindExTableBinary(jxgl::IInputStream& stream, std::uint64_t length,
                                          jxgl::IMemoryAllocator* allocator, jxgl::IMemoryAllocator* scratch);
SOidBindExTable* LoadOidBindExTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator);
SMaterialGroupBindTable* LoadMaterialGroupBindTableBinary(jxgl::IInputStream& stream, std::uint64_t length,
                                                          jxgl::IMemoryAllocator* allocator,
                                                          jxgl::IMemoryAllocator* scratch);
SMaterialGroupBindTable* LoadMaterialGroupBindTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator);
SPartsModelGroupTable* LoadPartsModelGroupTableBinary(jxgl::IInputStream& stream, std::uint64_t length,
                                                      jxgl::IMemoryAllocator* allocator, jxgl::IMemoryAllocator* scratch);
SPartsModelGroupTable* LoadPartsModelGroupTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator,
                                                   jxgl::IMemoryAllocator* scratch);
STexStageTable* LoadTexStageTableBinary(jxgl::IInputStream& stream, std::uint64_t length, jxgl::IMemoryAllocator* allocator);
STexStageTable* LoadTexStageTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator);
/// Fills a zeroed 200-byte stage table from a CSV text (also the material object's form).
void FillTexStageTableFromCsv(const SCsvFileData* text, std::uint8_t* table);
SShaderBindTable* LoadShaderBindTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator,
                                         jxgl::IMemoryAllocator* scratch);

/// Frees a table of any family above and its CSV text (null: nothing). `table` is the
/// block a load gave; `csvText` its text member.
void ReleaseBindTable(void* table, SCsvFileData* csvText, jxgl::IMemoryAllocator* allocator);

/// The group index of `hash` in a parts model group table, or -1.
std::int32_t FindPartsModelGroup(const SPartsModelGroupTable* table, std::uint32_t hash);
/// The shader name hash of a variant key, or 0.
std::uint32_t FindShaderBindValue(const SShaderBindTable* table, std::uint32_t key);
/// The key of a shader bind row's first cell: its first byte (signed) plus its name hash.
std::uint32_t ShaderBindKey(const char* name);

/// Sorts (key, value) pairs by key, equal keys by value, unsigned, into `outKeys` and
/// `outValues` (an LSD radix sort; work space on the stack up to 65536 bytes, else from
/// `scratch`). False when work space is short.
bool BuildSortedHashIndex(const std::uint32_t* keys, const std::uint32_t* values, std::uint32_t count,
                          std::uint32_t* outKeys, std::uint32_t* outValues, jxgl::IMemoryAllocator* scratch);

} // namespace quon

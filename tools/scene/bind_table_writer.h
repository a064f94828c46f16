#pragma once
// Writes the bind and stage tables: OID bind and OID bind Ex tables, material group and parts
// model group tables and texture stage tables in their binary forms, and any of their CSV
// forms as rows of cells (comments, "#" section rows and blank rows are rows like others).
//
//   std::string csv = tools::BuildCsvTable({{"; node,name"}, {"0", "Root"}, {"3", "ICE_Base"}});
//   std::vector<uint8_t> oid = tools::BuildOidBindTableBinary(3, {{0, 0x1234, 0}, {3, 0x99, 1}});

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

/// Rows of cells joined by "," and ending in a line feed (`crlf`: carriage return first).
std::string BuildCsvTable(const std::vector<std::vector<std::string>>& rows, bool crlf = false);

/// OID bind record {node id, name hash, flags (bit 0: the base node)}.
struct OidBindRecord {
    uint32_t nodeId = 0;
    uint32_t nameHash = 0;
    uint32_t flags = 0;
};
/// u32 largest node id, then the 12-byte records.
std::vector<uint8_t> BuildOidBindTableBinary(uint32_t largestId, const std::vector<OidBindRecord>& records);

/// OID bind Ex record: the pair and its two values.
struct OidBindExRecord {
    uint32_t a = 0;
    uint32_t b = 0;
    uint16_t first = 0;
    uint16_t second = 0;
};
/// u32 largest node id, then records {a, b, u16 second, u16 first}.
std::vector<uint8_t> BuildOidBindExTableBinary(uint32_t largestId, const std::vector<OidBindExRecord>& records);

/// A material group: its name hash and its values.
struct MaterialGroup {
    uint32_t nameHash = 0;
    std::vector<uint32_t> values;
};
/// Header {n, total values, list A count, list B count}, the groups, then the two lists as
/// {0, value} records. `totalOverride` >= 0 replaces the stored total.
std::vector<uint8_t> BuildMaterialGroupBindTableBinary(const std::vector<MaterialGroup>& groups,
                                                       const std::vector<uint32_t>& listA,
                                                       const std::vector<uint32_t>& listB, int64_t totalOverride = -1);

/// A parts model group record: name hash, three starts, three counts.
struct PartsModelGroup {
    uint32_t nameHash = 0;
    std::array<uint32_t, 3> starts{};
    std::array<uint32_t, 3> counts{};
};
/// 32-byte records {hash, 0, starts, counts}, no header.
std::vector<uint8_t> BuildPartsModelGroupBindTableBinary(const std::vector<PartsModelGroup>& groups);

/// "GSXJ", u32 `second`, then the table bytes as given.
std::vector<uint8_t> BuildTexStageTableBinary(const std::vector<uint8_t>& table, uint32_t second = 0);

} // namespace tools

#pragma once
// Writes name databases: the 24-byte header ("_VAV", "0000", header size, kind 10, record
// count, end offset), then one record per name: two unused words, the record size, the name
// hash, the text count, the text offsets and the zero-terminated texts, padded to 4 bytes.
//
//   tools::NameDatabaseSpec names;
//   names.records.push_back({0x1234, {"Lamp", "", "Colour"}});
//   std::vector<uint8_t> bytes = tools::BuildNameDatabase(names);

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

/// One record: its key and its texts (text 0 the display name).
struct NameRecordSpec {
    uint32_t nameHash = 0;
    std::vector<std::string> texts;
};

/// One name database.
struct NameDatabaseSpec {
    std::vector<NameRecordSpec> records;
    std::string magic = "_VAV";     ///< "_RNJ" is the other spelling readers accept
    std::string version = "0000";
    uint32_t kind = 10;
    uint32_t headerPadding = 0;     ///< extra zero bytes after the 24 header bytes
};

/// The file bytes.
std::vector<uint8_t> BuildNameDatabase(const NameDatabaseSpec& spec);

/// Bytes of one record as the file holds it (not padded).
std::vector<uint8_t> BuildNameRecord(const NameRecordSpec& record);

} // namespace tools

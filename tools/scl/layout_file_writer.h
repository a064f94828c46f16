#pragma once
// Screen-layout file containers for tests, fuzz seeds and the data builder: the prefix, the
// 68-byte header block in the layout of its version band (before 0055 or from 0055), and
// chunks with a record area and tables of variable-size records.
//
//   tools::LayoutFileSpec spec;
//   spec.version = "0055";
//   spec.counts.paneCount = 1;
//   tools::LayoutChunk textures{0};
//   textures.tables.push_back({0, {tools::LayoutText("bg")}});
//   spec.chunks.push_back(textures);
//   std::vector<uint8_t> file = tools::BuildLayoutFile(spec);

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

/// The header counts, by their meaning; BuildLayoutFile places each where the version band
/// keeps it (a field the band has no room for is not written).
struct LayoutHeaderCounts {
    uint32_t firstBlockWord = 0;
    uint16_t textureNameCount = 0;
    uint16_t curveCount = 0;
    uint16_t paneCount = 0;
    uint16_t kindCounts[14] = {};   ///< kinds 0..13 (5 and 9 have no field)
    uint16_t chunk2RecordCount = 0;
    uint16_t groupCount = 0;
    uint16_t animationCount = 0;
    uint16_t frameEventCount = 0;
    uint16_t chunk8RecordCount = 0;
    uint32_t textureMapCount = 0;
    uint32_t keyReserve = 0;        ///< from 0055
    uint32_t copiedWord = 0;        ///< before 0055
    uint16_t attachmentCount = 0;
};

/// One table of a chunk: its id and its records.
struct LayoutTable {
    uint32_t id = 0;
    std::vector<std::vector<uint8_t>> records;
};

/// One chunk: id, record area (fixed records packed, or chunk 1's variable records) with its
/// record count, and tables.
struct LayoutChunk {
    uint32_t id = 0;
    std::vector<uint8_t> recordArea;
    uint16_t recordCount = 0;
    std::vector<LayoutTable> tables;
};

/// A whole file.
struct LayoutFileSpec {
    std::string magic = "LCSJ";
    std::string version = "0059";   ///< four digits
    LayoutHeaderCounts counts;
    /// 0: the number of chunks below.
    uint32_t chunkCount = 0;
    std::vector<LayoutChunk> chunks;
};

/// The version word of four digits ("0055" is 0x30303535; missing digits read as '0').
uint32_t LayoutVersionWord(std::string_view digits);
/// Text bytes of a table record (not terminated).
std::vector<uint8_t> LayoutText(std::string_view text);
/// Little-endian u16 values as one table record.
std::vector<uint8_t> LayoutU16s(const std::vector<uint16_t>& values);

/// The bytes of one chunk: header, record area, then the table directory.
std::vector<uint8_t> BuildLayoutChunk(const LayoutChunk& chunk);
/// The bytes of a file.
std::vector<uint8_t> BuildLayoutFile(const LayoutFileSpec& spec);

} // namespace tools

#pragma once
// The frame the object system's data files share (name databases, object databases, graph
// files): u32 magic, u32 version, u32 header size, u32 kind, u32 record count, the format's
// own header words, u32 end offset, optional zero padding, then the records one after
// another, each padded to 4 bytes. Each format's writer builds its records and hands them
// here.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tools {

/// What goes into a data file's header besides the records.
struct DataFileHeaderSpec {
    std::string_view magic;
    std::string_view version;
    uint32_t kind = 10;
    uint32_t count = 0;                  ///< the record count as written
    std::vector<uint32_t> words;         ///< the format's words between the count and the end offset
    uint32_t headerPadding = 0;          ///< zero bytes after the header words (counted in the header size)
    std::optional<uint32_t> endOffset;   ///< written in place of the true end when set
};

/// A data file with `header` and `records` (each padded to 4 bytes); the header size is the
/// header words' bytes plus the padding.
std::vector<uint8_t> BuildDataFile(const DataFileHeaderSpec& header, const std::vector<std::vector<uint8_t>>& records);

} // namespace tools

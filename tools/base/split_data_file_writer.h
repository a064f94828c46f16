#pragma once
// Writes the data files beside a resource-information package: the main data file
// ("<package path>.bin") and its split data files, named from the main data file's path P by a
// split number and a sub number:
//
//   split none, sub none   P            split 7, sub none   P7
//   split none, sub 1      P_1          split 3, sub 2      P3_2
//
// Each resource added lands as a complete record (header, properties, payload; storage bits
// clear) at the end of its file, and the resource's location text ("OFFSET@SIZE", then
// "#SPLIT" and "&SUB" when given, lower-case hexadecimal) is stored in the resource so the
// package writer can put it in the package record.
//
//   tools::SplitDataFileWriter data(folder / "main.rdb.bin");
//   data.Add(resource);                       // main data file
//   data.Add(other, 3, 2);                    // split file "main.rdb.bin3_2"
//   data.WriteFiles();

#include "tools/base/resource_package_writer.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tools {

/// No split number / no sub number.
inline constexpr uint32_t kNoSplit = 0xFFF;
inline constexpr uint32_t kNoSub = 15;

/// The file name of split value {sub << 12 | split} for main data file path `mainPath`.
std::string SplitDataFileName(const std::string& mainPath, uint32_t split, uint32_t sub);

/// The location text of a range.
std::string LocationText(uint64_t offset, uint64_t size, uint32_t split, uint32_t sub);

class SplitDataFileWriter {
public:
    explicit SplitDataFileWriter(std::filesystem::path mainDataPath) : m_mainPath(std::move(mainDataPath)) {}

    /// Appends the resource's record to the file of (split, sub), sets its storage to
    /// Storage::Package and its location text; answers the text.
    std::string Add(ResourceSpec& resource, uint32_t split = kNoSplit, uint32_t sub = kNoSub);
    /// Appends raw bytes (for tests of odd ranges); answers the offset.
    uint64_t AddBytes(std::span<const uint8_t> bytes, uint32_t split = kNoSplit, uint32_t sub = kNoSub);
    /// The bytes gathered for one file.
    const std::vector<uint8_t>& FileBytes(uint32_t split = kNoSplit, uint32_t sub = kNoSub);
    /// Writes every file that received bytes. Throws on failure.
    void WriteFiles() const;

private:
    std::filesystem::path m_mainPath;
    std::map<uint32_t, std::vector<uint8_t>> m_files;  // by sub << 12 | split
};

} // namespace tools

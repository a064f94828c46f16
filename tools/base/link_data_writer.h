#pragma once
// Writes the game archive's index/data file pairs, compressed (chunked) entries and the
// downloadable-content files the archive reads.
//
//   tools::LinkDataPair common;
//   common.AddStored(0, bytes);
//   common.AddCompressed(5, bytes, 65536);                 // zlib chunks of 64 KiB
//   common.AddCompressed(6, bytes, 4096, {.rawChunks = {1}});
//   common.WriteFiles(folder, "");                         // LINKDATA0.IDX / LINKDATA0.BIN
//
// Compressed entry layout: {u32 chunk size, u32 count, u32 total, u32 stored size per chunk},
// zero-padded to 128 bytes, then each chunk padded to 128: a length-prefixed zlib block
// when that is smaller than the chunk, else the chunk's bytes raw.

#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace tools {

/// Options of one compressed entry.
struct ChunkedEntryOptions {
    std::set<uint32_t> rawChunks;  ///< chunks stored raw even when zlib would be smaller
    int level = 6;                 ///< zlib level
};

/// The stored bytes of a compressed entry (header, chunks, padding).
std::vector<uint8_t> ChunkedEntry(std::span<const uint8_t> data, uint32_t chunkSize,
                                  const ChunkedEntryOptions& options = {});

/// One index/data file pair.
class LinkDataPair {
public:
    /// Entry `id` (0..2075) stored as it is.
    void AddStored(uint32_t id, std::span<const uint8_t> data);
    /// Entry `id` as a compressed entry of `chunkSize`-byte chunks.
    void AddCompressed(uint32_t id, std::span<const uint8_t> data, uint32_t chunkSize,
                       const ChunkedEntryOptions& options = {});
    /// A record with any field values (for tests of damaged indexes); the data file is not touched.
    void AddRawRecord(uint32_t id, uint64_t offset, uint64_t size, uint64_t storedSize, uint32_t flags);

    /// The index file: 2076 records of 32 bytes (`records` fewer to make it short).
    std::vector<uint8_t> IndexFile(uint32_t recordsShort = 0) const;
    const std::vector<uint8_t>& DataFile() const { return m_data; }
    /// Writes "LINKDATA0<code>.IDX" and ".BIN" into `folder`.
    void WriteFiles(const std::filesystem::path& folder, const std::string& languageCode) const;

private:
    struct Record {
        uint64_t offset = 0, size = 0, storedSize = 0;
        uint32_t flags = 0;
    };
    std::array<Record, 2076> m_records{};
    std::vector<uint8_t> m_data;
};

/// Path of a downloadable-content entry file below `root` ("dlc_data/00065_04.bin"); `suffix`
/// is "" for entries 2076..2140.
std::filesystem::path DlcEntryPath(const std::filesystem::path& root, uint32_t id, const std::string& suffix);
/// Path of a fix-data file below `root` ("dlc_data/dlcfixdata_700007.bin").
std::filesystem::path DlcFixDataPath(const std::filesystem::path& root, uint32_t itemNumber);
/// Writes `bytes` to `path`, making its folder.
void WriteBytesFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);

} // namespace tools

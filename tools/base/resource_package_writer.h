#pragma once
// Writes resource-information packages (".rdb"): the "_DRK" source header with its folder
// text, then one "RARU" record per resource with its property table and payload, each record
// padded to 4 bytes. Resources stored as loose files get a complete record of their own in
// "<package folder>/<folder text>/0x%08x.file"; resources stored in package data files carry a
// location text that the split data file writer (tools/base/split_data_file_writer.h) fills in.
//
//   tools::PackageSpec package;
//   package.folderText = "loose/";
//   tools::ResourceSpec& r = package.resources.emplace_back();
//   r.nameHash = 0x1234; r.typeHash = 0xBF6B52C7; r.data = {1, 2, 3};
//   r.compression = tools::Compression::ZlibChunks;
//   tools::WritePackage(folder / "main.rdb", package);     // also writes the loose files
//
// Payloads are given unpacked; the writer encodes them (zlib chunks of 16384 bytes, or stored
// chunks) and fills in both payload sizes.

#include "tools/base/binary_writer.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tools {

enum class Storage : uint32_t { Inline = 0, Loose = 1, Package = 2 };
enum class Compression : uint32_t { None = 0, ZlibChunks = 1, StoredChunks = 2 };

/// Chunk size of chunked payloads.
inline constexpr uint32_t kPayloadChunkSize = 16384;

/// One property of a record: element type 0..13, element count, name hash and the value bytes
/// (normally count x element size; written as given so tests can make bad tables).
struct PropertySpec {
    uint32_t elementType = 0;
    uint32_t count = 0;
    uint32_t nameHash = 0;
    std::vector<uint8_t> bytes;
};

/// One resource.
struct ResourceSpec {
    uint32_t nameHash = 0;
    uint32_t typeHash = 0;
    Storage storage = Storage::Inline;
    Compression compression = Compression::None;
    uint32_t syncClass = 0;     ///< flags bits 26..31
    uint32_t checkWord = 0;
    std::vector<PropertySpec> properties;
    std::vector<uint8_t> data;  ///< the payload as the type reads it
    std::string location;       ///< Storage::Package: the location text
};

/// One package.
struct PackageSpec {
    std::string folderText;          ///< header text: folder of the loose files, below the package's
    uint32_t nameDatabaseHash = 0;
    uint32_t headerPadding = 0;      ///< extra zero bytes after the text (header size grows)
    bool alternateRecordMagic = false;  ///< write "IDRJ" instead of "RARU"
    std::vector<ResourceSpec> resources;
};

/// The payload as stored for `compression`: the data itself, zlib chunks or stored chunks
/// (chunks of kPayloadChunkSize, ended by a length of 0).
std::vector<uint8_t> EncodePayload(std::span<const uint8_t> data, Compression compression);

/// The property table and values of a record.
std::vector<uint8_t> EncodeProperties(const std::vector<PropertySpec>& properties);

/// One complete record (header, extension, payload; not padded). `storage` goes into the
/// flags; `payload` is the payload as stored (empty for a package's loose-file record).
std::vector<uint8_t> BuildResourceRecord(const ResourceSpec& resource, Storage storage,
                                         std::span<const uint8_t> payload, bool alternateMagic = false);

/// The record of a resource as its own file or data-file range holds it: storage bits clear,
/// encoded payload.
std::vector<uint8_t> BuildStandaloneRecord(const ResourceSpec& resource);

/// The package bytes. `recordOffsets` (may be null) receives each record's file offset.
std::vector<uint8_t> BuildPackage(const PackageSpec& package, std::vector<uint64_t>* recordOffsets = nullptr);

/// "0x%08x.file" of a name hash.
std::string LooseFileName(uint32_t nameHash);

/// Writes the package to `path` and every loose resource to
/// `path.parent_path() / folderText / LooseFileName(hash)`. Throws on failure.
void WritePackage(const std::filesystem::path& path, const PackageSpec& package);

} // namespace tools

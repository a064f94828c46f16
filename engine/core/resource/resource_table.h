#pragma once
// The resource table build: reads every record of every resource-information package, lays the
// resource manager's entries out (one per record, indexed by name hash), keeps the packed table
// of inline record offsets, registers package-stored records with the section data analyzer,
// and opens a resource's payload stream by its storage mode (inline, loose file or package
// data file).
//
//   quon::SResourcePackage packages[] = {{handle, "data/main.rdb"}};
//   quon::CResourceTable table;
//   if (!table.Build(manager, &system, &files, packages, 1, analyzer, true)) ...fail start-up
//   ...
//   quon::CResourceStreamState state;
//   jxgl::IInputStream* s = table.OpenResourceStream(entry, state, &header, &rest);
//   ... the type's Load reads `rest` bytes: extension, then payload ...
//   table.CloseResourceStream(entry, state, s);
//
// Everything read from a package is checked before use: header sizes, record sizes (never 0
// and never past the file), record counts against the header, storage modes, property tables
// against their records, folder names (never absolute, never ".."). A package that fails a
// check fails the build with a logged reason.

#include "engine/core/object/hash_index.h"
#include "engine/core/io/object_input_stream.h"
#include "engine/core/io/resource_record.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quon {

class CQuonSystem;
class CResourceManager;
struct CResourceHeader;
class IObjectFiles;
class IResourceInformationSectionDataAnalyzer;
class IFileErrorCallback;

/// One package of a build: its open file (read access) and its path.
struct SResourcePackage {
    std::uint64_t file = 0;
    const char* path = nullptr;
};

/// One record found by the scan.
struct SScannedRecord {
    std::uint32_t nameHash = 0;
    std::uint32_t typeHash = 0;
    std::uint32_t flags = 0;
    std::uint32_t package = 0;
    std::uint64_t fileOffset = 0;  ///< the record's offset in its package file
    std::string location;          ///< storage kind 2: the location text (at most 256 characters)
};

/// What one package holds: its header, its info block (folder of its loose files) and records.
struct SScannedPackage {
    SSourceHeader header;
    std::string infoBlock;
    std::vector<SScannedRecord> records;
};

/// Opens a package with access | 1 (a second try below `fallbackRoots` when given) and checks its
/// source header. Answers the handle, or 0: a file that cannot be opened is reported to
/// `missingFile`; a bad header is logged and the file closed again.
std::uint64_t OpenSourcePackage(IObjectFiles* files, const char* path, std::uint32_t access, std::int32_t share,
                                const char* const* fallbackRoots, bool formatChecks, IFileErrorCallback* missingFile,
                                SSourceHeader* header);

/// Reads a package's header and every record header (storage kind 2: with its location text).
/// False, with a logged reason, on a short read, a bad header or record, a storage kind above
/// 2, an unsafe folder name or a record count that differs from the header's.
bool ScanPackage(IObjectFiles* files, const SResourcePackage& package, std::uint32_t packageIndex,
                 bool formatChecks, SScannedPackage& out);

/// The streams of one resource being read (kept by the caller between open and close).
struct CResourceStreamState {
    CVirtualFileInputStream file;
    jxgl::IInputStream* stream = nullptr;
};

/// The resource table beside the resource manager's entries.
class CResourceTable {
public:
    CResourceTable() = default;
    ~CResourceTable();
    CResourceTable(const CResourceTable&) = delete;
    CResourceTable& operator=(const CResourceTable&) = delete;

    /// Scans the packages (at most 16; the list ends at the first without a file), builds the
    /// manager's table (CResourceManager::BuildTable), the offset table and the analyzer's
    /// registrations. False on any failure.
    bool Build(CResourceManager& manager, CQuonSystem* system, IObjectFiles* files, const SResourcePackage* packages,
               std::uint32_t packageCount, IResourceInformationSectionDataAnalyzer* analyzer, bool formatChecks);

    /// The stored file offset of inline record `position` (0 for others and beyond the table).
    std::uint64_t GetOffset(std::uint32_t position) const;
    /// Packages the build counted.
    std::uint32_t GetPackageCount() const { return static_cast<std::uint32_t>(m_packages.size()); }
    const SSourceHeader& GetSourceHeader(std::uint32_t package) const { return m_packages[package].header; }
    /// Folder of a package's loose files.
    const std::string& GetInfoBlock(std::uint32_t package) const { return m_packages[package].infoBlock; }
    /// Compression kinds and sync classes seen (bit n = value n).
    std::uint64_t GetCompressionSet() const { return m_compressionSet; }
    std::uint64_t GetClassSet() const { return m_classSet; }
    /// Whether a record needs the zlib decompressor.
    bool NeedsDecompressor() const { return (m_compressionSet & 2u) != 0; }
    /// The callback told about loose files that cannot be opened.
    void SetMissingFileCallback(IFileErrorCallback* callback) { m_missingFile = callback; }

    /// Opens the stream of `entry` by its storage mode and reads its 56-byte record header into
    /// `header`; `bytesAfterHeader` receives record size - 56. A package-stored record that the
    /// analyzer holds whole in memory is also handed over as `memoryBlock` (else null), with
    /// `blockOffset` the offset of the bytes after the header in it; the block stays valid until
    /// CloseResourceStream. Null, with everything closed, when the file cannot be opened, the
    /// header is short or bad, is larger than the resource's range, or names another resource.
    jxgl::IInputStream* OpenResourceStream(const CResourceHeader& entry, std::uint32_t nameHash,
                                           CResourceStreamState& state, SResourceRecordHeader* header,
                                           std::uint64_t* bytesAfterHeader, const void** memoryBlock = nullptr,
                                           std::uint64_t* blockOffset = nullptr);
    /// Closes a stream from OpenResourceStream (package-stored ones go back to the analyzer).
    void CloseResourceStream(const CResourceHeader& entry, CResourceStreamState& state);

private:
    void Reset();

    IObjectFiles* m_files = nullptr;
    IResourceInformationSectionDataAnalyzer* m_analyzer = nullptr;
    IFileErrorCallback* m_missingFile = nullptr;
    std::vector<SResourcePackage> m_packageFiles;
    std::vector<SScannedPackage> m_packages;
    std::vector<std::uint8_t> m_offsetMemory;  // SPackedWordTable header, offsets, stream
    std::uint64_t m_compressionSet = 0;
    std::uint64_t m_classSet = 0;
};

/// Compares a record read again with the one the build registered: magic, version, name and
/// type hash, the new flags' storage bits clear, flags bits 20..31, property count, check word
/// and every property's type code and name hash. Both extensions must have been read.
bool CheckResourceRecord(const SResourceRecordHeader& registered, const SResourceRecordHeader& reread);

} // namespace quon

// The resource table build over resource-information packages and the opening of resource
// payload streams.

#include "engine/core/resource/resource_table.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/io/object_input_stream_files.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/core/io/section_data_analyzer.h"

#include <algorithm>
#include <cstring>

namespace quon {

namespace {

bool Refuse(const char* path, const char* reason, std::uint64_t offset) {
    jxgl::DebugPrintf("resource package %s: %s (at offset %llu)\n", path != nullptr ? path : "?", reason,
                      static_cast<unsigned long long>(offset));
    return false;
}

} // namespace

std::uint64_t OpenSourcePackage(IObjectFiles* files, const char* path, std::uint32_t access, std::int32_t share,
                                const char* const* fallbackRoots, bool formatChecks, IFileErrorCallback* missingFile,
                                SSourceHeader* header) {
    if (files == nullptr || path == nullptr) return 0;
    std::uint64_t handle = 0;
    if (files->OpenFile(path, access | 1u, share, &handle) != 0 || handle == 0) {
        handle = 0;
        if (fallbackRoots == nullptr || files->OpenFileFallback(path, access | 1u, share, fallbackRoots, &handle) != 0 ||
            handle == 0) {
            jxgl::DebugPrintf("resource package %s cannot be opened\n", path);
            if (missingFile != nullptr) {
                SFileErrorRecord record;
                record.path = path;
                missingFile->OnFileError(&record);
            }
            return 0;
        }
    }
    std::uint8_t bytes[kSourceHeaderSize];
    std::uint64_t got = 0;
    SSourceHeader local;
    SSourceHeader& h = header != nullptr ? *header : local;
    const char* why = "short header";
    if (files->SeekFile(handle, 0, 0, nullptr) == 0 && files->ReadFile(handle, bytes, sizeof(bytes), &got) == 0 &&
        got == sizeof(bytes)) {
        ParseSourceHeader(bytes, h);
        why = CheckSourceHeader(h, formatChecks, files->GetFileSize(handle));
    }
    if (why != nullptr) {
        Refuse(path, why, 0);
        files->CloseFile(&handle);
        return 0;
    }
    return handle;
}

bool ScanPackage(IObjectFiles* files, const SResourcePackage& package, std::uint32_t packageIndex, bool formatChecks,
                 SScannedPackage& out) {
    out = SScannedPackage{};
    if (files == nullptr || package.file == 0) return Refuse(package.path, "no open file", 0);
    const std::uint64_t fileSize = files->GetFileSize(package.file);
    CBufferedVirtualFileInputStream stream;
    if (stream.OpenRange(files, package.file, 0, fileSize, 0, files->GetFileDevice(package.file)) == 0)
        return Refuse(package.path, "cannot be read", 0);

    std::uint8_t head[kSourceHeaderSize];
    if (stream.ReadBytes(head, 0, sizeof(head)) != sizeof(head)) return Refuse(package.path, "short header", 0);
    ParseSourceHeader(head, out.header);
    if (const char* why = CheckSourceHeader(out.header, formatChecks, fileSize)) return Refuse(package.path, why, 0);
    std::string text(out.header.headerSize - kSourceHeaderSize, '\0');
    if (!text.empty() && stream.ReadBytes(text.data(), 0, text.size()) != text.size())
        return Refuse(package.path, "short header text", kSourceHeaderSize);
    if (!BuildSourceInfoBlock(package.path, text.data(), text.size(), out.infoBlock))
        return Refuse(package.path, "folder name reaches outside the data folder", kSourceHeaderSize);

    std::uint64_t offset = out.header.headerSize;
    while (offset < fileSize) {
        SResourceRecordHeader header;
        if (!ReadResourceRecordHeader(header, stream, nullptr)) return Refuse(package.path, "truncated record", offset);
        if (const char* why = CheckResourceRecordHeader(header, formatChecks, fileSize - offset))
            return Refuse(package.path, why, offset);
        const std::uint32_t storage = RecordStorageKind(header.flags);
        if (storage > kStoragePackage) return Refuse(package.path, "storage mode above 2", offset);
        if (out.records.size() >= out.header.recordCount)
            return Refuse(package.path, "more records than the header counts", offset);
        SScannedRecord record;
        record.nameHash = header.nameHash;
        record.typeHash = header.typeHash;
        record.flags = header.flags;
        record.package = packageIndex;
        record.fileOffset = offset;
        std::uint64_t consumed = kResourceRecordHeaderSize;
        if (storage == kStoragePackage && header.payloadSize != 0) {
            const std::uint64_t extension = header.ExtensionSize();
            if (stream.Skip(extension) != extension) return Refuse(package.path, "truncated record", offset);
            const std::uint64_t textSize = std::min<std::uint64_t>(header.payloadSize, kMaxLocationText);
            record.location.assign(textSize, '\0');
            if (stream.ReadBytes(record.location.data(), 0, textSize) != textSize)
                return Refuse(package.path, "truncated location text", offset);
            record.location.resize(strnlen(record.location.c_str(), record.location.size()));
            consumed += extension + textSize;
        }
        out.records.push_back(std::move(record));
        const std::uint64_t next = NextRecordOffset(offset, header.recordSize);
        if (next == 0) return Refuse(package.path, "record size overflows", offset);
        const std::uint64_t skip = std::min(next, fileSize) - offset - consumed;
        if (skip != 0 && stream.Skip(skip) != skip) return Refuse(package.path, "truncated record body", offset);
        offset = next;
    }
    if (out.records.size() != out.header.recordCount)
        return Refuse(package.path, "fewer records than the header counts", offset);
    return true;
}

CResourceTable::~CResourceTable() { Reset(); }

void CResourceTable::Reset() {
    m_packageFiles.clear();
    m_packages.clear();
    m_offsetMemory.clear();
    m_compressionSet = 0;
    m_classSet = 0;
    m_files = nullptr;
    m_analyzer = nullptr;
}

bool CResourceTable::Build(CResourceManager& manager, CQuonSystem* system, IObjectFiles* files,
                           const SResourcePackage* packages, std::uint32_t packageCount,
                           IResourceInformationSectionDataAnalyzer* analyzer, bool formatChecks) {
    Reset();
    if (files == nullptr || (packageCount != 0 && packages == nullptr)) return false;
    packageCount = std::min(packageCount, CResourceManager::kMaxSources);
    // The list ends at the first package without an open file.
    std::uint32_t counted = 0;
    while (counted < packageCount && packages[counted].file != 0) ++counted;

    m_packages.resize(counted);
    std::uint64_t total = 0;
    for (std::uint32_t p = 0; p < counted; ++p) {
        if (!ScanPackage(files, packages[p], p, formatChecks, m_packages[p])) {
            Reset();
            return false;
        }
        total += m_packages[p].records.size();
    }
    if (total > 0x00FFFFFFu) {
        jxgl::DebugPrintf("resource table: %llu records are more than the table holds\n",
                          static_cast<unsigned long long>(total));
        Reset();
        return false;
    }
    std::vector<SResourceTableRecord> records;
    records.reserve(total);
    for (const SScannedPackage& package : m_packages) {
        for (const SScannedRecord& r : package.records) {
            const std::uint32_t storage = RecordStorageKind(r.flags);
            SResourceTableRecord t;
            t.nameHash = r.nameHash;
            t.typeHash = r.typeHash;
            t.controlBits = (storage == kStorageLoose ? CResourceHeader::kLooseFile : 0u) |
                            (storage == kStoragePackage ? CResourceHeader::kAnalyzerPackage : 0u) |
                            (r.package & 0xFu) << CResourceHeader::kPackageShift;
            records.push_back(t);
            m_compressionSet |= std::uint64_t(1) << RecordCompressionKind(r.flags);
            m_classSet |= std::uint64_t(1) << RecordSyncClass(r.flags);
        }
    }
    if (!manager.BuildTable(system, records.data(), static_cast<std::uint32_t>(records.size()))) {
        Reset();
        return false;
    }

    const std::uint32_t groups = static_cast<std::uint32_t>((total + 127) / 128);
    std::vector<std::uint64_t> offsets(std::size_t(groups) * 128, 0);
    if (analyzer != nullptr) {
        analyzer->SetResourceCapacity(static_cast<std::uint32_t>(total));
        analyzer->AllocateTables();
        for (std::uint32_t p = 0; p < counted; ++p) analyzer->SetPackageFile(p, packages[p].file);
    }
    for (const SScannedPackage& package : m_packages) {
        for (const SScannedRecord& r : package.records) {
            const std::uint32_t position = manager.FindIndexByHash(r.nameHash);
            if (position >= total) return false;
            const std::uint32_t storage = RecordStorageKind(r.flags);
            if (storage == kStorageInline) offsets[position] = r.fileOffset;
            if (storage == kStoragePackage) {
                if (analyzer == nullptr) {
                    jxgl::DebugPrintf("resource table: resource 0x%08x is package-stored but no analyzer is set\n",
                                      r.nameHash);
                    return false;
                }
                if (!analyzer->AddResource(r.package, position, r.nameHash, r.location.c_str(), r.location.size()))
                    return false;
            }
        }
    }
    m_offsetMemory.assign(sizeof(SPackedWordTable) + PackedWordTableSize(groups, offsets.data()), 0);
    PackWordTable(groups, offsets.data(), m_offsetMemory.data());
    m_files = files;
    m_analyzer = analyzer;
    m_packageFiles.assign(packages, packages + counted);
    return true;
}

std::uint64_t CResourceTable::GetOffset(std::uint32_t position) const {
    if (m_offsetMemory.empty()) return 0;
    return PackedWordAt(*reinterpret_cast<const SPackedWordTable*>(m_offsetMemory.data()), position);
}

jxgl::IInputStream* CResourceTable::OpenResourceStream(const CResourceHeader& entry, std::uint32_t nameHash,
                                                       CResourceStreamState& state, SResourceRecordHeader* header,
                                                       std::uint64_t* bytesAfterHeader, const void** memoryBlock,
                                                       std::uint64_t* blockOffset) {
    state.stream = nullptr;
    if (memoryBlock != nullptr) *memoryBlock = nullptr;
    if (blockOffset != nullptr) *blockOffset = 0;
    void* block = nullptr;
    std::uint64_t blockStart = 0;
    const std::uint32_t package = entry.GetPackageIndex();
    if (m_files == nullptr || package >= m_packageFiles.size()) return nullptr;
    const std::uint64_t packageFile = m_packageFiles[package].file;
    const std::uint32_t mode = entry.GetStorageMode();
    std::uint64_t available = ~std::uint64_t(0);
    if (mode == 1) {
        char path[kMaxLoosePathLength + 1];
        if (!FormatLooseFilePath(m_packages[package].infoBlock.c_str(), nameHash, path, sizeof(path))) {
            jxgl::DebugPrintf("resource 0x%08x: loose-file path too long\n", nameHash);
            return nullptr;
        }
        if (state.file.OpenFile(m_files, path, 0, 2, nullptr) == 0) {
            jxgl::DebugPrintf("resource 0x%08x: loose file %s cannot be opened\n", nameHash, path);
            if (m_missingFile != nullptr) {
                SFileErrorRecord record;
                record.path = path;
                m_missingFile->OnFileError(&record);
            }
            return nullptr;
        }
        available = m_files->GetFileSize(state.file.GetHandle());
        state.stream = &state.file;
    } else if (mode == 2) {
        if (m_analyzer == nullptr) return nullptr;
        state.stream = m_analyzer->OpenResource(entry.id, nullptr, 0, &block, &blockStart);
        if (state.stream == nullptr) return nullptr;
        // The record must fit the range its location text gives (and so the block).
        available = m_analyzer->GetResourceSize(entry.id);
    } else {
        const std::uint64_t offset = GetOffset(entry.id);
        const std::uint64_t fileSize = m_files->GetFileSize(packageFile);
        if (offset == 0 || offset >= fileSize) return nullptr;
        if (state.file.OpenRange(m_files, packageFile, offset, fileSize - offset, 0, m_files->GetFileDevice(packageFile)) == 0)
            return nullptr;
        available = fileSize - offset;
        state.stream = &state.file;
    }
    SResourceRecordHeader local;
    SResourceRecordHeader& h = header != nullptr ? *header : local;
    const char* why = nullptr;
    if (!ReadResourceRecordHeader(h, *state.stream, nullptr)) why = "short record header";
    else if ((why = CheckResourceRecordHeader(h, true, available)) == nullptr && h.nameHash != nameHash)
        why = "record names another resource";
    if (why != nullptr) {
        jxgl::DebugPrintf("resource 0x%08x: %s\n", nameHash, why);
        CloseResourceStream(entry, state);
        return nullptr;
    }
    if (bytesAfterHeader != nullptr) *bytesAfterHeader = h.recordSize - kResourceRecordHeaderSize;
    if (block != nullptr && memoryBlock != nullptr) {
        *memoryBlock = block;
        if (blockOffset != nullptr) *blockOffset = blockStart + kResourceRecordHeaderSize;
    }
    return state.stream;
}

void CResourceTable::CloseResourceStream(const CResourceHeader& entry, CResourceStreamState& state) {
    if (state.stream == nullptr) return;
    if (entry.GetStorageMode() == 2 && m_analyzer != nullptr && state.stream != &state.file) {
        m_analyzer->CloseResource(state.stream);
    } else {
        state.stream->Close();
    }
    state.stream = nullptr;
}

bool CheckResourceRecord(const SResourceRecordHeader& registered, const SResourceRecordHeader& reread) {
    if (registered.magic != reread.magic || registered.version != reread.version ||
        registered.nameHash != reread.nameHash || registered.typeHash != reread.typeHash)
        return false;
    if (RecordStorageKind(reread.flags) != 0) return false;
    if ((registered.flags & 0xFFF00000u) != (reread.flags & 0xFFF00000u)) return false;
    if (registered.propertyCount != reread.propertyCount || registered.checkWord != reread.checkWord) return false;
    const std::uint64_t tableBytes = std::uint64_t(registered.propertyCount) * 12u;
    if (tableBytes > registered.ExtensionSize() || tableBytes > reread.ExtensionSize()) return false;
    if (tableBytes == 0) return true;
    if (registered.extension == nullptr || reread.extension == nullptr) return false;
    return std::memcmp(registered.extension, reread.extension, static_cast<std::size_t>(tableBytes)) == 0;
}

} // namespace quon

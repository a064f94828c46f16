// Arbitrary bytes as a resource-information package: the package scan, every record's
// property table, the payload chunk streams and the section data analyzer over the same bytes
// as a data file. Nothing may crash, hang, read out of bounds or allocate without bound.

#include "engine/core/io/resource_record.h"
#include "engine/core/resource/resource_record_chunk_stream.h"
#include "engine/core/resource/resource_table.h"
#include "engine/core/io/section_data_analyzer.h"
#include "tests/engine/core/memory_object_files.h"
#include "tools/base/resource_package_writer.h"
#include "tools/base/split_data_file_writer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void ReadAll(jxgl::IInputStream& stream) {
    uint8_t buffer[20000];
    for (int i = 0; i < 64; ++i) {
        if (stream.ReadBytes(buffer, 0, (i % 3 == 0) ? 7 : sizeof(buffer)) == 0) return;
        stream.Skip(i * 1000);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testing_support::CMemoryObjectFiles files;
    files.files["data/p.rdb"].assign(data, data + size);
    files.files["data/p.rdb.bin"].assign(data, data + size);
    uint64_t handle = 0;
    files.OpenFile("data/p.rdb", 1, 2, &handle);

    quon::SScannedPackage package;
    const bool scanned = quon::ScanPackage(&files, {handle, "data/p.rdb"}, 0, true, package);

    // Each record's property table, decoded straight from the bytes.
    quon::SResourceRecordHeader header;
    uint64_t offset = size >= quon::kSourceHeaderSize ? quon::kSourceHeaderSize : size;
    std::vector<uint8_t> list(quon::PropertyListBufferSize(64));
    for (int i = 0; i < 256 && size - offset >= quon::kResourceRecordHeaderSize; ++i) {
        quon::ParseResourceRecordHeader(data + offset, header);
        if (quon::CheckResourceRecordHeader(header, false, size - offset) != nullptr) break;
        header.extension = data + offset + quon::kResourceRecordHeaderSize;
        if (header.propertyCount <= 64) quon::DecodeResourceProperties(header, nullptr, list.data(), list.size(), nullptr);
        const uint8_t* payload = header.extension + header.ExtensionSize();
        quon::CZlibChunkMemoryStream zlib;
        zlib.Open(payload, header.payloadSize, nullptr);
        ReadAll(zlib);
        quon::CStoredChunkMemoryStream stored;
        stored.Open(payload, header.payloadSize);
        ReadAll(stored);
        offset = quon::NextRecordOffset(offset, header.recordSize);
        if (offset == 0 || offset > size) break;
    }
    quon::DecodeObjectProperties(data, size, nullptr, list.data(), list.size(), nullptr);

    // Package-stored records of a scanned package opened through the analyzer.
    if (scanned) {
        quon::CTolvanPackageResourceInformationSectionDataAnalyzer analyzer(&files, 1, 2, 1, 2);
        analyzer.SetPackageFile(0, handle);
        analyzer.SetResourceCapacity(static_cast<uint32_t>(package.records.size()));
        analyzer.AllocateTables();
        uint32_t slot = 0;
        for (const quon::SScannedRecord& r : package.records) {
            if (quon::RecordStorageKind(r.flags) != quon::kStoragePackage) continue;
            if (analyzer.AddResource(0, slot, r.nameHash, r.location.c_str(), r.location.size())) {
                if (jxgl::IInputStream* s = analyzer.OpenResource(slot, nullptr, 0, nullptr, nullptr)) {
                    ReadAll(*s);
                    analyzer.CloseResource(s);
                }
            }
            ++slot;
        }
    }
    return 0;
}

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds) {
    tools::PackageSpec spec;
    spec.folderText = "loose/";
    tools::SplitDataFileWriter data("data/p.rdb.bin");
    for (uint32_t i = 0; i < 4; ++i) {
        tools::ResourceSpec& r = spec.resources.emplace_back();
        r.nameHash = 0x100 + i;
        r.typeHash = 0x200;
        r.storage = i == 3 ? tools::Storage::Loose : tools::Storage::Inline;
        r.compression = static_cast<tools::Compression>(i % 3);
        r.data.assign(300 + i * 9000, static_cast<uint8_t>(i));
        r.properties.push_back({4, 2, 0x50 + i, std::vector<uint8_t>(8, 1)});
    }
    seeds->push_back(tools::BuildPackage(spec));
    tools::ResourceSpec& stored = spec.resources.emplace_back();
    stored.nameHash = 0x999;
    data.Add(stored);
    spec.alternateRecordMagic = true;
    seeds->push_back(tools::BuildPackage(spec));
}

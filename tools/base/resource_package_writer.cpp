#include "tools/base/resource_package_writer.h"

#include "tools/base/data_set.h"
#include "tools/base/zlib_chunks.h"

#include <cstdio>

namespace tools {

std::vector<uint8_t> EncodePayload(std::span<const uint8_t> data, Compression compression) {
    switch (compression) {
    case Compression::ZlibChunks:
        return ZlibChunks(data, kPayloadChunkSize);
    case Compression::StoredChunks: {
        BinaryWriter w;
        for (size_t at = 0; at < data.size(); at += kPayloadChunkSize) {
            const size_t n = std::min<size_t>(kPayloadChunkSize, data.size() - at);
            w.U32(static_cast<uint32_t>(n));
            w.Bytes(data.subspan(at, n));
        }
        w.U32(0);
        return w.Data();
    }
    case Compression::None:
        break;
    }
    return {data.begin(), data.end()};
}

std::vector<uint8_t> EncodeProperties(const std::vector<PropertySpec>& properties) {
    BinaryWriter w;
    for (const PropertySpec& p : properties) {
        w.U32(p.elementType);
        w.U32(p.count);
        w.U32(p.nameHash);
    }
    for (const PropertySpec& p : properties) w.Bytes(p.bytes);
    return w.Data();
}

std::vector<uint8_t> BuildResourceRecord(const ResourceSpec& resource, Storage storage,
                                         std::span<const uint8_t> payload, bool alternateMagic) {
    const std::vector<uint8_t> extension = EncodeProperties(resource.properties);
    const uint32_t flags = (static_cast<uint32_t>(storage) & 0xFu) << 16 |
                           (static_cast<uint32_t>(resource.compression) & 0x3Fu) << 20 |
                           (resource.syncClass & 0x3Fu) << 26;
    BinaryWriter w;
    w.FourCC(alternateMagic ? "IDRJ" : "RARU");
    w.FourCC("0000");
    w.U64(56 + extension.size() + payload.size());
    w.U64(payload.size());
    w.U64(resource.data.size());
    w.U32(0);
    w.U32(resource.nameHash);
    w.U32(resource.typeHash);
    w.U32(flags);
    w.U32(resource.checkWord);
    w.U32(static_cast<uint32_t>(resource.properties.size()));
    w.Bytes(extension);
    w.Bytes(payload);
    return w.Data();
}

std::vector<uint8_t> BuildStandaloneRecord(const ResourceSpec& resource) {
    return BuildResourceRecord(resource, Storage::Inline, EncodePayload(resource.data, resource.compression));
}

std::vector<uint8_t> BuildPackage(const PackageSpec& package, std::vector<uint64_t>* recordOffsets) {
    BinaryWriter w;
    w.FourCC("_DRK");
    w.FourCC("0000");
    const size_t headerSizeAt = w.U32(0);
    w.U32(10);
    w.U32(static_cast<uint32_t>(package.resources.size()));
    w.U32(package.nameDatabaseHash);
    w.Text(package.folderText, true);
    for (uint32_t i = 0; i < package.headerPadding; ++i) w.U8(0);
    w.Align(4);
    w.PatchU32(headerSizeAt, static_cast<uint32_t>(w.Size()));
    if (recordOffsets != nullptr) recordOffsets->clear();
    for (const ResourceSpec& r : package.resources) {
        if (recordOffsets != nullptr) recordOffsets->push_back(w.Size());
        std::vector<uint8_t> record;
        switch (r.storage) {
        case Storage::Inline:
            record = BuildResourceRecord(r, Storage::Inline, EncodePayload(r.data, r.compression),
                                         package.alternateRecordMagic);
            break;
        case Storage::Loose:
            record = BuildResourceRecord(r, Storage::Loose, {}, package.alternateRecordMagic);
            break;
        case Storage::Package: {
            const auto* text = reinterpret_cast<const uint8_t*>(r.location.data());
            record = BuildResourceRecord(r, Storage::Package, std::span<const uint8_t>(text, r.location.size()),
                                         package.alternateRecordMagic);
            break;
        }
        }
        w.Bytes(record);
        w.Align(4);
    }
    return w.Data();
}

std::string LooseFileName(uint32_t nameHash) {
    char name[32];
    std::snprintf(name, sizeof(name), "0x%08x.file", nameHash);
    return name;
}

void WritePackage(const std::filesystem::path& path, const PackageSpec& package) {
    WriteFileWhole(path, BuildPackage(package));
    const std::filesystem::path looseFolder = path.parent_path() / package.folderText;
    for (const ResourceSpec& r : package.resources) {
        if (r.storage == Storage::Loose) WriteFileWhole(looseFolder / LooseFileName(r.nameHash), BuildStandaloneRecord(r));
    }
}

} // namespace tools

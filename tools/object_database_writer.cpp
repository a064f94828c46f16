#include "tools/object_database_writer.h"

#include "tools/binary_writer.h"
#include "tools/data_file_writer.h"

namespace tools {

ObjectEntrySpec InstanceEntry(uint32_t nameHash, uint32_t typeHash, std::vector<PropertySpec> properties) {
    ObjectEntrySpec entry;
    entry.nameHash = nameHash;
    entry.typeHash = typeHash;
    entry.properties = std::move(properties);
    return entry;
}

ObjectEntrySpec ReferenceEntry(uint32_t nameHash, uint32_t databaseHash, uint32_t entryHash,
                               std::vector<PropertySpec> properties) {
    ObjectEntrySpec entry;
    entry.magic = "RDOJ";
    entry.nameHash = nameHash;
    entry.databaseHash = databaseHash;
    entry.entryHash = entryHash;
    entry.properties = std::move(properties);
    return entry;
}

PropertySpec U32Property(uint32_t nameHash, const std::vector<uint32_t>& values) {
    PropertySpec property;
    property.elementType = 5;
    property.count = static_cast<uint32_t>(values.size());
    property.nameHash = nameHash;
    for (uint32_t v : values) {
        for (int i = 0; i < 4; ++i) property.bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    return property;
}

std::vector<uint8_t> BuildObjectEntry(const ObjectEntrySpec& entry) {
    BinaryWriter w;
    w.FourCC(entry.magic);
    w.U32(0);
    const size_t sizeAt = w.U32(0);
    w.U32(entry.nameHash);
    if (entry.magic == "RDOJ") {
        w.U32(entry.databaseHash);
        w.U32(entry.entryHash);
    } else {
        w.U32(entry.typeHash);
    }
    w.U32(static_cast<uint32_t>(entry.properties.size()));
    w.Bytes(EncodeProperties(entry.properties));
    w.PatchU32(sizeAt, static_cast<uint32_t>(w.Size()));
    return w.Data();
}

std::vector<uint8_t> BuildObjectDatabase(const ObjectDatabaseSpec& spec) {
    std::vector<std::vector<uint8_t>> records;
    for (const ObjectEntrySpec& entry : spec.entries) records.push_back(BuildObjectEntry(entry));
    return BuildDataFile({spec.magic, spec.version, spec.kind, static_cast<uint32_t>(spec.entries.size()),
                          {spec.bindingHash}, spec.headerPadding, std::nullopt},
                         records);
}

} // namespace tools

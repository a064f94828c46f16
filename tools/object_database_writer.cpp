#include "tools/object_database_writer.h"

#include "tools/binary_writer.h"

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
    for (const PropertySpec& property : entry.properties) {
        w.U32(property.elementType);
        w.U32(property.count);
        w.U32(property.nameHash);
    }
    for (const PropertySpec& property : entry.properties) w.Bytes(property.bytes);
    w.PatchU32(sizeAt, static_cast<uint32_t>(w.Size()));
    return w.Data();
}

std::vector<uint8_t> BuildObjectDatabase(const ObjectDatabaseSpec& spec) {
    BinaryWriter w;
    w.FourCC(spec.magic);
    w.FourCC(spec.version);
    w.U32(28 + spec.headerPadding);
    w.U32(spec.kind);
    w.U32(static_cast<uint32_t>(spec.entries.size()));
    w.U32(spec.bindingHash);
    const size_t endAt = w.U32(0);
    for (uint32_t i = 0; i < spec.headerPadding; ++i) w.U8(0);
    for (const ObjectEntrySpec& entry : spec.entries) {
        const std::vector<uint8_t> bytes = BuildObjectEntry(entry);
        w.Bytes(bytes);
        for (size_t pad = bytes.size(); pad % 4 != 0; ++pad) w.U8(0);
    }
    w.PatchU32(endAt, static_cast<uint32_t>(w.Size()));
    return w.Data();
}

} // namespace tools

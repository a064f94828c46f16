#include "tools/base/object_database_writer.h"

#include "tools/base/binary_writer.h"
#include "tools/base/data_file_writer.h"

#include "engine/core/object/type_path_hash.h"

#include <cstring>

namespace tools {

namespace object_database_writer {

template <class T>
PropertySpec Named(const char* name, uint32_t elementType, const std::vector<T>& values) {
    PropertySpec property;
    property.elementType = elementType;
    property.count = static_cast<uint32_t>(values.size());
    property.nameHash = quon::TypePathHash(name);
    property.bytes.resize(sizeof(T) * values.size());
    if (!values.empty()) std::memcpy(property.bytes.data(), values.data(), property.bytes.size());
    return property;
}

} // namespace object_database_writer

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

PropertySpec NamedU32(const char* name, const std::vector<uint32_t>& values) {
    return object_database_writer::Named(name, 5, values);
}
PropertySpec NamedS32(const char* name, const std::vector<int32_t>& values) {
    return object_database_writer::Named(name, 4, values);
}
PropertySpec NamedF32(const char* name, const std::vector<float>& values) {
    return object_database_writer::Named(name, 8, values);
}
PropertySpec NamedBytes(const char* name, const std::vector<uint8_t>& values) {
    return object_database_writer::Named(name, 1, values);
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

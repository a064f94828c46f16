#pragma once
// Writes object databases: the 28-byte header ("_DOJ", "0000", header size, kind 10, entry
// count, binding name database hash, end offset), then one entry per object, each padded to
// 4 bytes: an instance ("IDOJ": type hash, property table, values) or a reference to an entry
// of another database file ("RDOJ": file hash, entry hash, property table, values).
//
//   tools::ObjectDatabaseSpec db;
//   db.entries.push_back(tools::InstanceEntry(0x1111, typeHash, {tools::U32Property(colour, {7})}));
//   db.entries.push_back(tools::ReferenceEntry(0x2222, otherFile, 0x1111, {}));
//   std::vector<uint8_t> bytes = tools::BuildObjectDatabase(db);

#include "tools/base/resource_package_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

/// One entry. `magic` is "IDOJ" (instance) or "RDOJ" (reference); any other text is written
/// as given, with the instance layout, so tests can make foreign entries.
struct ObjectEntrySpec {
    std::string magic = "IDOJ";
    uint32_t nameHash = 0;
    uint32_t typeHash = 0;        ///< instance: the object type
    uint32_t databaseHash = 0;    ///< reference: the referenced database file's name hash
    uint32_t entryHash = 0;       ///< reference: the referenced entry's name hash
    std::vector<PropertySpec> properties;
};

/// One object database file.
struct ObjectDatabaseSpec {
    std::vector<ObjectEntrySpec> entries;
    uint32_t bindingHash = 0;     ///< name hash of the binding name database, 0 for none
    std::string magic = "_DOJ";
    std::string version = "0000";
    uint32_t kind = 10;
    uint32_t headerPadding = 0;   ///< extra zero bytes after the 28 header bytes
};

/// An instance entry.
ObjectEntrySpec InstanceEntry(uint32_t nameHash, uint32_t typeHash, std::vector<PropertySpec> properties);
/// A reference entry.
ObjectEntrySpec ReferenceEntry(uint32_t nameHash, uint32_t databaseHash, uint32_t entryHash,
                               std::vector<PropertySpec> properties);
/// A property of `values.size()` u32 elements (element type 5).
PropertySpec U32Property(uint32_t nameHash, const std::vector<uint32_t>& values);
/// Named, typed properties (element types 5 u32, 4 s32, 8 f32, 1 u8): the name hash is the
/// engine's type path hash of `name`.
PropertySpec NamedU32(const char* name, const std::vector<uint32_t>& values);
PropertySpec NamedS32(const char* name, const std::vector<int32_t>& values);
PropertySpec NamedF32(const char* name, const std::vector<float>& values);
PropertySpec NamedBytes(const char* name, const std::vector<uint8_t>& values);

/// Bytes of one entry (not padded).
std::vector<uint8_t> BuildObjectEntry(const ObjectEntrySpec& entry);
/// The file bytes.
std::vector<uint8_t> BuildObjectDatabase(const ObjectDatabaseSpec& spec);

} // namespace tools

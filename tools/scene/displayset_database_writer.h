#pragma once
// Object databases of displaysets for fixtures: ShaderBindTables objects, Model displaysets and
// any other displayset type, each an instance entry whose properties are named by their text
// (the name hash of a property is the type path hash of its name) and typed as the
// displayset catalogue declares them.
//
//   tools::DisplaysetObjectsSpec objects;
//   objects.ShaderBindTables(0xB100, {tableA, 0, tableB})
//          .Model(0xB200, modelDataHash, tableA, {tools::NamedF32("ClipDistance", {100})});
//   std::vector<uint8_t> bytes = tools::BuildDisplaysetDatabase(objects);

#include "tools/base/object_database_writer.h"

#include <cstdint>
#include <vector>

namespace tools {

/// Type hashes of the entries.
inline constexpr uint32_t kModelDisplaysetEntryType = 0xD40B3C8Fu;      ///< TypeInfo::Object::3D::Displayset::Model
inline constexpr uint32_t kShaderBindTablesEntryType = 0x2EB03E5Fu;     ///< TypeInfo::Object::3D::ShaderBindTables
inline constexpr uint32_t kDestructionModelEntryType = 0x3EDE08EFu;     ///< ...::Displayset::DestructionModel
inline constexpr uint32_t kLineListEntryType = 0xB527C14Au;             ///< ...::Displayset::LineList

/// The entries of one database.
struct DisplaysetObjectsSpec {
    ObjectDatabaseSpec database;

    /// A ShaderBindTables object over "JXGLShaderBindTableResourceHash" (0 leaves a slot empty).
    DisplaysetObjectsSpec& ShaderBindTables(uint32_t nameHash, const std::vector<uint32_t>& tableHashes);
    /// A Model displayset: "JXGLModelDataResourceHash", "JXGLShaderBindTableResourceHash" and
    /// any further properties.
    DisplaysetObjectsSpec& Model(uint32_t nameHash, uint32_t modelDataHash, uint32_t shaderBindTableHash,
                                 std::vector<PropertySpec> more = {});
    /// Any displayset entry of `typeHash`.
    DisplaysetObjectsSpec& Displayset(uint32_t nameHash, uint32_t typeHash, std::vector<PropertySpec> properties);
};

/// The "_DOJ" file bytes.
std::vector<uint8_t> BuildDisplaysetDatabase(const DisplaysetObjectsSpec& spec);

} // namespace tools

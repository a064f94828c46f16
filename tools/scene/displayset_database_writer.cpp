// Displayset object databases; see displayset_database_writer.h.

#include "tools/scene/displayset_database_writer.h"

#include <utility>

namespace tools {

DisplaysetObjectsSpec& DisplaysetObjectsSpec::ShaderBindTables(uint32_t nameHash,
                                                               const std::vector<uint32_t>& tableHashes) {
    return Displayset(nameHash, kShaderBindTablesEntryType, {NamedU32("JXGLShaderBindTableResourceHash", tableHashes)});
}

DisplaysetObjectsSpec& DisplaysetObjectsSpec::Model(uint32_t nameHash, uint32_t modelDataHash,
                                                    uint32_t shaderBindTableHash, std::vector<PropertySpec> more) {
    std::vector<PropertySpec> properties{NamedU32("JXGLModelDataResourceHash", {modelDataHash}),
                                         NamedU32("JXGLShaderBindTableResourceHash", {shaderBindTableHash})};
    for (PropertySpec& p : more) properties.push_back(std::move(p));
    return Displayset(nameHash, kModelDisplaysetEntryType, std::move(properties));
}

DisplaysetObjectsSpec& DisplaysetObjectsSpec::Displayset(uint32_t nameHash, uint32_t typeHash,
                                                         std::vector<PropertySpec> properties) {
    database.entries.push_back(InstanceEntry(nameHash, typeHash, std::move(properties)));
    return *this;
}

std::vector<uint8_t> BuildDisplaysetDatabase(const DisplaysetObjectsSpec& spec) { return BuildObjectDatabase(spec.database); }

} // namespace tools

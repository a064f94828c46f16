// Object database entries of the 3D shader kinds (shader_kind_database_writer.h).

#include "tools/gfx/shader_kind_database_writer.h"

#include "engine/core/object/type_path_hash.h"

#include <string>

namespace tools {

uint32_t ShaderKindTypeHash(const char* kindName) {
    return quon::TypePathHash((std::string("TypeInfo::Object::Render::State::3D::Shader::") + kindName).c_str());
}

ObjectEntrySpec ShaderKindEntry(uint32_t nameHash, const char* kindName, uint32_t packageHash,
                                const std::vector<uint32_t>& dependencies, bool withDependencies) {
    std::vector<PropertySpec> properties = {U32Property(0x193025DFu, {packageHash})};
    if (withDependencies) {
        properties.push_back(U32Property(quon::TypePathHash("JXGL3DShaderRenderStateObjectHash"), dependencies));
    }
    return InstanceEntry(nameHash, ShaderKindTypeHash(kindName), std::move(properties));
}

} // namespace tools

#pragma once
// Object database entries of the 3D shader kinds: a kind object names its shader package
// ("G1SFileResourceHash") and the kind objects it depends on
// ("JXGL3DShaderRenderStateObjectHash").
//
//   tools::ObjectDatabaseSpec db;
//   db.entries = {tools::ShaderKindEntry(0x10, "Standard", packageHash, {}),
//                 tools::ShaderKindEntry(0x11, "PhysicallyBasedMetal", packageHash, {0x10})};
//   std::vector<uint8_t> bytes = tools::BuildObjectDatabase(db);

#include "tools/base/object_database_writer.h"

#include <cstdint>
#include <vector>

namespace tools {

/// The type hash of the kind named `kindName` ("TypeInfo::Object::Render::State::3D::Shader::<name>").
uint32_t ShaderKindTypeHash(const char* kindName);
/// An instance entry of that kind named `nameHash`; `withDependencies` false leaves the
/// dependency value out.
ObjectEntrySpec ShaderKindEntry(uint32_t nameHash, const char* kindName, uint32_t packageHash,
                                const std::vector<uint32_t>& dependencies, bool withDependencies = true);

} // namespace tools

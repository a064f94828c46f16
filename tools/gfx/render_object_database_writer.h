#pragma once
// Object databases of the 31 render object types: typed property values by name, and a
// sample entry for every type (render states, programs, post-effect hosts, textures, render
// targets, parameter blocks), each with values of its own types and one value whose type
// does not match its descriptor (a create must ignore it and keep the default).
//
//   tools::RenderObjectSampleRefs refs;
//   refs.vertexCode = ...;                                   // what the samples point at
//   tools::ObjectDatabaseSpec db;
//   db.entries = tools::RenderObjectSampleEntries(refs);     // named RenderObjectSampleName(i)
//   std::vector<uint8_t> bytes = tools::BuildObjectDatabase(db);

#include "tools/base/object_database_writer.h"

#include <cstdint>
#include <vector>

namespace tools {

/// A value of `values.size()` elements named by the type path hash of `name`.
PropertySpec S32Property(const char* name, const std::vector<int32_t>& values);
PropertySpec F32Property(const char* name, const std::vector<float>& values);
PropertySpec U8Property(const char* name, const std::vector<uint8_t>& values);
PropertySpec U16Property(const char* name, const std::vector<uint16_t>& values);
PropertySpec NamedU32Property(const char* name, const std::vector<uint32_t>& values);

/// What the samples refer to: resources and objects by name hash, program and effect bytes.
struct RenderObjectSampleRefs {
    uint32_t textureContainer = 0;   ///< Static's container resource
    uint32_t image = 0;              ///< StaticForPym's initial image resource (0: none)
    uint32_t bindTable = 0;          ///< CombinedArray's bind table resource
    uint32_t noiseShader = 0;        ///< NoiseParameter's shader object
    uint32_t font = 0;               ///< FontParameter's font resource (0: none)
    std::vector<uint8_t> vertexCode; ///< HLVertexShader's byte code
    std::vector<uint8_t> pixelCode;  ///< HLPixelShader's byte code
    std::vector<uint8_t> postEffect; ///< both post-effect hosts' bytes
};

/// The name of the sample entry of type `index` (in the render object type table's order).
uint32_t RenderObjectSampleName(uint32_t index);
/// The type hashes of the 31 render object types in table order.
std::vector<uint32_t> RenderObjectTypeHashes();
/// One instance entry per type, in table order, named RenderObjectSampleName(index).
std::vector<ObjectEntrySpec> RenderObjectSampleEntries(const RenderObjectSampleRefs& refs);

} // namespace tools

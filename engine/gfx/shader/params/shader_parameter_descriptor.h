#pragma once
// Shader parameter descriptors: the named parameters of a shader as a chain of blocks, each
// adding its own entries behind the rows its parent chain already holds. A parameter's row
// is its position over the whole chain (parent first); its index is its position inside the
// block that declares it. Lookups answer both packed as row | index << 8.
//
//   static const jxgl::ParameterDescriptorEntry kOwn[] = {{"wtDep", 2, 1, 0}};
//   jxgl::ParameterDescriptor own{&base, base.inheritedCount + base.ownCount, 1, kOwn};
//   int32_t slot = jxgl::FindShaderParameterSlot(&own, "wtDep");        // row | index << 8
//   int32_t hinted = jxgl::FindShaderParameterByHint(&own, 13, "wtDep");  // hint tried first

#include <cstdint>

namespace jxgl {

/// One declared parameter (16 bytes).
struct ParameterDescriptorEntry {
    const char* name;
    uint8_t stageMask;    ///< 1 vertex, 2 pixel, 4 hull, 8 domain, 16 geometry, 32 compute
    uint8_t elementType;  ///< 0 none, 1..4 float..float4, 5 int, 6 bool, 7 float4x4
    uint16_t arrayCount;  ///< 0 for a single value
};
static_assert(sizeof(ParameterDescriptorEntry) == 16, "descriptor entries are 16 bytes");

/// One block of the chain.
struct ParameterDescriptor {
    const ParameterDescriptor* parent;  ///< null at the root
    uint32_t inheritedCount;            ///< the parent's inherited plus own count (0 at the root)
    uint32_t ownCount;
    const ParameterDescriptorEntry* entries;
};

/// The row of `name` (the most derived block declaring it wins), or -1.
int32_t FindShaderParameterIndex(const ParameterDescriptor* descriptor, const char* name);
/// The row of `name` with its index inside its block above bit 8, or -1.
int32_t FindShaderParameterSlot(const ParameterDescriptor* descriptor, const char* name);
/// As FindShaderParameterSlot, trying the hint first: its row (bits 0..7) in the block that
/// holds that row, then its index (bits 8..13) in every block from the last to the root, then
/// the full search.
int32_t FindShaderParameterByHint(const ParameterDescriptor* descriptor, uint32_t hint, const char* name);

} // namespace jxgl

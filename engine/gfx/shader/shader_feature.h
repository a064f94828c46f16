#pragma once
// jxgl::ShaderFeature: one material feature of a shader (a normal map, a dissolve, a
// billboard ...). A shader's features form a chain; code that must know whether a shader
// does something asks the chain for the feature by name.
//
//   if (jxgl::FindFeatureInChain(shader->featureChain, "Dissolve") != nullptr) ...
//
// Feature names are matched through their hash: h = h * 27 + c over the name's bytes, each
// taken as a signed 8-bit value, modulo 2^32, from 0.

#include <cstdint>

namespace jxgl {

/// The feature record a feature was made from: {u32 name hash, u32 flags, u32 option count}.
struct SShaderFeatureRecord {
    uint32_t nameHash;
    uint32_t flags;
    uint32_t optionCount;
};

/// The hash features are matched by.
uint32_t ShaderFeatureNameHash(const char* name);

class ShaderFeature {
public:
    virtual ~ShaderFeature() = default;
    /// Whether the feature answers to `name` (with its hash): the record's name hash by default.
    virtual bool MatchesName(const char* /*name*/, uint32_t hash) const {
        return record != nullptr && record->nameHash == hash;
    }

    ShaderFeature* next = nullptr;                 ///< the next feature of the chain, null for the last
    const SShaderFeatureRecord* record = nullptr;  ///< what the feature was made from
};

/// The first feature of the chain from `first` that answers to `name`, or null (also for an
/// empty chain or a null name).
ShaderFeature* FindFeatureInChain(ShaderFeature* first, const char* name);

} // namespace jxgl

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

/// One option of a feature record: {u32 option name hash, i32 value}.
struct SShaderOption {
    uint32_t nameHash;
    int32_t value;
};

/// The feature record a feature is made from (in a shader package): {u32 name hash, u32
/// flags, u32 option count}, the options, then the feature's name with its NUL.
struct SShaderFeatureRecord {
    /// Flag: a shader whose feature has no registered factory fails.
    static constexpr uint32_t kRequired = 0x2u;
    uint32_t nameHash;
    uint32_t flags;
    uint32_t optionCount;
    const SShaderOption* Options() const { return reinterpret_cast<const SShaderOption*>(this + 1); }
    const char* Name() const { return reinterpret_cast<const char*>(Options() + optionCount); }
};

/// The hash of feature and option names: h = h * 27 + c over the bytes taken as signed
/// 8-bit values, from 0, modulo 2^32.
uint32_t ShaderFeatureNameHash(const char* name);
/// The first option of `record` whose name hash equals the hash of `name` (names are not
/// compared), or null.
const SShaderOption* FindShaderOption(const SShaderFeatureRecord* record, const char* name);

class CShader;
class CShaderContext;
class CShaderParameterTable;
class IMemoryAllocator;
struct ParameterDescriptor;

/// Base of every feature instance. Instances live inside their shader's memory block; the
/// chain builder sets `next` and `record`. Every operation has a default that does nothing
/// (or succeeds), so a feature overrides only what it takes part in.
class ShaderFeature {
public:
    virtual ~ShaderFeature() = default;
    /// Fills the feature's own descriptor with `running` as its parent and answers it; the
    /// default adds no rows and answers `running`.
    virtual const ParameterDescriptor* Attach(const ParameterDescriptor* running) { return running; }
    /// A parameter table to hand to the shader, or null.
    virtual CShaderParameterTable* ParameterBlock(IMemoryAllocator* /*allocator*/) { return nullptr; }
    virtual bool Initialize(CShader* /*shader*/) { return true; }
    virtual bool ApplyOnContext(CShaderContext* /*context*/, CShader* /*shader*/) { return true; }
    virtual bool Apply(CShader* /*shader*/) { return true; }
    virtual void ReleaseBindingsOnContext(CShaderContext* /*context*/, CShader* /*shader*/) {}
    virtual void ReleaseBindings(CShader* /*shader*/) {}
    virtual void CommitParametersOnContext(CShaderContext* /*context*/, CShader* /*shader*/) {}
    virtual void CommitParameters(CShader* /*shader*/) {}
    virtual void ApplySamplerTable(CShader* /*shader*/) {}
    virtual void SetTexture(int32_t /*bindingId*/, uint64_t /*first*/, uint64_t /*second*/, CShader* /*shader*/) {}
    /// Whether the feature is `name` (with its hash): the record's hash and then its name.
    virtual bool IsNamed(const char* name, uint32_t hash) const;

    ShaderFeature* next = nullptr;                 ///< the next feature of the chain, null for the last
    const SShaderFeatureRecord* record = nullptr;  ///< what the feature was made from
};

/// The first feature of the chain from `first` that answers to `name`, or null (also for an
/// empty chain or a null name).
ShaderFeature* FindFeatureInChain(ShaderFeature* first, const char* name);

} // namespace jxgl

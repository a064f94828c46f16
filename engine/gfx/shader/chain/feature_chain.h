#pragma once
// The material feature chain of a decorated shader: one feature instance per feature
// record of the shader's package, built in place one after another (each at a 16-byte
// boundary) inside the shader's own allocation, and the broadcasts that run one feature
// operation along the whole chain.
//
//   uint32_t bytes, rows;
//   if (!package->ComputeParameterSizes(&bytes, &rows)) ...a required feature is missing...
//   if (BuildShaderFeatureChain(storage, package, 0, nullptr)) {
//       const ParameterDescriptor* d = AttachShaderFeatureChain(chain, own);
//       FeatureChainApply(chain, shader);
//   }
//
// A chain holds at least one feature; the broadcasts start at the first without a test.

#include <cstdint>

namespace jxgl {

class CShader;
class CShaderContext;
class CShaderPackage;
class CShaderParameterTable;
class IMemoryAllocator;
class ShaderFeature;
struct ParameterDescriptor;
struct SShaderFeatureRecord;

/// Builds a feature for each record of the package (then each extra record) that names a
/// registered factory with a non-zero size, linked in order, in `buffer` (sized by
/// ComputeParameterSizes). True when one was built and none failed; a failed construction
/// stops at once (the features built so far stay).
bool BuildShaderFeatureChain(void* buffer, const CShaderPackage* package, uint32_t extraCount,
                             const SShaderFeatureRecord* const* extraRecords);
/// Every feature's attach in chain order, each taking the previous one's result.
const ParameterDescriptor* AttachShaderFeatureChain(ShaderFeature* chain, const ParameterDescriptor* descriptor);
/// The parameter blocks the features give: counts every one, stores the first four (each
/// with the reference the feature gave) and releases the rest at once.
uint32_t CollectFeatureResources(ShaderFeature* chain, CShaderParameterTable* blocks[4], IMemoryAllocator* allocator);
/// Destroys every feature (their memory is the shader's).
void DestroyFeatureChain(ShaderFeature* chain);

/// Broadcasts that stop at the first feature answering false (and answer false).
bool FeatureChainInitialize(ShaderFeature* chain, CShader* shader);
bool FeatureChainApplyOn(ShaderFeature* chain, CShaderContext* context, CShader* shader);
bool FeatureChainApply(ShaderFeature* chain, CShader* shader);
/// Broadcasts that call every feature.
void FeatureChainReleaseBindingsOn(ShaderFeature* chain, CShaderContext* context, CShader* shader);
void FeatureChainReleaseBindings(ShaderFeature* chain, CShader* shader);
void FeatureChainCommitParametersOn(ShaderFeature* chain, CShaderContext* context, CShader* shader);
void FeatureChainCommitParameters(ShaderFeature* chain, CShader* shader);
void FeatureChainApplySamplerTable(ShaderFeature* chain, CShader* shader);
void FeatureChainNotifyTexture(ShaderFeature* chain, int32_t bindingId, uint64_t first, uint64_t second,
                               CShader* shader);

} // namespace jxgl

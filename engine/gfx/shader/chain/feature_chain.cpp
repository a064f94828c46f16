// The material feature chain (feature_chain.h).

#include "engine/gfx/shader/chain/feature_chain.h"

#include "engine/gfx/shader/shader_feature.h"
#include "engine/gfx/shader/shader_feature_factory.h"
#include "engine/gfx/shader/shader_package.h"
#include "engine/gfx/shader/params/shader_parameter_table.h"

namespace jxgl {

namespace feature_chain {

constexpr uint32_t RoundUp16(uint32_t n) { return (n + 15u) & ~15u; }

/// Builds the feature of one record at `*at`, linking it behind `*last`; false when its
/// construction failed. Records without a factory or a size are skipped.
bool BuildOne(const SShaderFeatureRecord* record, const CShaderPackage* package, uint8_t*& at, ShaderFeature*& last,
              bool& built) {
    const ShaderFeatureFactory* factory = record != nullptr ? FindShaderFeatureFactory(record) : nullptr;
    if (factory == nullptr) return true;
    const uint32_t size = factory->GetInstanceSize(record);
    if (size == 0) return true;
    ShaderFeature* feature = factory->Create(at, record, package);
    if (feature == nullptr) return false;
    if (last != nullptr) last->next = feature;
    feature->next = nullptr;
    feature->record = record;
    last = feature;
    built = true;
    at += RoundUp16(size);
    return true;
}

} // namespace feature_chain

bool BuildShaderFeatureChain(void* buffer, const CShaderPackage* package, uint32_t extraCount,
                             const SShaderFeatureRecord* const* extraRecords) {
    if (buffer == nullptr) return false;
    auto* at = static_cast<uint8_t*>(buffer);
    ShaderFeature* last = nullptr;
    bool built = false;
    const uint32_t records = package != nullptr ? package->Word(shader_package_word::kFeatureCount) : 0;
    for (uint32_t i = 0; i < records; ++i) {
        if (!feature_chain::BuildOne(package->FeatureRecord(i), package, at, last, built)) return false;
    }
    for (uint32_t i = 0; i < extraCount && extraRecords != nullptr; ++i) {
        if (!feature_chain::BuildOne(extraRecords[i], package, at, last, built)) return false;
    }
    return built;
}

const ParameterDescriptor* AttachShaderFeatureChain(ShaderFeature* chain, const ParameterDescriptor* descriptor) {
    for (ShaderFeature* f = chain; f != nullptr; f = f->next) descriptor = f->Attach(descriptor);
    return descriptor;
}

uint32_t CollectFeatureResources(ShaderFeature* chain, CShaderParameterTable* blocks[4], IMemoryAllocator* allocator) {
    uint32_t count = 0;
    for (ShaderFeature* f = chain; f != nullptr; f = f->next) {
        CShaderParameterTable* block = f->ParameterBlock(allocator);
        if (block == nullptr) continue;
        if (count < 4) {
            blocks[count] = block;
        } else {
            block->Release();  // counted, but nobody could give it back later
        }
        ++count;
    }
    return count;
}

void DestroyFeatureChain(ShaderFeature* chain) {
    for (ShaderFeature* f = chain; f != nullptr;) {
        ShaderFeature* next = f->next;  // read before the feature is gone
        f->~ShaderFeature();
        f = next;
    }
}

bool FeatureChainInitialize(ShaderFeature* chain, CShader* shader) {
    for (ShaderFeature* f = chain; f != nullptr; f = f->next) {
        if (!f->Initialize(shader)) return false;
    }
    return true;
}

bool FeatureChainApplyOn(ShaderFeature* chain, CShaderContext* context, CShader* shader) {
    for (ShaderFeature* f = chain; f != nullptr; f = f->next) {
        if (!f->ApplyOnContext(context, shader)) return false;
    }
    return true;
}

bool FeatureChainApply(ShaderFeature* chain, CShader* shader) {
    for (ShaderFeature* f = chain; f != nullptr; f = f->next) {
        if (!f->Apply(shader)) return false;
    }
    return true;
}

void FeatureChainReleaseBindingsOn(ShaderFeature* chain, CShaderContext* context, CShader* shader) {
    for (ShaderFeature* f = chain; f != nullptr; f = f->next) f->ReleaseBindingsOnContext(context, shader);
}

void FeatureChainReleaseBindings(ShaderFeature* chain, CShader* shader) {
    for (ShaderFeature* f = chain; f != nullptr; f = f->next) f->ReleaseBindings(shader);
}

void FeatureChainCommitParametersOn(ShaderFeature* chain, CShaderContext* context, CShader* shader) {
    for (ShaderFeature* f = chain; f != nullptr; f = f->next) f->CommitParametersOnContext(context, shader);
}

void FeatureChainCommitParameters(ShaderFeature* chain, CShader* shader) {
    for (ShaderFeature* f = chain; f != nullptr; f = f->next) f->CommitParameters(shader);
}

void FeatureChainApplySamplerTable(ShaderFeature* chain, CShader* shader) {
    for (ShaderFeature* f = chain; f != nullptr; f = f->next) f->ApplySamplerTable(shader);
}

void FeatureChainNotifyTexture(ShaderFeature* chain, int32_t bindingId, uint64_t first, uint64_t second,
                               CShader* shader) {
    for (ShaderFeature* f = chain; f != nullptr; f = f->next) f->SetTexture(bindingId, first, second, shader);
}

} // namespace jxgl

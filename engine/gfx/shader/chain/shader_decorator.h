#pragma once
// jxgl::CShaderDecorator<T>: a shader class T with the material feature chain of its
// package. The decorator adds no member: the chain lives in the shader's allocation right
// after T and `featureChain` points at its first feature. Each operation runs T's and,
// around it, the matching operation of every feature, so features add parameters,
// textures and uploads to any class without the class knowing them.
//
//   auto* shader = new (block) jxgl::CShaderDecorator<jxgl::CTreeShader>();
//   shader->flags &= ~jxgl::shader_state::kCommitting;
//   BuildShaderFeatureChain(block + sizeof *shader, package, 0, nullptr);
//   shader->featureChain = static_cast<jxgl::ShaderFeature*>(...first feature...);
//
// Made only by the shader makers (CreateShaderInstance); a package without features gives
// the plain class T, so a decorator always has at least one feature.

#include "engine/gfx/shader/chain/feature_chain.h"
#include "engine/gfx/shader/shader.h"

namespace jxgl {

template <class T>
class CShaderDecorator : public T {
public:
    using T::T;
    /// The features go first, then T's members.
    ~CShaderDecorator() override {
        DestroyFeatureChain(this->featureChain);
        this->featureChain = nullptr;
    }
    /// T's apply, then every feature's until one fails.
    bool Apply() override { return T::Apply() && FeatureChainApply(this->featureChain, this); }
    /// Every feature lets go of its bindings, then T.
    void ReleaseBindings() override {
        FeatureChainReleaseBindings(this->featureChain, this);
        T::ReleaseBindings();
    }
    /// The technique request and variant first, then the features' uploads, then T's; the
    /// commit-in-progress flag is set meanwhile.
    bool CommitParameters() override {
        if ((this->flags & shader_state::kTechniquePending) != 0) this->ResolveVariant();
        this->flags |= shader_state::kCommitting;
        this->ResolveProgramVariant();
        FeatureChainCommitParameters(this->featureChain, this);
        const bool result = T::CommitParameters();
        this->flags &= ~shader_state::kCommitting;
        return result;
    }
    /// T's initialise hook, then every feature's until one fails.
    bool OnInitialize() override { return T::OnInitialize() && FeatureChainInitialize(this->featureChain, this); }
    /// T's sampler table, then every feature's.
    void ApplySamplerTable() override {
        T::ApplySamplerTable();
        FeatureChainApplySamplerTable(this->featureChain, this);
    }
    /// T's technique selection; inside a commit of a shader that resolves techniques at once,
    /// the features upload again for the new technique.
    bool SelectTechnique(uint32_t t) override {
        if (!T::SelectTechnique(t)) return false;
        const uint32_t both = shader_state::kCommitting | shader_state::kResolveOnTechnique;
        if ((this->flags & both) == both) FeatureChainCommitParameters(this->featureChain, this);
        return true;
    }
    /// T's handler of a texture by usage, then every feature sees the usage.
    void StoreTextureForUsage(uint32_t usage, platform::gpu::GpuView* view, STextureSlot* slot,
                              CResource* owner = nullptr) override {
        T::StoreTextureForUsage(usage, view, slot, owner);
        FeatureChainNotifyTexture(this->featureChain, static_cast<int32_t>(usage), reinterpret_cast<uint64_t>(view),
                                  reinterpret_cast<uint64_t>(slot), this);
    }
    /// T's texture by binding id, then every feature hears of it.
    void SetBindingTexture(int32_t bindingId, void* view, CResource* texture) override {
        T::SetBindingTexture(bindingId, view, texture);
        FeatureChainNotifyTexture(this->featureChain, bindingId, reinterpret_cast<uint64_t>(view),
                                  reinterpret_cast<uint64_t>(texture), this);
    }
};

} // namespace jxgl

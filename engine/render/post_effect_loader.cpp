// The loading contexts' owner and the installed post-effect loader (post_effect_loader.h).

#include "engine/render/post_effect_loader.h"

#include <atomic>

namespace quon::impl_jxgl {

namespace post_effect_loader_detail {

/// The loader before the post-effect system installs one: no effect format is known.
class CNoPostEffects final : public IPostEffectLoader {
public:
    IPostEffect* LoadPostEffect(CPostEffectLoadContext*, jxgl::IInputStream&, std::uint32_t, std::uint32_t) override {
        return nullptr;
    }
    IPostEffect* LoadPostEffectFromDescription(CPostEffectLoadContext*, const void*, std::uint32_t,
                                               std::uint32_t) override {
        return nullptr;
    }
    IPostEffectRuntime* CreateRuntime(IPostEffectHost*, jxgl::IMemoryAllocator*) override { return nullptr; }
    IPostEffect* LoadPostEffectPackage(CPostEffectLoadContext*, jxgl::IInputStream&, jxgl::CGraphicsDevice*,
                                       std::uint32_t, std::uint32_t, IPostEffectRuntime*) override {
        return nullptr;
    }
    IPostEffect* LoadPostEffectPackageFromDescription(CPostEffectLoadContext*, const void*, jxgl::CGraphicsDevice*,
                                                      std::uint32_t, std::uint32_t, IPostEffectRuntime*) override {
        return nullptr;
    }
};

CNoPostEffects g_noPostEffects;
std::atomic<IPostEffectLoader*> g_loader{&g_noPostEffects};

} // namespace post_effect_loader_detail

void CPostEffectLoadContext::SetBindingTexture(IPostEffectHost* owner) {
    if (owner != nullptr) owner->IncrementRefCount();
    IPostEffectHost* old = m_owner;
    m_owner = owner;
    if (old != nullptr) old->Release();
}

IPostEffectLoader* GetPostEffectLoaderInstance() {
    return post_effect_loader_detail::g_loader.load(std::memory_order_acquire);
}

IPostEffectLoader* SetPostEffectLoaderInstance(IPostEffectLoader* loader) {
    using namespace post_effect_loader_detail;
    return g_loader.exchange(loader != nullptr ? loader : &g_noPostEffects, std::memory_order_acq_rel);
}

} // namespace quon::impl_jxgl

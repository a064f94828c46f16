#pragma once
// Post-effect loading as the post-effect hosts see it: the loading contexts the renderer
// keeps (their owner is the host whose effect is being loaded, so the effect can ask it for
// work textures), the host, effect and runtime interfaces, and the loader itself, which the
// post-effect system installs (and tests replace with a fake).
//
//   CPostEffectLoadContext* context = GetPostEffectLoader(renderer);
//   context->SetBindingTexture(host);                         // the host is the owner
//   IPostEffect* effect = GetPostEffectLoaderInstance()->LoadPostEffect(context, stream, w, h);
//   context->SetBindingTexture(nullptr);

#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl {
class CGraphicsDevice;
class IInputStream;
class IMemoryAllocator;
}

namespace quon::impl_jxgl {

class CVantorRenderer;

/// What an effect asks its host for while it loads, and what the renderer asks a host to do.
class IPostEffectHost : public jxgl::CResource {
public:
    /// A work texture (or render target) for slot kind 0..4; null when none can be made.
    /// The caller releases the reference it gets.
    virtual jxgl::CResource* CreateWorkTexture(std::uint32_t width, std::uint32_t height, std::uint32_t pixelFormat,
                                               std::uint32_t colourSpace, bool renderTarget, bool dynamic,
                                               std::uint32_t slotKind) = 0;
    /// Renders through the host's effect (first-form hosts: nothing).
    virtual jxgl::CResource* Render(jxgl::CGraphicsDevice* device, std::uint8_t* request, std::uint64_t argument) = 0;
};

/// A loaded effect (either form) with its techniques.
class IPostEffect : public jxgl::CResource {
public:
    /// Technique `index` (not referenced; it lives with the effect), or null.
    virtual jxgl::CResource* GetTechnique(std::uint32_t index) = 0;
};

/// The runtime a post-effect-3 host owns: renders and forwards the effect operations.
class IPostEffectRuntime : public jxgl::CResource {
public:
    /// Renders with a 40-byte request; answers a texture or null.
    virtual jxgl::CResource* Render(jxgl::CGraphicsDevice* device, std::uint8_t* request, std::uint64_t argument) = 0;
};

/// A loading context: the owner (one reference) is the host being loaded for.
class CPostEffectLoadContext {
public:
    CPostEffectLoadContext() = default;
    ~CPostEffectLoadContext() { SetBindingTexture(nullptr); }
    CPostEffectLoadContext(const CPostEffectLoadContext&) = delete;
    CPostEffectLoadContext& operator=(const CPostEffectLoadContext&) = delete;
    /// Takes a reference on `owner` (may be null) and releases the previous owner.
    void SetBindingTexture(IPostEffectHost* owner);
    IPostEffectHost* Owner() const { return m_owner; }

private:
    IPostEffectHost* m_owner = nullptr;
};

/// The post-effect system's loader.
class IPostEffectLoader {
public:
    virtual ~IPostEffectLoader() = default;
    /// A first-form effect from a stream or an in-memory description for a screen size;
    /// null when it does not load or fails its check.
    virtual IPostEffect* LoadPostEffect(CPostEffectLoadContext* context, jxgl::IInputStream& stream,
                                        std::uint32_t width, std::uint32_t height) = 0;
    virtual IPostEffect* LoadPostEffectFromDescription(CPostEffectLoadContext* context, const void* description,
                                                       std::uint32_t width, std::uint32_t height) = 0;
    /// The runtime a post-effect-3 host renders through (from the host's allocator).
    virtual IPostEffectRuntime* CreateRuntime(IPostEffectHost* host, jxgl::IMemoryAllocator* allocator) = 0;
    /// A post-effect-3 package loaded into `runtime`.
    virtual IPostEffect* LoadPostEffectPackage(CPostEffectLoadContext* context, jxgl::IInputStream& stream,
                                               jxgl::CGraphicsDevice* device, std::uint32_t width,
                                               std::uint32_t height, IPostEffectRuntime* runtime) = 0;
    virtual IPostEffect* LoadPostEffectPackageFromDescription(CPostEffectLoadContext* context,
                                                              const void* description, jxgl::CGraphicsDevice* device,
                                                              std::uint32_t width, std::uint32_t height,
                                                              IPostEffectRuntime* runtime) = 0;
};

/// The installed loader: one that loads nothing until the post-effect system installs its own.
IPostEffectLoader* GetPostEffectLoaderInstance();
/// Installs a loader (null: the one that loads nothing); answers the previous one.
IPostEffectLoader* SetPostEffectLoaderInstance(IPostEffectLoader* loader);

} // namespace quon::impl_jxgl

#pragma once
// PostEffectShader and PostEffect3Shader: objects whose "ByteCode" is a post effect of one of
// the two effect formats. Each builds a host that owns the loaded effect and makes, when the
// effect asks, the work textures and render targets it renders through; the host is shared
// through the render resource cache (kinds 26 and 27) and held by the object's state holder.
//
//   CObjectRecord* record = system->CreateObject(nullptr, GetPostEffectShaderObjectTypeInfo(), &values, 0);
//   auto* host = static_cast<CPostEffectShaderObject*>(
//       static_cast<CRenderStateHolder*>(record->instance)->handle->PointerAt<jxgl::CResource>(0));

#include "engine/scene/render_object/render_object_types.h"
#include "engine/render/post_effect_loader.h"

#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon::impl_jxgl {

class CRenderStateHolder;

/// What both hosts share: the system, the named and numbered work-texture records, the
/// effect and technique, and the allocator the host came from.
class CPostEffectHostBase : public IPostEffectHost {
public:
    /// Numbered work-texture slots.
    static constexpr std::uint32_t kWorkTextureSlots = 32;

    /// Slot kinds 0..2 are the named textures (kinds 1 and 2 in colour space 0); kinds 3 and
    /// 4 take the first free numbered slot as a render target. A named slot asked for again
    /// gives up its earlier texture. Null when no slot is free, for another kind, or when
    /// the object cannot be made.
    jxgl::CResource* CreateWorkTexture(std::uint32_t width, std::uint32_t height, std::uint32_t pixelFormat,
                                       std::uint32_t colourSpace, bool renderTarget, bool dynamic,
                                       std::uint32_t slotKind) override;
    /// Releases every work-texture record and clears the slots.
    void ReleaseWorkTextures();
    /// Releases technique, effect (and runtime), the work textures, and frees the host.
    void OnFinalRelease() override;

    CQuonSystem* system = nullptr;
    CObjectRecord* workTexture0 = nullptr;
    CObjectRecord* workTexture1 = nullptr;
    CObjectRecord* workTexture2 = nullptr;
    CObjectRecord* workTextures[kWorkTextureSlots] = {};
    IPostEffect* effect = nullptr;         ///< the effect or package, one reference
    jxgl::CResource* technique = nullptr;  ///< technique 0, one reference
    jxgl::IMemoryAllocator* allocator = nullptr;

protected:
    /// Anything a host form owns besides the shared part.
    virtual void ReleaseOwn() {}
};

/// The first-form host: renders nothing itself.
class CPostEffectShaderObject final : public CPostEffectHostBase {
public:
    jxgl::CResource* Render(jxgl::CGraphicsDevice*, std::uint8_t*, std::uint64_t) override { return nullptr; }
};

/// The post-effect-3 host: renders through its runtime.
class CPostEffect3ShaderObject final : public CPostEffectHostBase {
public:
    /// Byte 1 of the 40-byte request copy is set when byte 0 or 1 is; a texture the runtime
    /// answers with that byte still set is cleared to zero through a pushed set when a set
    /// is current on the device.
    jxgl::CResource* Render(jxgl::CGraphicsDevice* device, std::uint8_t* request, std::uint64_t argument) override;
    IPostEffectRuntime* runtime = nullptr;  ///< one reference

protected:
    void ReleaseOwn() override;
};

/// Hosts for the renderer's built-in effects, from descriptions already in memory, interned
/// (kind 26 or 27) and held by a holder from the system's main allocator (free it with
/// DestroyStateHolder); null when the effect does not load.
CRenderStateHolder* CreatePostEffectHostFromDescription(CQuonSystem* system, CVantorRenderer* renderer,
                                                        const void* description, std::uint32_t width,
                                                        std::uint32_t height);
CRenderStateHolder* CreatePostEffect3HostFromDescription(CQuonSystem* system, CVantorRenderer* renderer,
                                                         const void* description, std::uint32_t width,
                                                         std::uint32_t height);

IObjectTypeInfo* GetPostEffectShaderObjectTypeInfo();
IObjectTypeInfo* GetPostEffect3ShaderObjectTypeInfo();

} // namespace quon::impl_jxgl

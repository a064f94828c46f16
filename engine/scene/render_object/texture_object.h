#pragma once
// quon::impl_jxgl::ITextureObject: what every texture and render-target instance offers the
// rest of the engine: the slot to bind, its render targets, and, when the object dies, the
// GPU objects it owns one at a time so they can go to the renderer's deferred release list.
//
//   auto* texture = static_cast<ITextureObject*>(record->instance);
//   device->RecordBindTextureCommand(4, 0, texture->GetSlotForRead());

#include <cstdint>

namespace jxgl {
class CGpuResource;
class CRenderTarget;
struct STextureSlot;
}

namespace quon {
class CTaskContext;
}

namespace quon::impl_jxgl {

class CVantorRenderer;

class ITextureObject {
public:
    virtual ~ITextureObject() = default;
    /// Render targets the instance offers (0 for textures).
    virtual std::uint32_t GetTargetCount() { return 0; }
    /// The slot to bind when a shader reads the object.
    virtual jxgl::STextureSlot* GetSlotForRead() { return GetSlot(); }
    /// The slot after its contents were generated with `parameters` (one layer, or all).
    virtual jxgl::STextureSlot* GetGeneratedLayerSlot(CTaskContext*, const void* /*parameters*/, std::uint32_t /*layer*/,
                                                      bool /*flag*/, std::uint32_t /*value*/) {
        return GetSlot();
    }
    virtual jxgl::STextureSlot* GetGeneratedSlot(CTaskContext*, const void* /*parameters*/, bool /*flag*/,
                                                 std::uint32_t /*value*/) {
        return GetSlot();
    }
    /// The texture's slot, or null.
    virtual jxgl::STextureSlot* GetSlot() = 0;
    /// Render target `index`, or null.
    virtual jxgl::CRenderTarget* GetTarget(std::uint32_t /*index*/) { return nullptr; }
    virtual jxgl::CRenderTarget* GetTargetForScale(CTaskContext*, CVantorRenderer*, std::uint32_t /*index*/,
                                                   float /*scale*/) {
        return nullptr;
    }
    /// The next GPU object the instance owns, detached from it; null when none is left.
    virtual jxgl::CGpuResource* TakeGpuObject() = 0;
    /// Textures: a per-frame operation that does nothing.
    virtual void OnFrame() {}
};

} // namespace quon::impl_jxgl

#pragma once
// The render-target object types under TypeInfo::Object::Render::Texture::RenderTarget:
// Plane, Cube, Array and CubeArray make render textures and list their targets (per mip,
// face and slice); Surface makes one target without a shader view; DefaultColor,
// CurrentColor, DefaultDepth and CurrentDepth stand for the device's own targets. A Plane
// or Array sized relative to the render resolution is re-created when a pass asks for it at
// a scale whose size differs; any of the four texture kinds may stand for another
// render-target object (an alias; a chain that would loop is refused).
//
//   auto* target = static_cast<CRenderTargetObject*>(record->instance);
//   jxgl::CRenderTarget* t = target->GetTargetForScale(context, renderer, 0, 0.5f);
//
// A Cube lists its 6 x LevelNum targets level-major, as CubeArray does: the six faces of
// mip 0, then the six faces of mip 1, and so on.

#include "engine/scene/render_object/render_object_types.h"
#include "engine/scene/render_object/texture_object.h"
#include "engine/gfx/resource/base/gpu_resource.h"

#include <cstdint>

namespace quon::impl_jxgl {

class CVantorRenderer;

/// A block of stencil slots a target hands to passes that read its stencil bits: `count`
/// slot pointers. A Plane of a depth-stencil format owns a one-entry block over its target
/// 0's stencil view; a pass may put another in its place (SetStencilBlock).
struct SStencilBlock {
    std::uint32_t count = 0;
    jxgl::STextureSlot* const* slots = nullptr;
};

/// Plane, Cube, Array and CubeArray.
class CRenderTargetObject : public ITextureObject {
public:
    enum : std::uint32_t {
        FlagArray = 1u,
        FlagAutoMips = 2u,
        FlagSliceTargets = 4u,
        FlagRelative = 8u,
        FlagNeverInternalCopy = 16u,
        FlagCube = 1u << 16,
    };

    std::uint32_t GetTargetCount() override;
    jxgl::STextureSlot* GetSlot() override;
    jxgl::CRenderTarget* GetTarget(std::uint32_t index) override;
    jxgl::CRenderTarget* GetTargetForScale(CTaskContext* context, CVantorRenderer* renderer, std::uint32_t index,
                                           float scale) override;
    jxgl::CGpuResource* TakeGpuObject() override;
    /// Noise fills (Plane with a noise parameter object): target 0 is cleared and drawn by the
    /// noise shader with `parameters` (null: the noise object's own block), unless the last
    /// fill used the same parameters (and, layered, the same layer). The slot is answered.
    jxgl::STextureSlot* GetGeneratedSlot(CTaskContext* context, const void* parameters, bool flag,
                                         std::uint32_t value) override;
    jxgl::STextureSlot* GetGeneratedLayerSlot(CTaskContext* context, const void* parameters, std::uint32_t layer,
                                              bool flag, std::uint32_t value) override;

    /// The instance at the end of the alias chain (this one without an alias); null when a
    /// record on the chain has no instance.
    CRenderTargetObject* Root();
    /// Re-creates a relative-size texture for `scale` when its size changed; answers the
    /// (new) texture, or null without one.
    jxgl::CGpuResource* ResizeForScale(CTaskContext* context, CVantorRenderer* renderer, float scale);
    /// Makes this object stand for `record`'s (null: for itself). False, nothing changed,
    /// when that object stands, directly or through others, for this one.
    bool SetTargetAlias(CQuonSystem* system, CObjectRecord* record);
    /// Re-lists the targets of `texture` in the kind's layout and re-points the slot.
    void RebindTargets(jxgl::CGpuResource* texture);

    std::uint32_t count = 0;  ///< listed targets
    bool hasStencil = false;  ///< the stencil flag (set with a stencil block)
    bool ownsStencil = false; ///< the format has stencil bits: the own block exists
    bool noiseGenerated = false;        ///< a noise fill was drawn
    float noiseParams2D[3][4] = {};     ///< the parameters of the last 2D fill
    float noiseParamsLayered[6][4] = {};  ///< of the last layered fill (-1 marks its layer in row 0)
    std::int16_t widthSpec = 0, heightSpec = 0;
    std::uint16_t renderWidth = 0, renderHeight = 0;
    std::uint32_t flags = 0;
    std::uint32_t changeMask = 7;
    std::uint32_t layerCount = 1;  ///< Array: Depth; CubeArray: cubes
    std::uint8_t needAllTargets = 0;
    jxgl::STextureSlot* slot = nullptr;
    jxgl::CGpuResource* texture = nullptr;
    jxgl::CRenderTarget** targets = nullptr;  ///< in this allocation
    CObjectRecord* alias = nullptr;
    CObjectRecord* noise = nullptr;  ///< Plane: the noise parameter object, one reference
    const SStencilBlock* stencilBlock = nullptr;
    SStencilBlock ownStencilBlock;   ///< one entry: stencilEntry
    jxgl::STextureSlot* stencilEntry = nullptr;
    jxgl::STextureSlot stencilSlot;  ///< the own block's slot
    jxgl::STextureSlot slotCopy;     ///< a relative-size target's slot
};

/// Surface: one standalone target.
class CSurfaceObject : public ITextureObject {
public:
    explicit CSurfaceObject(jxgl::CRenderTarget* made) : target(made) {}
    std::uint32_t GetTargetCount() override { return 1; }
    jxgl::STextureSlot* GetSlot() override { return nullptr; }
    jxgl::CRenderTarget* GetTarget(std::uint32_t index) override { return index == 0 ? target : nullptr; }
    jxgl::CRenderTarget* GetTargetForScale(CTaskContext*, CVantorRenderer*, std::uint32_t index, float) override {
        return GetTarget(index);
    }
    jxgl::CGpuResource* TakeGpuObject() override;
    jxgl::CRenderTarget* target;
};

/// `Which` 0 DefaultColor, 1 CurrentColor, 2 DefaultDepth, 3 CurrentDepth.
template <int Which>
class TDeviceTargetObject : public ITextureObject {
public:
    std::uint32_t GetTargetCount() override { return 1; }
    jxgl::STextureSlot* GetSlot() override;
    jxgl::CRenderTarget* GetTarget(std::uint32_t index) override;
    jxgl::CRenderTarget* GetTargetForScale(CTaskContext*, CVantorRenderer*, std::uint32_t index, float) override {
        return GetTarget(index);
    }
    jxgl::CGpuResource* TakeGpuObject() override { return nullptr; }
};

/// The new texture of `old` at width x height (format 125 keeps the old one), with the old
/// sampling and view selection; the old texture goes to deferred release. Null (nothing
/// changed) when it cannot be made.
jxgl::CTexture* RecreateTargetTexture(CTaskContext* context, CVantorRenderer* renderer, jxgl::CTexture* old,
                                      std::uint32_t width, std::uint32_t height, bool isArray, bool autoMips,
                                      bool perSlice, bool neverInternalCopy, std::uint32_t format);

/// The texture at the end of `record`'s alias chain; with `scale` above 0 first resized for
/// that scale with the current renderer. Also stored in `*out` (when given); null when the
/// record is not one of the four texture kinds or its chain is broken.
jxgl::CGpuResource* GetRenderTargetTextureForScale(jxgl::CGpuResource** out, CObjectRecord* record,
                                                   CQuonSystem* system, float scale);
/// `record`'s instance when it is a Plane, Cube, Array or CubeArray target; else null.
CRenderTargetObject* AsRenderTargetObject(CObjectRecord* record);
/// The mip count of the texture at the end of the instance's alias chain (0 without one).
std::uint32_t GetRootTargetMipCount(CRenderTargetObject* instance);
/// Puts `block` (null: none) in the root instance's place with the stencil flag `flag`;
/// answers the block it replaces.
const SStencilBlock* SetStencilBlock(CRenderTargetObject* instance, const SStencilBlock* block, bool flag);
/// Entry `index` of the root instance's stencil block; null without a block or past its end.
jxgl::STextureSlot* GetStencilSlot(CRenderTargetObject* instance, std::uint32_t index);
/// The slot of `record`'s texture or render-target instance (also stored in `*out` when
/// given); null for a record of another type or without an instance.
jxgl::STextureSlot* GetObjectSlot(jxgl::STextureSlot** out, CObjectRecord* record, CQuonSystem* system,
                                  std::uint64_t argument);

IObjectTypeInfo* GetPlaneRenderTargetObjectTypeInfo();
IObjectTypeInfo* GetCubeRenderTargetObjectTypeInfo();
IObjectTypeInfo* GetArrayRenderTargetObjectTypeInfo();
IObjectTypeInfo* GetCubeArrayRenderTargetObjectTypeInfo();
IObjectTypeInfo* GetSurfaceRenderTargetObjectTypeInfo();
IObjectTypeInfo* GetDefaultColorRenderTargetObjectTypeInfo();
IObjectTypeInfo* GetCurrentColorRenderTargetObjectTypeInfo();
IObjectTypeInfo* GetDefaultDepthRenderTargetObjectTypeInfo();
IObjectTypeInfo* GetCurrentDepthRenderTargetObjectTypeInfo();

} // namespace quon::impl_jxgl

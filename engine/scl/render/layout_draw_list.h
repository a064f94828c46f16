#pragma once
// CLayoutDrawListRing: the ring of draw lists one view records its layouts into and the layout
// renderer draws from. This form holds what the screen-layout system hands it: the device, the
// ring length and the seven sizing values, the draw-list heap, the render-job queue (counted),
// the job registry, the owner and source record, and the font of its current glyph page.

#include "engine/scl/render/layout_owned_resource.h"
#include "engine/scl/render/render_job_queue.h"
#include "engine/scl/render/render_job_registry.h"

#include <cstdint>

namespace jxgl {
class CGraphicsDevice;
}

namespace jxgl::scl {

/// The seven values that size the lists of a ring.
struct SLayoutDrawListSizes {
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
    uint32_t maxItems = 0;
    uint32_t dataCopyBytes = 0;   ///< only with text-drawing mode 1
    uint32_t bindingSlots = 0;
    uint32_t maxTextObjects = 0;
    uint32_t extraDataBytes = 0;
};

/// What a ring is initialised with.
struct SLayoutDrawListSetup {
    CGraphicsDevice* device = nullptr;
    uint32_t length = 0;
    SLayoutDrawListSizes sizes;
    IMemoryAllocator* atlasHeap = nullptr;
    CRenderJobQueue* jobQueue = nullptr;
    const SRenderJobRegistry* registry = nullptr;
    const void* owner = nullptr;
    const void* source = nullptr;
};

/// A ring of draw lists.
class CLayoutDrawListRing final : public CLayoutOwnedResource {
public:
    CLayoutDrawListRing() = default;
    ~CLayoutDrawListRing() override;

    /// Takes the setup (the job queue counted); false for a ring of length 0 or above 255.
    bool Init(const SLayoutDrawListSetup& setup);
    /// Re-binds the current glyph page to `font` (counted; null: no glyph page).
    void SetGlyphPageFont(jxgl::CResource* font) { ReplaceCounted(m_glyphPageFont, font); }
    /// The font of the current glyph page, or null when the ring holds none.
    jxgl::CResource* GlyphPageFont() const { return m_glyphPageFont; }

    const SLayoutDrawListSetup& Setup() const { return m_setup; }

private:
    SLayoutDrawListSetup m_setup;
    jxgl::CResource* m_glyphPageFont = nullptr;
};

} // namespace jxgl::scl

#pragma once
// CLayoutRenderer: turns one frame's draw list into graphics-device commands for one view. This
// form holds what the screen-layout system gives it: its id, the device, the default layout
// shader and glyph cache, the shared draw parameters, the quad vertex declaration, the screen
// size, the camera mode and the text drawer, and it switches fonts for the reset job.

#include "engine/scl/render/glyph_cache.h"
#include "engine/scl/render/layout_owned_resource.h"
#include "engine/scl/render/text_drawer.h"

#include <cstdint>

namespace jxgl {
class CGraphicsDevice;
class CVertexDeclaration;
}

namespace jxgl::scl {

/// The shared draw parameters every layout renderer reads: 48 cleared bytes, the colour
/// scale and the camera block the renderer drawing now points at.
struct SLayoutDrawParameters {
    uint32_t words[12] = {};
    float colourScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const void* cameraBlock = nullptr;
};

/// What a renderer is initialised with.
struct SLayoutRendererSetup {
    int32_t id = -1;
    CGraphicsDevice* device = nullptr;
    jxgl::CResource* shader = nullptr;
    CGlyphCache* glyphCache = nullptr;
    SLayoutDrawParameters* drawParameters = nullptr;
    CVertexDeclaration* vertexDeclaration = nullptr;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    uint32_t mode = 1;
};

/// The layout renderer.
class CLayoutRenderer final : public CLayoutOwnedResource {
public:
    CLayoutRenderer() = default;
    ~CLayoutRenderer() override;

    /// Takes the setup (counted shader and glyph cache).
    void Init(const SLayoutRendererSetup& setup);
    /// Replaces the text drawer and the default glyph cache (counted) and marks the drawer attached.
    void SetTextResources(CTextDrawer* drawer, CGlyphCache* glyphCache);
    /// Switches to a new font and glyph cache; false while glyph caching is under way (the
    /// cache texture is locked for this renderer), so the caller tries again later.
    bool SwitchFont(jxgl::CResource* font, CGlyphCache* glyphCache);
    /// Marks the glyph pre-cache pass begun or ended.
    void BeginGlyphPrecache() { m_glyphCachingBegun = true; }
    void EndGlyphPrecache() { m_glyphCachingBegun = false; }
    /// Sets the RGB colour scale of the shared draw parameters.
    void SetColourScale(float scale);

    int32_t Id() const { return m_setup.id; }
    uint32_t Mode() const { return m_setup.mode; }
    uint32_t ScreenWidth() const { return m_setup.screenWidth; }
    uint32_t ScreenHeight() const { return m_setup.screenHeight; }
    CGraphicsDevice* Device() const { return m_setup.device; }
    jxgl::CResource* Shader() const { return m_setup.shader; }
    CGlyphCache* GlyphCache() const { return m_setup.glyphCache; }
    jxgl::CResource* Font() const { return m_font; }
    CTextDrawer* TextDrawer() const { return m_textDrawer; }
    bool TextDrawerAttached() const { return m_textDrawerAttached; }
    SLayoutDrawParameters* DrawParameters() const { return m_setup.drawParameters; }
    CVertexDeclaration* VertexDeclaration() const { return m_setup.vertexDeclaration; }

private:
    SLayoutRendererSetup m_setup;
    jxgl::CResource* m_font = nullptr;
    CTextDrawer* m_textDrawer = nullptr;
    bool m_textDrawerAttached = false;
    bool m_glyphCachingBegun = false;
};

} // namespace jxgl::scl

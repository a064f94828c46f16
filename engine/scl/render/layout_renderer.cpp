// The layout renderer's set-up, text resources and font switch.

#include "engine/scl/render/layout_renderer.h"

namespace jxgl::scl {

CLayoutRenderer::~CLayoutRenderer() {
    ReleaseCounted(m_textDrawer);
    ReleaseCounted(m_font);
    ReleaseCounted(m_setup.shader);
    ReleaseCounted(m_setup.glyphCache);
}

void CLayoutRenderer::Init(const SLayoutRendererSetup& setup) {
    jxgl::CResource* shader = m_setup.shader;
    CGlyphCache* cache = m_setup.glyphCache;
    m_setup = setup;
    m_setup.shader = shader;
    m_setup.glyphCache = cache;
    ReplaceCounted(m_setup.shader, setup.shader);
    ReplaceCounted(m_setup.glyphCache, setup.glyphCache);
}

void CLayoutRenderer::SetTextResources(CTextDrawer* drawer, CGlyphCache* glyphCache) {
    ReplaceCounted(m_textDrawer, drawer);
    ReplaceCounted(m_setup.glyphCache, glyphCache);
    m_textDrawerAttached = true;
}

bool CLayoutRenderer::SwitchFont(jxgl::CResource* font, CGlyphCache* glyphCache) {
    if (m_glyphCachingBegun) return false;
    ReplaceCounted(m_font, font);
    ReplaceCounted(m_setup.glyphCache, glyphCache);
    return true;
}

void CLayoutRenderer::SetColourScale(float scale) {
    if (m_setup.drawParameters == nullptr) return;
    for (int i = 0; i < 3; ++i) m_setup.drawParameters->colourScale[i] = scale;
}

} // namespace jxgl::scl

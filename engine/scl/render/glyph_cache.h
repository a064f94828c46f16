#pragma once
// CGlyphCache: the cache that packs the glyphs text drawing needs into textures. This form keeps
// what the screen-layout system sets up: the font the cache decodes from (counted), its glyph
// capacity, the gap around every glyph and whether it persists between passes.

#include "engine/scl/render/layout_owned_resource.h"

#include <cstdint>

namespace jxgl::scl {

/// The glyph cache.
class CGlyphCache final : public CLayoutOwnedResource {
public:
    CGlyphCache(uint32_t maxGlyphs, uint32_t gap, bool persistent)
        : m_capacity(maxGlyphs > 65535 ? 65535 : maxGlyphs), m_gap(gap), m_persistent(persistent) {}
    ~CGlyphCache() override { ReleaseCounted(m_font); }

    /// Binds the font glyphs are decoded from (counted; null lets go of it).
    void BindFont(jxgl::CResource* font) { ReplaceCounted(m_font, font); }
    jxgl::CResource* Font() const { return m_font; }
    uint32_t Capacity() const { return m_capacity; }
    uint32_t Gap() const { return m_gap; }
    bool Persistent() const { return m_persistent; }

private:
    jxgl::CResource* m_font = nullptr;
    uint32_t m_capacity;
    uint32_t m_gap;
    bool m_persistent;
};

} // namespace jxgl::scl

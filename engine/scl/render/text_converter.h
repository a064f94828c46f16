#pragma once
// CTextConverter: turns marked-up text into layout commands. This form keeps what the
// screen-layout system sets up: the allocator handle over the heap conversions use, the glyph
// cache it measures with and the font (counted), and whether it is initialised.

#include "engine/scl/render/glyph_cache.h"
#include "engine/scl/render/layout_owned_resource.h"

namespace jxgl::scl {

/// The text converter.
class CTextConverter final : public CLayoutOwnedResource {
public:
    ~CTextConverter() override;

    /// Serves later conversions from `heap` (a handle living in the converter's own allocator)
    /// and measures with `glyphCache`; false when the handle cannot be made.
    bool Init(IMemoryAllocator* heap, CGlyphCache* glyphCache);
    /// The font conversions measure with (counted).
    void SetFont(jxgl::CResource* font) { ReplaceCounted(m_font, font); }
    /// Lets go of the font; the heap and the glyph cache stay.
    void Reset();

    bool Initialised() const { return m_initialised; }
    jxgl::CResource* Font() const { return m_font; }
    CAllocatorHandle* Allocator() const { return m_allocator; }
    CGlyphCache* GlyphCache() const { return m_glyphCache; }

private:
    CAllocatorHandle* m_allocator = nullptr;
    CGlyphCache* m_glyphCache = nullptr;
    jxgl::CResource* m_font = nullptr;
    bool m_initialised = false;
};

} // namespace jxgl::scl

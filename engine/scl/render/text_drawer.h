#pragma once
// CTextDrawer: draws converted text through the glyph writer. This form keeps the writer it is
// bound to (counted) and whether the font's bitmaps are 8-bit grey.

#include "engine/scl/render/glyph_writer.h"
#include "engine/scl/render/layout_owned_resource.h"

namespace jxgl::scl {

/// The text drawer of one layout renderer.
class CTextDrawer final : public CLayoutOwnedResource {
public:
    explicit CTextDrawer(CGlyphWriter* writer) { ReplaceCounted(m_writer, writer); }
    ~CTextDrawer() override { ReleaseCounted(m_writer); }

    CGlyphWriter* Writer() const { return m_writer; }
    void SetEightBitFont(bool eightBit) { m_eightBit = eightBit; }
    bool EightBitFont() const { return m_eightBit; }

private:
    CGlyphWriter* m_writer = nullptr;
    bool m_eightBit = false;
};

} // namespace jxgl::scl

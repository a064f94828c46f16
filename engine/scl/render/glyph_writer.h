#pragma once
// CGlyphWriter: the immediate-mode end of text drawing. This form keeps what the screen-layout
// system reads and sets: its quad capacity, the quad mode word every quad carries to the device
// (the option flags of the font parameters) and the box metrics of its defaults.

#include "engine/scl/render/layout_owned_resource.h"

#include <cstdint>

namespace jxgl::scl {

/// The glyph writer.
class CGlyphWriter final : public CLayoutOwnedResource {
public:
    explicit CGlyphWriter(uint32_t maxQuads) : m_capacity(maxQuads) {}

    /// The mode word copied into every quad.
    void SetQuadMode(uint32_t mode) { m_quadMode = mode; }
    uint32_t QuadMode() const { return m_quadMode; }
    /// Line pitch of horizontal writing (box height).
    int32_t LineHeight() const { return m_boxHeight; }
    void SetBox(int32_t width, int32_t height) {
        m_boxWidth = width;
        m_boxHeight = height;
    }
    int32_t Baseline() const { return m_baseline; }
    uint32_t Capacity() const { return m_capacity; }

private:
    uint32_t m_quadMode = 0;
    int32_t m_baseline = 24;
    int32_t m_boxWidth = 256;
    int32_t m_boxHeight = 32;
    uint32_t m_capacity;
};

} // namespace jxgl::scl

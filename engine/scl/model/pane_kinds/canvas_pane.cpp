// The canvas of a canvas pane (canvas_pane.h).

#include "engine/scl/model/pane_kinds/canvas_pane.h"

#include "engine/scl/model/pane/pane.h"

#include <cmath>

namespace jxgl::scl {

SCanvasPoint CCanvas::Convert(SCanvasPoint point) const {
    if (m_deferred || m_pane == nullptr) return point;
    // Top-left origin with y down becomes the pane's anchor-relative space with y up.
    const int32_t w = m_pane->width, h = m_pane->height;
    float x = point.x - std::trunc(float(w) * 0.5f);
    float y = std::trunc(float(h) * 0.5f) - point.y;
    const uint32_t horizontal = m_pane->anchor >> 4, vertical = m_pane->anchor & 0xFu;
    if (horizontal == 0) x += float(w) / 2;
    if (horizontal == 2) x -= float(w) / 2;
    if (vertical == 0) y -= float(h) / 2;
    if (vertical == 2) y += float(h) / 2;
    return {x, y};
}

void CCanvas::Append(const SCanvasCommand& command) { m_commands.Push(command); }

void CCanvas::PutShape(SCanvasCommand& command, const SCanvasPoint corners[4], const SCanvasPoint texCoords[4]) const {
    for (uint32_t c = 0; c < 4; ++c) {
        command.Put(kCanvasOffsetCorners + 8 * c, corners[c].x);
        command.Put(kCanvasOffsetCorners + 8 * c + 4, corners[c].y);
        command.Put(kCanvasOffsetTexCoords + 8 * c, texCoords[c].x);
        command.Put(kCanvasOffsetTexCoords + 8 * c + 4, texCoords[c].y);
    }
}

void CCanvas::RectCorners(const SCanvasRect& rect, const SCanvasRect& texRect, SCanvasPoint corners[4],
                          SCanvasPoint texCoords[4]) const {
    texCoords[0] = {texRect.x0, texRect.y0};
    texCoords[1] = {texRect.x1, texRect.y0};
    texCoords[2] = {texRect.x0, texRect.y1};
    texCoords[3] = {texRect.x1, texRect.y1};
    if (m_deferred) {
        corners[0] = {rect.x0, rect.y0};
        corners[1] = {rect.x1, rect.y0};
        corners[2] = {rect.x0, rect.y1};
        corners[3] = {rect.x1, rect.y1};
        return;
    }
    const SCanvasPoint tl = Convert({rect.x0, rect.y0});
    const float width = std::fabs(rect.x1 - rect.x0), height = std::fabs(rect.y1 - rect.y0);
    corners[0] = tl;
    corners[1] = {tl.x + width, tl.y};
    corners[2] = {tl.x, tl.y - height};
    corners[3] = {tl.x + width, tl.y - height};
}

void CCanvas::DrawQuad(const SCanvasPoint corners[4], const SCanvasPoint texCoords[4], const uint32_t colours[4],
                       float depth) {
    SCanvasCommand command;
    command.Put(kCanvasOffsetType, int32_t{kCanvasQuad});
    SCanvasPoint converted[4];
    for (uint32_t c = 0; c < 4; ++c) converted[c] = Convert(corners[c]);
    PutShape(command, converted, texCoords);
    for (uint32_t c = 0; c < 4; ++c) command.Put(kCanvasOffsetColours + 4 * c, colours[c]);
    command.Put(kCanvasOffsetDepth, depth);
    Append(command);
}

void CCanvas::DrawRect(const SCanvasRect& rect, const SCanvasRect& texRect, uint32_t colour, float depth) {
    SCanvasPoint corners[4], texCoords[4];
    RectCorners(rect, texRect, corners, texCoords);
    SCanvasCommand command;
    command.Put(kCanvasOffsetType, int32_t{kCanvasQuad});
    PutShape(command, corners, texCoords);
    for (uint32_t c = 0; c < 4; ++c) command.Put(kCanvasOffsetColours + 4 * c, colour);
    command.Put(kCanvasOffsetDepth, depth);
    Append(command);
}

void CCanvas::DrawLine(float x0, float y0, float x1, float y1, uint32_t colour, float depth) {
    const SCanvasPoint a = Convert({x0, y0}), b = Convert({x1, y1});
    SCanvasCommand command;
    command.Put(kCanvasOffsetType, int32_t{kCanvasLine});
    command.Put(kCanvasOffsetLine, a.x);
    command.Put(kCanvasOffsetLine + 4, a.y);
    command.Put(kCanvasOffsetLine + 8, b.x);
    command.Put(kCanvasOffsetLine + 12, b.y);
    command.Put(kCanvasOffsetLineColour, colour);
    command.Put(kCanvasOffsetLineDepth, depth);
    Append(command);
}

void CCanvas::DrawMaskQuad(const SCanvasPoint corners[4], const SCanvasPoint texCoords[4], uint8_t mode) {
    SCanvasCommand command;
    command.Put(kCanvasOffsetType, int32_t{kCanvasMask});
    SCanvasPoint converted[4];
    for (uint32_t c = 0; c < 4; ++c) converted[c] = Convert(corners[c]);
    PutShape(command, converted, texCoords);
    command.Put(kCanvasOffsetMaskMode, mode);
    Append(command);
}

void CCanvas::DrawMaskRect(const SCanvasRect& rect, const SCanvasRect& texRect, uint8_t mode) {
    SCanvasPoint corners[4], texCoords[4];
    RectCorners(rect, texRect, corners, texCoords);
    SCanvasCommand command;
    command.Put(kCanvasOffsetType, int32_t{kCanvasMask});
    PutShape(command, corners, texCoords);
    command.Put(kCanvasOffsetMaskMode, mode);
    Append(command);
}

void CCanvas::SetTexture(const STextureHandle* texture) {
    if (texture == m_lastTexture) return;
    m_lastTexture = texture;
    SCanvasCommand command;
    command.Put(kCanvasOffsetType, int32_t{kCanvasTexture});
    command.Put(kCanvasOffsetValue, texture);
    Append(command);
}

void CCanvas::SetBlend(uint32_t blend) {
    SCanvasCommand command;
    command.Put(kCanvasOffsetType, int32_t{kCanvasBlend});
    command.Put(kCanvasOffsetValue, blend);
    Append(command);
}

void CCanvas::SetAlphaTest(uint8_t compare, uint8_t reference) {
    SCanvasCommand command;
    command.Put(kCanvasOffsetType, int32_t{kCanvasAlphaTest});
    command.Put(kCanvasOffsetValue, compare);
    command.Put(kCanvasOffsetValue + 1, reference);
    Append(command);
}

void CCanvas::BindAllocator(CAllocatorHandle* allocator) {
    m_commands.BindAllocator(allocator);
    m_drawn.BindAllocator(allocator);
    m_commands.Reserve(kInitialCommands);
}

bool CCanvas::Draw(bool visible) {
    bool ok = true;
    m_drawn.ClearCount();
    if (visible && m_commands.Count() != 0) {
        if (m_drawn.Reserve(m_commands.Count())) {
            for (uint32_t i = 0; i < m_commands.Count(); ++i) {
                const int32_t type = m_commands[i].Type();
                // The draw-list executor skips unknown types; an immediate canvas reports them.
                if (!m_deferred && (type < kCanvasQuad || type > kCanvasMask)) ok = false;
                m_drawn.Push(m_commands[i]);
            }
        } else {
            ok = false;
        }
    }
    m_commands.ClearCount();
    m_lastTexture = nullptr;
    return ok;
}

bool CCanvas::DrawnHasMask() const {
    for (uint32_t i = 0; i < m_drawn.Count(); ++i) {
        if (m_drawn[i].Type() == kCanvasMask) return true;
    }
    return false;
}

} // namespace jxgl::scl

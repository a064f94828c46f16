#pragma once
// The canvas of a canvas pane (kind 9): game code draws on it freely every frame through
// ICanvas, whose eight operations each append one 96-byte command to the pane's command
// list. Drawing the pane hands the list over and empties it, so callers issue their whole
// picture again every frame, and the texture, blend and alpha-test state start from their
// defaults each time.
//
//   ICanvas* canvas = pane->GetCanvas();            // kept for the pane's life
//   canvas->SetTexture(handle);
//   canvas->DrawRect({0, 0, 64, 32}, {0, 0, 1, 1}, 0xFFFFFFFFu, 0.0f);
//   ... the layout draws: pane->Draw(context) moves the commands to the drawn list
//
// Two modes, fixed when the pane is made: a deferred canvas keeps the caller's coordinates
// ((0, 0) at the pane's top-left corner, y down) for the draw-list executor; an immediate one
// converts every point into the pane's local space (anchor at (0, 0), y up) as it appends.
// Canvases made by the UI are deferred.

#include "engine/scl/base/layout_array.h"

#include <cstdint>
#include <cstring>

namespace jxgl::scl {

class CPane;
struct STextureHandle;

/// A point of the canvas.
struct SCanvasPoint {
    float x = 0.0f;
    float y = 0.0f;
};
/// A rectangle {x0, y0, x1, y1}; as texture coordinates {ua, va, ub, vb}.
struct SCanvasRect {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

/// Command types.
enum ECanvasCommand : int32_t {
    kCanvasQuad = 0,
    kCanvasLine = 1,
    kCanvasBlend = 2,
    kCanvasAlphaTest = 3,
    kCanvasTexture = 4,
    kCanvasMask = 5,
};

/// Byte offsets inside a command (little-endian; bytes not listed stay zero).
enum ECanvasCommandOffset : uint32_t {
    kCanvasOffsetType = 0,         ///< s32 type
    kCanvasOffsetCorners = 8,      ///< quad, mask: 4 x (f32 x, f32 y), TL, TR, BL, BR
    kCanvasOffsetTexCoords = 40,   ///< quad, mask: 4 x (f32 u, f32 v)
    kCanvasOffsetColours = 72,     ///< quad: 4 x u32
    kCanvasOffsetMaskMode = 72,    ///< mask: byte, non-zero keeps what lies inside
    kCanvasOffsetDepth = 88,       ///< quad: f32
    kCanvasOffsetLine = 8,         ///< line: x0, y0, x1, y1 (f32)
    kCanvasOffsetLineColour = 24,  ///< line: u32
    kCanvasOffsetLineDepth = 28,   ///< line: f32
    kCanvasOffsetValue = 8,        ///< blend word (u32), compare and reference bytes, texture pointer
};

/// One canvas command, 96 bytes.
struct SCanvasCommand {
    uint8_t bytes[96] = {};

    template <class T> T Get(uint32_t offset) const {
        T value;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    }
    template <class T> void Put(uint32_t offset, T value) { std::memcpy(bytes + offset, &value, sizeof value); }
    int32_t Type() const { return Get<int32_t>(kCanvasOffsetType); }
    SCanvasPoint Corner(uint32_t corner) const {
        return {Get<float>(kCanvasOffsetCorners + 8 * corner), Get<float>(kCanvasOffsetCorners + 8 * corner + 4)};
    }
};
static_assert(sizeof(SCanvasCommand) == 96, "canvas commands are 96 bytes");

/// The eight drawing operations of a canvas. Every one appends exactly one command, except
/// SetTexture with the handle pushed last since the last draw.
class ICanvas {
public:
    virtual void DrawQuad(const SCanvasPoint corners[4], const SCanvasPoint texCoords[4], const uint32_t colours[4],
                          float depth) = 0;
    virtual void DrawRect(const SCanvasRect& rect, const SCanvasRect& texRect, uint32_t colour, float depth) = 0;
    virtual void DrawLine(float x0, float y0, float x1, float y1, uint32_t colour, float depth) = 0;
    virtual void DrawMaskQuad(const SCanvasPoint corners[4], const SCanvasPoint texCoords[4], uint8_t mode) = 0;
    virtual void DrawMaskRect(const SCanvasRect& rect, const SCanvasRect& texRect, uint8_t mode) = 0;
    virtual void SetTexture(const STextureHandle* texture) = 0;
    virtual void SetBlend(uint32_t blend) = 0;
    virtual void SetAlphaTest(uint8_t compare, uint8_t reference) = 0;
    virtual ~ICanvas() = default;
};

/// Whether a canvas is deferred.
class ICanvasInfo {
public:
    virtual bool IsDeferred() const = 0;
    virtual ~ICanvasInfo() = default;
};

/// The canvas a canvas pane keeps (made in the pane's memory with the pane).
class CCanvas final : public ICanvas, public ICanvasInfo {
public:
    /// Default state between draws.
    static constexpr uint32_t kDefaultBlend = 0x554400u;
    static constexpr int32_t kDefaultCompare = 7;
    /// Commands reserved when the list gets its allocator.
    static constexpr uint32_t kInitialCommands = 256;

    CCanvas(CPane* pane, bool deferred) : m_pane(pane), m_deferred(deferred) {}

    void DrawQuad(const SCanvasPoint corners[4], const SCanvasPoint texCoords[4], const uint32_t colours[4],
                  float depth) override;
    void DrawRect(const SCanvasRect& rect, const SCanvasRect& texRect, uint32_t colour, float depth) override;
    void DrawLine(float x0, float y0, float x1, float y1, uint32_t colour, float depth) override;
    void DrawMaskQuad(const SCanvasPoint corners[4], const SCanvasPoint texCoords[4], uint8_t mode) override;
    void DrawMaskRect(const SCanvasRect& rect, const SCanvasRect& texRect, uint8_t mode) override;
    void SetTexture(const STextureHandle* texture) override;
    void SetBlend(uint32_t blend) override;
    void SetAlphaTest(uint8_t compare, uint8_t reference) override;
    bool IsDeferred() const override { return m_deferred; }

    /// Gives both lists the layout's allocator (counted) and reserves the commands.
    void BindAllocator(CAllocatorHandle* allocator);
    /// The commands issued since the last draw.
    uint32_t CommandCount() const { return m_commands.Count(); }
    const SCanvasCommand& Command(uint32_t index) const { return m_commands[index]; }
    /// The pane is drawn: when `visible`, the commands become the drawn list (an empty list
    /// leaves the drawn list empty); in every case the list is emptied and the texture pushed
    /// last is forgotten. False when an immediate canvas holds a command of an unknown type
    /// (it is still handed on) or the drawn list had no room.
    bool Draw(bool visible);
    /// What the last draw handed on, for the draw-list executor.
    uint32_t DrawnCount() const { return m_drawn.Count(); }
    const SCanvasCommand& Drawn(uint32_t index) const { return m_drawn[index]; }
    /// Whether the drawn list holds a mask shape (the executor then writes the stencil).
    bool DrawnHasMask() const;

private:
    /// A caller's point in the list's coordinates (converted when immediate).
    SCanvasPoint Convert(SCanvasPoint point) const;
    void Append(const SCanvasCommand& command);
    void PutShape(SCanvasCommand& command, const SCanvasPoint corners[4], const SCanvasPoint texCoords[4]) const;
    void RectCorners(const SCanvasRect& rect, const SCanvasRect& texRect, SCanvasPoint corners[4],
                     SCanvasPoint texCoords[4]) const;

    CPane* m_pane;
    bool m_deferred;
    const STextureHandle* m_lastTexture = nullptr;
    CLayoutArray<SCanvasCommand> m_commands;
    CLayoutArray<SCanvasCommand> m_drawn;
};

} // namespace jxgl::scl

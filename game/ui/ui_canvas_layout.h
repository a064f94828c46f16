#pragma once
// CUIScreenLayoutWithCanvasPane: a screen-layout UI object that adds one canvas pane to its
// layout when it binds and draws into it every frame (the minimap and the skill tree). The
// canvas is deferred: its commands keep the caller's coordinates ((0, 0) at the top left, y
// down) until the layout is drawn.
//
//   class CMinimap : public CUIScreenLayoutWithCanvasPane {
//       int32_t GetExtraPaneCount() override { return 1; }   // room for the canvas pane
//       void OnUpdateOpen(float) override { DrawCanvasQuad(corners, uv, colours); }
//   };
//
// A subclass must declare at least one extra pane, or binding never completes. A pooled
// layout object keeps the canvas pane it was given, so the next user of the same object finds
// it again instead of adding another. UI thread only.

#include "game/ui/ui_screen_layout_base.h"

#include <cstdint>

namespace jxgl::scl {
class ICanvas;
struct SCanvasPoint;
}

class CUIScreenLayoutWithCanvasPane : public CUIScreenLayoutBase {
public:
    explicit CUIScreenLayoutWithCanvasPane(const char* canvasName = "__2DCanvas") : m_canvasName(canvasName) {}
    ~CUIScreenLayoutWithCanvasPane() override;

    /// Adds (or finds again) the canvas pane, takes its canvas and shows it; false (retried at
    /// the next readiness check) without an instance, room for an extra pane or a canvas.
    bool PrepareExtraPanes() override;
    /// Lets go of the canvas pane, then releases the layout as the base does.
    void ReleaseLayout(bool flag) override;

    /// A quad with corners (x, y pairs: top-left, top-right, bottom-left, bottom-right) in
    /// design pixels, scaled to the output by the instance's display scale, at depth 0;
    /// nothing without a canvas.
    void DrawCanvasQuad(const float corners[8], const jxgl::scl::SCanvasPoint texCoords[4], const uint32_t colours[4]);
    jxgl::scl::ICanvas* GetCanvas() const { return m_canvas; }
    jxgl::scl::CPane* GetCanvasPane() const { return m_canvasPane; }

private:
    void DropCanvasPane();

    jxgl::scl::CPane* m_canvasPane = nullptr;  ///< counted
    jxgl::scl::ICanvas* m_canvas = nullptr;
    const char* m_canvasName;
};

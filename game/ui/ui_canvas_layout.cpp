// The canvas layout UI object (ui_canvas_layout.h).

#include "game/ui/ui_canvas_layout.h"

#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane/pane.h"
#include "engine/scl/model/pane_kinds/canvas_pane.h"
#include "engine/scl/model/pane_kinds/pane_factory.h"
#include "game/ui/layout/layout_instance.h"

CUIScreenLayoutWithCanvasPane::~CUIScreenLayoutWithCanvasPane() { DropCanvasPane(); }

void CUIScreenLayoutWithCanvasPane::DropCanvasPane() {
    if (m_canvasPane != nullptr) m_canvasPane->Release();
    m_canvasPane = nullptr;
    m_canvas = nullptr;
}

bool CUIScreenLayoutWithCanvasPane::PrepareExtraPanes() {
    if (m_canvasPane != nullptr) return true;
    // The owner asks for the canvas pane's room; the layout's pane list holds it (the bind
    // grows the list and makes an additional pane table only when the list lacks room).
    if (m_instance == nullptr || m_instance->Layout() == nullptr || GetExtraPaneCount() <= 0) return false;
    jxgl::scl::CLayout* layout = m_instance->Layout();
    jxgl::scl::CPane* pane = layout->FindPaneByName(m_canvasName);
    if (pane == nullptr || pane->GetCanvas() == nullptr) {
        // A deferred canvas of 1 x 1 (the first size byte): it draws at the caller's coordinates.
        jxgl::scl::SPaneCreateParams params;
        params.size = {1, 1, 1, 0};
        pane = layout->AddDynamicPane(m_canvasName, 9, params, 0);
        if (pane == nullptr) return false;
    }
    pane->IncrementRefCount();
    m_canvasPane = pane;
    m_canvas = pane->GetCanvas();
    if (m_canvas == nullptr) return false;
    if (m_instance->AdditionalPaneRoom() > 0) m_instance->AddAdditionalPane(pane);
    pane->SetVisible(true);
    return true;
}

void CUIScreenLayoutWithCanvasPane::ReleaseLayout(bool flag) {
    DropCanvasPane();
    CUIScreenLayoutBase::ReleaseLayout(flag);
}

void CUIScreenLayoutWithCanvasPane::DrawCanvasQuad(const float corners[8], const jxgl::scl::SCanvasPoint texCoords[4],
                                                   const uint32_t colours[4]) {
    if (m_canvas == nullptr || m_instance == nullptr) return;
    const float scale = m_instance->GetDisplayScale();
    jxgl::scl::SCanvasPoint scaled[4];
    for (int32_t c = 0; c < 4; ++c) scaled[c] = {corners[2 * c] * scale, corners[2 * c + 1] * scale};
    m_canvas->DrawQuad(scaled, texCoords, colours, 0.0f);
}

// The layout draw layer (ui_layout_draw_layer.h).

#include "game/ui/draw/ui_layout_draw_layer.h"

#include "engine/scl/model/layout/layout.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/layout/screen_layout_manager.h"

void CUILayoutDrawLayer::Register(void* context, CUILayoutInstance* instance) {
    auto* layer = static_cast<CUILayoutDrawLayer*>(context);
    if (layer == nullptr || instance == nullptr || instance->Layout() == nullptr || layer->m_count >= kCapacity) return;
    layer->m_layouts[layer->m_count++] = instance->Layout();
}

void CUILayoutDrawLayer::Attach(CScreenLayoutManager& manager) { manager.SetDrawFunction(&Register, this); }

bool CUILayoutDrawLayer::DrawAll(void* drawContext) {
    bool ok = true;
    for (uint32_t i = 0; i < m_count; ++i) {
        if (!m_layouts[i]->Draw(drawContext)) ok = false;
    }
    m_count = 0;
    return ok;
}

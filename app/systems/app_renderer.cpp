// The game's renderer class (app_renderer.h).

#include "app/systems/app_renderer.h"

#include "app/shell/app_settings.h"
#include "app/shell/app_host.h"
#include "app/shell/display_modes.h"
#include "engine/render/render_application.h"
#include "game/ui/draw/ui_layout_draw_layer.h"
#include "game/view/camera_tuning.h"

float g_sceneTint[4] = {0.5f, 0.5f, 0.5f, 1.0f};
quon::impl_jxgl::setup_util::CRendererCreator<CVantorRenderer> g_rendererCreator;

namespace app_renderer {

std::mutex g_layerLock;
CUILayoutDrawLayer* g_layers[kRendererDrawLayers] = {};

} // namespace app_renderer

std::mutex& RendererLayerLock() { return app_renderer::g_layerLock; }

bool SetRendererLayoutLayer(uint32_t n, CUILayoutDrawLayer* layer) {
    if (n >= kRendererDrawLayers) return false;
    std::lock_guard hold(app_renderer::g_layerLock);
    app_renderer::g_layers[n] = layer;
    return true;
}

CUILayoutDrawLayer* RendererLayoutLayer(uint32_t n) {
    if (n >= kRendererDrawLayers) return nullptr;
    std::lock_guard hold(app_renderer::g_layerLock);
    return app_renderer::g_layers[n];
}

bool DrawRendererLayers(void* context) {
    // Never waits: a game step may itself wait for work of the thread that renders.
    std::unique_lock hold(app_renderer::g_layerLock, std::try_to_lock);
    if (!hold.owns_lock()) return true;
    bool ok = true;
    for (CUILayoutDrawLayer* layer : app_renderer::g_layers) {
        if (layer != nullptr && !layer->DrawAll(context)) ok = false;
    }
    return ok;
}

CVantorRenderer::CVantorRenderer(const quon::impl_jxgl::setup_util::SRendererArguments& arguments)
    : quon::impl_jxgl::CVantorRenderer(arguments) {}

bool CVantorRenderer::ForwardRendererRequest(uint32_t request, uint32_t valueA, uint64_t valueB) {
    quon::impl_jxgl::IApplication* application = GetApplication();
    return application == nullptr || application->AllowRendererRequest(request, valueA, valueB);
}

bool CVantorRenderer::IsStageActive() const {
    const IAppHost* host = GetAppHost();
    return host != nullptr && host->IsStageActive();
}

void CVantorRenderer::GetSceneTint(float out[4]) {
    const float v = IsStageActive() ? 1.0f : 0.6f;
    g_sceneTint[0] = g_sceneTint[1] = g_sceneTint[2] = v;
    g_sceneTint[3] = 1.0f;
    for (int i = 0; i < 4; ++i) out[i] = g_sceneTint[i];
}

bool CVantorRenderer::BeginFrame(uint32_t frame, uint32_t frameValue, void* frameData) {
    // Taken atomically: a request raised while this frame begins is applied at the next.
    if (IAppHost* host = GetAppHost(); host != nullptr && host->TakeRequest(kRequestDisplayReset)) {
        ++m_displayResets;
        if (g_appSettings != nullptr) ApplyDisplayMode(*g_appSettings, this);
    }
    if (SCameraTuning* tuning = g_cameraTuning) tuning->frameValue = frameValue;
    return quon::impl_jxgl::CVantorRenderer::BeginFrame(frame, frameValue, frameData);
}

void CVantorRenderer::EndFrame(uint32_t frame, uint32_t valueA, uint32_t valueB, void* frameData) {
    DrawRendererLayers(this);
    quon::impl_jxgl::CVantorRenderer::EndFrame(frame, valueA, valueB, frameData);
}

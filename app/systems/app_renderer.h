#pragma once
// CVantorRenderer (the game's renderer class): the engine renderer with the display-mode reset
// at the start of a frame, a scene tint that depends on whether a stage is active, and the
// forward of renderer requests to the application. The engine set-up makes it through
// g_rendererCreator and destroys it at teardown.
//
//   CVantorRenderer* renderer = g_rendererCreator.Create(allocator, arguments);
//   renderer->BeginFrame(frame, value, data);   // applies a pending display reset first
//
// The renderer has six draw layers of screen layouts; the UI's layout draw layer is layer 2.
// Whatever the layout manager handed a layer during the game frame is drawn at the end of the
// next render frame:
//
//   SetRendererLayoutLayer(CUILayoutDrawLayer::kLayer, &layer);
//   { std::lock_guard hold(RendererLayerLock()); ... layouts->UpdateFrame(dt); }
//   ... render thread: EndFrame draws the layers under the same lock
//
// The game frame holds RendererLayerLock from the start of its step to its end, so a layer
// is never drawn while the game may still free one of its layouts; a render frame that meets
// the lock held draws nothing rather than wait.

#include "engine/render/renderer_creator.h"

#include <mutex>

class CUILayoutDrawLayer;

/// The tint the scene was last drawn with: (v, v, v, 1) with v = 1 on a stage, 0.6 otherwise.
extern float g_sceneTint[4];

class CVantorRenderer final : public quon::impl_jxgl::CVantorRenderer {
public:
    explicit CVantorRenderer(const quon::impl_jxgl::setup_util::SRendererArguments& arguments);

    /// The application's AllowRendererRequest.
    bool ForwardRendererRequest(uint32_t request, uint32_t valueA, uint64_t valueB) override;
    /// Writes (v, v, v, 1) into `out` and g_sceneTint.
    void GetSceneTint(float out[4]) override;
    /// Applies a pending display reset (the application's request bit 0x100, taken once),
    /// stores the frame value in the camera tuning record, then begins the frame.
    bool BeginFrame(uint32_t frame, uint32_t frameValue, void* frameData) override;
    /// Draws the attached layout layers (DrawRendererLayers), then ends the frame.
    void EndFrame(uint32_t frame, uint32_t valueA, uint32_t valueB, void* frameData) override;
    /// Whether the application has a stage active.
    bool IsStageActive() const;

    /// Display resets applied at frame begin.
    uint32_t DisplayResets() const { return m_displayResets; }

private:
    uint32_t m_displayResets = 0;
};

/// The creator the engine set-up makes the renderer with.
extern quon::impl_jxgl::setup_util::CRendererCreator<CVantorRenderer> g_rendererCreator;

/// Draw layers of the game renderer.
inline constexpr uint32_t kRendererDrawLayers = 6;
/// Attaches `layer` as draw layer `n` (null detaches); false (nothing attached) past layer 5.
/// The caller keeps the layer alive while attached.
bool SetRendererLayoutLayer(uint32_t n, CUILayoutDrawLayer* layer);
/// The layer attached as draw layer `n`, or null.
CUILayoutDrawLayer* RendererLayoutLayer(uint32_t n);
/// Under RendererLayerLock: draws every attached layer in layer order with `context` (each is
/// then empty). While a game step holds the lock nothing is drawn and nothing waits (the step
/// may wait for the thread that renders). False when a layout's draw failed.
bool DrawRendererLayers(void* context);
/// The lock between the game frame, which fills the layers and may free layouts, and the
/// render frame, which draws them.
std::mutex& RendererLayerLock();

#pragma once
// quon::impl_jxgl::CVantorRenderer: the engine's renderer base, from which the
// application's renderer derives. It keeps the size the frame is rendered at and may
// have an attached object that draws to the screen and keeps its own copy of the screen
// size; the display code sets both after every display mode change.
//
//   quon::impl_jxgl::CVantorRenderer& r = ...;
//   r.SetRenderSize(1920, 1080);
//   if (auto* screen = r.GetAttachedObject()) screen->SetScreenSize(1920, 1080);
//
// Main thread only for now.

#include <cstdint>

namespace quon::impl_jxgl {

/// The object attached to a renderer, with the screen size it draws for.
class CRenderAttachment {
public:
    /// Stores the screen size (pixels).
    void SetScreenSize(uint32_t width, uint32_t height) {
        m_screenWidth = width;
        m_screenHeight = height;
    }
    uint32_t ScreenWidth() const { return m_screenWidth; }
    uint32_t ScreenHeight() const { return m_screenHeight; }

private:
    uint32_t m_screenWidth = 0;
    uint32_t m_screenHeight = 0;
};

class CVantorRenderer {
public:
    CVantorRenderer() = default;
    virtual ~CVantorRenderer();
    CVantorRenderer(const CVantorRenderer&) = delete;
    CVantorRenderer& operator=(const CVantorRenderer&) = delete;

    /// Sets the size the frame is rendered at (pixels).
    void SetRenderSize(uint32_t width, uint32_t height) {
        m_renderWidth = width;
        m_renderHeight = height;
    }
    uint32_t RenderWidth() const { return m_renderWidth; }
    uint32_t RenderHeight() const { return m_renderHeight; }

    /// The attached object, or null when none is attached.
    CRenderAttachment* GetAttachedObject() const { return m_attached; }
    /// Attaches an object the caller keeps alive while attached (null detaches).
    void SetAttachedObject(CRenderAttachment* object) { m_attached = object; }

private:
    uint32_t m_renderWidth = 0;
    uint32_t m_renderHeight = 0;
    CRenderAttachment* m_attached = nullptr;
};

} // namespace quon::impl_jxgl

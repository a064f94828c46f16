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
// It owns the render resource cache (shared render values, render_resource_cache.h) and the
// deferred release list that GPU objects go to when recorded work may still use them:
//
//   r.QueueDeferredRelease(context, texture);           // any thread
//   quon::RenderValue* v = r.GetRenderResourceCache().Acquire(context, request);
//
// The size and the attachment are main-thread state; the cache and the release list may be
// used from any thread.

#include "engine/render/deferred_release_list.h"
#include "engine/render/render_resource_cache.h"

#include <cstdint>

namespace quon {
class CTaskContext;
}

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
    /// The cache and the release list take their memory from `allocator` (the C++ heap when
    /// null).
    explicit CVantorRenderer(jxgl::IMemoryAllocator* allocator = nullptr);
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

    /// The shared render values.
    CRenderResourceCache& GetRenderResourceCache() { return m_resourceCache; }
    /// The GPU objects waiting for the GPU to be done with them.
    CDeferredReleaseList& GetDeferredReleaseList() { return m_releaseList; }
    /// Hands one reference of `object` to the deferred release list. When no list item can be
    /// had the object is not queued (and not released: the GPU may still use it).
    void QueueDeferredRelease(CTaskContext* context, jxgl::CResource* object);

private:
    CDeferredReleaseList m_releaseList;
    CRenderResourceCache m_resourceCache;
    uint32_t m_renderWidth = 0;
    uint32_t m_renderHeight = 0;
    CRenderAttachment* m_attached = nullptr;
};

} // namespace quon::impl_jxgl

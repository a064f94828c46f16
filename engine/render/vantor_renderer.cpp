// The renderer base: its out-of-line members (the rest lives in the header while it is
// this small).

#include "engine/render/vantor_renderer.h"

namespace quon::impl_jxgl {

CVantorRenderer::CVantorRenderer(jxgl::IMemoryAllocator* allocator)
    : m_releaseList(allocator), m_resourceCache(allocator, &m_releaseList) {}

CVantorRenderer::~CVantorRenderer() = default;

void CVantorRenderer::QueueDeferredRelease(CTaskContext* context, jxgl::CResource* object) {
    (void)context;
    m_releaseList.Queue(object);
}

} // namespace quon::impl_jxgl

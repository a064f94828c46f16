// The renderer base: frame hooks, render lock, flush fence, the kicked job and the deferred
// releases (vantor_renderer.h).

#include "engine/render/vantor_renderer.h"

#include "engine/render/render_application.h"
#include "engine/render/renderer_creator.h"

#include <atomic>

namespace quon::impl_jxgl {

CVantorRenderer::CVantorRenderer(jxgl::IMemoryAllocator* allocator)
    : m_releaseList(allocator), m_resourceCache(allocator, &m_releaseList) {}

CVantorRenderer::CVantorRenderer(IApplication* application, jxgl::IMemoryAllocator* allocator)
    : CVantorRenderer(allocator) {
    m_application = application;
}

CVantorRenderer::CVantorRenderer(const setup_util::SRendererArguments& arguments)
    : CVantorRenderer(arguments.application, arguments.rendererAllocator) {}

CVantorRenderer::~CVantorRenderer() {
    if (GetCurrentRenderer() == this) SetCurrentRenderer(nullptr);
}

namespace {
std::atomic<CVantorRenderer*> g_currentVantorRenderer{nullptr};
}

CVantorRenderer* GetCurrentRenderer() { return g_currentVantorRenderer.load(std::memory_order_acquire); }

void SetCurrentRenderer(CVantorRenderer* renderer) { g_currentVantorRenderer.store(renderer, std::memory_order_release); }

void CVantorRenderer::QueueDeferredRelease(CTaskContext* context, jxgl::CResource* object) {
    (void)context;
    m_releaseList.Queue(object);
}

bool CVantorRenderer::ForwardRendererRequest(uint32_t request, uint32_t valueA, uint64_t valueB) {
    (void)request, (void)valueA, (void)valueB;
    return true;
}

void CVantorRenderer::GetSceneTint(float out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = 1.0f;
}

bool CVantorRenderer::BeginFrame(uint32_t frame, uint32_t frameValue, void* frameData) {
    (void)frame, (void)frameValue, (void)frameData;
    ++m_framesBegun;
    if (m_application != nullptr) m_application->OnRenderFrameBegin();
    return true;
}

void CVantorRenderer::EndFrame(uint32_t frame, uint32_t valueA, uint32_t valueB, void* frameData) {
    (void)frame, (void)valueA, (void)valueB, (void)frameData;
    if (m_application != nullptr) m_application->OnRenderFrameEnd();
    ++m_framesEnded;
}

bool CVantorRenderer::SetUp(uint32_t valueA, uint32_t valueB, uint32_t valueC, const void* setup,
                            const void* companion) {
    (void)valueA, (void)valueB, (void)valueC, (void)setup, (void)companion;
    return true;
}

void CVantorRenderer::Flush(bool full) { m_flushSteps.fetch_add(full ? 5 : 1, std::memory_order_acq_rel); }

bool CVantorRenderer::TryLockRender() {
    bool expected = false;
    return m_renderLock.compare_exchange_strong(expected, true, std::memory_order_acquire);
}

void CVantorRenderer::UnlockRender() { m_renderLock.store(false, std::memory_order_release); }

bool CVantorRenderer::KickRenderJob(CQuonSystem* system, IRenderJobSource* source, std::uint8_t serial,
                                    IRenderJob* job, bool flag) {
    (void)system, (void)source, (void)flag;
    if (job != nullptr) job->MarkTaken();
    m_kickedSerial = serial;
    return true;
}

} // namespace quon::impl_jxgl

// The renderer base: frame hooks, render lock, flush fence, the kicked job and the deferred
// releases (vantor_renderer.h).

#include "engine/render/vantor_renderer.h"

#include "engine/core/services/resource_base.h"
#include "engine/render/render_application.h"
#include "engine/render/renderer_creator.h"

#include <atomic>
#include <cstring>

namespace quon::impl_jxgl {

CVantorRenderer::CVantorRenderer(jxgl::IMemoryAllocator* allocator)
    : m_releaseList(allocator), m_resourceCache(allocator, &m_releaseList) {}

CVantorRenderer::CVantorRenderer(IApplication* application, jxgl::IMemoryAllocator* allocator)
    : CVantorRenderer(allocator) {
    m_application = application;
}

CVantorRenderer::CVantorRenderer(const setup_util::SRendererArguments& arguments)
    : CVantorRenderer(arguments.application, arguments.rendererAllocator) {
    if (arguments.recordD != nullptr) std::memcpy(m_setupValues.recordD, arguments.recordD, sizeof m_setupValues.recordD);
    if (arguments.recordE != nullptr) std::memcpy(m_setupValues.recordE, arguments.recordE, sizeof m_setupValues.recordE);
    if (arguments.recordH != nullptr) std::memcpy(m_setupValues.recordH, arguments.recordH, sizeof m_setupValues.recordH);
    m_renderSupport = arguments.renderSupport;
    if (m_renderSupport != nullptr) m_renderSupport->IncrementRefCount();
}

CVantorRenderer::~CVantorRenderer() {
    if (GetCurrentRenderer() == this) SetCurrentRenderer(nullptr);
    if (m_renderSupport != nullptr) m_renderSupport->Release();
}

void CVantorRenderer::StoreSetupValues(const uint64_t* valueC, const void* recordF, const void* recordG,
                                       const void* extra) {
    if (valueC != nullptr) m_setupValues.valueC = *valueC;
    const auto storeRecord = [](const void* record, uint8_t (&bytes)[16], uint64_t& value) {
        if (record == nullptr) return;
        std::memcpy(bytes, record, 16);
        std::memcpy(&value, static_cast<const uint8_t*>(record) + 16, 8);
    };
    storeRecord(recordF, m_setupValues.recordF, m_setupValues.valueF);
    storeRecord(recordG, m_setupValues.recordG, m_setupValues.valueG);
    if (extra != nullptr) {
        std::memcpy(m_setupValues.extra, extra, sizeof m_setupValues.extra);
    } else {
        std::memset(m_setupValues.extra, 0, sizeof m_setupValues.extra);
    }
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
    (void)source, (void)flag;
    if (job != nullptr) job->MarkTaken();
    m_kickedSerial = serial;
    // The serial never reads 0, so the first frame always renders.
    const std::uint8_t frame = system != nullptr ? system->GetFrameSerial() : serial;
    if (job == nullptr && frame == m_renderedFrame) return false;
    m_renderedFrame = frame;
    if (BeginFrame(frame, 0, nullptr)) EndFrame(frame, 0, 0, nullptr);
    return true;
}

} // namespace quon::impl_jxgl

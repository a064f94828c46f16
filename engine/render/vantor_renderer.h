#pragma once
// quon::impl_jxgl::CVantorRenderer: the engine's renderer base, from which the application's
// renderer derives. It is the main loop's renderer (quon::CFrameRendererBase): it keeps the
// kicked render job, the render lock and the flush fence, and it runs the frame begin and end
// hooks of the application it was made for. It keeps the size the frame is rendered at and
// may have an attached object that draws to the screen and keeps its own copy of the screen
// size; the display code sets both after every display mode change.
//
//   quon::impl_jxgl::CVantorRenderer& r = ...;
//   r.SetRenderSize(1920, 1080);
//   if (auto* screen = r.GetAttachedObject()) screen->SetScreenSize(1920, 1080);
//   if (r.BeginFrame(frame, value, data)) { ...; r.EndFrame(frame, 0, 0, data); }
//
// It owns the render resource cache (shared render values, render_resource_cache.h) and the
// deferred release list that GPU objects go to when recorded work may still use them:
//
//   r.QueueDeferredRelease(context, texture);           // any thread
//   quon::RenderValue* v = r.GetRenderResourceCache().Acquire(context, request);
//
// The size and the attachment are main-thread state; the cache and the release list may be
// used from any thread; the frame hooks run on the thread that renders.

#include "engine/core/task/render_job.h"
#include "engine/render/deferred_release_list.h"
#include "engine/render/post_effect_loader.h"
#include "engine/render/render_resource_cache.h"

#include <atomic>
#include <cstdint>

namespace quon {
class CTaskContext;
}

namespace quon::impl_jxgl {

class IApplication;
namespace setup_util {
struct SRendererArguments;
}

/// The render graph file hash the renderer is built for (the main loop's render graph).
inline constexpr uint32_t kRendererGraphFileHash = 0x4C54A89Cu;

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

/// The set-up values a renderer keeps: records D, E and H from its construction, then the
/// value and records the set-up stores after it.
struct SRendererSetupValues {
    uint32_t recordD[5] = {};
    uint32_t recordE[3] = {256, 256, 256};  ///< when the set-up gives none
    uint8_t recordH[40] = {};
    uint64_t valueC = 0;
    uint8_t recordF[16] = {};
    uint64_t valueF = 0;
    uint8_t recordG[16] = {};
    uint64_t valueG = 0;
    uint8_t extra[12] = {};  ///< zero when the set-up gives none
};

class CVantorRenderer : public quon::CFrameRendererBase {
public:
    /// The cache and the release list take their memory from `allocator` (the C++ heap when
    /// null).
    explicit CVantorRenderer(jxgl::IMemoryAllocator* allocator = nullptr);
    /// A renderer reporting its frames to `application` (may be null).
    CVantorRenderer(IApplication* application, jxgl::IMemoryAllocator* allocator);
    /// A renderer made by the renderer creator: it reports to the arguments' application and
    /// takes its memory from their renderer allocator.
    explicit CVantorRenderer(const setup_util::SRendererArguments& arguments);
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

    /// The loading contexts of first-form post effects and of post-effect-3 packages.
    CPostEffectLoadContext* GetPostEffectLoader() { return &m_postEffectLoader; }
    CPostEffectLoadContext* GetPostEffect3Loader() { return &m_postEffect3Loader; }
    /// The shared ambient parameter object the renderer holds from its construction; no
    /// reference is taken for the caller.
    jxgl::CResource* GetSharedResource() { return &m_sharedAmbient; }
    /// The set-up values (see SRendererSetupValues).
    const SRendererSetupValues& GetSetupValues() const { return m_setupValues; }
    /// Stores what the set-up gives after construction: a u64, records F and G (16 bytes and a
    /// u64 each) and 12 further bytes. A null pointer leaves its value as it is (12 bytes: zero).
    void StoreSetupValues(const uint64_t* valueC, const void* recordF, const void* recordG, const void* extra);
    /// The feature support object (a reference is held while the renderer lives), or null.
    jxgl::CResource* GetRenderSupport() const { return m_renderSupport; }

    /// The application the frame hooks report to.
    IApplication* GetApplication() const { return m_application; }
    void SetApplication(IApplication* application) { m_application = application; }
    /// The render graph file hash the renderer is built for.
    static constexpr uint32_t GetRenderGraphFileHash() { return kRendererGraphFileHash; }

    /// A renderer request the application may refuse; the base answers true.
    virtual bool ForwardRendererRequest(uint32_t request, uint32_t valueA, uint64_t valueB);
    /// The tint the scene is drawn with; the base answers (1, 1, 1, 1).
    virtual void GetSceneTint(float out[4]);
    /// Begins a frame: the graphics frame begins, then the application's frame-begin hook.
    virtual bool BeginFrame(uint32_t frame, uint32_t frameValue, void* frameData);
    /// Ends a frame: the application's frame-end hook, then the graphics frame ends.
    virtual void EndFrame(uint32_t frame, uint32_t valueA, uint32_t valueB, void* frameData);
    /// A render node of the graph is about to run; the base does nothing.
    virtual void OnRenderNode(void* node) { (void)node; }
    /// Stores the region variant the renderer picks region-specific objects by; false (and
    /// nothing stored) for 0.
    bool SetRegionVariant(uint32_t variantHash) {
        if (variantHash == 0) return false;
        m_regionVariant = variantHash;
        return true;
    }
    uint32_t RegionVariant() const { return m_regionVariant; }
    /// Set-up with the display values; the base accepts it.
    virtual bool SetUp(uint32_t valueA, uint32_t valueB, uint32_t valueC, const void* setup, const void* companion);

    // The main loop's side.
    void Flush(bool full) override;
    bool TryLockRender() override;
    void UnlockRender() override;
    void OnTypesRegistered(CQuonSystem* system) override { (void)system; }
    /// Not busy: a kicked job is taken at once.
    bool IsBusy() override { return false; }
    /// Takes the job (marks it taken and keeps its serial) and renders a frame: BeginFrame,
    /// then EndFrame, once for each frame the frame graph finished (the system's frame serial
    /// moved) or for a fresh job. Answers false when there was nothing new to render, so the
    /// main loop sleeps.
    bool KickRenderJob(CQuonSystem* system, IRenderJobSource* source, std::uint8_t serial, IRenderJob* job,
                       bool flag) override;

    /// Frames begun and ended, flush steps taken and the serial of the last kicked job.
    uint32_t FramesBegun() const { return m_framesBegun; }
    uint32_t FramesEnded() const { return m_framesEnded; }
    uint64_t FlushSteps() const { return m_flushSteps.load(std::memory_order_acquire); }
    std::uint8_t KickedSerial() const { return m_kickedSerial; }

private:
    /// The ambient parameters shared by every shader; lives as long as the renderer (its
    /// count never reaches 0 while the renderer holds it).
    class CSharedAmbient final : public jxgl::CResource {
    public:
        CSharedAmbient() { IncrementRefCount(); }
        void OnFinalRelease() override {}
        float parameters[4][4] = {};
    };
    SRendererSetupValues m_setupValues;
    jxgl::CResource* m_renderSupport = nullptr;
    CDeferredReleaseList m_releaseList;
    CRenderResourceCache m_resourceCache;
    // After the list and cache: an owner they still hold goes before them.
    CPostEffectLoadContext m_postEffectLoader;
    CPostEffectLoadContext m_postEffect3Loader;
    CSharedAmbient m_sharedAmbient;
    uint32_t m_renderWidth = 0;
    uint32_t m_renderHeight = 0;
    CRenderAttachment* m_attached = nullptr;
    IApplication* m_application = nullptr;
    std::atomic<bool> m_renderLock{false};
    std::atomic<uint64_t> m_flushSteps{0};
    uint32_t m_framesBegun = 0;
    uint32_t m_framesEnded = 0;
    std::uint8_t m_kickedSerial = 0;
    std::uint8_t m_renderedFrame = 0;  // the system's frame serial at the last rendered frame
    uint32_t m_regionVariant = 0;
};

/// The renderer that the render object types intern their values in and queue their GPU
/// objects on (null before the engine made one).
CVantorRenderer* GetCurrentRenderer();
/// Publishes (or clears, with null) that renderer.
void SetCurrentRenderer(CVantorRenderer* renderer);

} // namespace quon::impl_jxgl

#pragma once
// The GL backend's device, contexts and swap chain as its sources share them: the core the
// device and its objects hold, the context that records or queues calls, and the device.

#include "platform/gpu/gl_executor.h"

namespace platform::gpu {

namespace gl_detail {

/// What a device and every object it made share: the GL thread, the executor and the GL
/// context. The device and each object hold it, so the thread outlives the last of them:
/// an object released after its device still deletes its GL name on a live thread, and a
/// new device never waits on a thread that ended. The last holder stops the thread (from
/// the thread itself when a queued call dropped the last reference) and destroys the
/// context.
struct Core {
    GlThread thread;
    Executor executor;
    bool running = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    SDL_GLContext sdlContext = nullptr;
    void* window = nullptr;        // the window the context was made on (SDL_Window*)
    bool ownsWindow = false;       // a hidden window of the device's own (desktop runs)
    void* presentedWindow = nullptr;  // the window the context is current on now

    ~Core() {
        if (running && thread.OnThread()) {
            thread.StopFromWithin();
            executor.Release();
            DestroyContext();
            t_executor = nullptr;
        } else if (running) {
            thread.Call([this] { executor.Release(); });
            thread.Stop();  // the teardown destroys the context
        }
        ReleaseWindow();
    }
    /// Destroys the device's own window and drops its hold on SDL's video (desktop runs).
    void ReleaseWindow() {
        if (ownsWindow && window != nullptr) {
            SDL_DestroyWindow(static_cast<SDL_Window*>(window));
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        window = nullptr;
        ownsWindow = false;
    }
    /// Releases the context from the calling thread and destroys it.
    void DestroyContext() {
        if (sdlContext != nullptr) {
            SDL_GL_MakeCurrent(nullptr, nullptr);
            SDL_GL_DeleteContext(sdlContext);
            SDL_TLSCleanup();  // SDL's per-thread data of a thread SDL did not start
            eglReleaseThread();  // and EGL's, where SDL's GL goes through EGL
        }
        sdlContext = nullptr;
        if (context != EGL_NO_CONTEXT) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
            eglReleaseThread();
        }
        context = EGL_NO_CONTEXT;
        // The display stays initialised: EGL displays are shared by the process.
    }
};

/// Writes tightly packed bytes into one mip of one slice (GL thread).
void UploadTexture(Texture* texture, uint32_t mip, uint32_t slice, uint32_t width, uint32_t height, uint32_t depth,
                   const void* bytes);

class SwapChain;

class Context final : public IGpuContext {
public:
    Context(Device* device, bool immediate);
    ~Context() override;
    bool IsImmediate() const override { return m_immediate; }

    void SetShader(ShaderStage stage, GpuShader* shader) override {
        Ref<Shader> s(static_cast<Shader*>(shader));
        Emit([stage, s] { CurrentExecutor().SetShader(stage, s.get()); });
    }
    void SetShaderResources(ShaderStage stage, uint32_t start, uint32_t count, GpuView* const* views) override {
        for (uint32_t i = 0; i < count; ++i) {
            Ref<View> v(static_cast<View*>(views[i]));
            Emit([stage, slot = start + i, v] { CurrentExecutor().SetResource(stage, slot, v.get()); });
        }
    }
    void SetSamplers(ShaderStage stage, uint32_t start, uint32_t count, GpuStateObject* const* samplers) override {
        for (uint32_t i = 0; i < count; ++i) {
            Ref<StateObject> s(static_cast<StateObject*>(samplers[i]));
            Emit([stage, slot = start + i, s] { CurrentExecutor().SetSampler(stage, slot, s.get()); });
        }
    }
    void SetConstantBuffers(ShaderStage stage, uint32_t start, uint32_t count, GpuBuffer* const* buffers) override {
        for (uint32_t i = 0; i < count; ++i) {
            Ref<Buffer> b(static_cast<Buffer*>(buffers[i]));
            Emit([stage, slot = start + i, b] { CurrentExecutor().SetConstantBuffer(stage, slot, b.get()); });
        }
    }
    void SetInputLayout(GpuInputLayout* layout) override {
        Ref<GpuInputLayout> l(layout);
        Emit([l] { CurrentExecutor().State().layout = l.get(); });
    }
    void SetPrimitiveTopology(uint32_t topology) override {
        Emit([topology] { CurrentExecutor().State().topology = topology; });
    }
    void SetVertexBuffers(uint32_t start, uint32_t count, GpuBuffer* const* buffers, const uint32_t* strides,
                          const uint32_t* offsets) override {
        for (uint32_t i = 0; i < count && start + i < 32; ++i) {
            Ref<GpuBuffer> b(buffers[i]);
            Emit([slot = start + i, b, stride = strides[i], offset = offsets[i]] {
                Bindings& s = CurrentExecutor().State();
                s.vertexBuffers[slot] = b.get();
                s.strides[slot] = stride;
                s.offsets[slot] = offset;
               
            });
        }
    }
    void SetIndexBuffer(GpuBuffer* buffer, uint32_t format, uint32_t offset) override {
        Ref<GpuBuffer> b(buffer);
        Emit([b, format, offset] {
            Bindings& s = CurrentExecutor().State();
            s.indexBuffer = b.get();
            s.indexFormat = format;
            s.indexOffset = offset;
           
        });
    }
    void SetStreamOutTargets(uint32_t count, GpuBuffer* const* buffers, const uint32_t* offsets) override {
        std::array<Ref<Buffer>, 4> b;
        std::array<uint32_t, 4> o{};
        for (uint32_t i = 0; i < count && i < 4; ++i) {
            b[i] = Ref<Buffer>(static_cast<Buffer*>(buffers != nullptr ? buffers[i] : nullptr));
            o[i] = offsets != nullptr ? offsets[i] : 0;
        }
        Emit([b, o, n = std::min(count, 4u)] {
            Buffer* raw[4] = {b[0].get(), b[1].get(), b[2].get(), b[3].get()};
            CurrentExecutor().SetStreamOutTargets(n, raw, o.data());
        });
    }
    void SetRasterizerState(GpuStateObject* state) override {
        Ref<StateObject> s(static_cast<StateObject*>(state));
        Emit([s] { CurrentExecutor().State().rasterizer = s.get(); });
    }
    void SetViewports(uint32_t count, const Viewport* viewports) override {
        std::vector<Viewport> v(viewports, viewports + count);
        Emit([v] { CurrentExecutor().SetViewports(static_cast<uint32_t>(v.size()), v.data()); });
    }
    void SetScissorRects(uint32_t count, const Rect* rects) override {
        std::vector<Rect> r(rects, rects + count);
        Emit([r] { CurrentExecutor().SetScissors(static_cast<uint32_t>(r.size()), r.data()); });
    }
    void SetBlendState(GpuStateObject* state, const float* factor, uint32_t) override {
        Ref<StateObject> s(static_cast<StateObject*>(state));
        std::array<float, 4> f{1, 1, 1, 1};
        if (factor != nullptr) std::copy(factor, factor + 4, f.begin());
        Emit([s, f] {
            Bindings& b = CurrentExecutor().State();
            b.blend = s.get();
            std::copy(f.begin(), f.end(), b.blendFactor);
           
        });
    }
    void SetDepthStencilState(GpuStateObject* state, uint32_t ref) override {
        Ref<StateObject> s(static_cast<StateObject*>(state));
        Emit([s, ref] {
            CurrentExecutor().State().depthStencil = s.get();
            CurrentExecutor().State().stencilRef = ref;
           
        });
    }
    void SetRenderTargets(uint32_t count, GpuView* const* targets, GpuView* depth, uint32_t uavStart,
                          uint32_t uavCount, GpuView* const* uavs) override {
        std::vector<Ref<View>> t;
        for (uint32_t i = 0; i < count && i < 8; ++i) t.emplace_back(static_cast<View*>(targets[i]));
        Ref<View> d(static_cast<View*>(depth));
        if (m_immediate) {
            std::lock_guard<std::mutex> lock(m_boundMutex);
            m_boundColour = t.empty() ? Ref<View>() : t[0];
            m_boundDepth = d;
        }
        Emit([t, d] {
            View* views[8] = {};
            for (size_t i = 0; i < t.size(); ++i) views[i] = t[i].get();
            CurrentExecutor().SetRenderTargets(static_cast<uint32_t>(t.size()), views, d.get());
        });
        // Output-merger unordered-access views share the image units and storage bindings
        // with the compute stage's (0xFFFFFFFF keeps the bound ones).
        if (uavCount != 0xFFFFFFFFu) SetComputeUnorderedAccessViews(uavStart, uavCount, uavs);
    }
    void GetRenderTargets(GpuView** colour, GpuView** depth) override {
        std::lock_guard<std::mutex> lock(m_boundMutex);
        if (colour != nullptr) {
            *colour = m_boundColour.get();
            if (*colour != nullptr) (*colour)->AddRef();
        }
        if (depth != nullptr) {
            *depth = m_boundDepth.get();
            if (*depth != nullptr) (*depth)->AddRef();
        }
    }
    void SetComputeUnorderedAccessViews(uint32_t start, uint32_t count, GpuView* const* uavs) override {
        for (uint32_t i = 0; i < count; ++i) {
            Ref<View> v(static_cast<View*>(uavs != nullptr ? uavs[i] : nullptr));
            Emit([slot = start + i, v] { CurrentExecutor().SetUnorderedAccess(slot, v.get()); });
        }
    }
    void ClearRenderTargetView(GpuView* target, const float colour[4]) override {
        if (target == nullptr) return;
        Ref<View> v(static_cast<View*>(target));
        std::array<float, 4> c{colour[0], colour[1], colour[2], colour[3]};
        Emit([v, c] { CurrentExecutor().ClearTarget(v.get(), c.data()); });
    }
    void ClearDepthStencilView(GpuView* depth, uint32_t flags, float value, uint8_t stencil) override {
        if (depth == nullptr) return;
        Ref<View> v(static_cast<View*>(depth));
        Emit([v, flags, value, stencil] { CurrentExecutor().ClearDepth(v.get(), flags, value, stencil); });
    }
    void Draw(uint32_t count, uint32_t start) override;
    void DrawIndexed(uint32_t count, uint32_t start, int32_t base) override {
        DrawIndexedInstanced(count, 1, start, base, 0);
    }
    void DrawInstanced(uint32_t count, uint32_t instances, uint32_t start, uint32_t firstInstance) override;
    void DrawIndexedInstanced(uint32_t count, uint32_t instances, uint32_t start, int32_t base,
                              uint32_t firstInstance) override;
    void DrawInstancedIndirect(GpuBuffer* arguments, uint32_t offset) override { Indirect(arguments, offset, false); }
    void DrawIndexedInstancedIndirect(GpuBuffer* arguments, uint32_t offset) override { Indirect(arguments, offset, true); }
    /// Draws what the last capture into vertex buffer 0 wrote (nothing when none finished).
    void DrawAuto() override;
    void Dispatch(uint32_t x, uint32_t y, uint32_t z) override;
    HResult Map(GpuObject* resource, uint32_t subresource, MapType type, uint32_t flags, MappedSubresource* out) override;
    void Unmap(GpuObject* resource, uint32_t subresource) override;
    void UpdateSubresource(GpuObject* resource, uint32_t subresource, const void* data, uint32_t rowPitch,
                           uint32_t depthPitch) override;
    void CopyResource(GpuObject* destination, GpuObject* source) override;
    void CopySubresourceRegion(GpuObject* destination, uint32_t destinationSubresource, uint32_t x, uint32_t y,
                               uint32_t z, GpuObject* source, uint32_t sourceSubresource, const uint32_t* box) override;
    void Begin(GpuQuery* query) override;
    void End(GpuQuery* query) override;
    HResult GetData(GpuQuery* query, void* data, uint32_t size, uint32_t flags) override;
    void Flush() override;
    HResult FinishCommandList(bool restoreState, GpuCommandList** out) override;
    void ExecuteCommandList(GpuCommandList* list, bool restoreState) override;
    int32_t BeginEvent(std::string_view name) override {
        std::string text(name);
        Emit([text] { glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, static_cast<GLsizei>(text.size()), text.c_str()); });
        return m_eventDepth++;
    }
    int32_t EndEvent() override {
        if (m_eventDepth == 0) return -1;
        Emit([] { glPopDebugGroup(); });
        return --m_eventDepth;
    }

private:
    void Emit(Work work);
    void Indirect(GpuBuffer* arguments, uint32_t offset, bool indexed);

    Device* m_device;
    bool m_immediate;
    int32_t m_eventDepth = 0;
    MapType m_mappedType = MapType::WriteDiscard;
    std::vector<Work> m_list;  // deferred: the calls of the list being recorded
    std::mutex m_boundMutex;
    Ref<View> m_boundColour;
    Ref<View> m_boundDepth;
};

class SwapChain final : public IGpuSwapChain {
public:
    SwapChain(Device* device, const SwapChainDesc& desc);
    ~SwapChain() override;
    HResult Present(uint32_t syncInterval, uint32_t flags) override;
    HResult ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, uint32_t format, uint32_t flags) override;
    HResult ResizeTarget(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return S_OK; }
    HResult SetFullscreenState(bool fullscreen, int32_t) override;
    HResult GetFullscreenState(bool* fullscreen) override {
        if (fullscreen == nullptr) return E_INVALIDARG;
        *fullscreen = !m_desc.windowed;
        return S_OK;
    }
    HResult GetBuffer(uint32_t index, GpuTexture** out) override {
        if (out == nullptr || index >= m_buffers.size()) return kErrorInvalidCall;
        m_buffers[index]->AddRef();
        *out = m_buffers[index];
        return S_OK;
    }
    const SwapChainDesc& Desc() const override { return m_desc; }
    HResult MakeBuffers();

private:
    /// The window presents go to: the one the description names (the window layer's
    /// handle is the SDL window id), else the window the context was made on; null when
    /// headless or when the named window is gone.
    void* TargetWindow() const;

    Device* m_device;
    SwapChainDesc m_desc;
    std::vector<Texture*> m_buffers;
};

// --- the device ------------------------------------------------------------------------------

class Device final : public IGpuDevice {
public:
    Device() = default;
    // The core (thread and context) ends with the last object that holds it.
    ~Device() override {
        if (m_immediate != nullptr) m_immediate->Release();
    }

    bool Start(const GlDeviceOptions& options, std::string* error);

    HResult CreateBuffer(const BufferDesc& desc, const SubresourceData* initial, GpuBuffer** out) override;
    HResult CreateTexture(const TextureDesc& desc, const SubresourceData* initial, GpuTexture** out) override;
    HResult CreateView(ViewKind kind, GpuObject* resource, const ViewDesc* desc, GpuView** out) override;
    HResult CreateRasterizerState(const RasterizerDesc& desc, GpuStateObject** out) override {
        auto* s = new StateObject(this, ObjectKind::RasterizerState);
        s->rasterizer = desc;
        *out = s;
        return S_OK;
    }
    HResult CreateBlendState(const BlendDesc& desc, GpuStateObject** out) override {
        auto* s = new StateObject(this, ObjectKind::BlendState);
        s->blend = desc;
        *out = s;
        return S_OK;
    }
    HResult CreateDepthStencilState(const DepthStencilDesc& desc, GpuStateObject** out) override {
        auto* s = new StateObject(this, ObjectKind::DepthStencilState);
        s->depthStencil = desc;
        *out = s;
        return S_OK;
    }
    HResult CreateSamplerState(const SamplerDesc& desc, GpuStateObject** out) override;
    /// A view of a buffer: structured, raw and unordered-access views bind the buffer's
    /// bytes as a storage buffer; a typed shader-resource view is a buffer texture.
    HResult CreateBufferView(ViewKind kind, Buffer* buffer, const ViewDesc& desc, GpuView** out);
    HResult CreateShader(ShaderStage stage, const void* code, size_t size, GpuShader** out) override;
    /// A geometry program whose entries are captured through transform feedback (see
    /// gl_stream_output.h); rasterizedStream none discards the rasterizing. GL rasterizes
    /// stream 0 only: another rasterized stream is refused.
    HResult CreateShaderWithStreamOutput(const void* code, size_t size, const StreamOutEntry* entries, uint32_t count,
                                         const uint32_t* strides, uint32_t strideCount, uint32_t rasterizedStream,
                                         GpuShader** out) override;
    HResult CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* code, size_t size,
                              GpuInputLayout** out) override;
    HResult CreateQuery(QueryType type, GpuQuery** out) override;
    HResult CreateDeferredContext(IGpuContext** out) override {
        *out = new Context(this, false);
        return S_OK;
    }
    void GetImmediateContext(IGpuContext** out) override {
        m_immediate->AddRef();
        *out = m_immediate;
    }
    HResult CreateSwapChain(const SwapChainDesc& desc, IGpuSwapChain** out) override;
    HResult GetCompositionRefreshRate(uint32_t*, uint32_t*) override { return E_NOTIMPL; }
    HResult FindClosestRefreshRate(uint32_t, uint32_t, uint32_t, uint32_t* numerator, uint32_t* denominator) override;
    HResult GetDisplayModeList(uint32_t format, uint32_t* count, DisplayModeDesc* modes) override;
    HResult CheckFormatSupport(uint32_t format, uint32_t* support) override;
    HResult CheckMultisampleQualityLevels(uint32_t format, uint32_t samples, uint32_t* levels) override {
        if (levels == nullptr) return E_INVALIDARG;
        const GlFormat f = GlFormatOf(format);
        // Block-compressed formats cannot be drawn into, so they have no multisample levels.
        *levels = f.internalFormat != 0 && !f.compressed && (samples == 1 || samples == 2 || samples == 4 || samples == 8) ? 1 : 0;
        return S_OK;
    }
    bool SetMultithreadProtected(bool on) override {
        m_protected = on;
        return on;
    }
    bool GetMultithreadProtected() const override { return m_protected; }

    GlThread& Thread() { return m_core->thread; }
    void* Window() const { return m_core->window; }
    const std::string& Renderer() const { return m_renderer; }
    const std::shared_ptr<Core>& SharedCore() const { return m_core; }

private:
    std::shared_ptr<Core> m_core = std::make_shared<Core>();
    Context* m_immediate = nullptr;
    std::string m_renderer;
    bool m_protected = false;
    bool m_pipelineStatistics = false;  // the driver counts pipeline statistics
    uint32_t m_storageAlignment = 256;         // of storage-buffer range offsets
    uint32_t m_textureBufferAlignment = 256;   // of buffer-texture offsets
};

} // namespace gl_detail

} // namespace platform::gpu

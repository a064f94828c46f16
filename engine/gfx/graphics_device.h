#pragma once
// jxgl::CGraphicsDevice: the single graphics device of the process.
//
// For now this is the null device: it creates nothing on a GPU and records what it is
// asked (resets, state restores, vsync, clears, the command words of the command stream)
// so the display code can run and be checked without a GPU. A real backend behind
// platform/gpu takes its place later with the same operations.
//
//   jxgl::CGraphicsDevice device;
//   jxgl::SetGraphicsDevice(&device);
//   device.SetResetPolicy(jxgl::EResetPolicy::RefuseExclusiveFullscreen);  // tests
//   device.RequestExclusiveFullscreen();
//   if (!device.Reset(desc, setup.block)) { ... fall back to a window ... }
//
// The device caches what the command stream last bound (resource groups and slots,
// texture slots, the two state handles) and skips a command that would not change it.
// Main thread only, except the reset-done flag, which the renderer takes on its thread.

#include "engine/gfx/device/recording_context.h"
#include "engine/gfx/resource/resource_services.h"
#include "engine/gfx/resource/shader_stage.h"
#include "engine/gfx/graphics_command_stream.h"
#include "engine/gfx/graphics_device_setup.h"

#include "platform/gpu/gpu_types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::gpu {
class GpuBuffer;
class GpuShader;
class GpuStateObject;
struct ShaderReflection;
}

namespace jxgl {

/// The twelve 32-bit values of a swap-chain reset, in order.
struct SwapChainDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t value3 = 3;
    uint32_t value4 = 1;
    uint32_t deviceValueA = 0;
    uint32_t vsync = 0;       ///< 1 when the frame divisor is not 0
    uint32_t deviceValueB = 0;
    uint32_t deviceValueC = 0;
    uint32_t width2 = 0;
    uint32_t height2 = 0;
    int32_t deviceValueD = 0; ///< a signed byte widened
    uint32_t deviceValueE = 0;
};

/// The part of the device's current configuration that a swap-chain description hands
/// back unchanged (values A to E of SwapChainDesc). Their meaning is the device's own.
struct SDeviceCurrentSettings {
    uint32_t valueA = 0;
    uint32_t valueB = 0;
    uint32_t valueC = 0;
    int8_t valueD = 0;
    uint32_t valueE = 0;
};

/// Cached binding of one resource group and slot (command 30).
struct SResourceBindingCache {
    int64_t id = -1;        ///< handle last bound; -1 is none
    uint64_t resource = 0;  ///< value last bound; 0 is none
    uint64_t pending = 0;   ///< value the next draw applies for this binding
    /// Whether anything is bound.
    bool IsSet() const { return id != -1 || resource != 0; }
};

/// Cached state of one texture slot (command 40).
struct STextureSlotCache {
    uint32_t value = 0;
    uint64_t resource = 0;  ///< 0 is no resource
    /// Whether the slot is bound or has cached values.
    bool IsSet() const { return value != 0 || resource != 0; }
};

/// Rectangle of the scissor test and the viewport, in back-buffer pixels.
struct SDeviceRect {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    friend bool operator==(const SDeviceRect&, const SDeviceRect&) = default;
};

/// Which of the two state handles (by the command that sets it).
enum class EStateHandle : uint8_t { Command41 = 0, Command42 = 1 };

/// What the null device answers to Reset (tests make it refuse).
enum class EResetPolicy : uint8_t {
    Accept,                     ///< every reset succeeds
    RefuseAll,                  ///< every reset fails
    RefuseExclusiveFullscreen,  ///< a reset asked to enter exclusive full screen fails
};

/// One reset as the device saw it.
struct SResetRecord {
    SwapChainDesc desc;
    SGraphicsDeviceBlock block;
    bool exclusiveFullscreen = false;  ///< the enter-exclusive-full-screen flag was raised
    bool accepted = false;
};

class CRenderTarget;
class CVertexProgram;
class CHullProgram;
class CDomainProgram;
class CGeometryProgram;
class CPixelProgram;
class CComputeProgram;
class CInputSignature;
class CVertexDeclaration;
class CIndexBuffer;
class CGpuBuffer;
class CConstantBuffer;
struct SStreamOutElement;
struct SVertexElement;

class CDebugTextConsole;
struct SOverlayHook;
struct STextureSlot;

/// Receives every failing result of a GPU call the device makes.
class IDeviceErrorListener {
public:
    virtual ~IDeviceErrorListener() = default;
    /// A call failed with `hr`; `what` names the call.
    virtual void OnError(platform::HResult hr, const char* what) = 0;
};

/// The device: a recording context that also owns the GPU device, the swap chain and the
/// default targets. One per process (CreateGraphicsDevice); the display code also uses a
/// plain default-constructed device as its null device.
class CGraphicsDevice : public CRecordingContext {
public:
    static constexpr uint32_t kResourceGroupCount = 8;
    static constexpr uint32_t kResourceSlotCount = 16;
    static constexpr uint32_t kTextureSlotCount = 32;
    /// Resets kept in ResetHistory (oldest dropped first).
    static constexpr size_t kResetHistoryLength = 8;

    CGraphicsDevice();
    ~CGraphicsDevice() override;

    // --- creation, set-up and destruction ----------------------------------------------
    /// Creates the GPU device (first time), swap chain, frame queries, the stream and the
    /// dispatcher for the display; a second call releases what the first made first.
    bool Setup(const DisplayParams& display, const DeviceRuntimeParams* runtime);
    /// The display's refresh rate in hertz taken when the swap chain was made (0 before).
    float RefreshRate() const { return m_refreshRate; }
    /// Recreates the swap chain's buffers (and the off-screen colour target when needed) in
    /// the linear (0) or sRGB (1) variant of the colour format, after the recorded work and
    /// the GPU are done with the old ones.
    bool ResizeBackBuffers(int32_t srgb);
    /// Releases what Setup made (the dispatcher stops first).
    void ReleaseDisplayResources();
    /// Stores max(interval, 0) as the sync interval of later presents.
    bool SetPresentInterval(int32_t interval);
    int32_t PresentInterval() const { return m_display.presentInterval; }
    /// Grows the shadow of a stage's constant slot in every context (the device first);
    /// false, leaving the size table unchanged, at the first refusal.
    bool GrowConstantSlot(int32_t stage, int32_t slot, uint32_t newSize);
    uint32_t ConstantSlotSize(uint32_t stage, uint32_t slot) const {
        return stage < kShaderStageCount && slot < kConstantSlotCount ? m_constantSlotSizes[stage][slot] : 0;
    }
    // --- programs (each: the new program with one reference, or null) -----------------------
    CVertexProgram* CreateVertexShader(const void* byteCode, uint32_t length);
    CHullProgram* CreateHullShader(const void* byteCode, uint32_t length);
    CDomainProgram* CreateDomainShader(const void* byteCode, uint32_t length);
    CGeometryProgram* CreateGeometryShader(const void* byteCode, uint32_t length);
    /// A geometry program writing to stream-output buffers (at most 512 elements).
    CGeometryProgram* CreateGeometryShaderWithStreamOutput(const void* byteCode, uint32_t length,
                                                           const SStreamOutElement* elements, uint32_t elementCount,
                                                           const uint32_t* bufferStrides, uint32_t strideCount);
    CPixelProgram* CreatePixelShader(const void* byteCode, uint32_t length);
    CComputeProgram* CreateComputeShader(const void* byteCode, uint32_t length);
    /// The shared second half of the creators: takes over `gpuShader`, reads the reflection,
    /// makes the constant buffers and grows the contexts' shadows; extraBytes more bytes
    /// follow the object (their address in *extraOut).
    CShaderProgram* BuildShaderProgram(const void* byteCode, uint32_t length, platform::gpu::GpuShader* gpuShader,
                                       EShaderStage stage, uint32_t extraBytes, void** extraOut);
    /// A new input signature at the head of the device list (list lock held by the caller).
    CInputSignature* CreateInputSignature(const platform::gpu::ShaderReflection& reflection);
    /// Stores the clip-plane handle and count (at most 8) of a program.
    void SetupClipPlaneConstant(CShaderProgram* program);

    // --- buffers and vertex declarations ----------------------------------------------------
    /// indexType 1 (16-bit) or 2 (32-bit); dynamic 0 or 1.
    CIndexBuffer* CreateIndexBuffer(const void* initialData, uint32_t byteSize, uint32_t indexType, uint32_t dynamic);
    CVertexBuffer* CreateVertexBuffer(const void* initialData, uint32_t byteSize, uint32_t dynamic);
    CVertexBuffer* CreateStreamOutVertexBuffer(const void* initialData, uint32_t byteSize, uint32_t dynamic);
    CVertexBuffer* CreateVertexBufferEx(const void* initialData, uint32_t byteSize, uint32_t dynamic, bool streamOut);
    /// A vertex buffer over an existing GPU buffer (one more reference on it).
    CVertexBuffer* WrapVertexBuffer(platform::gpu::GpuBuffer* buffer, uint64_t byteSize, uint32_t dynamic,
                                    bool uncounted);
    CGpuBuffer* CreateTypedBuffer(const void* initialData, uint32_t byteSize, uint32_t bufferFormat, uint32_t usage,
                                  uint32_t bindFlags, bool indirectArgs);
    CGpuBuffer* CreateByteAddressBuffer(const void* initialData, uint32_t byteSize, uint32_t usage, uint32_t bindFlags,
                                        bool indirectArgs);
    /// Refuses an element stride of 0.
    CGpuBuffer* CreateStructuredBuffer(const void* initialData, uint32_t byteSize, uint32_t elementStride,
                                       uint32_t usage, uint32_t bindFlags);
    CGpuBuffer* CreateGpuBuffer(const platform::gpu::BufferDesc& desc, const platform::gpu::ViewDesc* srv,
                                const platform::gpu::ViewDesc* uav, const void* initialData, uint32_t usage);
    CGpuBuffer* WrapGpuBuffer(platform::gpu::GpuBuffer* buffer, uint64_t byteSize, uint32_t usage,
                              const platform::gpu::ViewDesc* srv, const platform::gpu::ViewDesc* uav, bool uncounted);
    /// A constant buffer whose CPU shadow starts from the initial data (when given).
    CConstantBuffer* CreateConstantBuffer(const void* initialData, uint32_t byteSize);
    CConstantBuffer* CreateConstantBuffer(uint32_t byteSize) { return CreateConstantBuffer(nullptr, byteSize); }
    /// The shared declaration of an element list (at most 32 elements, streams 0..31) with
    /// one more reference; null otherwise.
    CVertexDeclaration* FindOrCreateVertexDeclaration(const SVertexElement* elements, uint32_t count);

    // --- built-in screen resources ---------------------------------------------------------
    CShaderProgram* BuiltinVertexShader() const { return m_builtinVertexShader; }
    /// Built-in pixel program 0..9 (5 is always empty).
    CShaderProgram* BuiltinPixelShader(uint32_t index) const { return index < 10 ? m_builtinPixelShaders[index] : nullptr; }
    CVertexDeclaration* BuiltinDeclaration() const { return m_builtinDeclaration; }
    platform::gpu::GpuStateObject* DefaultSampler() const { return m_defaultSampler; }
    uint32_t BuiltinViewportHandle() const { return m_builtinViewportHandle; }
    uint32_t BuiltinColorScaleHandle() const { return m_builtinColorScaleHandle; }

    // --- state recorders: record a command only when the mirror changes -------------------
    void SetDepthEnableState(bool on);
    void SetDepthWriteEnableState(bool on);
    void SetDepthFuncState(int32_t code);
    void SetCullModeState(int32_t mode);
    void SetFillModeState(int32_t mode);
    void SetScissorEnableState(bool on);
    void SetStencilEnableState(bool on);
    void SetStencilFuncState(int32_t code, int32_t reference, int32_t readMask);
    void SetStencilOpsState(int32_t fail, int32_t depthFail, int32_t pass);
    void SetStencilWriteMaskState(int32_t mask);
    void SetDepthBiasEnableState(bool on);
    void SetDepthBiasState(float slopeScaled, float constant);
    void SetClipPlaneMaskState(uint32_t mask);
    void SetClipPlaneState(uint32_t index, const float plane[4]);
    void SetAlphaToCoverageState(bool on);
    void SetAlphaTestEnableState(bool on);
    /// Blend enable of one colour target.
    void SetBlendEnable(uint32_t target, uint8_t enable);
    /// One blend word for every target; compared with target 0's word only.
    void SetBlendFunctionAll(uint32_t word);
    /// Colour write mask of a target: red, green and blue together, and alpha.
    void RecordStateChangeIfNeeded(uint32_t target, bool rgb, uint8_t alpha);
    /// Alpha-test function and reference.
    void RecordPairStateCommand(int32_t code, int32_t reference);
    /// Binds a program (or none) to its stage.
    void RecordShader(EShaderStage stage, CShaderProgram* program);
    /// Records constant data for a stage at a constant handle (whole words).
    bool RecordWriteConstants(EShaderStage stage, uint32_t handle, const void* data, uint32_t words);
    /// Records a draw of `vertexCount` vertices from `startVertex`.
    void RecordDraw(int32_t primitive, uint32_t startVertex, uint32_t vertexCount);
    /// Records a dispatch.
    void RecordDispatch(uint32_t x, uint32_t y, uint32_t z);

    // --- render-target stack recording -----------------------------------------------------
    /// Pushes `count` colour targets (absent array or entries: the current set's) with no
    /// depth target; clear depth 1.0 and stencil 0.
    bool PushRenderTargets(CRenderTarget* const* targets, int32_t count, uint8_t wholeTarget, uint8_t clearFlags,
                           uint32_t clearColor);
    /// As PushRenderTargets with a depth target (absent: the current set's).
    bool PushRenderTargetsWithDepth(CRenderTarget* const* targets, CRenderTarget* depth, int32_t count,
                                    uint8_t wholeTarget, uint8_t clearFlags, uint32_t clearColor, float clearDepth,
                                    uint8_t clearStencil);
    /// A depth-only set (absent: the current set's depth target); clear colour 0.
    bool PushDepthTarget(CRenderTarget* depth, uint8_t wholeTarget, uint8_t clearFlags, float clearDepth,
                         uint8_t clearStencil);
    /// The common body of the three pushes.
    bool PushTargetSet(CRenderTarget* const* colorTargets, CRenderTarget* depthTarget, int32_t count,
                       uint8_t wholeTarget, uint8_t clearFlags, uint32_t clearColor, float clearDepth,
                       uint8_t clearStencil);
    /// Pops the current set; false (nothing recorded) on an empty stack.
    bool PopRenderTargets(uint32_t popFlags);
    /// Whether the targets could be pushed together.
    bool AreTargetsCompatible(CRenderTarget* const* colorTargets, CRenderTarget* depthTarget, int32_t count) const {
        return TargetsMatch(colorTargets, depthTarget, count);
    }
    /// Colour target `index` of the current set, or none.
    CRenderTarget* GetRenderTarget(int32_t index) const;
    int32_t GetRenderTargetCount() const;
    CRenderTarget* GetDepthTarget() const;
    /// Viewport 0 of the current set as {width, height, x, y, minDepth, maxDepth}.
    struct ViewportDesc {
        int32_t width = 0, height = 0, x = 0, y = 0;
        float minDepth = 0.0f, maxDepth = 1.0f;
    };
    /// Sets viewport and scissor 0 of the current set and records one viewport; false
    /// without a current set.
    bool SetViewport(const ViewportDesc& viewport);
    ViewportDesc GetViewport() const;
    /// Scissor 0 of the current set (zeros without one).
    SDeviceRect GetScissorRect() const;
    /// Unbinds a texture resource from every stage slot 0..15 it is bound to.
    void RecordUnbindTargetTexture(const void* resource);
    /// Records a copy from colour target `index` of the current set; rectangles {l, t, r, b}.
    bool CopyRenderTargetRegion(int32_t index, const int32_t* source, CRenderTarget* destination,
                                const int32_t* destinationRect);
    /// Records a copy from the current set's depth target.
    bool CopyDepthTargetRegion(const int32_t* source, CRenderTarget* destination, const int32_t* destinationRect);
    /// Binds a texture slot (or none) to a stage's slot 0..15 (compare on view and sampler).
    void RecordBindTextureCommand(uint32_t stage, uint32_t slot, const STextureSlot* texture);
    /// Cached view and sampler key of a stage slot, and the resource bound there.
    platform::gpu::GpuView* CachedView(uint32_t stage, uint32_t slot) const {
        return stage < kShaderStageCount && slot < 16 ? m_cachedViews[stage][slot] : nullptr;
    }
    const void* BoundTexture(uint32_t stage, uint32_t slot) const {
        return stage < kShaderStageCount && slot < 16 ? m_boundTextures[stage][slot] : nullptr;
    }

    // --- frame cycle ---------------------------------------------------------------------
    /// Pushes the device's colour and depth targets as the frame's base set and records
    /// BeginFrame; false (nothing recorded) when the push is refused.
    bool BeginFrame(uint8_t clearFlags, uint32_t clearColor, float clearDepth, uint8_t clearStencil);
    /// Executes the frame's work, starts the next stream and presents (params none: the
    /// creation record's present parameters).
    void Present(const PresentParams* params);
    /// Ends timestamp query `index` of this frame; false when written already.
    bool WriteTimestamp(uint32_t index);
    /// Result of timestamp query `index` of the frame read back last (0 when none).
    uint64_t GetTimestamp(uint32_t index) const;
    /// Begins or ends pipeline-statistics query `index` of this frame; false for an index
    /// past the pool, a begin twice or an end without its begin.
    bool BeginPipelineStatistics(uint32_t index);
    bool EndPipelineStatistics(uint32_t index);
    /// Copies statistics result `index` of the frame read back last; false past the pool.
    bool GetPipelineStatistics(uint32_t index, platform::gpu::PipelineStatistics* out) const;
    /// Ticks per second of the timestamps read back last.
    uint64_t TimestampFrequency() const { return m_timestampFrequency; }
    float GpuFrameMs() const { return m_gpuFrameMs; }
    float CpuFrameMs() const { return m_cpuFrameMs; }
    /// Records the final copy of the off-screen colour target into the back buffer.
    void BlitToBackBuffer();
    /// Records the platform-information overlay through the text console.
    void DrawPlatformInfo();
    void SetTextConsole(CDebugTextConsole* console) { m_textConsole = console; }
    void SetOverlayLevel(int32_t level) { m_overlayLevel = level; }
    void SetOverlayHook(SOverlayHook* hook) { m_overlayHook = hook; }
    void SetShowListInfo(bool on) { m_showListInfo = on ? 1 : 0; }
    void SetGamma(float gamma) { m_gamma = gamma; }
    void SetClearBorders(bool on) { m_clearBorders = on ? 1 : 0; }
    CRenderTarget* ColorTarget() const { return m_colorTarget; }
    CRenderTarget* DepthTarget() const { return m_depthTarget; }
    CRenderTarget* BackBufferTarget() const { return m_backBufferTarget; }
    CRenderTarget* OffscreenTarget() const { return m_offscreenTarget; }
    uint32_t LastFlushCount() const { return m_lastFlushCount; }
    uint32_t LastCommandLists() const { return m_lastCommandLists; }
    uint64_t BytesUsed() const { return m_streamBytesUsed; }

    // --- screen pass and screen primitives -----------------------------------------------
    /// Enters screen-pass mode on the recording side (the replay installs the built-ins).
    bool PushPipelineState();
    /// Leaves screen-pass mode and restores what PushPipelineState saved.
    void PopPipelineState();
    bool IsScreenPassActive() const { return m_screenPassActive; }
    /// Selects built-in pixel program `index` 0..9 (5: `program`).
    void SelectBuiltinPixelShader(int32_t index, CShaderProgram* program);
    /// Records the default 2D state (each item only when it differs).
    void SetDefaultRenderState();
    /// Records a screen quad {left, top, right, bottom} with a texture rectangle.
    void DrawScreenQuad(const float rect[4], const float uv[4], uint32_t colour, float z);
    void DrawScreenQuadInt(const int32_t rect[4], const float uv[4], uint32_t colour, float z);
    /// Records a quad from four corners with one colour each.
    void DrawQuadCorners(const float corners[8], const float uv[8], const uint32_t colours[4], float z);
    void DrawQuadCornersInt(const int32_t corners[8], const float uv[8], const uint32_t colours[4], float z);

    /// Runs when the last reference goes: releases everything and clears the singleton.
    void OnFinalRelease() override;
    /// Hands a failing result to the error listener.
    void ReportError(platform::HResult hr, const char* what) const;

    const DeviceCreateParams& CreateParams() const { return m_createParams; }
    const DisplayParams& Display() const { return m_display; }
    platform::gpu::IGpuDevice* GpuDevice() const { return m_gpuDevice; }
    platform::gpu::IGpuSwapChain* SwapChain() const { return m_swapChain; }
    /// Frame-timing query of a frame in flight: 0 begin, 1 end, 2 disjoint.
    platform::gpu::GpuQuery* FrameQuery(uint32_t frame, uint32_t which) const;
    /// A new context over a deferred GPU context, with shadows for every grown constant
    /// slot; appended to the device's chain unless standalone. Null on failure.
    CGraphicsContext* CreateGraphicsContext(const ContextConfig& config, const ContextResourceConfig& resources,
                                            bool standalone);
    /// Takes a context out of the chain (its destruction).
    void UnlinkContext(CGraphicsContext* context);
    /// One of the five memory counters.
    int64_t MemoryCounter(E_MemoryCounter counter) const { return m_resources.Get(counter); }
    /// Frames in flight of the set-up in force.
    uint32_t FrameCount() const { return m_currentRuntime.frameCount; }

    // --- configuration and reset --------------------------------------------------------
    /// Re-creates the swap chain and back buffers for the description and copies the
    /// device block; false when the device refuses. Consumes the exclusive-full-screen request.
    bool Reset(const SwapChainDesc& desc, const SGraphicsDeviceBlock& block);
    /// Records the device's default render states (after a successful reset): the viewport
    /// and scissor cover the whole back buffer again.
    void RestoreDefaultStates();
    /// Stores the vertical-sync switch (a negative value counts as 0).
    void SetVsync(int32_t value);
    /// Makes the swap chain enter or leave exclusive full screen (window procedure: leave).
    void SetFullscreenState(bool fullscreen);
    /// Asks the next Reset to enter exclusive full screen.
    void RequestExclusiveFullscreen() { m_enterExclusiveFullscreen = true; }
    /// The device's current configuration read by the swap-chain description.
    const SDeviceCurrentSettings& CurrentSettings() const { return m_current; }
    void SetCurrentSettings(const SDeviceCurrentSettings& settings) { m_current = settings; }
    /// What the next resets answer.
    void SetResetPolicy(EResetPolicy policy) { m_resetPolicy = policy; }

    // --- command stream and its caches ---------------------------------------------------
    /// The recording buffer of the current frame.
    CGraphicsCommandStream& CommandStream() { return m_stream; }
    /// Binds a handle and value to a resource group and slot (command 30); false for a
    /// group or slot outside the device's table.
    bool BindResource(uint32_t group, uint32_t slot, int64_t handle, uint64_t value);
    /// Sets texture slot 0..31 (command 40); false for a slot outside 0..31.
    bool SetTexture(uint32_t slot, uint32_t value, uint64_t resource);
    /// Sets one of the two state handles (command 41 or 42).
    void SetStateHandle(EStateHandle which, uint64_t handle);
    /// Cached binding of a group and slot; null outside the table.
    SResourceBindingCache* ResourceBinding(uint32_t group, uint32_t slot);
    /// Cached state of texture slot 0..31; null outside it.
    STextureSlotCache* TextureSlot(uint32_t slot);
    /// Current value of a state handle (0 is none).
    uint64_t StateHandle(EStateHandle which) const { return m_stateHandles[static_cast<int>(which)]; }

    /// Records a clear of the targets in the mask (low six bits): colour ARGB, depth, stencil.
    void Clear(uint32_t targetMask, uint32_t colour, float depth, uint32_t stencil);
    /// After a target change, drops the full-target state when the viewport or the scissor
    /// no longer covers the whole back buffer; nothing when the mask's low six bits are 0.
    void CheckViewportCoverage(uint32_t targetMask);
    /// Sets scissor 0 of the current set and records it (x, y, width, height); without a
    /// current set only the display code's full-target check sees it.
    void SetScissorRect(const SDeviceRect& rect);
    /// Ends the frame: overlay and final blit, drops the frame's base set, records EndFrame
    /// with popFlags and closes the command list. A device without a stream (the display
    /// code's null device) only hands its recorded words over.
    void EndFrame(uint32_t popFlags);
    /// Raises the reset-done flag that the renderer takes after a display mode change.
    void RaiseResetDone() { m_resetDone.store(true, std::memory_order_release); }
    /// Clears the reset-done flag and answers whether it was raised.
    bool TakeResetDone() { return m_resetDone.exchange(false, std::memory_order_acq_rel); }

    // --- what the null device saw ---------------------------------------------------------
    const std::vector<SResetRecord>& ResetHistory() const { return m_resets; }
    uint32_t ResetCount() const { return m_resetCount; }
    uint32_t RestoreDefaultStatesCount() const { return m_restoreCount; }
    const SGraphicsDeviceBlock& Block() const { return m_block; }
    int32_t Vsync() const { return m_vsync; }
    bool IsFullscreen() const { return m_fullscreen; }
    bool IsExclusiveFullscreenRequested() const { return m_enterExclusiveFullscreen; }
    bool HasFullTargetState() const { return m_fullTargetState; }
    const SDeviceRect& ScissorRect() const { return m_scissor; }
    const SDeviceRect& Viewport() const { return m_viewport; }
    /// The words of the last frame closed by EndFrame.
    const std::vector<uint32_t>& LastFrameCommands() const { return m_lastFrame; }
    uint32_t FramesEnded() const { return m_framesEnded; }
    uint32_t LastEndFrameFlag() const { return m_lastEndFrameFlag; }

protected:
    void OnExecuteFrameBegin() override;
    void OnExecuteFrameEnd() override;

private:
    platform::gpu::GpuBuffer* CreateRawBuffer(const platform::gpu::BufferDesc& desc, const void* initialData,
                                              const char* what);
    CShaderProgram* CreateProgramOfStage(EShaderStage stage, const void* byteCode, uint32_t length);
    CShaderProgram* CreateStageProgram(EShaderStage stage, const void* byteCode, uint32_t length,
                                       platform::gpu::GpuShader* gpuShader);
    bool CreateBuiltins();
    void QueryRefreshRate(uint32_t width, uint32_t height, uint32_t format, uint32_t* numerator,
                          uint32_t* denominator) const;
    float m_refreshRate = 0.0f;
    void ReleaseBuiltins();
    CShaderProgram* m_builtinVertexShader = nullptr;
    CShaderProgram* m_builtinPixelShaders[10] = {};
    CVertexDeclaration* m_builtinDeclaration = nullptr;
    platform::gpu::GpuStateObject* m_defaultSampler = nullptr;
    uint32_t m_builtinViewportHandle = 0;
    uint32_t m_builtinColorScaleHandle = 0;
    void ReadFrameTimings();
    void EndRecordedFrame(uint32_t popFlags);
    bool CreateDisplayTargets(uint32_t bufferWidth, uint32_t bufferHeight);
    bool CreateColorTargets(uint32_t bufferWidth, uint32_t bufferHeight, int32_t srgb);
    void ReleaseDisplayTargets();
    CRenderTarget* MakeTarget(uint32_t width, uint32_t height, uint32_t pixelFormat, uint32_t msaa, int32_t srgb,
                              bool shaderView);
    void CheckSetCoverage(uint32_t clearFlags);
    bool RecordScissorRect(const int32_t (&rect)[4]);
    void RecordLargeCommand();
    bool RecordTargetCopy(uint16_t opcode, uint32_t index, const CRenderTarget* from, const int32_t* source,
                          CRenderTarget* destination, const int32_t* destinationRect);
    platform::gpu::GpuView* m_cachedViews[kShaderStageCount][16] = {};
    uint64_t m_cachedSamplers[kShaderStageCount][16];
    const void* m_boundTextures[kShaderStageCount][16] = {};
    bool m_screenPassActive = false;
    struct SScreenPassSaved {
        uint8_t depthEnable = 1;
        int32_t cullMode = 2;
        uint32_t clipPlaneMask = 0;
    } m_screenPassSaved;
    CShaderProgram* m_pixelShaderOverride = nullptr;

    CRenderTarget* m_colorTarget = nullptr;       // backBufferTarget or the off-screen target
    CRenderTarget* m_backBufferTarget = nullptr;
    CRenderTarget* m_offscreenTarget = nullptr;
    CRenderTarget* m_depthTarget = nullptr;
    CDebugTextConsole* m_textConsole = nullptr;
    SOverlayHook* m_overlayHook = nullptr;
    int32_t m_overlayLevel = 0;
    uint8_t m_showListInfo = 1;
    uint8_t m_clearBorders = 0;
    float m_gamma = 1.0f;
    int64_t m_lastOverlayTime = 0;
    int64_t m_presentTicks = 0;
    int64_t m_lastPresentTime = 0;
    float m_cpuFrameMs = 0.0f;
    float m_gpuFrameMs = 0.0f;
    uint32_t m_tripleIndex = 0;
    std::vector<uint8_t> m_timestampWritten;
    std::vector<uint64_t> m_timestampResults;
    std::vector<uint8_t> m_statisticsState;  // per frame and index: 0 idle, 1 begun, 2 ended
    std::vector<platform::gpu::PipelineStatistics> m_statisticsResults;
    bool RecordQueryBracket(platform::gpu::GpuQuery* query, bool end);
    bool StatisticsBracket(uint32_t index, bool end);
    uint64_t m_timestampFrequency = 1;
    uint32_t m_lastFlushCount = 0, m_lastWrapCount = 0, m_lastRingFullWaits = 0, m_lastCommandLists = 0;
    uint64_t m_waitFinishTicks = 0;
    uint64_t m_streamBytesUsed = 0, m_streamBytesPeak = 0;
    int32_t m_lastBatchFlushes = 0;
    uint32_t m_framesPresented = 0;

    friend CGraphicsDevice* CreateGraphicsDevice(const DeviceCreateParams* params, IMemoryAllocator* allocator);
    SDeviceRect WholeTarget() const;

    DeviceCreateParams m_createParams;
    DeviceRuntimeParams m_currentRuntime;
    DisplayParams m_display;
    platform::gpu::IGpuSwapChain* m_swapChain = nullptr;
    platform::gpu::GpuQuery** m_frameQueries = nullptr;  // frameCount x 3
    uint32_t m_frameQueryFrames = 0;
    SResourceServices m_resources;
    CLockObject* m_listLock = nullptr;
    IMemoryAllocator* m_deviceAllocator = nullptr;
    bool m_ownsServicesReference = false;
    uint32_t m_constantSlotSizes[kShaderStageCount][kConstantSlotCount] = {};

    SDeviceCurrentSettings m_current;
    SGraphicsDeviceBlock m_block;
    EResetPolicy m_resetPolicy = EResetPolicy::Accept;
    bool m_enterExclusiveFullscreen = false;
    bool m_fullscreen = false;
    bool m_fullTargetState = true;
    int32_t m_vsync = 0;
    uint32_t m_targetWidth = 0;
    uint32_t m_targetHeight = 0;
    SDeviceRect m_viewport;
    SDeviceRect m_scissor;

    CGraphicsCommandStream m_stream;
    SResourceBindingCache m_bindings[kResourceGroupCount][kResourceSlotCount];
    STextureSlotCache m_textures[kTextureSlotCount];
    uint64_t m_stateHandles[2] = {0, 0};

    std::vector<SResetRecord> m_resets;
    uint32_t m_resetCount = 0;
    uint32_t m_restoreCount = 0;
    std::vector<uint32_t> m_lastFrame;
    uint32_t m_framesEnded = 0;
    uint32_t m_lastEndFrameFlag = 0;
    /// Set on the main thread, taken by the renderer: release/acquire pairs the flag with
    /// the device state written before it.
    std::atomic<bool> m_resetDone{false};
};

/// The process-wide device with one more reference (the existing one, the params' existing
/// device, or a new one); null when the allocator is unusable or a part cannot be made.
CGraphicsDevice* CreateGraphicsDevice(const DeviceCreateParams* params, IMemoryAllocator* allocator);

/// The process-wide device; null before the engine creates it.
CGraphicsDevice* GetGraphicsDevice();
/// Publishes (or clears, with null) the process-wide device.
void SetGraphicsDevice(CGraphicsDevice* device);

} // namespace jxgl

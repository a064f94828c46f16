#pragma once
// jxgl::CGraphicsContext: one GPU device context (immediate or deferred) with a copy of
// everything it last sent, so a call goes out only when a value really changes.
//
// Every setter follows the compare-and-skip rule: equal to the cached value (floats equal
// only when ordered and equal, so a NaN always counts as a change) -> nothing happens;
// otherwise an open batch is flushed, the value stored and the dirty bit of its state set.
// Program setters send their call at once; pipeline states go out at the next draw
// (PrepareDraw). The graphics device derives from this class (through the recording
// context) and uses the same setters as the mirrors of what it has recorded; a mirror-only
// context (no GPU context) stores and answers without sending.
//
//   context.SetDepthEnable(false);          // true: changed
//   context.SetVertexShader(program);
//   context.Draw(3, 0, 3);                  // prepares state, constants, topology, draws

#include "engine/core/services/resource_base.h"
#include "engine/gfx/device/device_params.h"
#include "engine/gfx/device/state_keys.h"
#include "engine/gfx/resource/shader_stage.h"

#include <cstddef>
#include <cstdint>

namespace platform::gpu {
class GpuBuffer;
class GpuQuery;
class GpuStateObject;
class GpuView;
class IGpuContext;
class IGpuDevice;
}

namespace jxgl {

class CGraphicsDevice;
class CLockObject;
class CRenderTarget;
class CShaderProgram;
class CVertexBuffer;

/// Constant-buffer slots per stage.
inline constexpr uint32_t kConstantSlotCount = 14;
/// Colour targets of a render-target set.
inline constexpr uint32_t kMaxColorTargets = 8;
/// Vertex streams.
inline constexpr uint32_t kStreamCount = 32;
/// No primitive sent yet (topology cache).
inline constexpr int32_t kNoTopology = 9;

/// Dirty bits of the pipeline states.
enum : uint32_t {
    kDirtyRasterizer = 1u << 0,
    kDirtyBlend = 1u << 1,
    kDirtyDepthStencil = 1u << 2,
    kDirtyInputLayout = 1u << 3,
};

/// The render state a context caches (and the device mirrors). Compared whole by tests
/// that check a replay context against the device.
struct SRenderState {
    int32_t cullMode = 2;  ///< 1 none, 2 back faces, 3 front faces
    int32_t fillMode = 3;  ///< 2 wireframe, 3 solid
    uint32_t blendWord[kMaxColorTargets] = {0x1100, 0x1100, 0x1100, 0x1100, 0x1100, 0x1100, 0x1100, 0x1100};
    int32_t stencilFunc = 7, stencilRef = 0, stencilReadMask = 255;
    int32_t stencilFailOp = 0, stencilDepthFailOp = 0, stencilPassOp = 0;
    int32_t stencilWriteMask = 255;
    int32_t alphaFunc = 7, alphaRef = 0;
    int32_t depthFunc = 1;
    uint8_t multisampleEnable = 0, stencilEnable = 0, alphaTestEnable = 0, depthEnable = 1;
    uint8_t blendEnable[kMaxColorTargets] = {};
    uint8_t colorWriteRGB[kMaxColorTargets] = {7, 7, 7, 7, 7, 7, 7, 7};
    uint8_t colorWriteAlpha[kMaxColorTargets] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t depthWriteEnable = 1, scissorEnable = 0, depthBiasEnable = 0;
    uint8_t antialiasedLineEnable = 0, alphaToCoverage = 0;
    int32_t builtinPixelShaderIndex = 4;
    float slopeScaledDepthBias = 0.0f, constantDepthBias = 0.0f;
    uint32_t clipPlaneMask = 0;
    float clipPlanes[8][4] = {};
    int32_t pointSpriteEnable = 0;
    float pointSize = 1.0f;
    friend bool operator==(const SRenderState&, const SRenderState&) = default;
};

/// Viewports and scissor rectangles per set.
inline constexpr uint32_t kMaxViewports = 16;

/// One entry of a context's render-target stack.
struct RenderTargetSet {
    int32_t colorCount = 0;
    int32_t viewportCount = 1;
    CRenderTarget* depthTarget = nullptr;
    CRenderTarget* colorTargets[kMaxColorTargets] = {};
    CRenderTarget* referenceTarget = nullptr;  ///< colour target 0, else the depth target
    int32_t (*scissors)[4] = nullptr;          ///< 16 rectangles {x, y, width, height}
    int32_t (*viewports)[4] = nullptr;
    int32_t inlineScissors[kMaxViewports][4] = {};
    int32_t inlineViewports[kMaxViewports][4] = {};
};

/// One context.
class CGraphicsContext : public COsObject {
public:
    CGraphicsContext();
    ~CGraphicsContext() override;

    // --- lifetime (virtual operations) ----------------------------------------------------
    /// Stores the lock, stack storage and allocator and copies the configuration.
    virtual bool Init(const ContextConfig& config, IMemoryAllocator* allocator, CLockObject* lock);
    /// Creates the context's queries and takes the device's shared objects.
    virtual bool CreateResources(const ContextResourceConfig& config, CGraphicsDevice* device, uint32_t frameCount);
    /// Releases what CreateResources made and forgets every binding.
    virtual void ReleaseResources();
    /// Grows the CPU shadow of a stage's constant slot to `newSize` (16-byte aligned),
    /// keeping its first `keepBytes` bytes.
    virtual bool AllocConstantShadow(uint32_t stage, uint32_t slot, uint32_t keepBytes, uint32_t newSize);
    /// A deferred context frees itself; the device's own part does nothing here.
    void OnFinalRelease() override;

    /// Attaches the GPU context the setters send to (one reference taken; null = mirror only).
    void AttachGpuContext(platform::gpu::IGpuContext* context, platform::gpu::IGpuDevice* device);
    platform::gpu::IGpuContext* GpuContext() const { return m_gpu; }

    // --- state setters (answer true when the value changed) -------------------------------
    bool SetDepthWriteEnable(bool on);
    bool SetColorWriteMask(uint32_t target, bool red, bool green, bool blue, bool alpha);
    bool SetMultisampleEnable(bool on);
    bool SetAntialiasedLineEnable(bool on);
    bool SetBlendFunction(uint32_t word);
    bool SetTargetBlendFunction(uint32_t target, uint32_t word);
    bool SetBlendEnable(uint32_t target, bool on);
    bool SetFillMode(int32_t mode);
    bool SetScissorEnable(bool on);
    bool SetDepthEnable(bool on);
    bool SetDepthFunc(int32_t code);
    bool SetAlphaTestEnable(bool on);
    bool SetAlphaTestFunc(int32_t code, int32_t reference);
    bool SetStencilEnable(bool on);
    bool SetStencilFunc(int32_t code, int32_t reference, int32_t readMask);
    bool SetStencilOps(int32_t fail, int32_t depthFail, int32_t pass);
    bool SetStencilWriteMask(int32_t mask);
    bool SetCullMode(int32_t mode);
    bool SetDepthBiasEnable(bool on);
    bool SetDepthBias(float slopeScaled, float constant);
    bool SetClipPlaneMask(uint32_t mask);
    bool SetClipPlane(uint32_t index, const float plane[4]);
    bool SetGeometryShaderInt(int32_t value);
    bool SetGeometryShaderFloat(float value);
    bool SetAlphaToCoverage(bool on);
    bool SelectBuiltinPixelShaderIndex(int32_t index);

    // --- program setters ------------------------------------------------------------------
    /// Binds a program (or none) to its stage; answers true on a change.
    bool SetShader(EShaderStage stage, CShaderProgram* program);
    bool SetVertexShader(CShaderProgram* p) { return SetShader(EShaderStage::Vertex, p); }
    bool SetPixelShader(CShaderProgram* p) { return SetShader(EShaderStage::Pixel, p); }
    bool SetGeometryShader(CShaderProgram* p) { return SetShader(EShaderStage::Geometry, p); }
    bool SetHullShader(CShaderProgram* p) { return SetShader(EShaderStage::Hull, p); }
    bool SetDomainShader(CShaderProgram* p) { return SetShader(EShaderStage::Domain, p); }
    bool SetComputeShader(CShaderProgram* p) { return SetShader(EShaderStage::Compute, p); }
    CShaderProgram* Shader(EShaderStage stage) const { return m_shaders[static_cast<uint32_t>(stage)]; }

    // --- constants ------------------------------------------------------------------------
    /// Copies `bytes` into the stage's shadow at the handle's offset and marks the slot
    /// dirty; false (nothing written) when the slot has no shadow or the bytes run past it.
    bool WriteConstants(EShaderStage stage, uint32_t handle, const void* data, uint32_t bytes);
    /// Writes `count` elements of `elementBytes` from element `first` (elements under 16
    /// bytes each start their own 16-byte register).
    bool WriteConstantArray(EShaderStage stage, uint32_t handle, uint32_t elementBytes, uint32_t first,
                            uint32_t count, const void* data);
    /// The shadow of a stage's slot (null when none) and its size.
    const uint8_t* ConstantShadow(EShaderStage stage, uint32_t slot) const;
    uint32_t ConstantShadowSize(EShaderStage stage, uint32_t slot) const;
    uint32_t ConstantDirtyMask(EShaderStage stage) const { return m_constantDirty[static_cast<uint32_t>(stage)]; }

    // --- state objects ----------------------------------------------------------------------
    platform::gpu::GpuStateObject* FindSamplerState(uint64_t key);
    platform::gpu::GpuStateObject* FindRasterizerState(uint64_t key);
    platform::gpu::GpuStateObject* FindBlendState(const BlendStateKey& key);
    platform::gpu::GpuStateObject* FindDepthStencilState(uint64_t key);
    /// Objects held by the four caches (sampler, rasterizer, blend, depth-stencil).
    uint32_t CachedStateCount(uint32_t cache) const;

    // --- draws ----------------------------------------------------------------------------
    /// Brings topology, pipeline states and constants up to date; false skips the draw.
    bool PrepareDraw(int32_t primitive);
    void Draw(int32_t primitive, uint32_t startVertex, uint32_t vertexCount);
    void DrawIndexed(int32_t primitive, uint32_t startIndex, uint32_t indexCount);
    void DrawInstanced(int32_t primitive, uint32_t vertexCount, uint32_t instanceCount, uint32_t startVertex,
                       uint32_t startInstance);
    void DrawIndexedInstanced(int32_t primitive, uint32_t startIndex, uint32_t indexCount, uint32_t instanceCount);
    void Dispatch(uint32_t x, uint32_t y, uint32_t z);

    // --- render-target sets, viewports and scissors ---------------------------------------
    /// Pushes a set; null when the stack is full or the targets differ in size, slices or
    /// multisampling.
    RenderTargetSet* PushRenderTargetSet(CRenderTarget* const* colorTargets, CRenderTarget* depthTarget,
                                         int32_t count);
    /// Pops the current set and applies the one below (bit 30 of flags: copy the depth
    /// target into its read copy first). Nothing on an empty stack.
    void PopRenderTargetSet(uint32_t flags);
    /// Pops without sending anything (the recording side).
    void DropRenderTargetSet();
    /// True when count < 1 or every target matches colour target 0 in size, slices and msaa.
    static bool TargetsMatch(CRenderTarget* const* colorTargets, CRenderTarget* depthTarget, int32_t count);
    /// The current set (null when the stack is empty).
    RenderTargetSet* CurrentSet() const { return m_stackIndex >= 0 ? &m_stack[m_stackIndex] : nullptr; }
    int32_t StackIndex() const { return m_stackIndex; }
    void ApplyRenderTargets();
    void ApplyViewports(uint32_t count, const int32_t (*rects)[4]);
    void ApplyScissors(uint32_t count, const int32_t (*rects)[4]);
    /// Opcode 2: push, apply, set viewport 0 and scissor 0 (whole target or the given
    /// rectangles) and clear.
    void PushTargets(CRenderTarget* const* colorTargets, CRenderTarget* depthTarget, int32_t count, bool wholeTarget,
                     const int32_t* viewport, const int32_t* scissor, uint32_t clearFlags, uint32_t colour,
                     float depth, uint32_t stencil);
    /// Opcode 5: viewports {x, y, width, height} with depth ranges; also the scissors.
    /// Refuses more than 16 or an empty stack.
    bool SetViewports(uint32_t count, const int32_t (*rects)[4], const float (*depths)[2]);
    /// Opcode 20: scissor rectangles of the current set; refuses more than 16 or an empty stack.
    bool SetScissorRects(uint32_t count, const int32_t (*rects)[4]);
    /// Opcode 4: clears the current set where its viewport (narrowed by the scissor) covers
    /// whole targets; flags bits 0..3 colour, 4 depth, 5 stencil.
    void Clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil);
    /// Viewport 0 of the current set narrowed by scissor 0 when scissoring is on, as
    /// {x, y, width, height}; false when empty or without a set.
    bool ClearRectangle(int32_t (&out)[4]) const;
    /// Depth range of viewport i.
    float ViewportMinDepth(uint32_t i) const { return i < kMaxViewports ? m_viewportMinDepth[i] : 0.0f; }
    float ViewportMaxDepth(uint32_t i) const { return i < kMaxViewports ? m_viewportMaxDepth[i] : 0.0f; }

    // --- frame bracket and markers --------------------------------------------------------
    /// Opcode 0: enters the context lock and counts the frame as begun.
    bool BeginFrame(uint32_t clearFlags, uint32_t colour, float depth, uint32_t stencil);
    /// Opcode 1: ends a frame begun by BeginFrame (nothing after a failed begin).
    void EndFrame(uint32_t popFlags);
    bool SetPerfMarkersEnabled(bool on);
    bool BeginPerfEvent(uint32_t colour, const char* text);
    void EndPerfEvent();
    void SetCommandGroupActive(bool on) { m_commandGroupActive = on; }
    bool IsCommandGroupActive() const { return m_commandGroupActive; }

    // --- inspection -----------------------------------------------------------------------
    const SRenderState& RenderState() const { return m_state; }
    uint32_t DirtyStates() const { return m_dirtyStates; }
    int32_t TopologyCache() const { return m_topologyCache; }
    float AlphaThreshold() const { return m_alphaThreshold; }
    int32_t DrawCount() const { return m_drawCount; }
    int32_t LastDrawCount() const { return m_lastDrawCount; }
    int32_t DispatchCount() const { return m_dispatchCount; }
    int32_t LastDispatchCount() const { return m_lastDispatchCount; }
    int32_t LastBatchFlushCount() const { return m_lastFlushCount; }
    bool IsImmediate() const { return m_isImmediate; }
    const ContextConfig& Config() const { return m_config; }
    const ContextResourceConfig& ResourceConfig() const { return m_resourceConfig; }
    /// Timestamp queries per frame in flight (frame-major).
    platform::gpu::GpuQuery* TimestampQuery(uint32_t frame, uint32_t index) const;
    /// The next context in the device's chain (none after the last).
    CGraphicsContext* NextContext() const { return m_nextContext; }
    void SetNextContext(CGraphicsContext* next) { m_nextContext = next; }
    /// Back to the defaults of a new context (programs, streams, constants bound forgotten).
    void ResetToDefaults();

protected:
    /// Flushes the immediate-mode batch when it is open.
    void FlushBatchIfOpen() {}
    void WriteAlphaThreshold();
    void WriteClipPlanes(EShaderStage stage, uint32_t firstChanged);
    void UploadConstantBuffers(EShaderStage stage, CShaderProgram* program);
    void RecheckConstantBuffers(EShaderStage stage, CShaderProgram* program);
    void FreeConstantShadows();
    void ReleaseQueries();
    /// Creates a state object from its description (failures go to the device's listener).
    template <class Desc>
    platform::gpu::GpuStateObject* CreateStateObject(const Desc& desc);
    /// Binds the input layout of the vertex program's signature for the current streams.
    virtual bool BindInputLayout() { return true; }

    platform::gpu::IGpuContext* m_gpu = nullptr;
    platform::gpu::IGpuDevice* m_gpuDevice = nullptr;
    CGraphicsDevice* m_device = nullptr;
    CGraphicsContext* m_nextContext = nullptr;
    bool m_isImmediate = false;
    CLockObject* m_contextLock = nullptr;
    bool m_frameLockHeld = false;
    uint32_t m_replayThreadId = 0xFFFFFFFFu;
    IMemoryAllocator* m_allocator = nullptr;
    ContextConfig m_config;
    ContextResourceConfig m_resourceConfig;
    uint32_t m_frameCount = 0;

    SRenderState m_state;
    CShaderProgram* m_shaders[kShaderStageCount] = {};
    int32_t m_topologyCache = kNoTopology;
    float m_alphaThreshold = 0.0f;
    int32_t m_patchControlPoints = 0;
    uint32_t m_dirtyStates = 7;
    /// Rectangles of a set live in its reference target (device and immediate contexts).
    bool m_rectanglesInTargets = false;
    RenderTargetSet* m_stack = nullptr;
    uint32_t m_stackDepth = 0;
    int32_t m_stackIndex = -1;
    float m_viewportMinDepth[kMaxViewports] = {};
    float m_viewportMaxDepth[kMaxViewports] = {1.0f};

    platform::gpu::GpuBuffer* m_constantBuffers[kShaderStageCount][kConstantSlotCount] = {};
    uint8_t* m_constantShadows[kShaderStageCount][kConstantSlotCount] = {};
    uint32_t m_constantShadowSizes[kShaderStageCount][kConstantSlotCount] = {};
    uint32_t m_constantDirty[kShaderStageCount] = {};
    uint32_t m_constantSizes[kShaderStageCount][kConstantSlotCount] = {};

    bool m_commandGroupActive = false;
    bool m_perfMarkersEnabled = false;
    int32_t m_drawCount = 0, m_flushCount = 0, m_dispatchCount = 0;
    int32_t m_lastDrawCount = 0, m_lastFlushCount = 0, m_lastDispatchCount = 0;
    uint32_t m_queryFrameIndex = 0;
    platform::gpu::GpuQuery** m_timestampQueries = nullptr;  // frames x N
    StateObjectCache m_samplerCache;
    StateObjectCache m_rasterizerCache;
    StateObjectCache m_blendCache;
    StateObjectCache m_depthStencilCache;
};

} // namespace jxgl

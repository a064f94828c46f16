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
#include "engine/gfx/device/context/state_keys.h"
#include "engine/gfx/device/lifetime/device_params.h"
#include "engine/gfx/resource/program/shader_stage.h"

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
class CIndexBuffer;
class CGpuBuffer;
class CConstantBuffer;
class CVertexDeclaration;
struct STextureSlot;

/// Constant-buffer slots per stage.
inline constexpr uint32_t kConstantSlotCount = 14;
/// Colour targets of a render-target set.
inline constexpr uint32_t kMaxColorTargets = 8;
/// Vertex streams.
inline constexpr uint32_t kStreamCount = 32;
/// Shader-resource slots per stage, and the first 16 of them that also have samplers.
inline constexpr uint32_t kShaderResourceSlots = 128;
inline constexpr uint32_t kSamplerSlots = 16;
/// Unordered-access slots (compute and output merger) and stream-output targets.
inline constexpr uint32_t kUavSlots = 8;
inline constexpr uint32_t kStreamOutSlots = 4;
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

/// One vertex of the immediate-mode batch (24 bytes): position in pixels, colour, texture
/// coordinate.
struct SBatchVertex {
    float x = 0, y = 0, z = 0;
    uint32_t colour = 0;
    float u = 0, v = 0;
};
static_assert(sizeof(SBatchVertex) == 24, "a batch vertex is 24 bytes");

/// What opcode 72 draws: a vertex buffer of batch vertices and an engine primitive code.
struct SPrimitiveList {
    CVertexBuffer* vertexBuffer = nullptr;
    int32_t primitive = 3;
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
    /// Opcode 70: selects built-in pixel program `index`; `override` is the program of
    /// entry 5. While the screen pass is on the selection is bound.
    bool SelectBuiltinPixelShaderIndex(int32_t index, CShaderProgram* override = nullptr);
    /// Opcode 68: saves what 2D work must not inherit and installs the screen set-up.
    bool BeginScreenPass();
    /// Opcode 69: restores what BeginScreenPass saved; no program stays bound.
    void EndScreenPass();
    /// Opcode 71: the vertex program screen passes use in place of the built-in one (none:
    /// the built-in one); bound at once while a screen pass is on.
    void SetVertexShaderOverride(CShaderProgram* program);
    CShaderProgram* VertexShaderOverride() const { return m_vertexShaderOverride; }
    /// Opcode 98: scale of 2D coordinates (x, y), folded into the pixel-to-clip constant.
    bool SetCoordinateScale(float x, float y);
    /// Opcode 100: colour multiplier of the built-in vertex program.
    bool SetColorScale(const float scale[4]);
    const float* CoordinateScale() const { return m_coordinateScale; }
    const float* ColorScale() const { return m_colorScale; }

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
    /// Opcode 47: every index of the bound index buffer, `instances` times.
    void DrawIndexBufferInstanced(int32_t primitive, uint32_t instances);
    /// Opcodes 50 and 102: arguments from a GPU buffer.
    void DrawInstancedIndirect(int32_t primitive, const CGpuBuffer* arguments, uint32_t offset);
    void DrawIndexedInstancedIndirect(int32_t primitive, const CGpuBuffer* arguments, uint32_t offset);
    /// Opcode 51: the stream-output data.
    void DrawAuto(int32_t primitive);
    /// Opcode 52: copies the vertices into the batch vertex buffer behind what is still to
    /// be drawn and draws them.
    void DrawInlineVertices(int32_t primitive, uint32_t count, uint32_t stride, const void* data);
    /// Opcode 72: a primitive list's vertices (quad lists and fans through generated indices).
    void DrawVertexBuffer(const SPrimitiveList* list, uint32_t start, uint32_t count);

    // --- immediate-mode batch ---------------------------------------------------------------
    /// Opcode 73: a rectangle {left, top, right, bottom} with a texture rectangle.
    void AddRect(const float rect[4], const float uv[4], uint32_t colour, float z);
    /// Opcodes 74 and 75: corners top-left, top-right, bottom-left, bottom-right.
    void AddQuad(const float corners[8], const float uv[8], uint32_t colour, float z);
    void AddQuadColors(const float corners[8], const float uv[8], const uint32_t colours[4], float z);
    /// Opcodes 76 and 77.
    void AddTriangle(const float points[6], const float uv[6], uint32_t colour, float z);
    void AddTriangleColors(const float points[6], const float uv[6], const uint32_t colours[3], float z);
    /// Opcode 78.
    void AddLine(float x0, float y0, float x1, float y1, uint32_t colour, float z);
    /// Opcode 99: draws what was collected when the batch is open.
    void FlushBatch();
    bool IsBatchOpen() const { return m_mappedVertices != nullptr; }
    uint32_t BatchStartVertex() const { return m_batchStartVertex; }
    uint32_t BatchVertexCount() const { return m_batchVertexCount; }
    uint32_t BatchStartIndex() const { return m_batchStartIndex; }
    uint32_t BatchIndexCount() const { return m_batchIndexCount; }
    int32_t BatchPrimitive() const { return m_batchPrimitive; }
    CVertexBuffer* BatchVertexBuffer() const { return m_batchVertexBuffer; }
    int32_t BatchFlushCount() const { return m_flushCount; }
    /// Whether the screen-pass mode is on (its programs stay while it is).
    bool ScreenPassActive() const { return m_screenPassMode; }

    // --- resource bindings (compare-and-skip; slots and stages past their arrays refused) --
    /// Opcode 30: a view and sampler key; view null with key all ones unbinds (default
    /// sampler), view null with a key does nothing.
    void SetTexture(uint32_t stage, uint32_t slot, platform::gpu::GpuView* view, uint64_t samplerKey);
    /// Opcode 101: the texture's selected view only (none: null); samplers untouched.
    void SetTextureResource(uint32_t stage, uint32_t slot, const STextureSlot* texture);
    /// Opcode 33: a GPU buffer's shader view (none: null).
    void SetBufferResource(uint32_t stage, uint32_t slot, const CGpuBuffer* buffer);
    /// Opcode 32.
    void SetComputeUav(uint32_t slot, platform::gpu::GpuView* view);
    /// Opcode 31.
    void SetOutputUav(uint32_t slot, platform::gpu::GpuView* view);
    /// Opcode 40: compared on buffer, stride and offset only; a new step class marks the
    /// input layout dirty.
    void SetVertexBuffer(uint32_t stream, CVertexBuffer* buffer, uint32_t stride, uint32_t offset, uint32_t stepClass);
    /// Opcode 41.
    void SetIndexBuffer(CIndexBuffer* buffer);
    /// Opcode 42.
    void SetVertexDeclaration(CVertexDeclaration* declaration);
    /// Opcode 43: index 0..3.
    void SetStreamOutTarget(uint32_t index, platform::gpu::GpuBuffer* buffer, uint32_t offset);
    /// Opcode 44 (after any inline contents were copied in).
    void SetConstantBuffer(uint32_t stage, uint32_t slot, CConstantBuffer* buffer);
    /// Opcode 44's inline contents: copies `bytes` into the buffer with a discard map.
    void UploadConstantBufferContents(CConstantBuffer* buffer, const void* data, uint32_t bytes);
    /// Opcodes 89 and 90; an end without a begin is refused.
    void BeginSamplerOverride(uint32_t stage);
    void EndSamplerOverride(uint32_t stage);
    /// Opcodes 91..95: change one field of every bound sampler key of a stage.
    void OverrideSamplerAddress(uint32_t stage, uint32_t u, uint32_t v, uint32_t w);
    void OverrideSamplerFilter(uint32_t stage, uint32_t mag, uint32_t min, uint32_t mip);
    void OverrideSamplerLodBias(uint32_t stage, float bias);
    void OverrideSamplerMinLod(uint32_t stage, uint32_t level);
    void OverrideSamplerAnisotropy(uint32_t stage, uint32_t code);
    /// Opcode 85: sends every cached binding and program again.
    void ReapplyAllState();
    /// Unbinds a texture resource from slots 0..15 of every stage.
    void UnbindTargetTexture(const void* resource);
    /// Forgets every binding without sending anything (end of a deferred frame).
    void InvalidateState();

    platform::gpu::GpuView* ShaderResource(uint32_t stage, uint32_t slot) const {
        return stage < kShaderStageCount && slot < kShaderResourceSlots ? m_shaderResources[stage][slot] : nullptr;
    }
    uint64_t SamplerKey(uint32_t stage, uint32_t slot) const {
        return stage < kShaderStageCount && slot < kSamplerSlots ? m_samplerKeys[stage][slot] : kNoSampler;
    }
    int32_t SamplerOverrideDepth(uint32_t stage) const {
        return stage < kShaderStageCount ? m_samplerOverrideDepth[stage] : 0;
    }
    CVertexBuffer* StreamBuffer(uint32_t stream) const { return stream < kStreamCount ? m_streamBuffers[stream] : nullptr; }
    uint32_t StreamStepClass(uint32_t stream) const { return stream < kStreamCount ? m_streamStepClasses[stream] : 0; }
    CIndexBuffer* IndexBuffer() const { return m_indexBuffer; }
    CVertexDeclaration* VertexDeclaration() const { return m_vertexDeclaration; }
    uint32_t OutputUavCount() const { return m_outputUavCount; }
    platform::gpu::GpuBuffer* BoundConstantBuffer(uint32_t stage, uint32_t slot) const {
        return stage < kShaderStageCount && slot < kConstantSlotCount ? m_constantBuffers[stage][slot] : nullptr;
    }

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
    /// Opcode 79: copies a region {left, top, right, bottom} of colour target `index` of the
    /// current set into a region of `destination` (none: the whole target). Same size,
    /// format and sRGB mode: one region copy; otherwise a textured quad.
    void CopyColorTarget(int32_t index, const int32_t* sourceRect, CRenderTarget* destination,
                         const int32_t* destinationRect);
    /// Opcode 104: the same from the current set's depth target (whole equal targets: a
    /// subresource copy that also refreshes the destination's readable copy).
    void CopyDepthTarget(const int32_t* sourceRect, CRenderTarget* destination, const int32_t* destinationRect);
    /// Opcodes 80 and 105: whole-resource copies; no cached state changes.
    void CopyBuffer(CGpuBuffer* destination, CGpuBuffer* source);
    void CopyTexture(const STextureSlot* destination, const STextureSlot* source);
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
    /// Pipeline-statistics queries per frame in flight (frame-major).
    platform::gpu::GpuQuery* StatisticsQuery(uint32_t frame, uint32_t index) const;
    /// The next context in the device's chain (none after the last).
    CGraphicsContext* NextContext() const { return m_nextContext; }
    void SetNextContext(CGraphicsContext* next) { m_nextContext = next; }
    /// Back to the defaults of a new context (programs, streams, constants bound forgotten).
    void ResetToDefaults();

protected:
    /// Flushes the immediate-mode batch when it is open.
    void FlushBatchIfOpen() {
        if (m_mappedVertices != nullptr) FlushBatch();
    }
    bool CreateBatchBuffers(uint32_t capacity);
    void ReleaseBatchBuffers();
    bool OpenBatch();
    /// Makes room for n vertices and m indices of a primitive; the vertex and index
    /// pointers to write, or false when the primitive is dropped.
    bool ReserveBatch(int32_t primitive, uint32_t n, uint32_t m, SBatchVertex** vertices, uint16_t** indices,
                      uint16_t* base);
    void ResetBatchPositions() {
        m_batchStartVertex = m_batchStartIndex = m_batchVertexCount = m_batchIndexCount = 0;
    }
    CIndexBuffer* GeneratedIndices(bool fan, uint32_t count);
    void WriteAlphaThreshold();
    void WriteClipPlanes(EShaderStage stage, uint32_t firstChanged);
    void UploadConstantBuffers(EShaderStage stage, CShaderProgram* program);
    void RecheckConstantBuffers(EShaderStage stage, CShaderProgram* program);
    void FreeConstantShadows();
    void ReleaseQueries();
    /// Makes frames x count queries named by `format` (frame, index); false on a failure.
    bool CreateQueryPool(platform::gpu::QueryType type, uint32_t count, const char* format,
                         platform::gpu::GpuQuery*** out);
    /// Creates a state object from its description (failures go to the device's listener).
    template <class Desc>
    platform::gpu::GpuStateObject* CreateStateObject(const Desc& desc);
    /// Binds the input layout of the vertex program's signature for the current
    /// declaration and step classes; false skips the draw.
    bool BindInputLayout();
    /// Sets every slot of a stage whose override bit is set to the sampler of its key.
    void ApplyOverriddenSamplers(uint32_t stage);
    /// Marks every bound sampler slot of a stage whose key changes under `change`.
    template <class Change>
    void OverrideSamplers(uint32_t stage, Change change);
    /// Sets one sampler slot from its key (the default sampler for all ones).
    void SendSampler(uint32_t stage, uint32_t slot);
    void ResetBindings();
    /// Takes this context's own references on the device's built-in screen resources.
    void AcquireBuiltins();
    void ReleaseBuiltins();
    /// End of frame: texture slots 0..15 of every stage lose their views and get the
    /// default sampler.
    void ClearFrameTextureSlots();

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

    platform::gpu::GpuView* m_shaderResources[kShaderStageCount][kShaderResourceSlots] = {};
    uint64_t m_samplerKeys[kShaderStageCount][kSamplerSlots];
    int32_t m_samplerOverrideDepth[kShaderStageCount] = {};
    uint32_t m_samplerDirty[kShaderStageCount] = {};
    platform::gpu::GpuView* m_computeUavs[kUavSlots] = {};
    platform::gpu::GpuView* m_outputUavs[kUavSlots] = {};
    uint32_t m_outputUavCount = 0;
    platform::gpu::GpuBuffer* m_streamOutBuffers[kStreamOutSlots] = {};
    uint32_t m_streamOutOffsets[kStreamOutSlots] = {};
    CVertexBuffer* m_streamBuffers[kStreamCount] = {};
    uint32_t m_streamStrides[kStreamCount] = {};
    uint32_t m_streamOffsets[kStreamCount] = {};
    uint32_t m_streamStepClasses[kStreamCount];
    CIndexBuffer* m_indexBuffer = nullptr;
    CVertexDeclaration* m_vertexDeclaration = nullptr;

    // This context's own references on the device's built-ins (null before CreateResources).
    CShaderProgram* m_heldVertexShader = nullptr;
    CShaderProgram* m_heldPixelShaders[10] = {};
    CVertexDeclaration* m_heldDeclaration = nullptr;
    platform::gpu::GpuStateObject* m_heldSampler = nullptr;

    CVertexBuffer* m_batchVertexBuffer = nullptr;
    CIndexBuffer* m_batchIndexBuffer = nullptr;
    uint32_t m_vertexCapacity = 0, m_indexCapacity = 0;
    SBatchVertex* m_mappedVertices = nullptr;
    uint16_t* m_mappedIndices = nullptr;
    uint32_t m_batchStartVertex = 0, m_batchStartIndex = 0, m_batchVertexCount = 0, m_batchIndexCount = 0;
    int32_t m_batchPrimitive = 4;
    CIndexBuffer* m_quadIndexBuffer = nullptr;
    uint32_t m_quadCount = 0;
    CIndexBuffer* m_fanIndexBuffer = nullptr;
    uint32_t m_fanVertexCount = 0;
    bool m_screenPassMode = false;
    CShaderProgram* m_vertexShaderOverride = nullptr;
    CShaderProgram* m_pixelOverride = nullptr;  // entry 5 of the built-in pixel programs
    /// The built-in pixel program of an index (entry 5: the override).
    CShaderProgram* BuiltinPixelProgram(int32_t index) const {
        if (index == 5) return m_pixelOverride;
        return index >= 0 && index < 10 ? m_heldPixelShaders[index] : nullptr;
    }
    /// Writes the pixel-to-clip and colour-scale constants while the built-in vertex
    /// program is bound.
    void WriteScreenConstants();
    /// Clear of a region that is not whole targets: a solid quad per colour target.
    void ClearByQuad(uint32_t flags, uint32_t colour, float depth, uint32_t stencil);
    /// Makes a target's shader view (for copies) in the given sRGB mode; false when it
    /// cannot be made (reported to the device).
    bool EnsureCopySourceView(CRenderTarget* target, uint32_t srgbMode);
    /// The textured quad of a copy: binds the source view, draws into what is bound.
    void DrawCopyQuad(CRenderTarget* source, const int32_t* sourceRect, const int32_t* destinationRect, bool depth);
    /// The quad path of both copies: the destination pushed alone over its whole size, the
    /// quad drawn, and the set, its rectangles, the screen pass and programs put back.
    void CopyThroughQuad(CRenderTarget* source, const int32_t* sourceRect, CRenderTarget* destination,
                         const int32_t* destinationRect, bool depth);
    /// The first `n` float4 of a stage's constant slot 0 (copied out or back; false when
    /// the shadow is smaller).
    bool SaveShadowFloat4(EShaderStage stage, uint32_t n, float* out) const;
    void RestoreShadowFloat4(EShaderStage stage, uint32_t n, const float* in);
    float m_coordinateScale[2] = {1.0f, 1.0f};
    float m_colorScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    struct SScreenPassSaved {
        bool depthEnable = true;
        int32_t cullMode = 1;
        uint32_t clipPlaneMask = 0;
        CVertexDeclaration* declaration = nullptr;
        CVertexBuffer* stream0 = nullptr;
        uint32_t stride0 = 0;
        uint32_t offset0 = 0;
        CIndexBuffer* indexBuffer = nullptr;
    } m_screenSaved;

    bool m_commandGroupActive = false;
    bool m_perfMarkersEnabled = false;
    int32_t m_drawCount = 0, m_flushCount = 0, m_dispatchCount = 0;
    int32_t m_lastDrawCount = 0, m_lastFlushCount = 0, m_lastDispatchCount = 0;
    uint32_t m_queryFrameIndex = 0;
    platform::gpu::GpuQuery** m_timestampQueries = nullptr;  // frames x N
    platform::gpu::GpuQuery** m_statisticsQueries = nullptr;  // frames x M
    StateObjectCache m_samplerCache;
    StateObjectCache m_rasterizerCache;
    StateObjectCache m_blendCache;
    StateObjectCache m_depthStencilCache;
};

} // namespace jxgl

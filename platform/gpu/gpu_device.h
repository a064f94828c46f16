#pragma once
// The GPU device interface: one device that creates resources, views, state objects,
// programs, input layouts and queries, an immediate context and deferred contexts whose
// finished command lists the immediate context executes, and swap chains.
//
// Every object is reference counted (one reference at creation; AddRef/Release; the last
// Release deletes it) and is the backend's own subclass; only these base types cross the
// interface. Calls answer the Windows-valued HResults of platform/base/result.h and
// gpu_types.h. A backend picks the objects' storage: the null backend keeps resources as
// CPU bytes, a GL backend would keep its own names.
//
//   platform::gpu::GpuBuffer* buffer = nullptr;
//   if (FAILED(device.CreateBuffer(desc, nullptr, &buffer))) return false;
//   context->Map(buffer, 0, MapType::WriteDiscard, 0, &mapped); ...; context->Unmap(buffer, 0);
//   buffer->Release();

#include "platform/gpu/gpu_types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::gpu {

/// What an object is.
enum class ObjectKind : uint8_t {
    Buffer, Texture, View, RasterizerState, BlendState, DepthStencilState, SamplerState,
    Shader, InputLayout, Query, CommandList, Context, SwapChain,
};

/// Root of every object of the interface: a kind, a debug name and an atomic count.
class GpuObject {
public:
    GpuObject(const GpuObject&) = delete;
    GpuObject& operator=(const GpuObject&) = delete;

    /// Adds one reference; answers the new count. Relaxed order: a new reference is made
    /// from an existing one, which already orders the object's construction.
    uint32_t AddRef() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    /// Drops one reference and deletes the object at zero; answers the new count. Acq-rel,
    /// so the deleting thread sees every write made through the other references.
    uint32_t Release();
    /// The current count (for tests and leak reports).
    uint32_t RefCount() const { return m_refCount.load(std::memory_order_relaxed); }
    /// What the object is.
    ObjectKind Kind() const { return m_kind; }
    /// Sets the debug name; answers S_OK.
    HResult SetDebugName(std::string_view name) {
        m_debugName.assign(name);
        return S_OK;
    }
    /// The debug name ("" when none was set).
    const std::string& DebugName() const { return m_debugName; }

protected:
    explicit GpuObject(ObjectKind kind) : m_kind(kind) {}
    virtual ~GpuObject() = default;

private:
    std::atomic<uint32_t> m_refCount{1};
    ObjectKind m_kind;
    std::string m_debugName;
};

/// A buffer.
class GpuBuffer : public GpuObject {
public:
    const BufferDesc& Desc() const { return m_desc; }

protected:
    explicit GpuBuffer(const BufferDesc& desc) : GpuObject(ObjectKind::Buffer), m_desc(desc) {}
    BufferDesc m_desc;
};

/// A texture of any dimension.
class GpuTexture : public GpuObject {
public:
    const TextureDesc& Desc() const { return m_desc; }

protected:
    explicit GpuTexture(const TextureDesc& desc) : GpuObject(ObjectKind::Texture), m_desc(desc) {}
    TextureDesc m_desc;
};

/// A view of a buffer or texture; holds a reference on the resource.
class GpuView : public GpuObject {
public:
    ViewKind GetViewKind() const { return m_viewKind; }
    const ViewDesc& Desc() const { return m_desc; }
    /// The viewed resource (a GpuBuffer or GpuTexture).
    GpuObject* Resource() const { return m_resource; }

protected:
    GpuView(ViewKind kind, GpuObject* resource, const ViewDesc& desc)
        : GpuObject(ObjectKind::View), m_viewKind(kind), m_desc(desc), m_resource(resource) {
        m_resource->AddRef();
    }
    ~GpuView() override { m_resource->Release(); }
    ViewKind m_viewKind;
    ViewDesc m_desc;
    GpuObject* m_resource;
};

/// A rasterizer, blend, depth-stencil or sampler state object.
class GpuStateObject : public GpuObject {
protected:
    using GpuObject::GpuObject;
};

struct ShaderReflection;

/// A program of one stage.
class GpuShader : public GpuObject {
public:
    ShaderStage Stage() const { return m_stage; }
    /// What the backend read from the compiled program itself (constant buffers with their
    /// variables, resource slots, thread-group size); null where the backend reads nothing,
    /// so the container's reflection stands (the null backend).
    const ShaderReflection* LinkedReflection() const { return m_linked.get(); }

protected:
    explicit GpuShader(ShaderStage stage) : GpuObject(ObjectKind::Shader), m_stage(stage) {}
    ShaderStage m_stage;
    std::shared_ptr<const ShaderReflection> m_linked;
};

/// An input layout.
class GpuInputLayout : public GpuObject {
protected:
    GpuInputLayout() : GpuObject(ObjectKind::InputLayout) {}
};

/// A query.
class GpuQuery : public GpuObject {
public:
    QueryType Type() const { return m_type; }

protected:
    explicit GpuQuery(QueryType type) : GpuObject(ObjectKind::Query), m_type(type) {}
    QueryType m_type;
};

/// A finished command list of a deferred context.
class GpuCommandList : public GpuObject {
protected:
    GpuCommandList() : GpuObject(ObjectKind::CommandList) {}
};

/// An immediate or deferred device context.
class IGpuContext : public GpuObject {
public:
    /// True for the immediate context.
    virtual bool IsImmediate() const = 0;

    virtual void SetShader(ShaderStage stage, GpuShader* shader) = 0;
    virtual void SetShaderResources(ShaderStage stage, uint32_t start, uint32_t count, GpuView* const* views) = 0;
    virtual void SetSamplers(ShaderStage stage, uint32_t start, uint32_t count, GpuStateObject* const* samplers) = 0;
    virtual void SetConstantBuffers(ShaderStage stage, uint32_t start, uint32_t count, GpuBuffer* const* buffers) = 0;
    virtual void SetInputLayout(GpuInputLayout* layout) = 0;
    virtual void SetPrimitiveTopology(uint32_t topology) = 0;
    virtual void SetVertexBuffers(uint32_t start, uint32_t count, GpuBuffer* const* buffers,
                                  const uint32_t* strides, const uint32_t* offsets) = 0;
    virtual void SetIndexBuffer(GpuBuffer* buffer, uint32_t format, uint32_t offset) = 0;
    virtual void SetStreamOutTargets(uint32_t count, GpuBuffer* const* buffers, const uint32_t* offsets) = 0;
    virtual void SetRasterizerState(GpuStateObject* state) = 0;
    virtual void SetViewports(uint32_t count, const Viewport* viewports) = 0;
    virtual void SetScissorRects(uint32_t count, const Rect* rects) = 0;
    virtual void SetBlendState(GpuStateObject* state, const float* blendFactor, uint32_t sampleMask) = 0;
    virtual void SetDepthStencilState(GpuStateObject* state, uint32_t stencilRef) = 0;
    /// Render targets plus output-merger unordered-access views from slot uavStart.
    virtual void SetRenderTargets(uint32_t count, GpuView* const* targets, GpuView* depth,
                                  uint32_t uavStart, uint32_t uavCount, GpuView* const* uavs) = 0;
    virtual void SetComputeUnorderedAccessViews(uint32_t start, uint32_t count, GpuView* const* uavs) = 0;

    /// The colour target bound to slot 0 of the immediate context and its depth target,
    /// each with one more reference (null where nothing is bound; always null on a deferred
    /// context).
    virtual void GetRenderTargets(GpuView** colour, GpuView** depth) = 0;

    virtual void ClearRenderTargetView(GpuView* target, const float colour[4]) = 0;
    /// flags: 1 depth, 2 stencil.
    virtual void ClearDepthStencilView(GpuView* depth, uint32_t flags, float value, uint8_t stencil) = 0;

    virtual void Draw(uint32_t vertexCount, uint32_t startVertex) = 0;
    virtual void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) = 0;
    virtual void DrawInstanced(uint32_t vertexCount, uint32_t instanceCount, uint32_t startVertex,
                               uint32_t startInstance) = 0;
    virtual void DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex,
                                      int32_t baseVertex, uint32_t startInstance) = 0;
    virtual void DrawInstancedIndirect(GpuBuffer* arguments, uint32_t offset) = 0;
    virtual void DrawIndexedInstancedIndirect(GpuBuffer* arguments, uint32_t offset) = 0;
    virtual void DrawAuto() = 0;
    virtual void Dispatch(uint32_t x, uint32_t y, uint32_t z) = 0;

    /// Maps a subresource (buffer: 0). A deferred context maps only with WriteDiscard (or
    /// WriteNoOverwrite after a discard in the same list).
    virtual HResult Map(GpuObject* resource, uint32_t subresource, MapType type, uint32_t flags,
                        MappedSubresource* out) = 0;
    virtual void Unmap(GpuObject* resource, uint32_t subresource) = 0;
    virtual void UpdateSubresource(GpuObject* resource, uint32_t subresource, const void* data,
                                   uint32_t rowPitch, uint32_t depthPitch) = 0;
    virtual void CopyResource(GpuObject* destination, GpuObject* source) = 0;
    /// Copies a box (left, top, front, right, bottom, back; null = all) of a source
    /// subresource to a point of a destination subresource.
    virtual void CopySubresourceRegion(GpuObject* destination, uint32_t destinationSubresource, uint32_t x,
                                       uint32_t y, uint32_t z, GpuObject* source,
                                       uint32_t sourceSubresource, const uint32_t* box) = 0;

    virtual void Begin(GpuQuery* query) = 0;
    virtual void End(GpuQuery* query) = 0;
    /// S_OK with the result, S_FALSE while not ready, an error for a bad call. Immediate only.
    virtual HResult GetData(GpuQuery* query, void* data, uint32_t size, uint32_t flags) = 0;
    virtual void Flush() = 0;

    /// Deferred only: closes the recorded commands into a list and starts a new one.
    virtual HResult FinishCommandList(bool restoreState, GpuCommandList** out) = 0;
    /// Immediate only: runs a finished list.
    virtual void ExecuteCommandList(GpuCommandList* list, bool restoreState) = 0;

    /// Annotation markers; the answer is the nesting depth (-1 when unavailable).
    virtual int32_t BeginEvent(std::string_view name) = 0;
    virtual int32_t EndEvent() = 0;

protected:
    IGpuContext() : GpuObject(ObjectKind::Context) {}
};

/// A swap chain.
class IGpuSwapChain : public GpuObject {
public:
    virtual HResult Present(uint32_t syncInterval, uint32_t flags) = 0;
    virtual HResult ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, uint32_t format,
                                  uint32_t flags) = 0;
    virtual HResult ResizeTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t refreshNumerator,
                                 uint32_t refreshDenominator) = 0;
    /// output: an output index of the window layer, or -1 for none.
    virtual HResult SetFullscreenState(bool fullscreen, int32_t output) = 0;
    virtual HResult GetFullscreenState(bool* fullscreen) = 0;
    /// Buffer `index` as a 2D texture with one more reference.
    virtual HResult GetBuffer(uint32_t index, GpuTexture** out) = 0;
    virtual const SwapChainDesc& Desc() const = 0;

protected:
    IGpuSwapChain() : GpuObject(ObjectKind::SwapChain) {}
};

/// The device.
class IGpuDevice : public GpuObject {
public:
    virtual HResult CreateBuffer(const BufferDesc& desc, const SubresourceData* initial, GpuBuffer** out) = 0;
    /// `initial` holds one entry per subresource (mip-major within each slice) or is null.
    virtual HResult CreateTexture(const TextureDesc& desc, const SubresourceData* initial, GpuTexture** out) = 0;
    /// A view; `desc` null views the whole resource in its own format.
    virtual HResult CreateView(ViewKind kind, GpuObject* resource, const ViewDesc* desc, GpuView** out) = 0;
    virtual HResult CreateRasterizerState(const RasterizerDesc& desc, GpuStateObject** out) = 0;
    virtual HResult CreateBlendState(const BlendDesc& desc, GpuStateObject** out) = 0;
    virtual HResult CreateDepthStencilState(const DepthStencilDesc& desc, GpuStateObject** out) = 0;
    virtual HResult CreateSamplerState(const SamplerDesc& desc, GpuStateObject** out) = 0;
    /// A program from its compiled container (see shader_blob.h).
    virtual HResult CreateShader(ShaderStage stage, const void* code, size_t size, GpuShader** out) = 0;
    /// A geometry program whose output goes to stream-output buffers: at most
    /// kMaxStreamOutEntries entries on streams 0..3, at most four buffer strides;
    /// rasterizedStream 0..3 or kNoRasterizedStream.
    virtual HResult CreateShaderWithStreamOutput(const void* code, size_t size, const StreamOutEntry* entries,
                                                 uint32_t count, const uint32_t* strides, uint32_t strideCount,
                                                 uint32_t rasterizedStream, GpuShader** out) = 0;
    /// A layout checked against the input signature of a vertex program's container.
    virtual HResult CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* code,
                                      size_t size, GpuInputLayout** out) = 0;
    virtual HResult CreateQuery(QueryType type, GpuQuery** out) = 0;
    virtual HResult CreateDeferredContext(IGpuContext** out) = 0;
    /// The immediate context with one more reference.
    virtual void GetImmediateContext(IGpuContext** out) = 0;
    virtual HResult CreateSwapChain(const SwapChainDesc& desc, IGpuSwapChain** out) = 0;
    /// The compositor's refresh rate as a fraction; an error when it has none.
    virtual HResult GetCompositionRefreshRate(uint32_t* numerator, uint32_t* denominator) = 0;
    /// The refresh rate of the display mode of the first output closest to a size and
    /// format; an error when no mode matches.
    virtual HResult FindClosestRefreshRate(uint32_t width, uint32_t height, uint32_t format, uint32_t* numerator,
                                           uint32_t* denominator) = 0;
    /// The modes of the first output in a format. modes null: *count = the number of modes.
    /// Otherwise up to *count modes are written and *count is set to what was written
    /// (kErrorMoreData when the list was longer). kErrorNotCurrentlyAvailable when the
    /// display cannot answer now.
    virtual HResult GetDisplayModeList(uint32_t format, uint32_t* count, DisplayModeDesc* modes) = 0;
    virtual HResult CheckFormatSupport(uint32_t format, uint32_t* support) = 0;
    virtual HResult CheckMultisampleQualityLevels(uint32_t format, uint32_t samples, uint32_t* levels) = 0;
    /// Serialises the immediate context between threads; answers whether it is now on.
    virtual bool SetMultithreadProtected(bool on) = 0;
    virtual bool GetMultithreadProtected() const = 0;

protected:
    IGpuDevice() : GpuObject(ObjectKind::Context) {}
};

/// Releases an object held in a pointer and clears the pointer (null is fine).
template <class T>
void SafeRelease(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

} // namespace platform::gpu

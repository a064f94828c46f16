// The validating null GPU device (see null_gpu_device.h for what it checks and records).

#include "platform/gpu/null_gpu_device.h"

#include "platform/gpu/shader_blob.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace platform::gpu {

namespace null_gpu_detail {

class Device;

const char* const kMapTypeNames[] = {"?", "Read", "Write", "ReadWrite", "WriteDiscard", "WriteNoOverwrite"};

/// Common part of the null objects: counts itself on the device.
struct Tracked {
    explicit Tracked(Device* device);
    ~Tracked();
    Device* owner;
};

/// The bytes a resource's storage takes from its device's memory while it lives.
struct Storage {
    Storage(Device* device, uint64_t bytes);
    ~Storage();
    Device* device;
    uint64_t bytes;
};

class Buffer final : public GpuBuffer {
public:
    Buffer(Device* device, const BufferDesc& desc)
        : GpuBuffer(desc), tracked(device), storage(device, desc.byteWidth), bytes(desc.byteWidth) {}
    Tracked tracked;
    Storage storage;
    std::vector<uint8_t> bytes;
};

/// Bytes of subresource (slice, mip) of a texture description.
uint64_t SubresourceBytes(const TextureDesc& desc, uint32_t mip) {
    const uint32_t w = std::max(1u, desc.width >> mip);
    const uint32_t h = std::max(1u, desc.height >> mip);
    const uint32_t d = desc.dimension == TextureDimension::Texture3D ? std::max(1u, desc.depth >> mip) : 1;
    return uint64_t{FormatRowPitch(desc.format, w)} * FormatRowCount(desc.format, h) * d;
}

uint32_t SliceCount(const TextureDesc& desc) {
    return desc.dimension == TextureDimension::Texture3D ? 1 : desc.arraySize;
}

/// Bytes of every subresource of a texture description.
uint64_t TextureBytes(const TextureDesc& desc) {
    uint64_t total = 0;
    for (uint32_t m = 0; m < desc.mipLevels; ++m) total += SubresourceBytes(desc, m);
    return total * SliceCount(desc);
}

class Texture final : public GpuTexture {
public:
    Texture(Device* device, const TextureDesc& desc)
        : GpuTexture(desc), tracked(device), storage(device, TextureBytes(desc)) {
        for (uint32_t s = 0; s < SliceCount(desc); ++s) {
            for (uint32_t m = 0; m < m_desc.mipLevels; ++m) subresources.emplace_back(SubresourceBytes(desc, m));
        }
    }
    uint32_t RowPitch(uint32_t sub) const {
        return FormatRowPitch(m_desc.format, std::max(1u, m_desc.width >> (sub % m_desc.mipLevels)));
    }
    uint32_t Rows(uint32_t sub) const {
        return FormatRowCount(m_desc.format, std::max(1u, m_desc.height >> (sub % m_desc.mipLevels)));
    }
    Tracked tracked;
    Storage storage;
    std::vector<std::vector<uint8_t>> subresources;
};

class View final : public GpuView {
public:
    View(Device* device, ViewKind kind, GpuObject* resource, const ViewDesc& desc)
        : GpuView(kind, resource, desc), tracked(device) {}
    Tracked tracked;
};

class StateObject final : public GpuStateObject {
public:
    StateObject(Device* device, ObjectKind kind) : GpuStateObject(kind), tracked(device) {}
    Tracked tracked;
    SamplerDesc sampler;
    RasterizerDesc rasterizer;
    BlendDesc blend;
    DepthStencilDesc depthStencil;
};

class Shader final : public GpuShader {
public:
    Shader(Device* device, ShaderReflection&& r) : GpuShader(r.stage), tracked(device), reflection(std::move(r)) {}
    Tracked tracked;
    ShaderReflection reflection;
};

class InputLayout final : public GpuInputLayout {
public:
    explicit InputLayout(Device* device) : tracked(device) {}
    Tracked tracked;
    std::vector<InputElementDesc> elements;
};

class Query final : public GpuQuery {
public:
    Query(Device* device, QueryType type) : GpuQuery(type), tracked(device) {}
    Tracked tracked;
    uint64_t tick = 0;      ///< timeline tick of the last End; 0 = never ended
    bool begun = false;
    uint64_t beginTick = 0;
};

class CommandList final : public GpuCommandList {
public:
    explicit CommandList(Device* device) : tracked(device) {}
    ~CommandList() override {
        for (Query* q : endedQueries) q->Release();
    }
    Tracked tracked;
    std::vector<std::string> log;
    uint32_t draws = 0;
    std::vector<Query*> endedQueries;  // one reference each
};

/// What a context has bound (only what validation and tests need).
struct Pipeline {
    GpuShader* shaders[kShaderStageCount] = {};
    GpuInputLayout* layout = nullptr;
    uint32_t topology = kTopologyUndefined;
    GpuBuffer* indexBuffer = nullptr;
    uint32_t targetCount = 0;
};

class Context final : public IGpuContext {
public:
    Context(Device* device, bool immediate);
    ~Context() override;

    bool IsImmediate() const override { return m_immediate; }
    void SetShader(ShaderStage stage, GpuShader* shader) override;
    void SetShaderResources(ShaderStage stage, uint32_t start, uint32_t count, GpuView* const* views) override;
    void SetSamplers(ShaderStage stage, uint32_t start, uint32_t count, GpuStateObject* const* samplers) override;
    void SetConstantBuffers(ShaderStage stage, uint32_t start, uint32_t count, GpuBuffer* const* buffers) override;
    void SetInputLayout(GpuInputLayout* layout) override {
        m_pipeline.layout = layout;
        Log("SetInputLayout " + Name(layout));
    }
    void SetPrimitiveTopology(uint32_t topology) override {
        m_pipeline.topology = topology;
        Log("SetPrimitiveTopology " + std::to_string(topology));
    }
    void SetVertexBuffers(uint32_t start, uint32_t count, GpuBuffer* const* buffers, const uint32_t* strides,
                          const uint32_t* offsets) override;
    void SetIndexBuffer(GpuBuffer* buffer, uint32_t format, uint32_t offset) override {
        m_pipeline.indexBuffer = buffer;
        Log("SetIndexBuffer " + Name(buffer) + " " + std::to_string(format) + " " + std::to_string(offset));
    }
    void SetStreamOutTargets(uint32_t count, GpuBuffer* const* buffers, const uint32_t* offsets) override;
    void SetRasterizerState(GpuStateObject* state) override { Log("SetRasterizerState " + Name(state)); }
    void SetViewports(uint32_t count, const Viewport* viewports) override;
    void SetScissorRects(uint32_t count, const Rect* rects) override;
    void SetBlendState(GpuStateObject* state, const float*, uint32_t sampleMask) override {
        Log("SetBlendState " + Name(state) + " " + std::to_string(sampleMask));
    }
    void SetDepthStencilState(GpuStateObject* state, uint32_t stencilRef) override {
        Log("SetDepthStencilState " + Name(state) + " " + std::to_string(stencilRef));
    }
    void SetRenderTargets(uint32_t count, GpuView* const* targets, GpuView* depth, uint32_t uavStart,
                          uint32_t uavCount, GpuView* const* uavs) override;
    void GetRenderTargets(GpuView** colour, GpuView** depth) override {
        for (auto [out, view] : {std::pair{colour, m_boundColour}, std::pair{depth, m_boundDepth}}) {
            if (out == nullptr) continue;
            if (view != nullptr) view->AddRef();
            *out = view;
        }
    }
    void SetComputeUnorderedAccessViews(uint32_t start, uint32_t count, GpuView* const* uavs) override;
    void ClearRenderTargetView(GpuView* target, const float colour[4]) override;
    void ClearDepthStencilView(GpuView* depth, uint32_t flags, float value, uint8_t stencil) override;
    void Draw(uint32_t vertexCount, uint32_t startVertex) override {
        DrawCall("Draw " + std::to_string(vertexCount) + " " + std::to_string(startVertex), false);
    }
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override {
        DrawCall("DrawIndexed " + std::to_string(indexCount) + " " + std::to_string(startIndex) + " " +
                     std::to_string(baseVertex),
                 true);
    }
    void DrawInstanced(uint32_t vertexCount, uint32_t instanceCount, uint32_t startVertex,
                       uint32_t startInstance) override {
        DrawCall("DrawInstanced " + std::to_string(vertexCount) + " " + std::to_string(instanceCount) + " " +
                     std::to_string(startVertex) + " " + std::to_string(startInstance),
                 false);
    }
    void DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex, int32_t baseVertex,
                              uint32_t startInstance) override {
        DrawCall("DrawIndexedInstanced " + std::to_string(indexCount) + " " + std::to_string(instanceCount) + " " +
                     std::to_string(startIndex) + " " + std::to_string(baseVertex) + " " +
                     std::to_string(startInstance),
                 true);
    }
    void DrawInstancedIndirect(GpuBuffer* arguments, uint32_t offset) override {
        if (!IndirectArgumentsValid(arguments, offset, 16)) return;
        DrawCall("DrawInstancedIndirect " + Name(arguments) + " " + std::to_string(offset), false);
    }
    void DrawIndexedInstancedIndirect(GpuBuffer* arguments, uint32_t offset) override {
        if (!IndirectArgumentsValid(arguments, offset, 20)) return;
        DrawCall("DrawIndexedInstancedIndirect " + Name(arguments) + " " + std::to_string(offset), true);
    }
    void DrawAuto() override { DrawCall("DrawAuto", false); }
    void Dispatch(uint32_t x, uint32_t y, uint32_t z) override;
    HResult Map(GpuObject* resource, uint32_t subresource, MapType type, uint32_t flags,
                MappedSubresource* out) override;
    void Unmap(GpuObject* resource, uint32_t subresource) override;
    void UpdateSubresource(GpuObject* resource, uint32_t subresource, const void* data, uint32_t rowPitch,
                           uint32_t depthPitch) override;
    void CopyResource(GpuObject* destination, GpuObject* source) override;
    void CopySubresourceRegion(GpuObject* destination, uint32_t destinationSubresource, uint32_t x, uint32_t y,
                               uint32_t z, GpuObject* source, uint32_t sourceSubresource,
                               const uint32_t* box) override;
    void Begin(GpuQuery* query) override;
    void End(GpuQuery* query) override;
    HResult GetData(GpuQuery* query, void* data, uint32_t size, uint32_t flags) override;
    void Flush() override { Log("Flush"); }
    HResult FinishCommandList(bool restoreState, GpuCommandList** out) override;
    void ExecuteCommandList(GpuCommandList* list, bool restoreState) override;
    int32_t BeginEvent(std::string_view name) override {
        Log("BeginEvent " + std::string(name));
        return m_eventDepth++;
    }
    int32_t EndEvent() override {
        if (m_eventDepth == 0) {
            Invalid("EndEvent without BeginEvent");
            return -1;
        }
        Log("EndEvent");
        return --m_eventDepth;
    }

    static std::string Name(const GpuObject* object) {
        if (object == nullptr) return "null";
        return object->DebugName().empty() ? std::string("obj") : object->DebugName();
    }

private:
    void Log(std::string line);
    void Invalid(const std::string& reason);
    void DrawCall(std::string line, bool indexed);
    bool IndirectArgumentsValid(GpuBuffer* arguments, uint32_t offset, uint32_t bytes);
    std::vector<uint8_t>* Subresource(GpuObject* resource, uint32_t subresource);
    // Clears write real bytes for the common 32-bit formats: the view's format, and every
    // texel of the subresources it covers.
    static uint32_t ViewFormat(const GpuView* view);
    void FillView(GpuView* view, const std::function<void(uint8_t*)>& writeTexel);

    Device* m_device;
    bool m_immediate;
    Pipeline m_pipeline;
    GpuView* m_boundColour = nullptr;  // one reference each, as the bound targets hold
    GpuView* m_boundDepth = nullptr;
    int32_t m_eventDepth = 0;
    std::set<std::pair<const GpuObject*, uint32_t>> m_mapped;
    std::set<const GpuObject*> m_discardedThisList;
    // Deferred contexts only: what the next command list carries.
    std::vector<std::string> m_pendingLog;
    uint32_t m_pendingDraws = 0;
    std::vector<Query*> m_pendingQueries;
};

class SwapChain final : public IGpuSwapChain {
public:
    SwapChain(Device* device, const SwapChainDesc& desc);
    ~SwapChain() override { ReleaseBuffers(); }
    HResult Present(uint32_t syncInterval, uint32_t flags) override;
    HResult ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, uint32_t format, uint32_t flags) override;
    HResult ResizeTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t refreshNumerator,
                         uint32_t refreshDenominator) override;
    HResult SetFullscreenState(bool fullscreen, int32_t output) override;
    HResult GetFullscreenState(bool* fullscreen) override {
        if (fullscreen == nullptr) return E_INVALIDARG;
        *fullscreen = !m_desc.windowed;
        return S_OK;
    }
    HResult GetBuffer(uint32_t index, GpuTexture** out) override;
    const SwapChainDesc& Desc() const override { return m_desc; }

    bool MakeBuffers();

private:
    void ReleaseBuffers() {
        for (Texture* t : m_buffers) t->Release();
        m_buffers.clear();
    }
    Device* m_device;
    Tracked m_tracked;
    SwapChainDesc m_desc;
    std::vector<Texture*> m_buffers;
};

class Device final : public NullGpuDevice {
public:
    Device() { m_immediate = new Context(this, true); }
    ~Device() override { m_immediate->Release(); }

    HResult CreateBuffer(const BufferDesc& desc, const SubresourceData* initial, GpuBuffer** out) override;
    HResult CreateTexture(const TextureDesc& desc, const SubresourceData* initial, GpuTexture** out) override;
    HResult CreateView(ViewKind kind, GpuObject* resource, const ViewDesc* desc, GpuView** out) override;
    HResult CreateRasterizerState(const RasterizerDesc& desc, GpuStateObject** out) override {
        return MakeState(ObjectKind::RasterizerState, out, [&](StateObject& s) { s.rasterizer = desc; },
                         desc.fillMode >= 2 && desc.fillMode <= 3 && desc.cullMode >= 1 && desc.cullMode <= 3);
    }
    HResult CreateBlendState(const BlendDesc& desc, GpuStateObject** out) override {
        return MakeState(ObjectKind::BlendState, out, [&](StateObject& s) { s.blend = desc; }, true);
    }
    HResult CreateDepthStencilState(const DepthStencilDesc& desc, GpuStateObject** out) override {
        const bool valid = desc.depthFunc >= 1 && desc.depthFunc <= 8 && desc.frontFace.func >= 1 &&
                           desc.frontFace.func <= 8 && desc.backFace.func >= 1 && desc.backFace.func <= 8;
        return MakeState(ObjectKind::DepthStencilState, out, [&](StateObject& s) { s.depthStencil = desc; }, valid);
    }
    HResult CreateSamplerState(const SamplerDesc& desc, GpuStateObject** out) override {
        const bool valid = desc.addressU >= 1 && desc.addressU <= 5 && desc.addressV >= 1 && desc.addressV <= 5 &&
                           desc.addressW >= 1 && desc.addressW <= 5 && desc.maxAnisotropy <= 16;
        return MakeState(ObjectKind::SamplerState, out, [&](StateObject& s) { s.sampler = desc; }, valid);
    }
    HResult CreateShader(ShaderStage stage, const void* code, size_t size, GpuShader** out) override;
    HResult CreateShaderWithStreamOutput(const void* code, size_t size, const StreamOutEntry* entries, uint32_t count,
                                         const uint32_t* strides, uint32_t strideCount, uint32_t rasterizedStream,
                                         GpuShader** out) override;
    HResult CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* code, size_t size,
                              GpuInputLayout** out) override;
    HResult CreateQuery(QueryType type, GpuQuery** out) override;
    HResult CreateDeferredContext(IGpuContext** out) override;
    void GetImmediateContext(IGpuContext** out) override {
        m_immediate->AddRef();
        *out = m_immediate;
    }
    HResult CreateSwapChain(const SwapChainDesc& desc, IGpuSwapChain** out) override;
    HResult GetCompositionRefreshRate(uint32_t* numerator, uint32_t* denominator) override {
        return Timing(m_timing[0], m_timing[1], numerator, denominator);
    }
    HResult FindClosestRefreshRate(uint32_t, uint32_t, uint32_t, uint32_t* numerator, uint32_t* denominator) override {
        return Timing(m_timing[2], m_timing[3], numerator, denominator);
    }
    void SetDisplayTiming(uint32_t compositionNumerator, uint32_t compositionDenominator, uint32_t modeNumerator,
                          uint32_t modeDenominator) override {
        m_timing[0] = compositionNumerator;
        m_timing[1] = compositionDenominator;
        m_timing[2] = modeNumerator;
        m_timing[3] = modeDenominator;
    }
    HResult GetDisplayModeList(uint32_t format, uint32_t* count, DisplayModeDesc* modes) override;
    void SetFullscreenAvailable(bool available) override { m_fullscreenAvailable = available; }
    void SetDisplayModes(HResult answer, std::vector<DisplayModeDesc> modes) override {
        m_modeAnswer = answer;
        m_modes = std::move(modes);
    }
    HResult CheckFormatSupport(uint32_t format, uint32_t* support) override;
    HResult CheckMultisampleQualityLevels(uint32_t format, uint32_t samples, uint32_t* levels) override;
    bool SetMultithreadProtected(bool on) override {
        m_protected = on;
        return m_protected;
    }
    bool GetMultithreadProtected() const override { return m_protected; }

    void FailCreationAt(uint32_t nth, HResult hr) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failAt = nth == 0 ? 0 : m_creationCalls + nth;
        m_failResult = hr;
    }
    void LoseDevice() override { m_lost = true; }
    uint32_t CreationCalls() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_creationCalls;
    }
    std::vector<std::string> CallLog() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }
    void ClearCallLog() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.clear();
    }
    void SetCallLogEnabled(bool on) override { m_logEnabled = on; }
    uint32_t ExecutedDraws() const override { return m_draws; }
    std::vector<std::string> Errors() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_errors;
    }
    int32_t LiveObjects() const override { return m_live; }
    uint32_t PresentCount() const override { return m_presents; }
    void SetCompletionLag(uint32_t polls) override { m_completionLag = polls; }
    uint64_t SubmittedTicks() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_submitted;
    }

    // --- used by the objects --------------------------------------------------------------
    /// Counts a creation call; answers the failure to report (S_OK to go on).
    HResult BeginCreation() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_creationCalls;
        if (m_lost) return kErrorDeviceRemoved;
        if (m_failAt != 0 && m_creationCalls == m_failAt) {
            m_failAt = 0;
            return m_failResult;
        }
        return S_OK;
    }
    static HResult Timing(uint32_t num, uint32_t den, uint32_t* numerator, uint32_t* denominator) {
        if (numerator == nullptr || denominator == nullptr) return E_INVALIDARG;
        if (den == 0) return E_FAIL;
        *numerator = num;
        *denominator = den;
        return S_OK;
    }
    uint32_t m_timing[4] = {};
    HResult m_modeAnswer = kErrorNotCurrentlyAvailable;
    bool m_fullscreenAvailable = true;
    std::vector<DisplayModeDesc> m_modes;
    void AppendLog(std::string line) {
        if (!m_logEnabled) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.push_back(std::move(line));
    }
    void AppendLog(std::vector<std::string>& lines) {
        if (!m_logEnabled) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::string& l : lines) m_log.push_back(std::move(l));
    }
    void AppendError(const std::string& reason) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_errors.size() < kMaxErrors) m_errors.push_back(reason);  // bounded for long runs
        if (m_logEnabled) m_log.push_back("invalid: " + reason);
    }
    void CountDraws(uint32_t n) { m_draws += n; }
    void CountPresent() { ++m_presents; }
    uint64_t SubmitTick() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_submitted;
        m_submitPoll[m_submitted] = m_polls;
        return m_submitted;
    }
    /// One GetData poll: answers whether `tick` has finished.
    bool PollTick(uint64_t tick) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_polls;
        if (tick == 0 || tick > m_submitted) return false;
        return m_polls - m_submitPoll[tick] > m_completionLag;
    }
    /// Whether `bytes` more of storage fit the device's memory beside the resources alive
    /// (a device refuses what it cannot hold, so nothing a description asks for is
    /// allocated beyond it).
    bool StorageFits(uint64_t bytes) const {
        const uint64_t used = m_storageBytes.load(std::memory_order_relaxed);
        const uint64_t memory = m_storageMemory.load(std::memory_order_relaxed);
        return used <= memory && bytes <= memory - used;
    }
    void SetStorageMemory(uint64_t bytes) override { m_storageMemory.store(bytes, std::memory_order_relaxed); }
    void TakeStorage(uint64_t bytes) { m_storageBytes.fetch_add(bytes, std::memory_order_relaxed); }
    void ReturnStorage(uint64_t bytes) { m_storageBytes.fetch_sub(bytes, std::memory_order_relaxed); }
    std::atomic<int32_t> m_live{0};

private:
    template <class Fill>
    HResult MakeState(ObjectKind kind, GpuStateObject** out, Fill fill, bool valid) {
        if (out == nullptr) return E_INVALIDARG;
        *out = nullptr;
        if (const HResult hr = BeginCreation(); FAILED(hr)) return hr;
        if (!valid) {
            AppendError("state object description out of range");
            return E_INVALIDARG;
        }
        auto* state = new StateObject(this, kind);
        fill(*state);
        *out = state;
        return S_OK;
    }


    /// The device's memory for the storage of buffers and textures, and what is taken.
    std::atomic<uint64_t> m_storageMemory{uint64_t{1} << 30};
    std::atomic<uint64_t> m_storageBytes{0};
    static constexpr size_t kMaxErrors = 65536;
    mutable std::mutex m_mutex;
    Context* m_immediate = nullptr;
    uint32_t m_creationCalls = 0;
    uint32_t m_failAt = 0;
    HResult m_failResult = E_OUTOFMEMORY;
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_logEnabled{true};
    std::atomic<bool> m_protected{false};
    std::vector<std::string> m_log;
    std::vector<std::string> m_errors;
    std::atomic<uint32_t> m_draws{0};
    std::atomic<uint32_t> m_presents{0};
    uint64_t m_submitted = 0;
    uint64_t m_polls = 0;
    std::atomic<uint32_t> m_completionLag{0};
    std::map<uint64_t, uint64_t> m_submitPoll;
};

// The creators check that the storage fits before they make the resource.
Storage::Storage(Device* owner, uint64_t size) : device(owner), bytes(size) { device->TakeStorage(bytes); }
Storage::~Storage() { device->ReturnStorage(bytes); }

// Every object holds a reference on its device, so the device outlives what it made.
Tracked::Tracked(Device* device) : owner(device) {
    ++owner->m_live;
    owner->AddRef();
}
Tracked::~Tracked() {
    --owner->m_live;
    owner->Release();
}

// --- context --------------------------------------------------------------------------

// A deferred context holds a reference on its device; the immediate one is the device's own.
Context::Context(Device* device, bool immediate) : m_device(device), m_immediate(immediate) {
    if (!m_immediate) m_device->AddRef();
}

Context::~Context() {
    SafeRelease(m_boundColour);
    SafeRelease(m_boundDepth);
    for (Query* q : m_pendingQueries) q->Release();
    if (!m_immediate) m_device->Release();
}

void Context::Log(std::string line) {
    if (m_immediate) {
        m_device->AppendLog(std::move(line));
    } else {
        m_pendingLog.push_back(std::move(line));
    }
}

void Context::Invalid(const std::string& reason) { m_device->AppendError(reason); }

void Context::SetShader(ShaderStage stage, GpuShader* shader) {
    if (shader != nullptr && shader->Stage() != stage) {
        Invalid("program of another stage bound");
        return;
    }
    m_pipeline.shaders[static_cast<int>(stage)] = shader;
    Log("SetShader " + std::to_string(static_cast<int>(stage)) + " " + Name(shader));
}

void Context::SetShaderResources(ShaderStage stage, uint32_t start, uint32_t count, GpuView* const* views) {
    if (start + count > 128) return Invalid("shader-resource slots past 128");
    for (uint32_t i = 0; i < count; ++i) {
        if (views[i] != nullptr && views[i]->GetViewKind() != ViewKind::ShaderResource) {
            return Invalid("a view that is not a shader-resource view bound as one");
        }
    }
    Log("SetShaderResources " + std::to_string(static_cast<int>(stage)) + " " + std::to_string(start) + " " +
        std::to_string(count) + (count > 0 ? " " + Name(views[0]) : std::string()));
}

void Context::SetSamplers(ShaderStage stage, uint32_t start, uint32_t count, GpuStateObject* const* samplers) {
    if (start + count > 16) return Invalid("sampler slots past 16");
    for (uint32_t i = 0; i < count; ++i) {
        if (samplers[i] != nullptr && samplers[i]->Kind() != ObjectKind::SamplerState) {
            return Invalid("a state object that is not a sampler bound as one");
        }
    }
    Log("SetSamplers " + std::to_string(static_cast<int>(stage)) + " " + std::to_string(start) + " " +
        std::to_string(count));
}

void Context::SetConstantBuffers(ShaderStage stage, uint32_t start, uint32_t count, GpuBuffer* const* buffers) {
    if (start + count > 14) return Invalid("constant-buffer slots past 14");
    for (uint32_t i = 0; i < count; ++i) {
        if (buffers[i] != nullptr && (buffers[i]->Desc().bindFlags & kBindConstantBuffer) == 0) {
            return Invalid("a buffer without the constant-buffer bind flag bound as one");
        }
    }
    Log("SetConstantBuffers " + std::to_string(static_cast<int>(stage)) + " " + std::to_string(start) + " " +
        std::to_string(count) + (count > 0 ? " " + Name(buffers[0]) : std::string()));
}

void Context::SetVertexBuffers(uint32_t start, uint32_t count, GpuBuffer* const* buffers, const uint32_t* strides,
                               const uint32_t* offsets) {
    if (start + count > 32) return Invalid("vertex-buffer slots past 32");
    for (uint32_t i = 0; i < count; ++i) {
        if (buffers[i] != nullptr && (buffers[i]->Desc().bindFlags & kBindVertexBuffer) == 0) {
            return Invalid("a buffer without the vertex-buffer bind flag bound as one");
        }
    }
    Log("SetVertexBuffers " + std::to_string(start) + " " + std::to_string(count) + " " +
        (count > 0 ? Name(buffers[0]) + " " + std::to_string(strides[0]) + " " + std::to_string(offsets[0])
                   : std::string()));
}

void Context::SetStreamOutTargets(uint32_t count, GpuBuffer* const* buffers, const uint32_t*) {
    if (count > 4) return Invalid("stream-out slots past 4");
    Log("SetStreamOutTargets " + std::to_string(count) + (count > 0 ? " " + Name(buffers[0]) : std::string()));
}

void Context::SetViewports(uint32_t count, const Viewport* viewports) {
    if (count > 16) return Invalid("viewports past 16");
    std::string line = "SetViewports " + std::to_string(count);
    for (uint32_t i = 0; i < count; ++i) {
        line += " " + std::to_string(static_cast<int>(viewports[i].x)) + "," +
                std::to_string(static_cast<int>(viewports[i].y)) + "," +
                std::to_string(static_cast<int>(viewports[i].width)) + "," +
                std::to_string(static_cast<int>(viewports[i].height));
    }
    Log(line);
}

void Context::SetScissorRects(uint32_t count, const Rect* rects) {
    if (count > 16) return Invalid("scissor rectangles past 16");
    std::string line = "SetScissorRects " + std::to_string(count);
    for (uint32_t i = 0; i < count; ++i) {
        line += " " + std::to_string(rects[i].left) + "," + std::to_string(rects[i].top) + "," +
                std::to_string(rects[i].right) + "," + std::to_string(rects[i].bottom);
    }
    Log(line);
}

void Context::SetRenderTargets(uint32_t count, GpuView* const* targets, GpuView* depth, uint32_t uavStart,
                               uint32_t uavCount, GpuView* const* uavs) {
    if (count > 8) return Invalid("render targets past 8");
    for (uint32_t i = 0; i < count; ++i) {
        if (targets[i] != nullptr && targets[i]->GetViewKind() != ViewKind::RenderTarget) {
            return Invalid("a view that is not a render-target view bound as a target");
        }
    }
    if (depth != nullptr && depth->GetViewKind() != ViewKind::DepthStencil) {
        return Invalid("a view that is not a depth-stencil view bound as depth");
    }
    if (uavCount > 0 && uavStart < count) return Invalid("unordered-access views overlap the render targets");
    (void)uavs;
    m_pipeline.targetCount = count;
    // Only the immediate context keeps what is bound: a deferred context's bindings end
    // with its list and must not keep swap-chain buffers from being resized.
    GpuView* colour = count > 0 && m_immediate ? targets[0] : nullptr;
    GpuView* kept = m_immediate ? depth : nullptr;
    if (colour != nullptr) colour->AddRef();
    if (kept != nullptr) kept->AddRef();
    SafeRelease(m_boundColour);
    SafeRelease(m_boundDepth);
    m_boundColour = colour;
    m_boundDepth = kept;
    Log("SetRenderTargets " + std::to_string(count) + (count > 0 ? " " + Name(targets[0]) : std::string()) + " " +
        Name(depth));
}

void Context::SetComputeUnorderedAccessViews(uint32_t start, uint32_t count, GpuView* const* uavs) {
    if (start + count > 8) return Invalid("compute unordered-access slots past 8");
    for (uint32_t i = 0; i < count; ++i) {
        if (uavs[i] != nullptr && uavs[i]->GetViewKind() != ViewKind::UnorderedAccess) {
            return Invalid("a view that is not an unordered-access view bound as one");
        }
    }
    Log("SetComputeUnorderedAccessViews " + std::to_string(start) + " " + std::to_string(count));
}

void Context::ClearRenderTargetView(GpuView* target, const float colour[4]) {
    if (target == nullptr || target->GetViewKind() != ViewKind::RenderTarget) {
        return Invalid("clear of something that is not a render-target view");
    }
    Log("ClearRenderTargetView " + Name(target) + " " + std::to_string(colour[0]) + " " + std::to_string(colour[1]) +
        " " + std::to_string(colour[2]) + " " + std::to_string(colour[3]));
    const uint32_t format = ViewFormat(target);
    uint8_t texel[4];
    const auto unorm = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    switch (format) {
    case kFormatR8G8B8A8Unorm:
    case kFormatR8G8B8A8UnormSrgb:
        for (int k = 0; k < 4; ++k) texel[k] = unorm(colour[k]);
        break;
    case kFormatB8G8R8A8Unorm:
    case kFormatB8G8R8A8UnormSrgb:
        texel[0] = unorm(colour[2]);
        texel[1] = unorm(colour[1]);
        texel[2] = unorm(colour[0]);
        texel[3] = unorm(colour[3]);
        break;
    case kFormatR32Float: std::memcpy(texel, colour, 4); break;
    default: return;  // other formats are only logged
    }
    FillView(target, [&](uint8_t* p) { std::memcpy(p, texel, 4); });
}

void Context::ClearDepthStencilView(GpuView* depth, uint32_t flags, float value, uint8_t stencil) {
    if (depth == nullptr || depth->GetViewKind() != ViewKind::DepthStencil) {
        return Invalid("clear of something that is not a depth-stencil view");
    }
    Log("ClearDepthStencilView " + Name(depth) + " " + std::to_string(flags) + " " + std::to_string(value) + " " +
        std::to_string(stencil));
    const uint32_t format = ViewFormat(depth);
    if (format == kFormatD32Float) {
        if ((flags & 1) != 0) FillView(depth, [&](uint8_t* p) { std::memcpy(p, &value, 4); });
    } else if (format == kFormatD24UnormS8Uint) {
        // Depth in bits 0..23, stencil in bits 24..31; each written only when asked.
        const auto d24 = static_cast<uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 16777215.0));
        FillView(depth, [&](uint8_t* p) {
            uint32_t word;
            std::memcpy(&word, p, 4);
            if ((flags & 1) != 0) word = (word & 0xFF000000u) | d24;
            if ((flags & 2) != 0) word = (word & 0x00FFFFFFu) | static_cast<uint32_t>(stencil) << 24;
            std::memcpy(p, &word, 4);
        });
    }
}

uint32_t Context::ViewFormat(const GpuView* view) {
    if (view->Desc().format != kFormatUnknown) return view->Desc().format;
    return view->Resource()->Kind() == ObjectKind::Texture ? static_cast<const GpuTexture*>(view->Resource())->Desc().format
                                                            : kFormatUnknown;
}

void Context::FillView(GpuView* view, const std::function<void(uint8_t*)>& writeTexel) {
    if (view->Resource()->Kind() != ObjectKind::Texture) return;
    auto* texture = static_cast<Texture*>(view->Resource());
    const TextureDesc& desc = texture->Desc();
    if (desc.dimension == TextureDimension::Texture3D || FormatBitsPerElement(desc.format) != 32) return;
    const ViewDesc& v = view->Desc();
    const uint32_t last = v.sliceCount == 0 ? desc.arraySize : std::min(desc.arraySize, v.firstSlice + v.sliceCount);
    for (uint32_t slice = v.firstSlice; slice < last; ++slice) {
        std::vector<uint8_t>* bytes = Subresource(texture, slice * desc.mipLevels + v.firstMip);
        if (bytes == nullptr) continue;
        for (size_t i = 0; i + 4 <= bytes->size(); i += 4) writeTexel(bytes->data() + i);
    }
}

void Context::DrawCall(std::string line, bool indexed) {
    const Pipeline& p = m_pipeline;
    const GpuShader* vs = p.shaders[static_cast<int>(ShaderStage::Vertex)];
    if (vs == nullptr) return Invalid(line + ": no vertex program");
    if (p.topology == kTopologyUndefined) return Invalid(line + ": no primitive topology");
    const bool patches = p.topology >= kTopologyPatchList1 && p.topology <= kTopologyPatchList1 + 31;
    const bool tessellated = p.shaders[static_cast<int>(ShaderStage::Hull)] != nullptr &&
                             p.shaders[static_cast<int>(ShaderStage::Domain)] != nullptr;
    if (patches != tessellated) return Invalid(line + ": patch topology and tessellation programs disagree");
    if (p.layout == nullptr && !static_cast<const Shader*>(vs)->reflection.inputs.empty()) {
        return Invalid(line + ": vertex program reads inputs but no input layout is bound");
    }
    if (indexed && p.indexBuffer == nullptr) return Invalid(line + ": no index buffer");
    if (m_immediate) {
        m_device->CountDraws(1);
    } else {
        ++m_pendingDraws;
    }
    Log(std::move(line));
}

bool Context::IndirectArgumentsValid(GpuBuffer* arguments, uint32_t offset, uint32_t bytes) {
    if (arguments == nullptr || (arguments->Desc().miscFlags & kMiscDrawIndirectArgs) == 0) {
        Invalid("indirect draw without an argument buffer");
        return false;
    }
    if (offset % 4 != 0 || static_cast<uint64_t>(offset) + bytes > arguments->Desc().byteWidth) {
        Invalid("indirect arguments past the buffer");
        return false;
    }
    return true;
}

void Context::Dispatch(uint32_t x, uint32_t y, uint32_t z) {
    const std::string line = "Dispatch " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z);
    if (m_pipeline.shaders[static_cast<int>(ShaderStage::Compute)] == nullptr) {
        return Invalid(line + ": no compute program");
    }
    if (x > 65535 || y > 65535 || z > 65535) return Invalid(line + ": thread-group count past 65535");
    if (m_immediate) {
        m_device->CountDraws(1);
    } else {
        ++m_pendingDraws;
    }
    Log(line);
}

std::vector<uint8_t>* Context::Subresource(GpuObject* resource, uint32_t subresource) {
    return NullGpuDevice::Bytes(resource, subresource);
}

HResult Context::Map(GpuObject* resource, uint32_t subresource, MapType type, uint32_t flags,
                     MappedSubresource* out) {
    if (out == nullptr || resource == nullptr) return E_INVALIDARG;
    *out = {};
    std::vector<uint8_t>* bytes = Subresource(resource, subresource);
    if (bytes == nullptr) {
        Invalid("map of a subresource that does not exist");
        return E_INVALIDARG;
    }
    const uint32_t t = static_cast<uint32_t>(type);
    if (t < 1 || t > 5) return E_INVALIDARG;
    Usage usage;
    uint32_t access;
    if (resource->Kind() == ObjectKind::Buffer) {
        usage = static_cast<GpuBuffer*>(resource)->Desc().usage;
        access = static_cast<GpuBuffer*>(resource)->Desc().cpuAccessFlags;
    } else {
        usage = static_cast<GpuTexture*>(resource)->Desc().usage;
        access = static_cast<GpuTexture*>(resource)->Desc().cpuAccessFlags;
    }
    const bool reads = type == MapType::Read || type == MapType::ReadWrite;
    const bool writes = type != MapType::Read;
    const char* refusal = nullptr;
    if (m_mapped.count({resource, subresource}) != 0) {
        refusal = "subresource mapped twice";
    } else if (reads && (access & kCpuAccessRead) == 0) {
        refusal = "read map without CPU read access";
    } else if (writes && (access & kCpuAccessWrite) == 0) {
        refusal = "write map without CPU write access";
    } else if ((type == MapType::WriteDiscard || type == MapType::WriteNoOverwrite) && usage != Usage::Dynamic) {
        refusal = "discard or no-overwrite map of a resource that is not dynamic";
    } else if ((type == MapType::Read || type == MapType::Write || type == MapType::ReadWrite) &&
               usage != Usage::Staging) {
        refusal = "read or write map of a resource that is not staging";
    } else if (!m_immediate && type != MapType::WriteDiscard &&
               !(type == MapType::WriteNoOverwrite && m_discardedThisList.count(resource) != 0)) {
        refusal = "a deferred context maps only with discard";
    }
    if (refusal != nullptr) {
        Invalid(refusal);
        return E_INVALIDARG;
    }
    (void)flags;
    if (type == MapType::WriteDiscard) {
        std::fill(bytes->begin(), bytes->end(), static_cast<uint8_t>(0xCD));
        m_discardedThisList.insert(resource);
    }
    m_mapped.insert({resource, subresource});
    out->data = bytes->data();
    if (resource->Kind() == ObjectKind::Texture) {
        auto* tex = static_cast<Texture*>(resource);
        out->rowPitch = tex->RowPitch(subresource);
        out->depthPitch = out->rowPitch * tex->Rows(subresource);
    } else {
        out->rowPitch = out->depthPitch = static_cast<uint32_t>(bytes->size());
    }
    Log("Map " + Name(resource) + " " + std::to_string(subresource) + " " + kMapTypeNames[t]);
    return S_OK;
}

void Context::Unmap(GpuObject* resource, uint32_t subresource) {
    if (m_mapped.erase({resource, subresource}) == 0) return Invalid("unmap of a subresource that is not mapped");
    Log("Unmap " + Name(resource) + " " + std::to_string(subresource));
}

void Context::UpdateSubresource(GpuObject* resource, uint32_t subresource, const void* data, uint32_t rowPitch,
                                uint32_t) {
    std::vector<uint8_t>* bytes = Subresource(resource, subresource);
    if (bytes == nullptr || data == nullptr) return Invalid("update of a subresource that does not exist");
    const bool immutable =
        resource->Kind() == ObjectKind::Buffer
            ? static_cast<GpuBuffer*>(resource)->Desc().usage != Usage::Default
            : static_cast<GpuTexture*>(resource)->Desc().usage != Usage::Default;
    if (immutable) return Invalid("update of a resource that is not of default usage");
    if (resource->Kind() == ObjectKind::Texture) {
        auto* tex = static_cast<Texture*>(resource);
        const uint32_t pitch = tex->RowPitch(subresource);
        const size_t rows = bytes->size() / std::max(1u, pitch);
        for (size_t r = 0; r < rows; ++r) {
            std::memcpy(bytes->data() + r * pitch, static_cast<const uint8_t*>(data) + r * rowPitch, pitch);
        }
    } else {
        std::memcpy(bytes->data(), data, bytes->size());
    }
    Log("UpdateSubresource " + Name(resource) + " " + std::to_string(subresource));
}

void Context::CopyResource(GpuObject* destination, GpuObject* source) {
    if (destination == nullptr || source == nullptr || destination == source ||
        destination->Kind() != source->Kind()) {
        return Invalid("copy between resources of another kind");
    }
    if (destination->Kind() == ObjectKind::Buffer) {
        auto* d = static_cast<Buffer*>(destination);
        auto* s = static_cast<Buffer*>(source);
        if (d->bytes.size() != s->bytes.size()) return Invalid("copy between buffers of another size");
        d->bytes = s->bytes;
    } else {
        auto* d = static_cast<Texture*>(destination);
        auto* s = static_cast<Texture*>(source);
        if (d->subresources.size() != s->subresources.size() || d->Desc().width != s->Desc().width ||
            d->Desc().height != s->Desc().height) {
            return Invalid("copy between textures of another shape");
        }
        for (size_t i = 0; i < d->subresources.size(); ++i) {
            if (d->subresources[i].size() == s->subresources[i].size()) d->subresources[i] = s->subresources[i];
        }
    }
    Log("CopyResource " + Name(destination) + " " + Name(source));
}

void Context::CopySubresourceRegion(GpuObject* destination, uint32_t destinationSubresource, uint32_t x, uint32_t y,
                                    uint32_t z, GpuObject* source, uint32_t sourceSubresource, const uint32_t* box) {
    std::vector<uint8_t>* d = Subresource(destination, destinationSubresource);
    std::vector<uint8_t>* s = Subresource(source, sourceSubresource);
    if (d == nullptr || s == nullptr || destination->Kind() != source->Kind()) {
        return Invalid("region copy of a subresource that does not exist");
    }
    if (destination->Kind() == ObjectKind::Buffer) {
        const uint32_t left = box != nullptr ? box[0] : 0;
        const uint32_t right = box != nullptr ? box[3] : static_cast<uint32_t>(s->size());
        if (left > right || right > s->size() || static_cast<uint64_t>(x) + (right - left) > d->size()) {
            return Invalid("region copy past the buffer");
        }
        std::memmove(d->data() + x, s->data() + left, right - left);
    } else {
        auto* dt = static_cast<Texture*>(destination);
        auto* st = static_cast<Texture*>(source);
        if (dt->Desc().format != st->Desc().format) return Invalid("region copy between textures of another format");
        if (box == nullptr && x == 0 && y == 0 && z == 0 && d->size() == s->size()) {
            // A whole subresource into one of the same shape (volume slices and blocks too).
            *d = *s;
            Log("CopySubresourceRegion " + Name(destination) + " " + Name(source));
            return;
        }
        if (IsBlockCompressed(st->Desc().format)) return Invalid("region copy between textures of another format");
        const uint32_t bpp = FormatBitsPerElement(st->Desc().format) / 8;
        const uint32_t sw = st->RowPitch(sourceSubresource) / std::max(1u, bpp);
        const uint32_t sh = st->Rows(sourceSubresource);
        const uint32_t dw = dt->RowPitch(destinationSubresource) / std::max(1u, bpp);
        const uint32_t dh = dt->Rows(destinationSubresource);
        const uint32_t l = box ? box[0] : 0, t = box ? box[1] : 0, r = box ? box[3] : sw, b = box ? box[4] : sh;
        if (l > r || t > b || r > sw || b > sh || x + (r - l) > dw || y + (b - t) > dh || z != 0) {
            return Invalid("region copy past the texture");
        }
        for (uint32_t row = 0; row < b - t; ++row) {
            std::memmove(d->data() + (static_cast<size_t>(y + row) * dw + x) * bpp,
                         s->data() + (static_cast<size_t>(t + row) * sw + l) * bpp, static_cast<size_t>(r - l) * bpp);
        }
    }
    Log("CopySubresourceRegion " + Name(destination) + " " + Name(source));
}

void Context::Begin(GpuQuery* query) {
    if (query == nullptr) return Invalid("begin of no query");
    if (query->Type() == QueryType::Event || query->Type() == QueryType::Timestamp) {
        return Invalid("begin of a query that only ends");
    }
    auto* q = static_cast<Query*>(query);
    q->begun = true;
    Log("Begin " + Name(query));
}

void Context::End(GpuQuery* query) {
    if (query == nullptr) return Invalid("end of no query");
    auto* q = static_cast<Query*>(query);
    const bool bracketed = query->Type() != QueryType::Event && query->Type() != QueryType::Timestamp;
    if (bracketed && !q->begun) return Invalid("end of a query that was not begun");
    q->begun = false;
    if (m_immediate) {
        q->tick = m_device->SubmitTick();
    } else {
        q->AddRef();
        m_pendingQueries.push_back(q);
    }
    Log("End " + Name(query));
}

HResult Context::GetData(GpuQuery* query, void* data, uint32_t size, uint32_t flags) {
    if (!m_immediate) {
        Invalid("GetData on a deferred context");
        return kErrorInvalidCall;
    }
    if (query == nullptr) return E_INVALIDARG;
    auto* q = static_cast<Query*>(query);
    if (q->tick == 0) return S_FALSE;  // never ended: not ready
    if ((flags & kGetDataDoNotFlush) == 0) m_device->AppendLog("Flush");
    if (!m_device->PollTick(q->tick)) return S_FALSE;
    if (data == nullptr || size == 0) return S_OK;
    switch (query->Type()) {
    case QueryType::Event: {
        if (size != 4) return E_INVALIDARG;
        const uint32_t done = 1;
        std::memcpy(data, &done, 4);
        return S_OK;
    }
    case QueryType::Occlusion:
    case QueryType::Timestamp: {
        if (size != 8) return E_INVALIDARG;
        const uint64_t value = query->Type() == QueryType::Timestamp ? q->tick * 1000u : 0u;  // 1 us per tick
        std::memcpy(data, &value, 8);
        return S_OK;
    }
    case QueryType::TimestampDisjoint: {
        if (size != sizeof(TimestampDisjoint)) return E_INVALIDARG;
        const TimestampDisjoint value{1000000000ull, 0};
        std::memcpy(data, &value, sizeof value);
        return S_OK;
    }
    case QueryType::PipelineStatistics: {
        if (size != sizeof(PipelineStatistics)) return E_INVALIDARG;
        const PipelineStatistics value{};
        std::memcpy(data, &value, sizeof value);
        return S_OK;
    }
    }
    return E_INVALIDARG;
}

HResult Context::FinishCommandList(bool, GpuCommandList** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (m_immediate) {
        Invalid("FinishCommandList on the immediate context");
        return kErrorInvalidCall;
    }
    if (!m_mapped.empty()) {
        Invalid("FinishCommandList while a subresource is mapped");
        return kErrorInvalidCall;
    }
    if (const HResult hr = m_device->BeginCreation(); FAILED(hr)) return hr;
    auto* list = new CommandList(m_device);
    list->log.swap(m_pendingLog);
    list->draws = m_pendingDraws;
    list->endedQueries.swap(m_pendingQueries);
    m_pendingDraws = 0;
    m_discardedThisList.clear();
    m_pipeline = Pipeline{};
    *out = list;
    return S_OK;
}

void Context::ExecuteCommandList(GpuCommandList* list, bool) {
    if (!m_immediate) return Invalid("ExecuteCommandList on a deferred context");
    if (list == nullptr) return Invalid("ExecuteCommandList of no list");
    auto* l = static_cast<CommandList*>(list);
    m_device->AppendLog("ExecuteCommandList " + std::to_string(l->log.size()));
    std::vector<std::string> lines = l->log;
    m_device->AppendLog(lines);
    m_device->CountDraws(l->draws);
    for (Query* q : l->endedQueries) q->tick = m_device->SubmitTick();
    m_pipeline = Pipeline{};  // the immediate context's state is cleared after a list
}

// --- swap chain -----------------------------------------------------------------------

SwapChain::SwapChain(Device* device, const SwapChainDesc& desc) : m_device(device), m_tracked(device), m_desc(desc) {}

bool SwapChain::MakeBuffers() {
    for (uint32_t i = 0; i < std::max(1u, m_desc.bufferCount); ++i) {
        TextureDesc t;
        t.width = m_desc.width;
        t.height = m_desc.height;
        t.format = m_desc.format;
        t.sampleCount = m_desc.sampleCount;
        t.bindFlags = kBindRenderTarget | kBindShaderResource;
        auto* texture = new Texture(m_device, t);
        texture->SetDebugName("BackBuffer");
        m_buffers.push_back(texture);
    }
    return true;
}

HResult SwapChain::Present(uint32_t syncInterval, uint32_t flags) {
    if (syncInterval > 4) return kErrorInvalidCall;
    m_device->CountPresent();
    m_device->AppendLog("Present " + std::to_string(syncInterval) + " " + std::to_string(flags));
    return S_OK;
}

HResult SwapChain::ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, uint32_t format, uint32_t flags) {
    // Buffers still referenced outside the swap chain make a resize fail.
    for (Texture* t : m_buffers) {
        if (t->RefCount() != 1) {
            m_device->AppendError("ResizeBuffers while a back buffer is still referenced");
            return kErrorInvalidCall;
        }
    }
    if (count != 0) m_desc.bufferCount = count;
    if (width != 0) m_desc.width = width;
    if (height != 0) m_desc.height = height;
    if (format != 0) m_desc.format = format;
    m_desc.flags = flags;
    ReleaseBuffers();
    MakeBuffers();
    m_device->AppendLog("ResizeBuffers " + std::to_string(m_desc.bufferCount) + " " + std::to_string(m_desc.width) +
                        " " + std::to_string(m_desc.height) + " " + std::to_string(m_desc.format));
    return S_OK;
}

HResult SwapChain::ResizeTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t, uint32_t) {
    m_device->AppendLog("ResizeTarget " + std::to_string(width) + " " + std::to_string(height) + " " +
                        std::to_string(format));
    return S_OK;
}

HResult SwapChain::SetFullscreenState(bool fullscreen, int32_t output) {
    if (fullscreen && !m_device->m_fullscreenAvailable) return kErrorNotCurrentlyAvailable;
    m_desc.windowed = !fullscreen;
    m_device->AppendLog("SetFullscreenState " + std::to_string(fullscreen ? 1 : 0) + " " + std::to_string(output));
    return S_OK;
}

HResult SwapChain::GetBuffer(uint32_t index, GpuTexture** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (index >= m_buffers.size()) return kErrorInvalidCall;
    m_buffers[index]->AddRef();
    *out = m_buffers[index];
    return S_OK;
}

// --- device ---------------------------------------------------------------------------

HResult Device::CreateBuffer(const BufferDesc& desc, const SubresourceData* initial, GpuBuffer** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (const HResult hr = BeginCreation(); FAILED(hr)) return hr;
    const char* refusal = nullptr;
    if (desc.byteWidth == 0) {
        refusal = "buffer of 0 bytes";
    } else if ((desc.bindFlags & kBindConstantBuffer) != 0 &&
               (desc.byteWidth % 16 != 0 || desc.byteWidth > 65536 || desc.bindFlags != kBindConstantBuffer)) {
        refusal = "constant buffer not a multiple of 16, past 64 KiB or with other bind flags";
    } else if ((desc.miscFlags & kMiscBufferStructured) != 0 &&
               (desc.structureByteStride == 0 || desc.byteWidth % desc.structureByteStride != 0)) {
        refusal = "structured buffer without a stride that divides its size";
    } else if (desc.usage == Usage::Immutable && (initial == nullptr || initial->data == nullptr)) {
        refusal = "immutable buffer without initial data";
    } else if (desc.usage == Usage::Dynamic && desc.cpuAccessFlags != kCpuAccessWrite) {
        refusal = "dynamic buffer without exactly CPU write access";
    } else if (desc.usage == Usage::Staging && desc.bindFlags != 0) {
        refusal = "staging buffer with bind flags";
    }
    if (refusal != nullptr) {
        AppendError(refusal);
        return E_INVALIDARG;
    }
    if (!StorageFits(desc.byteWidth)) {
        AppendError("buffer past the device's memory");
        return E_OUTOFMEMORY;
    }
    auto* buffer = new Buffer(this, desc);
    if (initial != nullptr && initial->data != nullptr) std::memcpy(buffer->bytes.data(), initial->data, desc.byteWidth);
    *out = buffer;
    return S_OK;
}

HResult Device::CreateTexture(const TextureDesc& desc, const SubresourceData* initial, GpuTexture** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (const HResult hr = BeginCreation(); FAILED(hr)) return hr;
    TextureDesc d = desc;
    const uint32_t largest = std::max({d.width, d.height, d.dimension == TextureDimension::Texture3D ? d.depth : 1u});
    uint32_t fullChain = 1;
    while ((largest >> fullChain) != 0) ++fullChain;
    if (d.mipLevels == 0) d.mipLevels = fullChain;
    const char* refusal = nullptr;
    if (FormatBitsPerElement(d.format) == 0) {
        refusal = "texture of an unknown format";
    } else if (d.width == 0 || d.height == 0 || d.depth == 0 || d.arraySize == 0 || d.width > 16384 ||
               d.height > 16384 || d.depth > 2048 || d.arraySize > 2048) {
        refusal = "texture size outside 1..16384 (depth and slices 1..2048)";
    } else if (d.mipLevels > fullChain) {
        refusal = "more mip levels than the size allows";
    } else if ((d.miscFlags & kMiscTextureCube) != 0 && d.arraySize % 6 != 0) {
        refusal = "cube texture whose slices are not a multiple of 6";
    } else if (d.sampleCount != 1 && d.sampleCount != 2 && d.sampleCount != 4 && d.sampleCount != 8) {
        refusal = "sample count not 1, 2, 4 or 8";
    } else if (d.sampleCount > 1 && d.mipLevels != 1) {
        refusal = "multisampled texture with mip levels";
    } else if (IsDepthFormat(d.format) && (d.bindFlags & kBindRenderTarget) != 0) {
        refusal = "depth format bound as a render target";
    } else if (d.usage == Usage::Immutable && (initial == nullptr || initial[0].data == nullptr)) {
        refusal = "immutable texture without initial data";
    }
    if (refusal != nullptr) {
        AppendError(refusal);
        return E_INVALIDARG;
    }
    if (!StorageFits(TextureBytes(d))) {
        AppendError("texture past the device's memory");
        return E_OUTOFMEMORY;
    }
    auto* texture = new Texture(this, d);
    if (initial != nullptr) {
        for (size_t i = 0; i < texture->subresources.size(); ++i) {
            if (initial[i].data == nullptr) continue;
            const uint32_t pitch = texture->RowPitch(static_cast<uint32_t>(i));
            const size_t rows = texture->subresources[i].size() / std::max(1u, pitch);
            const uint32_t sourcePitch = initial[i].rowPitch != 0 ? initial[i].rowPitch : pitch;
            for (size_t r = 0; r < rows; ++r) {
                std::memcpy(texture->subresources[i].data() + r * pitch,
                            static_cast<const uint8_t*>(initial[i].data) + r * sourcePitch, pitch);
            }
        }
    }
    *out = texture;
    return S_OK;
}

HResult Device::CreateView(ViewKind kind, GpuObject* resource, const ViewDesc* desc, GpuView** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (const HResult hr = BeginCreation(); FAILED(hr)) return hr;
    if (resource == nullptr ||
        (resource->Kind() != ObjectKind::Buffer && resource->Kind() != ObjectKind::Texture)) {
        AppendError("view of something that is not a resource");
        return E_INVALIDARG;
    }
    static constexpr uint32_t kNeededBind[] = {kBindShaderResource, kBindRenderTarget, kBindDepthStencil,
                                               kBindUnorderedAccess};
    const uint32_t bind = resource->Kind() == ObjectKind::Buffer ? static_cast<GpuBuffer*>(resource)->Desc().bindFlags
                                                                  : static_cast<GpuTexture*>(resource)->Desc().bindFlags;
    if ((bind & kNeededBind[static_cast<int>(kind)]) == 0) {
        AppendError("view of a resource without the matching bind flag");
        return E_INVALIDARG;
    }
    ViewDesc d = desc != nullptr ? *desc : ViewDesc{};
    if (resource->Kind() == ObjectKind::Texture) {
        const TextureDesc& t = static_cast<GpuTexture*>(resource)->Desc();
        if (d.format == kFormatUnknown) d.format = t.format;
        if (d.mipCount == 0) d.mipCount = t.mipLevels - std::min(d.firstMip, t.mipLevels);
        if (d.sliceCount == 0) d.sliceCount = t.arraySize - std::min(d.firstSlice, t.arraySize);
        if (d.firstMip + d.mipCount > t.mipLevels || d.firstSlice + d.sliceCount > t.arraySize ||
            FormatBitsPerElement(d.format) != FormatBitsPerElement(t.format)) {
            AppendError("view outside the texture or of a format of another size");
            return E_INVALIDARG;
        }
    }
    *out = new View(this, kind, resource, d);
    return S_OK;
}

HResult Device::CreateShader(ShaderStage stage, const void* code, size_t size, GpuShader** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (const HResult hr = BeginCreation(); FAILED(hr)) return hr;
    ShaderReflection reflection;
    std::string error;
    if (!ParseShaderBlob(code, size, &reflection, &error)) {
        AppendError("program refused: " + error);
        return E_INVALIDARG;
    }
    if (reflection.stage != stage) {
        AppendError("program of another stage");
        return E_INVALIDARG;
    }
    *out = new Shader(this, std::move(reflection));
    return S_OK;
}

HResult Device::CreateShaderWithStreamOutput(const void* code, size_t size, const StreamOutEntry* entries,
                                             uint32_t count, const uint32_t* strides, uint32_t strideCount,
                                             uint32_t rasterizedStream, GpuShader** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    const bool entriesValid =
        count <= kMaxStreamOutEntries && (count == 0 || entries != nullptr) && strideCount <= 4 &&
        (strideCount == 0 || strides != nullptr) && (rasterizedStream < 4 || rasterizedStream == kNoRasterizedStream) &&
        std::all_of(entries, entries + count, [](const StreamOutEntry& e) {
            return e.stream < 4 && e.semanticName != nullptr && e.outputSlot < 4 && e.startComponent + e.componentCount <= 4;
        });
    if (!entriesValid) {
        AppendError("stream-output declaration past its limits");
        return E_INVALIDARG;
    }
    const HResult hr = CreateShader(ShaderStage::Geometry, code, size, out);
    if (SUCCEEDED(hr)) {
        AppendLog("CreateShaderWithStreamOutput " + std::to_string(count) + " " +
            (rasterizedStream == kNoRasterizedStream ? std::string("none") : std::to_string(rasterizedStream)));
    }
    return hr;
}

HResult Device::CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* code, size_t size,
                                  GpuInputLayout** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (const HResult hr = BeginCreation(); FAILED(hr)) return hr;
    ShaderReflection reflection;
    std::string error;
    if (!ParseShaderBlob(code, size, &reflection, &error) || reflection.stage != ShaderStage::Vertex) {
        AppendError("input layout against a container that is not a vertex program");
        return E_INVALIDARG;
    }
    if (count > 32 || (count > 0 && elements == nullptr)) {
        AppendError("input layout of more than 32 elements");
        return E_INVALIDARG;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (elements[i].semanticName == nullptr || elements[i].inputSlot > 31 ||
            FormatBitsPerElement(elements[i].format) == 0) {
            AppendError("input element without a name, past slot 31 or of an unknown format");
            return E_INVALIDARG;
        }
    }
    // Every input the program reads must be fed by an element of the same semantic.
    for (const SignatureElement& in : reflection.inputs) {
        if (in.semantic.rfind("SV_", 0) == 0) continue;
        const bool fed = std::any_of(elements, elements + count, [&](const InputElementDesc& e) {
            return in.semanticIndex == e.semanticIndex && in.semantic.size() == std::strlen(e.semanticName) &&
                   std::equal(in.semantic.begin(), in.semantic.end(), e.semanticName, [](char a, char b) {
                       return (a | 0x20) == (b | 0x20);
                   });
        });
        if (!fed) {
            AppendError("input layout does not feed " + in.semantic + std::to_string(in.semanticIndex));
            return E_INVALIDARG;
        }
    }
    auto* layout = new InputLayout(this);
    layout->elements.assign(elements, elements + count);
    *out = layout;
    return S_OK;
}

HResult Device::CreateQuery(QueryType type, GpuQuery** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (const HResult hr = BeginCreation(); FAILED(hr)) return hr;
    if (static_cast<uint32_t>(type) > static_cast<uint32_t>(QueryType::PipelineStatistics)) return E_INVALIDARG;
    *out = new Query(this, type);
    return S_OK;
}

HResult Device::CreateDeferredContext(IGpuContext** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (const HResult hr = BeginCreation(); FAILED(hr)) return hr;
    *out = new Context(this, false);
    return S_OK;
}

HResult Device::CreateSwapChain(const SwapChainDesc& desc, IGpuSwapChain** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (const HResult hr = BeginCreation(); FAILED(hr)) return hr;
    if (desc.width == 0 || desc.height == 0 || FormatBitsPerElement(desc.format) == 0) {
        AppendError("swap chain of no size or an unknown format");
        return E_INVALIDARG;
    }
    if (!desc.windowed && !m_fullscreenAvailable) return kErrorNotCurrentlyAvailable;
    auto* chain = new SwapChain(this, desc);
    chain->MakeBuffers();
    *out = chain;
    return S_OK;
}

HResult Device::GetDisplayModeList(uint32_t format, uint32_t* count, DisplayModeDesc* modes) {
    if (count == nullptr) return E_INVALIDARG;
    if (m_lost) return kErrorDeviceRemoved;
    if (FAILED(m_modeAnswer)) return m_modeAnswer;
    std::vector<DisplayModeDesc> matching;
    for (const DisplayModeDesc& m : m_modes) {
        if (m.format == format) matching.push_back(m);
    }
    if (modes == nullptr) {
        *count = static_cast<uint32_t>(matching.size());
        return S_OK;
    }
    const uint32_t written = std::min<uint32_t>(*count, static_cast<uint32_t>(matching.size()));
    std::copy_n(matching.begin(), written, modes);
    *count = written;
    return written < matching.size() ? kErrorMoreData : S_OK;
}

HResult Device::CheckFormatSupport(uint32_t format, uint32_t* support) {
    if (support == nullptr) return E_INVALIDARG;
    *support = 0;
    if (FormatBitsPerElement(format) == 0) return E_FAIL;
    uint32_t bits = kFormatSupportTexture2D | kFormatSupportTexture3D | kFormatSupportTextureCube;
    if (IsDepthFormat(format)) {
        bits = kFormatSupportTexture2D | kFormatSupportDepthStencil;
    } else if (!IsBlockCompressed(format)) {
        bits |= kFormatSupportRenderTarget | kFormatSupportBuffer;
    }
    *support = bits;
    return S_OK;
}

HResult Device::CheckMultisampleQualityLevels(uint32_t format, uint32_t samples, uint32_t* levels) {
    if (levels == nullptr) return E_INVALIDARG;
    *levels = 0;
    if (FormatBitsPerElement(format) == 0 || IsBlockCompressed(format)) return S_OK;
    if (samples == 1) {
        *levels = 1;
    } else if (samples == 2 || samples == 4 || samples == 8) {
        *levels = 4;
    }
    return S_OK;
}

} // namespace null_gpu_detail

NullGpuDevice* NullGpuDevice::Create() { return new null_gpu_detail::Device(); }

std::vector<uint8_t>* NullGpuDevice::Bytes(GpuObject* resource, uint32_t subresource) {
    if (resource == nullptr) return nullptr;
    if (resource->Kind() == ObjectKind::Buffer) {
        return subresource == 0 ? &static_cast<null_gpu_detail::Buffer*>(resource)->bytes : nullptr;
    }
    if (resource->Kind() == ObjectKind::Texture) {
        auto* texture = static_cast<null_gpu_detail::Texture*>(resource);
        return subresource < texture->subresources.size() ? &texture->subresources[subresource] : nullptr;
    }
    return nullptr;
}

const std::vector<InputElementDesc>* NullGpuDevice::LayoutElements(GpuInputLayout* layout) {
    return layout != nullptr ? &static_cast<null_gpu_detail::InputLayout*>(layout)->elements : nullptr;
}

const ShaderReflection* NullGpuDevice::Reflection(GpuShader* shader) {
    return shader != nullptr ? &static_cast<null_gpu_detail::Shader*>(shader)->reflection : nullptr;
}

} // namespace platform::gpu

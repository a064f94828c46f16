// The OpenGL backend's lifetime: a device made and destroyed many times in a row ends its
// GL thread each time and never waits on a thread that ended; objects released after their
// device still delete their GL names on a live thread, which ends with the last of them; and
// the last reference dropped by queued work on the GL thread itself ends that thread too.
// A desktop device presents into the window its swap chain names (on SDL's offscreen video
// driver, so no display is needed). Skipped, with the reason, where no GL 4.5 context can
// be made.

#include "platform/gpu/gl_gpu_device.h"
#include "platform/gpu/shader_blob.h"
#include "platform/window/window_system.h"
#include "tests/platform/gpu/offscreen_desktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace gl_gpu_device_test {

namespace {

using namespace platform::gpu;

/// Threads of this process named "GpuGlThread".
int GlThreadCount() {
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "GpuGlThread") ++count;
    }
    return count;
}

/// Waits (at most ten seconds) until `count` GL threads are left; answers the last count.
int WaitForGlThreads(int count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int now = GlThreadCount();
    while (now != count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        now = GlThreadCount();
    }
    return now;
}

class GlGpuDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!GlHeadlessAvailable(&why)) GTEST_SKIP() << "no headless GL 4.5 context: " << why;
        baseline = GlThreadCount();
    }
    /// A device, a render-target texture of `size` squared and its target view.
    void Make(uint32_t size) {
        std::string error;
        device = CreateGlGpuDevice({}, &error);
        ASSERT_NE(device, nullptr) << error;
        TextureDesc desc;
        desc.width = desc.height = size;
        desc.format = kFormatR8G8B8A8Unorm;
        desc.bindFlags = kBindRenderTarget;
        ASSERT_EQ(device->CreateTexture(desc, nullptr, &texture), platform::S_OK);
        ASSERT_EQ(device->CreateView(ViewKind::RenderTarget, texture, nullptr, &view), platform::S_OK);
        device->GetImmediateContext(&immediate);
    }
    /// The first texel of the texture after the queued work (a copy to staging and a read).
    uint32_t FirstTexel() {
        TextureDesc desc = texture->Desc();
        desc.usage = Usage::Staging;
        desc.bindFlags = 0;
        desc.cpuAccessFlags = kCpuAccessRead;
        GpuTexture* staging = nullptr;
        EXPECT_EQ(device->CreateTexture(desc, nullptr, &staging), platform::S_OK);
        if (staging == nullptr) return 0;
        immediate->CopyResource(staging, texture);
        MappedSubresource mapped;
        uint32_t texel = 0;
        if (platform::SUCCEEDED(immediate->Map(staging, 0, MapType::Read, 0, &mapped))) {
            texel = *static_cast<const uint32_t*>(mapped.data);
            immediate->Unmap(staging, 0);
        }
        staging->Release();
        return texel;
    }
    /// A program of one stage from GLSL 4.50 text.
    GpuShader* Program(ShaderStage stage, const std::string& glsl) {
        ShaderReflection reflection;
        reflection.stage = stage;
        reflection.code.assign(glsl.begin(), glsl.end());
        const std::vector<uint8_t> blob = WriteShaderBlob(reflection);
        GpuShader* shader = nullptr;
        EXPECT_EQ(device->CreateShader(stage, blob.data(), blob.size(), &shader), platform::S_OK);
        return shader;
    }
    /// Releases the context, the view, the texture and the device; answers the device's count.
    uint32_t ReleaseAll() {
        SafeRelease(immediate);
        SafeRelease(view);
        SafeRelease(texture);
        const uint32_t count = device->Release();
        device = nullptr;
        return count;
    }
    int baseline = 0;
    IGpuDevice* device = nullptr;
    GpuTexture* texture = nullptr;
    GpuView* view = nullptr;
    IGpuContext* immediate = nullptr;
};

TEST_F(GlGpuDeviceTest, ADeviceMadeAndDestroyedRepeatedlyEndsItsThreadEachTime) {
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        Make(32);
        EXPECT_EQ(GlThreadCount(), baseline + 1);
        const float colour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        immediate->ClearRenderTargetView(view, colour);
        EXPECT_EQ(FirstTexel(), 0xFF0000FFu);
        EXPECT_EQ(ReleaseAll(), 0u);
        EXPECT_EQ(GlThreadCount(), baseline);
    }
}

TEST_F(GlGpuDeviceTest, ObjectsReleasedAfterTheirDeviceKeepTheThreadUntilTheLastOfThem) {
    Make(16);
    SafeRelease(immediate);
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;
    EXPECT_EQ(GlThreadCount(), baseline + 1);  // the view and the texture still have GL names
    SafeRelease(view);
    EXPECT_EQ(GlThreadCount(), baseline + 1);
    SafeRelease(texture);
    EXPECT_EQ(GlThreadCount(), baseline);
}

TEST_F(GlGpuDeviceTest, TheLastReferenceDroppedByQueuedWorkEndsTheThreadAndANewDeviceWorks) {
    // Queued clears hold the view; released here at once, its last reference (and with it
    // the device's thread) usually goes on the GL thread itself.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Make(512);
        const float colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        for (int i = 0; i < 64; ++i) immediate->ClearRenderTargetView(view, colour);
        EXPECT_EQ(ReleaseAll(), 0u);
        EXPECT_EQ(WaitForGlThreads(baseline), baseline);
    }
    Make(8);
    const float colour[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    immediate->ClearRenderTargetView(view, colour);
    EXPECT_EQ(FirstTexel(), 0xFFFF0000u);
    EXPECT_EQ(ReleaseAll(), 0u);
}

// A full-target triangle at depth 0.6 over a depth target cleared to 0.5 with the test
// "less": it shows only where its bias pulls it in front.
constexpr const char* kDepthVertexProgram = R"(#version 450
out gl_PerVertex { vec4 gl_Position; };
void main() {
    gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1), 0.6, 1.0);
}
)";
constexpr const char* kRedPixelProgram = R"(#version 450
layout(location = 0) out vec4 colour;
void main() { colour = vec4(1.0, 0.0, 0.0, 1.0); }
)";

TEST_F(GlGpuDeviceTest, TheDepthBiasIsClampedWhereTheStateAsksForIt) {
    Make(16);
    TextureDesc depthDesc = texture->Desc();
    depthDesc.format = kFormatD24UnormS8Uint;
    depthDesc.bindFlags = kBindDepthStencil;
    GpuTexture* depthTexture = nullptr;
    GpuView* depth = nullptr;
    ASSERT_EQ(device->CreateTexture(depthDesc, nullptr, &depthTexture), platform::S_OK);
    ASSERT_EQ(device->CreateView(ViewKind::DepthStencil, depthTexture, nullptr, &depth), platform::S_OK);
    GpuShader* vertex = Program(ShaderStage::Vertex, kDepthVertexProgram);
    GpuShader* pixel = Program(ShaderStage::Pixel, kRedPixelProgram);
    DepthStencilDesc less;
    GpuStateObject* depthState = nullptr;
    ASSERT_EQ(device->CreateDepthStencilState(less, &depthState), platform::S_OK);
    const Viewport viewport{0, 0, 16, 16, 0, 1};

    struct Case {
        int32_t bias;  // in smallest depth steps (2^-24 here): -4000000 is about -0.24
        float clamp;
        bool shows;
    };
    const Case cases[] = {{-4000000, 0.0f, true}, {-4000000, -0.05f, false}, {-4000000, -0.2f, true}, {0, -0.05f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clamp);
        RasterizerDesc rasterizer;
        rasterizer.cullMode = 1;
        rasterizer.depthBias = c.bias;
        rasterizer.depthBiasClamp = c.clamp;
        GpuStateObject* state = nullptr;
        ASSERT_EQ(device->CreateRasterizerState(rasterizer, &state), platform::S_OK);
        const float black[4] = {0, 0, 0, 1};
        immediate->ClearRenderTargetView(view, black);
        immediate->ClearDepthStencilView(depth, 1, 0.5f, 0);
        immediate->SetRenderTargets(1, &view, depth, 0, 0, nullptr);
        immediate->SetViewports(1, &viewport);
        immediate->SetShader(ShaderStage::Vertex, vertex);
        immediate->SetShader(ShaderStage::Pixel, pixel);
        immediate->SetPrimitiveTopology(4);
        immediate->SetRasterizerState(state);
        immediate->SetDepthStencilState(depthState, 0);
        immediate->Draw(3, 0);
        EXPECT_EQ(FirstTexel(), c.shows ? 0xFF0000FFu : 0xFF000000u);
        immediate->SetRasterizerState(nullptr);
        state->Release();
    }
    immediate->SetRenderTargets(0, nullptr, nullptr, 0, 0, nullptr);
    immediate->SetShader(ShaderStage::Vertex, nullptr);
    immediate->SetShader(ShaderStage::Pixel, nullptr);
    immediate->SetDepthStencilState(nullptr, 0);
    for (GpuObject* object : std::initializer_list<GpuObject*>{depthState, pixel, vertex, depth, depthTexture}) object->Release();
    EXPECT_EQ(ReleaseAll(), 0u);
}

TEST_F(GlGpuDeviceTest, AComputeProgramWritesThroughTextureAndBufferUnorderedAccessViews) {
    Make(16);
    // The texture of Make is a render target; this one takes unordered access.
    TextureDesc imageDesc = texture->Desc();
    imageDesc.bindFlags = kBindUnorderedAccess | kBindShaderResource;
    GpuTexture* image = nullptr;
    GpuView* imageView = nullptr;
    ASSERT_EQ(device->CreateTexture(imageDesc, nullptr, &image), platform::S_OK);
    ASSERT_EQ(device->CreateView(ViewKind::UnorderedAccess, image, nullptr, &imageView), platform::S_OK);
    BufferDesc countsDesc;
    countsDesc.byteWidth = 16;
    countsDesc.bindFlags = kBindUnorderedAccess;
    countsDesc.miscFlags = kMiscBufferAllowRawViews;
    const uint32_t zero[4] = {0, 0, 0, 0};
    const SubresourceData initial{zero, 16, 16};
    GpuBuffer* counts = nullptr;
    GpuView* countsView = nullptr;
    ASSERT_EQ(device->CreateBuffer(countsDesc, &initial, &counts), platform::S_OK);
    ViewDesc raw;
    raw.flags = 1;
    raw.elementCount = 4;
    ASSERT_EQ(device->CreateView(ViewKind::UnorderedAccess, counts, &raw, &countsView), platform::S_OK);
    GpuShader* compute = Program(ShaderStage::Compute, R"(#version 450
layout(local_size_x = 4, local_size_y = 4) in;
layout(binding = 0, rgba8) uniform writeonly image2D target;
layout(std430, binding = 1) buffer Counts { uint values[]; };
void main() {
    imageStore(target, ivec2(gl_GlobalInvocationID.xy), vec4(0.0, 1.0, 0.0, 1.0));
    atomicAdd(values[1], 1u);
}
)");
    ASSERT_NE(compute, nullptr);
    GpuView* slots[2] = {imageView, countsView};
    immediate->SetComputeUnorderedAccessViews(0, 2, slots);
    immediate->SetShader(ShaderStage::Compute, compute);
    immediate->Dispatch(4, 4, 1);
    GpuView* none[2] = {nullptr, nullptr};
    immediate->SetComputeUnorderedAccessViews(0, 2, none);
    immediate->SetShader(ShaderStage::Compute, nullptr);

    std::swap(texture, image);  // FirstTexel reads `texture`
    EXPECT_EQ(FirstTexel(), 0xFF00FF00u);
    std::swap(texture, image);
    BufferDesc stagingDesc = countsDesc;
    stagingDesc.usage = Usage::Staging;
    stagingDesc.bindFlags = 0;
    stagingDesc.miscFlags = 0;
    stagingDesc.cpuAccessFlags = kCpuAccessRead;
    GpuBuffer* staging = nullptr;
    ASSERT_EQ(device->CreateBuffer(stagingDesc, nullptr, &staging), platform::S_OK);
    immediate->CopyResource(staging, counts);
    MappedSubresource mapped;
    ASSERT_EQ(immediate->Map(staging, 0, MapType::Read, 0, &mapped), platform::S_OK);
    const auto* values = static_cast<const uint32_t*>(mapped.data);
    EXPECT_EQ(values[0], 0u);
    EXPECT_EQ(values[1], 16u * 16u);  // one per invocation
    immediate->Unmap(staging, 0);
    for (GpuObject* object : std::initializer_list<GpuObject*>{staging, compute, countsView, counts, imageView, image}) object->Release();
    EXPECT_EQ(ReleaseAll(), 0u);
}

/// A buffer of 32-bit values with an initial content.
GpuBuffer* ValuesBuffer(IGpuDevice* device, const std::vector<uint32_t>& values, uint32_t bindFlags, uint32_t miscFlags,
                        uint32_t stride) {
    BufferDesc desc;
    desc.byteWidth = static_cast<uint32_t>(values.size() * 4);
    desc.bindFlags = bindFlags;
    desc.miscFlags = miscFlags;
    desc.structureByteStride = stride;
    const SubresourceData initial{values.data(), desc.byteWidth, desc.byteWidth};
    GpuBuffer* buffer = nullptr;
    EXPECT_EQ(device->CreateBuffer(desc, &initial, &buffer), platform::S_OK);
    return buffer;
}

/// The 32-bit values of a buffer, read through a staging copy.
std::vector<uint32_t> ReadValues(IGpuDevice* device, IGpuContext* immediate, GpuBuffer* buffer) {
    BufferDesc desc = buffer->Desc();
    desc.usage = Usage::Staging;
    desc.bindFlags = 0;
    desc.miscFlags = 0;
    desc.structureByteStride = 0;
    desc.cpuAccessFlags = kCpuAccessRead;
    GpuBuffer* staging = nullptr;
    EXPECT_EQ(device->CreateBuffer(desc, nullptr, &staging), platform::S_OK);
    if (staging == nullptr) return {};
    immediate->CopyResource(staging, buffer);
    MappedSubresource mapped;
    std::vector<uint32_t> values;
    if (immediate->Map(staging, 0, MapType::Read, 0, &mapped) == platform::S_OK) {
        const auto* first = static_cast<const uint32_t*>(mapped.data);
        values.assign(first, first + desc.byteWidth / 4);
        immediate->Unmap(staging, 0);
    }
    staging->Release();
    return values;
}

TEST_F(GlGpuDeviceTest, BufferShaderResourceViewsReadStructuredRawAndTypedElementsOfTheirRange) {
    Make(4);
    // Compute t0 (structured, two-value elements from element 2), t1 (raw), t2 (typed R32_UINT
    // from element 4) of the compute stage; the answers go to a raw unordered-access buffer.
    GpuBuffer* structured = ValuesBuffer(device, {1, 2, 3, 4, 5, 6, 7, 8}, kBindShaderResource, kMiscBufferStructured, 8);
    GpuBuffer* raw = ValuesBuffer(device, {7, 8}, kBindShaderResource, kMiscBufferAllowRawViews, 0);
    GpuBuffer* typed = ValuesBuffer(device, {0, 0, 0, 0, 9, 10, 11, 12}, kBindShaderResource, 0, 0);
    GpuBuffer* answers = ValuesBuffer(device, std::vector<uint32_t>(6, 0), kBindUnorderedAccess, kMiscBufferAllowRawViews, 0);
    ViewDesc fromThird;
    fromThird.firstElement = 2;
    ViewDesc rawDesc;
    rawDesc.flags = 1;
    ViewDesc typedDesc;
    typedDesc.format = kFormatR32Uint;
    typedDesc.firstElement = 4;
    typedDesc.elementCount = 2;
    GpuView* views[3] = {};
    GpuView* answersView = nullptr;
    ASSERT_EQ(device->CreateView(ViewKind::ShaderResource, structured, &fromThird, &views[0]), platform::S_OK);
    ASSERT_EQ(device->CreateView(ViewKind::ShaderResource, raw, &rawDesc, &views[1]), platform::S_OK);
    ASSERT_EQ(device->CreateView(ViewKind::ShaderResource, typed, &typedDesc, &views[2]), platform::S_OK);
    ASSERT_EQ(device->CreateView(ViewKind::UnorderedAccess, answers, &rawDesc, &answersView), platform::S_OK);
    // Views past the buffer's end, and views starting where the GL cannot bind a range
    // (byte 8), are refused.
    GpuView* refused = nullptr;
    ViewDesc past = typedDesc;
    past.firstElement = 7;
    EXPECT_EQ(device->CreateView(ViewKind::ShaderResource, typed, &past, &refused), platform::E_INVALIDARG);
    ViewDesc pastStructured;
    pastStructured.firstElement = 4;
    EXPECT_EQ(device->CreateView(ViewKind::ShaderResource, structured, &pastStructured, &refused), platform::E_INVALIDARG);
    ViewDesc misaligned;
    misaligned.firstElement = 1;
    EXPECT_EQ(device->CreateView(ViewKind::ShaderResource, structured, &misaligned, &refused), platform::E_INVALIDARG);
    EXPECT_EQ(refused, nullptr);

    // Bindings by the fixed table: storage 8 + 5 * 12 + t, buffer texture unit 5 * 16 + t.
    GpuShader* compute = Program(ShaderStage::Compute, R"(#version 450
layout(local_size_x = 1) in;
struct Pair { uint a; uint b; };
layout(std430, binding = 68) readonly buffer Structured { Pair pairs[]; };
layout(std430, binding = 69) readonly buffer Raw { uint words[]; };
layout(binding = 82) uniform usamplerBuffer typed;
layout(std430, binding = 0) buffer Answers { uint answers[]; };
void main() {
    answers[0] = pairs[0].a;
    answers[1] = uint(pairs.length());
    answers[2] = words[1];
    answers[3] = texelFetch(typed, 0).r;
    answers[4] = texelFetch(typed, 1).r;
    answers[5] = uint(textureSize(typed));
}
)");
    ASSERT_NE(compute, nullptr);
    immediate->SetShaderResources(ShaderStage::Compute, 0, 3, views);
    immediate->SetComputeUnorderedAccessViews(0, 1, &answersView);
    immediate->SetShader(ShaderStage::Compute, compute);
    immediate->Dispatch(1, 1, 1);
    EXPECT_EQ(ReadValues(device, immediate, answers), (std::vector<uint32_t>{5, 2, 8, 9, 10, 2}));

    // A texture put in a slot that held a structured buffer unbinds the buffer: the
    // program's storage block then reads nothing.
    GpuView* textureView = nullptr;
    ASSERT_EQ(device->CreateView(ViewKind::ShaderResource, texture, nullptr, &textureView), platform::S_OK);
    immediate->SetShaderResources(ShaderStage::Compute, 0, 1, &textureView);
    immediate->Dispatch(1, 1, 1);
    EXPECT_EQ(ReadValues(device, immediate, answers)[1], 0u);

    // Structured buffers are bound from t0 to t11 only: t12 is left out (with one line), so
    // nothing is bound past the table and the GL reports no error.
    immediate->SetShaderResources(ShaderStage::Compute, 12, 1, &views[0]);
    EXPECT_EQ(ReadValues(device, immediate, answers).size(), 6u);
    GpuView* none[3] = {};
    immediate->SetShaderResources(ShaderStage::Compute, 12, 1, none);
    immediate->SetShaderResources(ShaderStage::Compute, 0, 3, none);
    immediate->SetComputeUnorderedAccessViews(0, 1, none);
    immediate->SetShader(ShaderStage::Compute, nullptr);
    for (GpuObject* object : std::initializer_list<GpuObject*>{textureView, compute, answersView, views[0], views[1], views[2],
                                                                 answers, typed, raw, structured}) {
        object->Release();
    }
    EXPECT_EQ(ReleaseAll(), 0u);
}

/// Polls a query until it answers (at most 1000 times).
template <class T>
platform::HResult WaitForData(IGpuContext* immediate, GpuQuery* query, T* data) {
    platform::HResult hr = platform::S_FALSE;
    for (int attempt = 0; attempt < 1000 && hr == platform::S_FALSE; ++attempt) {
        hr = immediate->GetData(query, data, sizeof *data, 0);
    }
    return hr;
}

// Points at x = the vertex number; the geometry program emits two vertices per point
// (y 0 and 1) with a colour whose x is 10 + the point's x.
constexpr const char* kPointVertexProgram = R"(#version 450
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(float(gl_VertexID), 0.0, 0.0, 1.0); }
)";
constexpr const char* kTwoVertexGeometryProgram = R"(// program: two vertices
#version 450
layout(points) in;
layout(points, max_vertices = 2) out;
in gl_PerVertex { vec4 gl_Position; } gl_in[];
out gl_PerVertex { vec4 gl_Position; };
layout(location = 1) out vec4 colour;
void main() {
    for (int i = 0; i < 2; ++i) {
        gl_Position = gl_in[0].gl_Position + vec4(0.0, float(i), 0.0, 0.0);
        colour = vec4(10.0 + gl_in[0].gl_Position.x, 20.0, 30.0, 40.0);
        EmitVertex();
    }
}
)";

TEST_F(GlGpuDeviceTest, StreamOutputCapturesTheDeclaredComponentsAndDrawAutoDrawsWhatWasCaptured) {
    Make(4);
    ShaderReflection reflection;
    reflection.stage = ShaderStage::Geometry;
    reflection.outputs = {{"SV_Position", 0, 0, 3, 0xF}, {"COLOR", 0, 1, 3, 0xF}};
    const std::string glsl = kTwoVertexGeometryProgram;
    reflection.code.assign(glsl.begin(), glsl.end());
    const std::vector<uint8_t> blob = WriteShaderBlob(reflection);
    // Per vertex: position xy, one float left as it was, colour yz, padding to 24 bytes.
    const StreamOutEntry entries[] = {{0, "SV_Position", 0, 0, 2, 0}, {0, nullptr, 0, 0, 1, 0}, {0, "COLOR", 0, 1, 2, 0}};
    const uint32_t stride = 24;
    GpuShader* geometry = nullptr;
    ASSERT_EQ(device->CreateShaderWithStreamOutput(blob.data(), blob.size(), entries, 3, &stride, 1, kNoRasterizedStream,
                                                   &geometry),
              platform::S_OK);
    // What the GL cannot capture is refused: an output the program lacks, a rasterized
    // stream other than 0, a program of another stage.
    GpuShader* refused = nullptr;
    const StreamOutEntry normal{0, "NORMAL", 0, 0, 3, 0};
    EXPECT_EQ(device->CreateShaderWithStreamOutput(blob.data(), blob.size(), &normal, 1, &stride, 1, 0, &refused),
              platform::E_INVALIDARG);
    EXPECT_EQ(device->CreateShaderWithStreamOutput(blob.data(), blob.size(), entries, 3, &stride, 1, 1, &refused),
              platform::E_INVALIDARG);
    reflection.stage = ShaderStage::Vertex;
    const std::vector<uint8_t> vertexBlob = WriteShaderBlob(reflection);
    EXPECT_EQ(device->CreateShaderWithStreamOutput(vertexBlob.data(), vertexBlob.size(), entries, 3, &stride, 1, 0, &refused),
              platform::E_INVALIDARG);
    EXPECT_EQ(refused, nullptr);

    const float sentinel = -1.0f;
    std::vector<uint32_t> fill(12 * 6, 0);
    for (uint32_t& word : fill) std::memcpy(&word, &sentinel, 4);
    GpuBuffer* captured = ValuesBuffer(device, fill, kBindStreamOutput | kBindVertexBuffer, 0, 0);
    GpuShader* vertex = Program(ShaderStage::Vertex, kPointVertexProgram);
    immediate->SetShader(ShaderStage::Vertex, vertex);
    immediate->SetShader(ShaderStage::Geometry, geometry);
    immediate->SetPrimitiveTopology(1);  // points
    const uint32_t offset = 0;
    immediate->SetStreamOutTargets(1, &captured, &offset);
    immediate->Draw(2, 0);
    immediate->Draw(1, 2);  // the capture goes on after the first draw's vertices
    immediate->SetStreamOutTargets(0, nullptr, nullptr);
    immediate->SetShader(ShaderStage::Geometry, nullptr);

    const std::vector<uint32_t> words = ReadValues(device, immediate, captured);
    ASSERT_EQ(words.size(), fill.size());
    std::vector<float> values(words.size());
    std::memcpy(values.data(), words.data(), words.size() * 4);
    for (uint32_t v = 0; v < 6; ++v) {
        SCOPED_TRACE(v);
        const float* vertexValues = &values[v * 6];
        const float point = static_cast<float>(v / 2);
        EXPECT_EQ(vertexValues[0], point);
        EXPECT_EQ(vertexValues[1], static_cast<float>(v % 2));
        EXPECT_EQ(vertexValues[2], sentinel);  // the gap
        EXPECT_EQ(vertexValues[3], 20.0f);
        EXPECT_EQ(vertexValues[4], 30.0f);
        EXPECT_EQ(vertexValues[5], sentinel);  // the padding
    }
    EXPECT_EQ(values[6 * 6], sentinel);  // nothing past the six vertices

    // DrawAuto draws the six captured vertices from vertex buffer 0: a vertex program
    // counts them.
    GpuBuffer* counter = ValuesBuffer(device, {0}, kBindUnorderedAccess, kMiscBufferAllowRawViews, 0);
    GpuView* counterView = nullptr;
    ViewDesc rawDesc;
    rawDesc.flags = 1;
    ASSERT_EQ(device->CreateView(ViewKind::UnorderedAccess, counter, &rawDesc, &counterView), platform::S_OK);
    GpuShader* counting = Program(ShaderStage::Vertex, R"(#version 450
layout(std430, binding = 0) buffer Count { uint vertices; };
out gl_PerVertex { vec4 gl_Position; };
void main() {
    atomicAdd(vertices, 1u);
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
)");
    immediate->SetShader(ShaderStage::Vertex, counting);
    immediate->SetRenderTargets(0, nullptr, nullptr, 0, 1, &counterView);
    immediate->SetVertexBuffers(0, 1, &captured, &stride, &offset);
    immediate->DrawAuto();
    EXPECT_EQ(ReadValues(device, immediate, counter), std::vector<uint32_t>{6});

    GpuBuffer* noBuffer = nullptr;
    const uint32_t zero = 0;
    immediate->SetVertexBuffers(0, 1, &noBuffer, &zero, &zero);
    immediate->SetShader(ShaderStage::Vertex, nullptr);
    GpuView* noView = nullptr;
    immediate->SetRenderTargets(0, nullptr, nullptr, 0, 1, &noView);
    for (GpuObject* object : std::initializer_list<GpuObject*>{counting, counterView, counter, vertex, captured, geometry}) {
        object->Release();
    }
    EXPECT_EQ(ReleaseAll(), 0u);
}

TEST_F(GlGpuDeviceTest, PipelineStatisticsCountTheDrawsAndDispatchesBetweenBeginAndEnd) {
    Make(16);
    GpuShader* vertex = Program(ShaderStage::Vertex, kDepthVertexProgram);
    GpuShader* pixel = Program(ShaderStage::Pixel, kRedPixelProgram);
    GpuShader* compute = Program(ShaderStage::Compute, "#version 450\nlayout(local_size_x = 4, local_size_y = 2) in;\nvoid main() {}\n");
    GpuQuery* query = nullptr;
    ASSERT_EQ(device->CreateQuery(QueryType::PipelineStatistics, &query), platform::S_OK);
    RasterizerDesc noCull;
    noCull.cullMode = 1;
    GpuStateObject* rasterizer = nullptr;
    ASSERT_EQ(device->CreateRasterizerState(noCull, &rasterizer), platform::S_OK);
    const Viewport viewport{0, 0, 16, 16, 0, 1};

    immediate->SetRenderTargets(1, &view, nullptr, 0, 0, nullptr);
    immediate->SetViewports(1, &viewport);
    immediate->SetRasterizerState(rasterizer);
    immediate->SetShader(ShaderStage::Vertex, vertex);
    immediate->SetShader(ShaderStage::Pixel, pixel);
    immediate->SetPrimitiveTopology(4);
    immediate->Draw(3, 0);  // before Begin: not counted
    immediate->Begin(query);
    immediate->Draw(3, 0);  // the triangle covers the whole 16x16 target
    immediate->SetShader(ShaderStage::Compute, compute);
    immediate->Dispatch(3, 1, 1);
    immediate->End(query);

    PipelineStatistics counts;
    ASSERT_EQ(WaitForData(immediate, query, &counts), platform::S_OK);
    EXPECT_EQ(counts.iaVertices, 3u);
    EXPECT_EQ(counts.iaPrimitives, 1u);
    EXPECT_GE(counts.vsInvocations, 3u);
    EXPECT_GE(counts.psInvocations, 16u * 16u);
    EXPECT_EQ(counts.csInvocations, 3u * 8u);
    EXPECT_EQ(counts.gsInvocations, 0u);

    immediate->SetRenderTargets(0, nullptr, nullptr, 0, 0, nullptr);
    immediate->SetRasterizerState(nullptr);
    for (ShaderStage stage : {ShaderStage::Vertex, ShaderStage::Pixel, ShaderStage::Compute}) immediate->SetShader(stage, nullptr);
    for (GpuObject* object : std::initializer_list<GpuObject*>{rasterizer, query, compute, pixel, vertex}) object->Release();
    EXPECT_EQ(ReleaseAll(), 0u);
}

TEST_F(GlGpuDeviceTest, AHeadlessDeviceListsTheCommonModesOfA1080pScreenSmallestFirst) {
    Make(4);
    uint32_t count = 0;
    ASSERT_EQ(device->GetDisplayModeList(kFormatB8G8R8A8UnormSrgb, &count, nullptr), platform::S_OK);
    ASSERT_EQ(count, 8u);
    std::vector<DisplayModeDesc> modes(count);
    ASSERT_EQ(device->GetDisplayModeList(kFormatB8G8R8A8UnormSrgb, &count, modes.data()), platform::S_OK);
    EXPECT_EQ(modes.front(), (DisplayModeDesc{640, 480, 60, 1, kFormatB8G8R8A8UnormSrgb, 0, 0}));
    EXPECT_EQ(modes.back(), (DisplayModeDesc{1920, 1080, 60, 1, kFormatB8G8R8A8UnormSrgb, 0, 0}));
    // A short array takes what fits and says there was more; a format the screen cannot
    // show has no modes.
    uint32_t two = 2;
    EXPECT_EQ(device->GetDisplayModeList(kFormatR8G8B8A8Unorm, &two, modes.data()), kErrorMoreData);
    EXPECT_EQ(two, 2u);
    EXPECT_EQ(modes[1].width, 800u);
    EXPECT_EQ(device->GetDisplayModeList(kFormatR32Float, &count, nullptr), platform::S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(device->GetDisplayModeList(kFormatR8G8B8A8Unorm, nullptr, nullptr), platform::E_INVALIDARG);
    uint32_t numerator = 0, denominator = 0;
    EXPECT_EQ(device->FindClosestRefreshRate(1280, 720, kFormatR8G8B8A8Unorm, &numerator, &denominator), platform::S_OK);
    EXPECT_EQ(numerator * 1000 / denominator, 60000u);
    EXPECT_EQ(ReleaseAll(), 0u);
}

TEST(GlGpuDeviceDesktop, ASwapChainPresentsIntoTheWindowItNamesAndQuietlyWhenItIsGone) {
    std::string why;
    if (!GlHeadlessAvailable(&why)) GTEST_SKIP() << "no GL 4.5 context: " << why;
    test::OffscreenDesktop desktop;
    if (desktop.windows == nullptr) GTEST_SKIP() << "SDL's offscreen video driver did not start";
    platform::IWindowSystem* windows = desktop.windows.get();
    ASSERT_TRUE(windows->RegisterClass({u"GLTEST", nullptr, 0}));
    const platform::WindowHandle window =
        windows->CreateWindow(0, u"GLTEST", u"gl test", platform::WS_VISIBLE | platform::WS_CAPTION, 0, 0, 64, 48);
    ASSERT_NE(window, nullptr);
    std::string error;
    IGpuDevice* device = CreateGlGpuDevice({.desktop = true}, &error);
    if (device == nullptr) {
        windows->DestroyWindow(window);
        GTEST_SKIP() << "no GL 4.5 context on SDL's offscreen driver: " << error;
    }
    // The display's modes come from the window layer's display, smallest first.
    uint32_t modeCount = 0;
    ASSERT_EQ(device->GetDisplayModeList(kFormatB8G8R8A8Unorm, &modeCount, nullptr), platform::S_OK);
    std::vector<DisplayModeDesc> modes(modeCount);
    ASSERT_EQ(device->GetDisplayModeList(kFormatB8G8R8A8Unorm, &modeCount, modes.data()), platform::S_OK);
    for (uint32_t i = 1; i < modeCount; ++i) {
        EXPECT_LE(modes[i - 1].width * 100000ull + modes[i - 1].height, modes[i].width * 100000ull + modes[i].height);
    }
    for (const DisplayModeDesc& mode : modes) EXPECT_EQ(mode.format, kFormatB8G8R8A8Unorm);
    SwapChainDesc desc;
    desc.width = 64;
    desc.height = 48;
    desc.window = reinterpret_cast<uint64_t>(window);
    IGpuSwapChain* chain = nullptr;
    ASSERT_EQ(device->CreateSwapChain(desc, &chain), platform::S_OK);
    GpuTexture* buffer = nullptr;
    GpuView* target = nullptr;
    ASSERT_EQ(chain->GetBuffer(0, &buffer), platform::S_OK);
    ASSERT_EQ(device->CreateView(ViewKind::RenderTarget, buffer, nullptr, &target), platform::S_OK);
    IGpuContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    for (int frame = 0; frame < 3; ++frame) {
        immediate->ClearRenderTargetView(target, colour);
        EXPECT_EQ(chain->Present(0, 0), platform::S_OK) << frame;
    }
    EXPECT_TRUE(windows->DestroyWindow(window));
    EXPECT_EQ(chain->Present(0, 0), platform::S_OK);  // nothing left to show: not an error
    SafeRelease(immediate);
    SafeRelease(target);
    SafeRelease(buffer);
    SafeRelease(chain);
    EXPECT_EQ(device->Release(), 0u);
}

} // namespace

} // namespace gl_gpu_device_test

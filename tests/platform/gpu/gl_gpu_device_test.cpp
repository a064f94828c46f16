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

#include <gtest/gtest.h>

#include <chrono>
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

TEST(GlGpuDeviceDesktop, ASwapChainPresentsIntoTheWindowItNamesAndQuietlyWhenItIsGone) {
    std::string why;
    if (!GlHeadlessAvailable(&why)) GTEST_SKIP() << "no GL 4.5 context: " << why;
    // SDL's offscreen driver makes GL windows without a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    struct RestoreDriver {
        ~RestoreDriver() { unsetenv("SDL_VIDEODRIVER"); }
    } restore;
    std::unique_ptr<platform::IWindowSystem> windows = platform::CreateDesktopWindowSystem();
    if (windows == nullptr) GTEST_SKIP() << "SDL's offscreen video driver did not start";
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

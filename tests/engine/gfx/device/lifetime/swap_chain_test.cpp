// The swap chain's refresh rate (the compositor's, else the closest mode's, else 60 Hz),
// the back-buffer resize between the linear and sRGB variants, and the pipeline-statistics
// queries of a frame read back frames in flight later.

#include "engine/gfx/resource/base/gpu_resource.h"
#include "tests/engine/gfx/device/device_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace swap_chain_test {

/// The display timing the next null device answers: composition, then closest mode.
uint32_t g_timing[4] = {};

using SwapChainTest = test::DeviceTest;

platform::HResult TimedFactory(platform::gpu::IGpuDevice** out) {
    platform::HResult hr = test::NullGpuFactory(out);
    test::LastNullGpu()->SetDisplayTiming(g_timing[0], g_timing[1], g_timing[2], g_timing[3]);
    return hr;
}

TEST_F(SwapChainTest, RefreshRateComesFromTheCompositorThenTheClosestModeThen60) {
    struct Case {
        uint32_t timing[4];
        float hertz;
        uint32_t numerator, denominator;
    };
    const Case cases[] = {
        {{60000, 1001, 75, 1}, 59.94006f, 60000, 1001},
        {{0, 0, 75, 1}, 75.0f, 75, 1},
        {{0, 0, 0, 0}, 60.0f, 60, 1},
    };
    for (const Case& c : cases) {
        std::copy(std::begin(c.timing), std::end(c.timing), g_timing);
        jxgl::DeviceCreateParams params = test::SmallDeviceParams();
        params.gpuFactory = TimedFactory;
        ASSERT_TRUE(Make(params));
        EXPECT_FLOAT_EQ(device->RefreshRate(), c.hertz);
        EXPECT_EQ(device->SwapChain()->Desc().refreshNumerator, c.numerator);
        EXPECT_EQ(device->SwapChain()->Desc().refreshDenominator, c.denominator);
        EXPECT_EQ(device->Release(), 0);
        device = nullptr;
    }
}

TEST_F(SwapChainTest, BackBuffersSwitchBetweenLinearAndSrgb) {
    ASSERT_TRUE(Make());
    platform::gpu::NullGpuDevice* gpu = test::LastNullGpu();
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(device->BeginFrame(0, 0, 1.0f, 0));
        device->EndFrame(0);
        device->Present(nullptr);
    }
    const int64_t texture = device->MemoryCounter(jxgl::E_MemoryCounter::D_Texture);
    gpu->ClearCallLog();
    ASSERT_TRUE(device->ResizeBackBuffers(1));
    const std::vector<std::string> log = gpu->CallLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "ResizeBuffers 2 640 480 91"), log.end()) << log.back();
    EXPECT_EQ(device->SwapChain()->Desc().format, platform::gpu::kFormatB8G8R8A8UnormSrgb);
    ASSERT_NE(device->BackBufferTarget(), nullptr);
    EXPECT_EQ(device->BackBufferTarget()->srgb, 1);
    EXPECT_EQ(device->BackBufferTarget()->view->Desc().format, platform::gpu::kFormatB8G8R8A8UnormSrgb);
    EXPECT_EQ(device->ColorTarget(), device->BackBufferTarget());
    EXPECT_EQ(device->Display().srgb, 1);
    EXPECT_EQ(device->MemoryCounter(jxgl::E_MemoryCounter::D_Texture), texture);
    // Frames go on with the new buffers.
    ASSERT_TRUE(device->BeginFrame(0, 0, 1.0f, 0));
    device->EndFrame(0);
    device->Present(nullptr);
    ASSERT_TRUE(device->ResizeBackBuffers(0));
    EXPECT_EQ(device->BackBufferTarget()->srgb, 0);
    EXPECT_TRUE(gpu->Errors().empty()) << gpu->Errors().front();
}

TEST_F(SwapChainTest, PipelineStatisticsComeBackFramesInFlightLater) {
    jxgl::DeviceCreateParams params = test::SmallDeviceParams();
    params.runtime.resources.pipelineStatisticsQueriesPerFrame = 2;
    ASSERT_TRUE(Make(params));
    ASSERT_NE(device->StatisticsQuery(1, 1), nullptr);
    EXPECT_EQ(device->StatisticsQuery(1, 1)->DebugName(), "PipelineStatistics[1][1]");
    EXPECT_EQ(device->StatisticsQuery(2, 0), nullptr);  // two frames in flight
    EXPECT_EQ(device->ReplayContext()->StatisticsQuery(0, 0), nullptr);
    platform::gpu::PipelineStatistics stats;
    EXPECT_FALSE(device->GetPipelineStatistics(2, &stats));
    ASSERT_TRUE(device->BeginFrame(0, 0, 1.0f, 0));
    EXPECT_FALSE(device->EndPipelineStatistics(0));  // not begun
    EXPECT_TRUE(device->BeginPipelineStatistics(0));
    EXPECT_FALSE(device->BeginPipelineStatistics(0));
    EXPECT_TRUE(device->EndPipelineStatistics(0));
    EXPECT_FALSE(device->BeginPipelineStatistics(2));
    device->EndFrame(0);
    device->Present(nullptr);
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(device->BeginFrame(0, 0, 1.0f, 0));
        device->EndFrame(0);
        device->Present(nullptr);
    }
    EXPECT_TRUE(device->GetPipelineStatistics(1, &stats));
    const std::vector<std::string> log = test::LastNullGpu()->CallLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Begin PipelineStatistics[0][0]"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "End PipelineStatistics[0][0]"), log.end());
    EXPECT_TRUE(test::LastNullGpu()->Errors().empty()) << test::LastNullGpu()->Errors().front();
}

/// What the next null device's mode list answers.
platform::HResult g_modeAnswer = platform::gpu::kErrorNotCurrentlyAvailable;
std::vector<platform::gpu::DisplayModeDesc> g_modes;

platform::HResult ModedFactory(platform::gpu::IGpuDevice** out) {
    platform::HResult hr = TimedFactory(out);
    test::LastNullGpu()->SetDisplayModes(g_modeAnswer, g_modes);
    return hr;
}

struct RecordingListener : jxgl::IDeviceErrorListener {
    void OnError(platform::HResult hr, const char*) override { results.push_back(hr); }
    std::vector<platform::HResult> results;
};

TEST_F(SwapChainTest, TheModeListOrAPresetModeShapesTheSwapChain) {
    using platform::gpu::DisplayModeDesc;
    constexpr uint32_t kLinear = platform::gpu::kFormatB8G8R8A8Unorm;
    struct Case {
        const char* what;
        platform::HResult answer;
        std::vector<DisplayModeDesc> modes;
        bool preset;
        bool made;
        uint32_t numerator, denominator, scanline, scaling;
    };
    const Case cases[] = {
        {"list not available now", platform::gpu::kErrorNotCurrentlyAvailable, {}, false, true, 60000, 1001, 0, 0},
        {"first mode of the format, the display's refresh rate",
         platform::S_OK,
         {{800, 600, 75, 1, 28, 1, 1}, {640, 480, 75, 1, kLinear, 2, 1}, {1920, 1080, 50, 1, kLinear, 1, 2}},
         false, true, 60000, 1001, 2, 1},
        {"a list that fails", platform::E_FAIL, {}, false, false, 0, 0, 0, 0},
        {"preset mode with its own rate", platform::E_FAIL, {}, true, true, 50, 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_timing[0] = 60000;
        g_timing[1] = 1001;
        g_modeAnswer = c.answer;
        g_modes = c.modes;
        RecordingListener listener;
        jxgl::DeviceCreateParams params = test::SmallDeviceParams();
        params.gpuFactory = ModedFactory;
        params.errorListener = &listener;
        if (c.preset) {
            params.runtime.modeFlags = 1;
            params.runtime.mode = jxgl::DisplayMode{1280, 720, 50, 1, 0, 1, 2};
        }
        EXPECT_EQ(Make(params), c.made);
        if (c.made) {
            const platform::gpu::SwapChainDesc& chain = device->SwapChain()->Desc();
            EXPECT_EQ(chain.refreshNumerator, c.numerator);
            EXPECT_EQ(chain.refreshDenominator, c.denominator);
            EXPECT_EQ(chain.scanlineOrdering, c.scanline);
            EXPECT_EQ(chain.scaling, c.scaling);
            EXPECT_EQ(chain.format, kLinear);
            EXPECT_EQ(chain.width, 640u);  // the buffer size, never the mode's
            EXPECT_TRUE(listener.results.empty());
        } else {
            EXPECT_EQ(device->SwapChain(), nullptr);
            EXPECT_EQ(listener.results, std::vector<platform::HResult>{platform::E_FAIL});
        }
        EXPECT_EQ(device->Release(), 0);
        device = nullptr;
    }
    g_modeAnswer = platform::gpu::kErrorNotCurrentlyAvailable;
    g_modes.clear();
    std::fill(std::begin(g_timing), std::end(g_timing), 0u);
}

/// A texture of a format with a target view of `viewFormat` (depth formats: a depth view).
platform::gpu::GpuView* MakeTargetView(platform::gpu::IGpuDevice* gpu, uint32_t format, uint32_t viewFormat,
                                       uint32_t width, uint32_t height) {
    platform::gpu::TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    const bool depth = platform::gpu::IsDepthFormat(viewFormat);
    desc.bindFlags = depth ? platform::gpu::kBindDepthStencil : platform::gpu::kBindRenderTarget;
    platform::gpu::GpuTexture* texture = nullptr;
    platform::gpu::GpuView* view = nullptr;
    EXPECT_EQ(gpu->CreateTexture(desc, nullptr, &texture), platform::S_OK);
    platform::gpu::ViewDesc viewDesc;
    viewDesc.format = viewFormat;
    EXPECT_EQ(gpu->CreateView(depth ? platform::gpu::ViewKind::DepthStencil : platform::gpu::ViewKind::RenderTarget,
                              texture, &viewDesc, &view),
              platform::S_OK);
    texture->Release();  // the view holds it
    return view;
}

TEST_F(SwapChainTest, AnExternalDeviceWithoutASwapChainDrawsIntoTheTargetsBoundOnIt) {
    using namespace platform::gpu;
    NullGpuDevice* gpu = NullGpuDevice::Create();
    IGpuContext* immediate = nullptr;
    gpu->GetImmediateContext(&immediate);
    GpuView* srgbBgra = MakeTargetView(gpu, kFormatB8G8R8A8Typeless, kFormatB8G8R8A8UnormSrgb, 320, 200);
    GpuView* linearRgba = MakeTargetView(gpu, kFormatR8G8B8A8Unorm, kFormatR8G8B8A8Unorm, 160, 100);
    GpuView* depth = MakeTargetView(gpu, kFormatR24G8Typeless, kFormatD24UnormS8Uint, 320, 200);

    jxgl::DeviceCreateParams params = test::SmallDeviceParams();
    params.externalDevice = gpu;
    params.externalContext = immediate;
    ASSERT_TRUE(Make(params));
    EXPECT_EQ(device->SwapChain(), nullptr);
    EXPECT_TRUE(device->RunsOnAdoptedTargets());

    // Nothing bound: no frame.
    EXPECT_FALSE(device->BeginFrame(0, 0, 1.0f, 0));
    EXPECT_EQ(device->StackIndex(), -1);

    immediate->SetRenderTargets(1, &srgbBgra, depth, 0, 0, nullptr);
    ASSERT_TRUE(device->BeginFrame(1, 0, 1.0f, 0));
    jxgl::CRenderTarget* colour = device->AdoptedColorTarget();
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->format, 1u);
    EXPECT_EQ(colour->srgbMode, 1u);
    EXPECT_EQ(colour->width, 320u);
    EXPECT_EQ(colour->view, srgbBgra);
    ASSERT_NE(device->AdoptedDepthTarget(), nullptr);
    EXPECT_EQ(device->AdoptedDepthTarget()->format, 5u);
    EXPECT_EQ(device->GetRenderTarget(0), colour);
    device->EndFrame(0);
    device->Present(nullptr);

    // The same views again keep the same targets; another colour view replaces its target.
    ASSERT_TRUE(device->AdoptBoundTargets());
    EXPECT_EQ(device->AdoptedColorTarget(), colour);
    immediate->SetRenderTargets(1, &linearRgba, nullptr, 0, 0, nullptr);
    ASSERT_TRUE(device->BeginFrame(0, 0, 1.0f, 0));
    ASSERT_NE(device->AdoptedColorTarget(), nullptr);
    EXPECT_EQ(device->AdoptedColorTarget()->view, linearRgba);
    EXPECT_EQ(device->AdoptedColorTarget()->format, 0u);
    EXPECT_EQ(device->AdoptedColorTarget()->srgbMode, 0u);
    EXPECT_EQ(device->AdoptedDepthTarget(), nullptr);
    device->EndFrame(0);
    device->Present(nullptr);
    EXPECT_TRUE(gpu->Errors().empty()) << gpu->Errors().front();

    EXPECT_EQ(device->Release(), 0);
    device = nullptr;
    immediate->SetRenderTargets(0, nullptr, nullptr, 0, 0, nullptr);
    for (GpuView* v : {srgbBgra, linearRgba, depth}) v->Release();
    immediate->Release();
    EXPECT_EQ(gpu->LiveObjects(), 0);
    gpu->Release();
}

} // namespace swap_chain_test

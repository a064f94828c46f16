// The swap chain's refresh rate (the compositor's, else the closest mode's, else 60 Hz),
// the back-buffer resize between the linear and sRGB variants, and the pipeline-statistics
// queries of a frame read back frames in flight later.

#include "engine/gfx/resource/gpu_resource.h"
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

} // namespace swap_chain_test

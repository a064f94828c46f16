// The device's display-code operations on the null GPU: the clear is one command that
// reaches the replay as one clear, a clear that no longer covers the target makes the
// recorder forget its programs, the stream, index-buffer and declaration recorders record
// only a change and forget at a deferred frame's end, full screen follows the swap chain,
// and the vsync switch clamps.

#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "tests/engine/gfx/device/device_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <vector>

namespace graphics_device_test {

namespace {

using test::DeviceTest;

std::vector<uint32_t> Recorded(const jxgl::CGraphicsDevice& device, const uint32_t* from) {
    return std::vector<uint32_t>(from, device.WriteCursor());
}

size_t CountLines(const std::vector<std::string>& log, const std::string& prefix) {
    return static_cast<size_t>(
        std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

TEST_F(DeviceTest, AClearIsOneCommandAndReachesTheGpuOnce) {
    ASSERT_TRUE(Make());
    device->Clear(63, 0xFF000000u, 1.0f, 0);  // no frame: no set to clear
    ASSERT_TRUE(device->BeginFrame(0, 0, 1.0f, 0));
    const uint32_t* before = device->WriteCursor();
    device->Clear(0x3F | 0, 0xFF000000u, 0.5f, 7);
    const std::vector<uint32_t> expected = {jxgl::MakeCommandWord(jxgl::E_GraphicsCommand::Clear, 0x3F | 7 << 8),
                                            0xFF000000u, std::bit_cast<uint32_t>(0.5f)};
    EXPECT_EQ(Recorded(*device, before), expected);
    test::LastNullGpu()->ClearCallLog();
    device->EndFrame(0);
    device->Present(nullptr);
    const std::vector<std::string> log = test::LastNullGpu()->CallLog();
    EXPECT_EQ(CountLines(log, "ClearRenderTargetView obj 0.000000 0.000000 0.000000 1.000000"), 1u);
    EXPECT_EQ(CountLines(log, "ClearDepthStencilView"), 1u);
}

TEST_F(DeviceTest, AClearOutsideTheWholeTargetMakesTheRecorderSendItsProgramsAgain) {
    ASSERT_TRUE(Make());
    ASSERT_TRUE(device->BeginFrame(0, 0, 1.0f, 0));
    jxgl::CShaderProgram* vertex = device->BuiltinVertexShader();
    device->RecordShader(jxgl::EShaderStage::Vertex, vertex);
    device->Clear(1, 0, 1.0f, 0);
    EXPECT_EQ(device->Shader(jxgl::EShaderStage::Vertex), vertex);  // whole target: a plain clear
    ASSERT_TRUE(device->SetScissorRect({0, 0, 320, 240}));
    EXPECT_EQ(device->GetScissorRect(), (jxgl::SDeviceRect{0, 0, 320, 240}));
    device->Clear(1, 0, 1.0f, 0);  // the scissor test is off: still the whole target
    EXPECT_EQ(device->Shader(jxgl::EShaderStage::Vertex), vertex);
    jxgl::CGraphicsDevice::ViewportDesc viewport;
    viewport.width = 320;
    viewport.height = 240;
    ASSERT_TRUE(device->SetViewport(viewport));
    device->Clear(0x40, 0, 1.0f, 0);  // no target bit: nothing checked
    EXPECT_EQ(device->Shader(jxgl::EShaderStage::Vertex), vertex);
    device->Clear(1, 0, 1.0f, 0);
    EXPECT_EQ(device->Shader(jxgl::EShaderStage::Vertex), nullptr);
    device->EndFrame(0);
    device->Present(nullptr);
    EXPECT_FALSE(device->SetScissorRect({0, 0, 1, 1}));  // no current set
}

TEST_F(DeviceTest, BufferRecordersRecordOnlyChangesAndForgetAtTheEndOfADeferredFrame) {
    ASSERT_TRUE(Make());
    jxgl::CVertexBuffer* buffer = device->CreateVertexBuffer(nullptr, 256, 1);
    jxgl::CIndexBuffer* indices = device->CreateIndexBuffer(nullptr, 64, 1, 1);
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(indices, nullptr);
    jxgl::CVertexDeclaration* declaration = device->BuiltinDeclaration();
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(device->BeginFrame(0, 0, 1.0f, 0));
        const uint32_t* before = device->WriteCursor();
        for (int twice = 0; twice < 2; ++twice) {
            device->RecordVertexBuffer(3, buffer, 24, 48);
            device->RecordIndexBuffer(indices);
            device->RecordVertexDeclaration(declaration);
            device->RecordVertexBuffer(32, buffer, 24, 0);  // past the streams: nothing
        }
        EXPECT_EQ(Recorded(*device, before).size(), 4u + 3u + 3u) << "frame " << frame;
        device->RecordVertexBuffer(3, buffer, 24, 96);  // a new offset is a change
        EXPECT_EQ(Recorded(*device, before).size(), 14u);
        Drain();
        jxgl::CGraphicsContext* replay = device->ReplayContext();
        EXPECT_EQ(replay->StreamBuffer(3), buffer);
        EXPECT_EQ(replay->IndexBuffer(), indices);
        EXPECT_EQ(replay->VertexDeclaration(), declaration);
        device->EndFrame(0);
        device->Present(nullptr);
        EXPECT_EQ(device->RecordedStream(3), nullptr);
        EXPECT_EQ(device->RecordedIndexBuffer(), nullptr);
        EXPECT_EQ(replay->StreamBuffer(3), nullptr);
    }
    EXPECT_TRUE(test::LastNullGpu()->Errors().empty()) << test::LastNullGpu()->Errors().front();
    buffer->Release();
    indices->Release();
}

TEST_F(DeviceTest, FullScreenFollowsTheSwapChainAndVsyncClamps) {
    ASSERT_TRUE(Make());
    EXPECT_FALSE(device->IsFullscreen());
    device->SetFullscreenState(true);
    EXPECT_TRUE(device->IsFullscreen());
    device->SetFullscreenState(false);
    EXPECT_FALSE(device->IsFullscreen());
    test::LastNullGpu()->SetFullscreenAvailable(false);
    device->SetFullscreenState(true);
    EXPECT_FALSE(device->IsFullscreen());

    const std::pair<int32_t, int32_t> intervals[] = {{1, 1}, {-3, 0}, {2, 2}};
    for (const auto& [value, stored] : intervals) {
        device->SetVsync(value);
        EXPECT_EQ(device->Vsync(), stored);
        EXPECT_EQ(device->PresentInterval(), stored);
    }
}

TEST(GraphicsDeviceWithoutSetUp, DisplayOperationsDoNothing) {
    jxgl::CGraphicsDevice device;
    device.SetFullscreenState(true);
    EXPECT_FALSE(device.IsFullscreen());
    device.Clear(63, 0, 1.0f, 0);
    EXPECT_FALSE(device.BeginFrame(0, 0, 1.0f, 0));
    device.EndFrame(1);
    EXPECT_EQ(device.FramesEnded(), 0u);
    EXPECT_FALSE(device.TakeResetDone());
    device.RaiseResetDone();
    EXPECT_TRUE(device.TakeResetDone());
    EXPECT_FALSE(device.TakeResetDone());
}

} // namespace

}  // namespace graphics_device_test

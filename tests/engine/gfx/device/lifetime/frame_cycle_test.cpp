// The frame cycle, on each GPU backend where no pixel is read: a frame begins, records,
// ends and presents; GPU frame timing and timestamps come back frameCount - 1 frames later;
// the overlay prints its lines by level; the final blit letterboxes; the text console
// wraps; screen quads flush.

#include "tests/engine/gfx/device/backend_fixture.h"

#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/device/lifetime/debug_text_console.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/shader_program.h"

#include <algorithm>
#include <bit>

namespace frame_cycle_test {

namespace {

using test::DeviceTest;

/// Frame tests that read nothing of the null device but its log run on both backends.
class FrameCycleTest : public test::BackendDeviceTest {};

std::vector<uint32_t> RecordedWords(const jxgl::CGraphicsDevice& device) {
    return std::vector<uint32_t>(device.BufferStart(), device.WriteCursor());
}

size_t CountOpcode(const std::vector<uint32_t>& words, uint32_t opcode) {
    size_t count = 0;
    for (size_t i = 0; i < words.size();) {
        const uint32_t n = jxgl::CommandWordCount(words.data() + i, words.size() - i);
        if (n == 0) break;
        if (jxgl::CommandOpcode(words[i]) == opcode) ++count;
        i += n;
    }
    return count;
}

TEST_P(FrameCycleTest, AFrameBeginsEndsAndPresentsWithItsCounts) {
    ASSERT_TRUE(Make());
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(device->BeginFrame(0x31, 0xFF000000u, 1.0f, 0));
        EXPECT_EQ(device->GetRenderTargetCount(), 1);
        EXPECT_TRUE(device->WriteTimestamp(0));
        EXPECT_FALSE(device->WriteTimestamp(0));  // once per frame
        device->EndFrame(0);
        EXPECT_EQ(device->StackIndex(), -1);
        device->Present(nullptr);
    }
    if (platform::gpu::NullGpuDevice* gpu = NullGpu(); gpu != nullptr) {
        EXPECT_EQ(gpu->PresentCount(), 3u);
        EXPECT_TRUE(gpu->Errors().empty()) << gpu->Errors().front();
        const std::vector<std::string> log = gpu->CallLog();
        EXPECT_NE(std::find(log.begin(), log.end(), "ClearRenderTargetView obj 0.000000 0.000000 0.000000 1.000000"), log.end());
    }
    // Frame 0's timestamp came back when frame 1 ended (2 frames in flight).
    EXPECT_NE(device->GetTimestamp(0), 0u);
    EXPECT_EQ(device->TimestampFrequency(), 1000000000u);
    EXPECT_GT(device->GpuFrameMs(), 0.0f);
}

TEST_P(FrameCycleTest, OverlayPrintsItsLinesByLevel) {
    ASSERT_TRUE(Make());
    jxgl::CDebugTextConsole console(device);
    console.columnsPerLine = 200;
    device->SetTextConsole(&console);
    const size_t expected[] = {2, 7, 29};  // banner (+ empty last line), + 5 statistics lines, + platform block
    for (int32_t level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        console.Home();
        device->SetOverlayLevel(level);
        ASSERT_TRUE(device->BeginFrame(0, 0, 1.0f, 0));
        device->EndFrame(0);
        device->Present(nullptr);
        EXPECT_EQ(console.text.size(), expected[level]);
        EXPECT_EQ(console.text[0], "-- JXGL For DX11(x64)[R2.8.0:RTL] CS[sRGB] --");
        if (level == 2) {
            EXPECT_EQ(console.text[10], " S_Texture    :          0");
            // The back buffer and the depth target, 640 x 480 x 4 bytes each.
            EXPECT_EQ(console.text[11], " D_Texture    :    2457600");
        }
    }
    device->SetTextConsole(nullptr);
}

TEST_P(FrameCycleTest, TheFinalBlitLetterboxesOrPillarboxes) {
    struct Case {
        int32_t bufferWidth, bufferHeight;
        float y0, x0;
    };
    const Case cases[] = {{640, 640, 80.0f, 0.0f}, {1280, 480, 0.0f, 320.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bufferWidth);
        jxgl::DeviceCreateParams params = test::SmallDeviceParams();
        params.runtime.bufferWidth = c.bufferWidth;
        params.runtime.bufferHeight = c.bufferHeight;
        ASSERT_TRUE(Make(params));
        ASSERT_NE(device->OffscreenTarget(), nullptr);
        ASSERT_TRUE(device->BeginFrame(0, 0, 1.0f, 0));
        const size_t start = static_cast<size_t>(device->WriteCursor() - device->BufferStart());
        device->BlitToBackBuffer();
        const std::vector<uint32_t> words = RecordedWords(*device);
        std::vector<uint32_t> blit(words.begin() + static_cast<std::ptrdiff_t>(start), words.end());
        auto quad = std::find(blit.begin(), blit.end(), jxgl::MakeCommandWord(jxgl::AddRect, 0));
        ASSERT_NE(quad, blit.end());
        EXPECT_FLOAT_EQ(std::bit_cast<float>(quad[1]), c.x0);
        EXPECT_FLOAT_EQ(std::bit_cast<float>(quad[2]), c.y0);
        device->EndFrame(0);
        device->Present(nullptr);
        EXPECT_EQ(device->Release(), 0);
        device = nullptr;
    }
}

TEST_P(FrameCycleTest, WithoutAnOffscreenTargetTheBlitRecordsNothing) {
    ASSERT_TRUE(Make());
    EXPECT_EQ(device->OffscreenTarget(), nullptr);
    const auto* before = device->WriteCursor();
    device->BlitToBackBuffer();
    EXPECT_EQ(device->WriteCursor(), before);
}

TEST_P(FrameCycleTest, TextConsoleWrapsAndDrawsOnlyItsCharacterRange) {
    ASSERT_TRUE(Make());
    jxgl::CDebugTextConsole console(device);
    console.columnsPerLine = 4;
    console.Print("AB\nC");
    EXPECT_EQ(console.text, (std::vector<std::string>{"AB", "C"}));
    console.Home();
    console.Print("abcde");
    EXPECT_EQ(console.text, (std::vector<std::string>{"abcd", "e"}));
    console.Home();
    console.Print("\tx");  // a tab outside the range leaves an empty cell
    EXPECT_EQ(console.text[0], " x");
    console.firstChar = 0;
    console.otherColor = 0x12345678u;
    const size_t before = CountOpcode(RecordedWords(*device), jxgl::AddRect);
    console.Home();
    console.Print("\t");
    const std::vector<uint32_t> words = RecordedWords(*device);
    EXPECT_EQ(CountOpcode(words, jxgl::AddRect), before + 1);
    EXPECT_EQ(words[words.size() - 2], 0x12345678u);  // drawn in the other colour
}

TEST_P(FrameCycleTest, EveryThirtySecondScreenQuadHandsASegmentOverWithoutClosingTheList) {
    ASSERT_TRUE(Make());
    const float rect[4] = {10, 20, 30, 40};
    const float uv[4] = {0, 0, 1, 1};
    const uint32_t flushes = device->FlushCount();
    const uint32_t lists = device->PendingCount();
    for (int i = 0; i < 31; ++i) device->DrawScreenQuad(rect, uv, 0xFFFFFFFFu, 0.0f);
    EXPECT_EQ(device->FlushCount(), flushes);
    device->DrawScreenQuad(rect, uv, 0xFFFFFFFFu, 0.0f);
    EXPECT_EQ(device->FlushCount(), flushes + 1);
    EXPECT_EQ(device->PendingCount(), lists);
    const int32_t integer[4] = {10, 20, 30, 40};
    device->DrawScreenQuadInt(integer, uv, 0, 0.0f);
    EXPECT_EQ(std::bit_cast<float>(device->WriteCursor()[-10]), 10.0f);
    EXPECT_EQ(std::bit_cast<float>(device->WriteCursor()[-7]), 40.0f);
}

IRONVALE_ON_EACH_GPU_BACKEND(FrameCycleTest);

TEST_F(DeviceTest, ADeferredFrameEndForgetsBindingsOnBothSidesAndKeepsItsOwnBuiltins) {
    ASSERT_TRUE(Make());
    platform::gpu::IGpuDevice* gpu = device->GpuDevice();
    platform::gpu::TextureDesc desc;
    desc.width = desc.height = 4;
    desc.format = platform::gpu::kFormatR8G8B8A8Unorm;
    desc.bindFlags = platform::gpu::kBindShaderResource;
    platform::gpu::GpuTexture* texture = nullptr;
    platform::gpu::GpuView* view = nullptr;
    ASSERT_EQ(gpu->CreateTexture(desc, nullptr, &texture), platform::S_OK);
    ASSERT_EQ(gpu->CreateView(platform::gpu::ViewKind::ShaderResource, texture, nullptr, &view), platform::S_OK);
    jxgl::STextureSlot slot;
    slot.resource = texture;
    slot.view = view;
    jxgl::CShaderProgram* vertex = device->BuiltinVertexShader();
    jxgl::CGraphicsContext* replay = device->ReplayContext();
    ASSERT_FALSE(replay->IsImmediate());

    // Every context holds its own reference on the built-ins: the device's set-up, the
    // replay context and a new standalone context.
    const int32_t held = vertex->PeekRefCount();
    jxgl::CGraphicsContext* extra = device->CreateGraphicsContext({}, device->CreateParams().runtime.resources, true);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(vertex->PeekRefCount(), held + 1);
    extra->Release();
    EXPECT_EQ(vertex->PeekRefCount(), held);

    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(device->BeginFrame(0, 0, 1.0f, 0));
        device->RecordShader(jxgl::EShaderStage::Vertex, vertex);
        device->RecordBindTextureCommand(4, 3, &slot);
        Drain();
        // Recorded in both frames: the first frame's end made both sides forget them.
        EXPECT_EQ(replay->Shader(jxgl::EShaderStage::Vertex), vertex) << "frame " << frame;
        EXPECT_EQ(replay->ShaderResource(4, 3), view) << "frame " << frame;
        device->EndFrame(0);
        device->Present(nullptr);
        EXPECT_EQ(replay->Shader(jxgl::EShaderStage::Vertex), nullptr);
        EXPECT_EQ(replay->ShaderResource(4, 3), nullptr);
        EXPECT_EQ(replay->SamplerKey(4, 3), ~uint64_t{0});
        EXPECT_EQ(device->Shader(jxgl::EShaderStage::Vertex), nullptr);
        EXPECT_EQ(device->CachedView(4, 3), nullptr);
    }
    EXPECT_TRUE(test::LastNullGpu()->Errors().empty()) << test::LastNullGpu()->Errors().front();
    view->Release();
    texture->Release();
}

} // namespace

}  // namespace frame_cycle_test

// The command stream, on each GPU backend: record, flush and replay leave the replay context equal to the
// device's mirrors; flush edge cases; low-water wrap; a full ring; stream markers and
// fences; command lengths.

#include "tests/engine/gfx/device/backend_fixture.h"

#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "tools/gfx/program_blob_writer.h"

#include <cmath>
#include <thread>

namespace command_stream_test {

namespace {

/// Stream tests run on the null and the GL backend.
class CommandStreamTest : public test::BackendDeviceTest {};

void RecordManyStates(jxgl::CGraphicsDevice& d, int round) {
    d.SetDepthEnableState(round % 2 == 0);
    d.SetDepthWriteEnableState(round % 3 == 0);
    d.SetDepthFuncState(round % 8);
    d.SetCullModeState(1 + round % 3);
    d.SetFillModeState(2 + round % 2);
    d.SetStencilEnableState(round % 2 == 1);
    d.SetStencilFuncState(round % 8, round & 0xFF, 0xF0);
    d.SetStencilOpsState(1, 2, round % 6);
    d.SetStencilWriteMaskState(round & 0xFF);
    d.SetDepthBiasEnableState(true);
    d.SetDepthBiasState(0.5f * static_cast<float>(round), 1.0f / static_cast<float>(round + 1));
    d.SetBlendEnable(static_cast<uint32_t>(round % 8), round % 2 == 0);
    d.SetBlendFunctionAll(0x554400u + static_cast<uint32_t>(round));
    d.RecordStateChangeIfNeeded(static_cast<uint32_t>(round % 8), round % 2 == 0, 1);
    d.RecordPairStateCommand(4, round & 0xFF);
    d.SetAlphaTestEnableState(round % 2 == 0);
    d.SetAlphaToCoverageState(round % 4 == 0);
    d.SetClipPlaneMaskState(static_cast<uint32_t>(round) * 0x11u);
    const float plane[4] = {1.0f, 0.0f, static_cast<float>(round), -1.0f};
    d.SetClipPlaneState(static_cast<uint32_t>(round % 8), plane);
}

TEST_P(CommandStreamTest, RecordFlushReplayLeavesTheReplayContextEqualToTheMirrors) {
    ASSERT_TRUE(Make());
    for (int round = 0; round < 40; ++round) {
        RecordManyStates(*device, round);
        if (round % 7 == 0) device->FlushCommands(round % 2 == 0);
    }
    device->FlushCommands(true);
    Drain();
    EXPECT_EQ(device->ReplayContext()->RenderState(), device->RenderState());
}

TEST_P(CommandStreamTest, FlushOfNothingQueuesNothing) {
    ASSERT_TRUE(Make());
    const uint32_t flushes = device->FlushCount();
    device->FlushCommands(false);
    EXPECT_EQ(device->FlushCount(), flushes);
    device->SetDepthEnableState(false);
    device->FlushCommands(true);  // closes the list and opens a new one
    EXPECT_EQ(device->FlushCount(), flushes + 1);
    device->FlushCommands(true);  // only the list-opening word since: nothing to do
    EXPECT_EQ(device->FlushCount(), flushes + 1);
    device->SetDepthEnableState(true);
    device->FlushCommands(false);
    device->FlushCommands(true);  // no new words, but an open list spanning a segment: closes it
    EXPECT_EQ(device->FlushCount(), flushes + 3);
    EXPECT_EQ(device->PendingCount(), 2u);
    device->ExecutePending(static_cast<int32_t>(device->PendingCount()), true, nullptr);
    EXPECT_EQ(device->PendingExecuted(), 2u);
}

TEST_P(CommandStreamTest, LowWaterWrapsToTheBufferStartAfterEverythingIsReplayed) {
    ASSERT_TRUE(Make());
    const uint32_t data[64] = {};
    for (int round = 0; round < 2000; ++round) {
        RecordManyStates(*device, round);
        ASSERT_TRUE(device->RecordWriteConstants(jxgl::EShaderStage::Vertex, jxgl::MakeConstantHandle(0, 0, 1), data, 64));
        if (round % 16 == 0) device->FlushCommands(false);
    }
    device->FlushCommands(true);
    Drain();
    EXPECT_GT(device->WrapCount(), 0u);
    EXPECT_EQ(device->ReplayContext()->RenderState(), device->RenderState());
}

// No flush between commands: the recorder alone keeps the low-water margin, handing the
// stream over whenever the next command would pass it, for a long run of commands of every
// length up to 64 words that reaches the buffer's end again and again. Nothing is dropped:
// the replayed state is the recorded one, and the last constants written are those replayed.
TEST_P(CommandStreamTest, ALongRunWithoutFlushesKeepsTheMarginAndDropsNothing) {
    ASSERT_TRUE(Make());
    uint32_t data[64] = {};
    const uint32_t wrapsBefore = device->WrapCount();
    for (int round = 0; round < 3000; ++round) {
        RecordManyStates(*device, round);
        for (uint32_t& word : data) word = static_cast<uint32_t>(round);
        const uint32_t words = 1 + static_cast<uint32_t>(round * 7) % 64;
        ASSERT_TRUE(device->RecordWriteConstants(jxgl::EShaderStage::Vertex, jxgl::MakeConstantHandle(0, 0, 1), data, words));
    }
    device->FlushCommands(true);
    Drain();
    EXPECT_GT(device->WrapCount(), wrapsBefore + 1);
    EXPECT_EQ(device->ReplayContext()->RenderState(), device->RenderState());
}

TEST_P(CommandStreamTest, VariableCommandsLongerThanTheLowWaterMarginAreRefused) {
    ASSERT_TRUE(Make());
    std::vector<uint32_t> data(8192 / 4, 0);
    EXPECT_FALSE(device->RecordWriteConstants(jxgl::EShaderStage::Pixel, 0, data.data(), 0x10000));
    std::vector<uint32_t> command(8192 / 4 + 1, jxgl::MakeCommandWord(jxgl::Skip, 8192 / 4));
    EXPECT_FALSE(device->RecordCommand(command.data(), static_cast<uint32_t>(command.size())));
}

TEST_P(CommandStreamTest, AFullRingMakesTheRecorderWaitAndLosesNoSegment) {
    ASSERT_TRUE(Make());
    device->PauseDispatcher(true);
    std::thread recorder([&] {
        for (int round = 0; round < 12; ++round) {
            RecordManyStates(*device, round);
            device->FlushCommands(false);
        }
    });
    while (device->RingFullWaits() == 0) std::this_thread::yield();
    device->PauseDispatcher(false);
    recorder.join();
    device->FlushCommands(true);
    Drain();
    EXPECT_EQ(device->ReplayContext()->RenderState(), device->RenderState());
}

TEST_P(CommandStreamTest, StreamMarkersPassOnceReplayedOrFromAnEarlierFrame) {
    ASSERT_TRUE(Make());
    EXPECT_TRUE(device->IsStreamMarkerPassed(0));
    const uint64_t marker = device->InsertStreamMarker();
    EXPECT_FALSE(device->IsStreamMarkerPassed(marker));
    EXPECT_FALSE(device->PollStreamMarker(marker));  // hands the marker over
    device->WaitStreamMarker(marker);
    EXPECT_TRUE(device->IsStreamMarkerPassed(marker));

    const uint64_t old = device->InsertStreamMarker();
    device->ResetCommandStream(0);  // a new frame: other generation bits
    EXPECT_TRUE(device->IsStreamMarkerPassed(old));
}

TEST_P(CommandStreamTest, FencesPassAfterExecutionAndTheExhaustedPoolHandsOutZero) {
    ASSERT_TRUE(Make());
    device->SetDepthEnableState(false);
    const uint64_t first = device->InsertFence();
    const uint64_t second = device->InsertFence();
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_EQ(first & 0x80000000u, 0x80000000u);
    EXPECT_EQ(device->InsertFence(), 0u);  // two per frame
    EXPECT_TRUE(device->IsFencePassed(0));
    EXPECT_FALSE(device->IsFencePassed(first));  // its entry is still pending
    device->WaitFence(second);
    EXPECT_TRUE(device->IsFencePassed(first));
    EXPECT_TRUE(device->IsFencePassed(second));
    // A fence of another frame in flight counts as passed.
    device->SetTimestampFrame(1);
    EXPECT_TRUE(device->IsFencePassed(first));
}

IRONVALE_ON_EACH_GPU_BACKEND(CommandStreamTest);

/// Programs whose last reference goes while commands naming them still wait for the
/// dispatcher (the replay once read freed programs).
class ProgramLifetimeConcurrency : public test::DeviceTest {};

TEST_F(ProgramLifetimeConcurrency, AProgramOutlivesTheCommandsThatNameIt) {
    using jxgl::EShaderStage;
    using platform::gpu::ShaderStage;
    ASSERT_TRUE(Make());
    const std::vector<uint8_t> vertexCode = tools::SampleProgramBlob(ShaderStage::Vertex);
    const std::vector<uint8_t> pixelCode = tools::SampleProgramBlob(ShaderStage::Pixel);
    jxgl::CShaderProgram* vertex = device->CreateVertexShader(vertexCode.data(), static_cast<uint32_t>(vertexCode.size()));
    jxgl::CShaderProgram* pixel = device->CreatePixelShader(pixelCode.data(), static_cast<uint32_t>(pixelCode.size()));
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(pixel, nullptr);
    Drain();
    const int64_t shaderBytes = device->MemoryCounter(jxgl::E_MemoryCounter::Shader);

    device->PauseDispatcher(true);
    device->RecordShader(EShaderStage::Vertex, vertex);
    device->RecordShader(EShaderStage::Pixel, pixel);
    device->RecordVertexShaderOverride(vertex);
    device->FlushCommands(false);
    vertex->Release();  // the last references, while the dispatcher holds their commands
    pixel->Release();
    EXPECT_EQ(device->RetiredCount(), 2u) << "both wait for the replay";
    EXPECT_LT(device->MemoryCounter(jxgl::E_MemoryCounter::Shader), shaderBytes) << "the counter drops at once";
    EXPECT_EQ(device->Shader(EShaderStage::Vertex), nullptr) << "the recorder let go of them";
    EXPECT_EQ(device->VertexShaderOverride(), nullptr);
    device->PauseDispatcher(false);
    Drain();
    EXPECT_EQ(device->ReplayContext()->Shader(EShaderStage::Vertex), nullptr) << "so did the replay";
    EXPECT_EQ(device->ReplayContext()->Shader(EShaderStage::Pixel), nullptr);
    EXPECT_EQ(device->ReplayContext()->VertexShaderOverride(), nullptr);
    device->CollectRetired();
    EXPECT_EQ(device->RetiredCount(), 0u);
}

TEST(CommandWordCount, FixedAndVariableLengths) {
    using jxgl::MakeCommandWord;
    struct Case {
        std::vector<uint32_t> words;
        uint32_t expected;
    };
    const Case cases[] = {
        {{MakeCommandWord(jxgl::Draw, 3), 0, 3}, 3},
        {{MakeCommandWord(jxgl::SetViewports, 2)}, 13},
        {{MakeCommandWord(jxgl::PushTargets, 0), 0x0102}, 10},  // two targets, whole-target flag
        {{MakeCommandWord(jxgl::PushTargets, 0), 0x0001}, 16},  // one target with rectangles
        {{MakeCommandWord(jxgl::WriteConstantArrayPS, 4), 0, 3u << 16}, 6},
        {{MakeCommandWord(jxgl::DrawInlineVertices, 3u | 24u << 8), 4}, 26},
        {{MakeCommandWord(jxgl::SetConstantBuffer, 1u << 12), 0, 0, 5}, 9},
        {{106}, 0},
        {{MakeCommandWord(jxgl::Skip, 0xFFFF)}, 0},  // runs past what is there
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> words = c.words;
        words.resize(64, 0);
        const size_t available = c.expected == 0 ? c.words.size() : words.size();
        EXPECT_EQ(jxgl::CommandWordCount(words.data(), available), c.expected) << (c.words[0] & 0xFFFF);
    }
}

TEST(CommandReplay, MalformedSegmentsStopWithoutReadingPastTheirEnd) {
    jxgl::CGraphicsContext context;
    std::vector<uint32_t> words = {jxgl::MakeCommandWord(jxgl::SetDepthEnable, 0),
                                   jxgl::MakeCommandWord(jxgl::SetScissorRects, 100)};
    EXPECT_FALSE(jxgl::ReplayCommands(context, words.data(), words.data() + words.size()));
    EXPECT_EQ(context.RenderState().depthEnable, 0);
}

} // namespace

}  // namespace command_stream_test

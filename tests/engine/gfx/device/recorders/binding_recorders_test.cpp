// The device's binding recorders on the null GPU: unbinding everything (refused while a
// target set is pushed, then nothing left to record), constant buffers with their shadow
// inline once per map, one mip and another pixel format of a texture, and performance
// events recorded in the stream or queued for execution.

#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "tests/engine/gfx/device/device_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace binding_recorders_test {

namespace {

using test::DeviceTest;
using test::LastNullGpu;
using G = jxgl::E_GraphicsCommand;

std::vector<uint32_t> Recorded(const jxgl::CGraphicsDevice& device, const uint32_t* from) {
    return std::vector<uint32_t>(from, device.WriteCursor());
}

// Opcodes of the commands in a run of recorded words.
std::vector<uint32_t> Opcodes(const std::vector<uint32_t>& words) {
    std::vector<uint32_t> opcodes;
    for (size_t i = 0; i < words.size();) {
        const uint32_t n = jxgl::CommandWordCount(words.data() + i, words.size() - i);
        if (n == 0) {
            opcodes.push_back(~0u);
            break;
        }
        opcodes.push_back(jxgl::CommandOpcode(words[i]));
        i += n;
    }
    return opcodes;
}

TEST_F(DeviceTest, UnbindAllEmptiesEveryMirrorOnceAndIsRefusedWhileASetIsPushed) {
    ASSERT_TRUE(Make());
    jxgl::CVertexBuffer* vertices = device->CreateVertexBuffer(nullptr, 256, 1);
    jxgl::CIndexBuffer* indices = device->CreateIndexBuffer(nullptr, 64, 1, 1);
    jxgl::CTexture* texture = device->CreateTexture(8, 8, 1, 0, 0);
    ASSERT_TRUE(vertices && indices && texture);

    device->RecordVertexShaderOverride(device->BuiltinVertexShader());
    device->SelectBuiltinPixelShader(3, nullptr);
    device->RecordShader(jxgl::EShaderStage::Vertex, device->BuiltinVertexShader());
    device->RecordIndexBuffer(indices);
    device->RecordVertexDeclaration(device->BuiltinDeclaration());
    device->RecordVertexBuffer(7, vertices, 16, 32);
    device->RecordVertexBuffer(9, nullptr, 0, 64);  // only the offset set
    device->RecordBindTextureCommand(4, 2, &texture->slot);

    ASSERT_TRUE(device->BeginFrame(0, 0, 1.0f, 0));
    const uint32_t* before = device->WriteCursor();
    EXPECT_FALSE(device->UnbindAll());
    EXPECT_EQ(device->WriteCursor(), before);
    device->PopRenderTargets(0);

    before = device->WriteCursor();
    EXPECT_TRUE(device->UnbindAll());
    const std::vector<uint32_t> expected = {G::SetVertexShaderOverride, G::SelectBuiltinPixelShader, G::SetVertexShader,
                                            G::SetIndexBuffer,          G::SetTexture,               G::SetVertexDeclaration,
                                            G::SetVertexBuffer,         G::SetVertexBuffer};
    EXPECT_EQ(Opcodes(Recorded(*device, before)), expected);
    EXPECT_EQ(device->VertexShaderOverride(), nullptr);
    EXPECT_EQ(device->RecordedIndexBuffer(), nullptr);
    EXPECT_EQ(device->RecordedStream(7), nullptr);
    EXPECT_EQ(device->CachedView(4, 2), nullptr);

    before = device->WriteCursor();
    EXPECT_TRUE(device->UnbindAll());  // nothing bound: nothing to record
    EXPECT_EQ(device->WriteCursor(), before);

    // The override reaches the replay side as well.
    device->RecordVertexShaderOverride(device->BuiltinVertexShader());
    device->FlushCommands(true);
    Drain();
    EXPECT_EQ(device->ReplayContext()->VertexShaderOverride(), device->BuiltinVertexShader());

    vertices->Release();
    indices->Release();
    texture->Release();
}

TEST_F(DeviceTest, AConstantBufferCarriesItsShadowOnlyAfterAMap) {
    ASSERT_TRUE(Make());
    jxgl::CConstantBuffer* buffer = device->CreateConstantBuffer(48);
    ASSERT_NE(buffer, nullptr);
    void* shadow = nullptr;
    const uint32_t bytes = buffer->Map(&shadow, 0);
    ASSERT_EQ(bytes, buffer->byteSize);
    for (uint32_t i = 0; i < bytes; ++i) static_cast<uint8_t*>(shadow)[i] = static_cast<uint8_t>(i + 1);
    buffer->Unmap();

    const uint32_t* before = device->WriteCursor();
    device->SetConstantBuffer(4, 3, buffer);
    std::vector<uint32_t> words = Recorded(*device, before);
    const uint32_t contentWords = (bytes + 3) / 4;
    ASSERT_EQ(words.size(), 4u + contentWords);
    EXPECT_EQ(jxgl::CommandWordCount(words.data(), words.size()), words.size());  // the replay reads the same length
    EXPECT_EQ(words[0], jxgl::MakeCommandWord(G::SetConstantBuffer, 3u | 4u << 8 | 1u << 12));
    EXPECT_EQ(words[3], contentWords);
    EXPECT_EQ(std::memcmp(words.data() + 4, shadow, bytes), 0);
    EXPECT_EQ(buffer->uploadedCount, buffer->mapCount);

    // Not mapped since: bound without contents, and every call records.
    for (int i = 0; i < 2; ++i) {
        before = device->WriteCursor();
        device->SetConstantBuffer(4, 3, buffer);
        words = Recorded(*device, before);
        ASSERT_EQ(words.size(), 3u);
        EXPECT_EQ(words[0], jxgl::MakeCommandWord(G::SetConstantBuffer, 3u | 4u << 8));
    }
    before = device->WriteCursor();
    device->SetConstantBuffer(0, 1, nullptr);
    EXPECT_EQ(Recorded(*device, before).size(), 3u);

    device->FlushCommands(true);
    Drain();
    EXPECT_TRUE(LastNullGpu()->Errors().empty());
    buffer->Release();
}

TEST_F(DeviceTest, AConstantBufferLargerThanTheStreamIsBoundWithoutItsContents) {
    ASSERT_TRUE(Make());  // a 64 KiB stream
    jxgl::CConstantBuffer* buffer = device->CreateConstantBuffer(65536);
    ASSERT_NE(buffer, nullptr);
    void* shadow = nullptr;
    buffer->Map(&shadow, 0);
    buffer->Unmap();
    device->SetConstantBuffer(1, 0, buffer);  // may hand the stream over first
    const uint32_t* end = device->WriteCursor();
    ASSERT_GE(end - device->BufferStart(), 3);
    EXPECT_EQ(end[-3], jxgl::MakeCommandWord(G::SetConstantBuffer, 0u | 1u << 8));
    EXPECT_NE(buffer->uploadedCount, buffer->mapCount);  // still owes its contents
    buffer->Release();
}

TEST_F(DeviceTest, SetTextureMipBindsOnlyAMipThatHasAShaderView) {
    ASSERT_TRUE(Make());
    jxgl::CTexture* single = device->CreateRenderTexture(32, 32, 1, 0, 0, 1);  // sRGB view selected
    jxgl::CTexture* three = device->CreateRenderTexture(64, 64, 3, 0, 0, 0);
    ASSERT_TRUE(single && three);

    const uint32_t* before = device->WriteCursor();
    device->SetTextureMip(4, 1, three, 1);  // no view for that mip
    device->SetTextureMip(4, 1, three, 7);  // past the mips
    device->SetTextureMip(4, 1, nullptr, 0);
    EXPECT_EQ(device->WriteCursor(), before);

    platform::gpu::GpuView* mipView = device->CreateMipRangeView(three->slot.view, 1, 1);
    ASSERT_NE(mipView, nullptr);
    three->targets[1].shaderView = mipView;
    device->SetTextureMip(4, 1, three, 1);
    EXPECT_EQ(device->CachedView(4, 1), mipView);
    EXPECT_EQ(three->slot.view != mipView, true);  // the texture's own slot is untouched
    device->SetTextureMip(4, 2, single, 0);
    EXPECT_EQ(device->CachedView(4, 2), single->targets[0].shaderView);

    device->RecordBindTextureCommand(4, 1, nullptr);
    three->targets[1].shaderView = nullptr;
    mipView->Release();
    single->Release();
    three->Release();
}

TEST_F(DeviceTest, SetTextureAsFormatMakesTheAlternativeViewOnceAndLeavesTheMirrors) {
    ASSERT_TRUE(Make());
    jxgl::CTexture* texture = device->CreateTexture(16, 16, 1, 0, 0);
    ASSERT_NE(texture, nullptr);
    jxgl::STextureSlot& slot = texture->slot;
    const uint32_t otherFormat = slot.PixelFormat() == 1 ? 0 : 1;

    // Its own format binds as usual (the mirror follows).
    device->SetTextureAsFormat(4, 0, &slot, slot.PixelFormat());
    EXPECT_EQ(device->CachedView(4, 0), slot.view);

    const uint32_t* before = device->WriteCursor();
    device->SetTextureAsFormat(4, 1, &slot, otherFormat);
    ASSERT_NE(slot.altView, nullptr);
    EXPECT_EQ(slot.altFormat, otherFormat);
    std::vector<uint32_t> words = Recorded(*device, before);
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[0], jxgl::MakeCommandWord(G::SetTexture, 4u | 1u << 8));
    platform::gpu::GpuView* recordedView = nullptr;
    std::memcpy(&recordedView, &words[3], sizeof recordedView);
    EXPECT_EQ(recordedView, slot.altView);
    EXPECT_EQ(device->CachedView(4, 1), nullptr);  // mirrors unchanged

    platform::gpu::GpuView* made = slot.altView;
    device->SetTextureAsFormat(4, 1, &slot, otherFormat);
    EXPECT_EQ(slot.altView, made);  // reused, not made again

    // A view that cannot be made records nothing.
    jxgl::CTexture* other = device->CreateTexture(16, 16, 1, 0, 0);
    ASSERT_NE(other, nullptr);
    LastNullGpu()->FailCreationAt(1);
    before = device->WriteCursor();
    device->SetTextureAsFormat(4, 2, &other->slot, otherFormat);
    EXPECT_EQ(device->WriteCursor(), before);
    EXPECT_EQ(other->slot.altView, nullptr);
    EXPECT_EQ(other->slot.altFormat, jxgl::kPixelFormatNone);

    device->RecordBindTextureCommand(4, 0, nullptr);
    texture->Release();
    other->Release();
}

TEST_F(DeviceTest, PerfEventsRecordNothingWhileMarkersAreOff) {
    ASSERT_TRUE(Make());
    const uint32_t* before = device->WriteCursor();
    EXPECT_FALSE(device->BeginPerfEventF("pass %d", 3));
    device->EndPerfEvent();
    EXPECT_EQ(device->WriteCursor(), before);
}

TEST_F(DeviceTest, PerfEventsAreRecordedInTheStreamWithTheirPaddedText) {
    ASSERT_TRUE(Make());
    device->RecordPerfMarkersEnabled(true);
    const uint32_t* before = device->WriteCursor();
    ASSERT_TRUE(device->BeginPerfEventF("pass %d", 12));  // "pass 12": 7 bytes and its end in 2 words
    device->EndPerfEvent();
    const std::vector<uint32_t> words = Recorded(*device, before);
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[0], jxgl::MakeCommandWord(G::BeginPerfEvent, 2));
    EXPECT_EQ(words[1], 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(words.data() + 2), "pass 12");
    EXPECT_EQ(words[4], jxgl::MakeCommandWord(G::EndPerfEvent, 0));

    // A text longer than the buffer is cut, not written past it.
    const std::string longText(3000, 'x');
    before = device->WriteCursor();
    ASSERT_TRUE(device->BeginPerfEventF("%s", longText.c_str()));
    EXPECT_EQ(Recorded(*device, before).size(), 2u + 1024 / 4);
}

TEST_F(DeviceTest, PerfEventsAtExecutionBecomePendingEntriesInOrder) {
    jxgl::DeviceCreateParams params = test::SmallDeviceParams();
    params.runtime.resources.markersAtExecution = 1;
    ASSERT_TRUE(Make(params));
    device->RecordPerfMarkersEnabled(true);
    const uint32_t pending = device->PendingCount();
    ASSERT_TRUE(device->BeginPerfEventF("shadow %s", "cascade"));
    device->SetDepthEnableState(false);
    device->EndPerfEvent();
    // Each marker closes the list before it: list, begin, list, end.
    EXPECT_EQ(device->PendingCount(), pending + 4);
    LastNullGpu()->ClearCallLog();
    device->ExecutePending(static_cast<int32_t>(device->PendingCount()), false, nullptr);
    std::vector<std::string> events;
    for (const std::string& line : LastNullGpu()->CallLog()) {
        if (line.rfind("BeginEvent", 0) == 0 || line.rfind("EndEvent", 0) == 0) events.push_back(line);
    }
    const std::vector<std::string> expected = {"BeginEvent shadow cascade", "EndEvent"};
    EXPECT_EQ(events, expected);
}

} // namespace

} // namespace binding_recorders_test

// Screen-pass mode: what the mode installs and puts back, that a second begin keeps the
// first saved state, and the vertex program override, coordinate scale and colour scale on
// both the replay and the recording side.

#include "engine/gfx/resource/base/gpu_resource.h"
#include "tests/engine/gfx/device/context_fixture.h"
#include "tools/gfx/program_blob_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace screen_pass_test {

namespace {

class ScreenPassTest : public test::ContextTest {
protected:
    void SetUp() override {
        test::ContextTest::SetUp();
        MakeContext(16);
        texture = device->CreateRenderTexture(200, 100, 1, 0, 0, 0);
        ASSERT_NE(texture, nullptr);
        jxgl::CRenderTarget* target = &texture->targets[0];
        context->PushTargets(&target, nullptr, 1, true, nullptr, nullptr, 0, 0, 0.0f, 0);
        Sent();
    }
    void TearDown() override {
        if (context != nullptr) {
            while (context->StackIndex() >= 0) context->DropRenderTargetSet();
            // The null GPU context holds the bound views, which hold the device.
            context->GpuContext()->SetRenderTargets(0, nullptr, nullptr, 0, 0, nullptr);
        }
        if (texture != nullptr) texture->Release();
        test::ContextTest::TearDown();
    }
    /// A float4 of the vertex stage's constants at a built-in handle.
    void ReadConstant(uint32_t handle, float (&out)[4]) const {
        const uint8_t* shadow = context->ConstantShadow(jxgl::EShaderStage::Vertex, jxgl::ConstantHandleSlot(handle));
        ASSERT_NE(shadow, nullptr);
        std::memcpy(out, shadow + jxgl::ConstantHandleOffset(handle), sizeof out);
    }
    jxgl::CTexture* texture = nullptr;
};

TEST_F(ScreenPassTest, TheModeParksTheUserStateAndASecondBeginKeepsIt) {
    context->SetCullMode(3);
    context->SetDepthEnable(true);
    const jxgl::SRenderState before = context->RenderState();
    Sent();
    context->BeginScreenPass();
    const auto log = Sent();
    for (const char* line : {"SetShader 1 null", "SetShader 2 null", "SetShader 3 null"}) {
        EXPECT_EQ(Lines(log, line).size(), 1u) << line;
    }
    EXPECT_EQ(context->RenderState().cullMode, 1);
    EXPECT_EQ(context->RenderState().depthEnable, 0);
    context->BeginScreenPass();  // does not nest: must not save the screen set-up as the user's
    context->EndScreenPass();
    EXPECT_EQ(context->RenderState(), before);
    EXPECT_EQ(context->Shader(jxgl::EShaderStage::Vertex), nullptr);
    EXPECT_EQ(context->Shader(jxgl::EShaderStage::Pixel), nullptr);
}

TEST_F(ScreenPassTest, CoordinateScaleReachesTheConstantOnlyThroughTheBuiltInProgram) {
    context->BeginScreenPass();
    float c[4];
    ReadConstant(device->BuiltinViewportHandle(), c);
    EXPECT_FLOAT_EQ(c[0], 2.0f / 200.0f);
    EXPECT_FLOAT_EQ(c[1], -2.0f / 100.0f);

    const std::vector<uint8_t> code =
        tools::ProgramBlob(platform::gpu::ShaderStage::Vertex).Input("POSITION", 0, 0).Write();
    jxgl::CShaderProgram* override = device->CreateVertexShader(code.data(), static_cast<uint32_t>(code.size()));
    ASSERT_NE(override, nullptr);
    context->SetVertexShaderOverride(override);
    EXPECT_EQ(context->Shader(jxgl::EShaderStage::Vertex), override);
    EXPECT_TRUE(context->SetCoordinateScale(2.0f, 0.5f));
    ReadConstant(device->BuiltinViewportHandle(), c);
    EXPECT_FLOAT_EQ(c[0], 2.0f / 200.0f);  // stored, not written
    context->SetVertexShaderOverride(nullptr);
    ReadConstant(device->BuiltinViewportHandle(), c);
    EXPECT_FLOAT_EQ(c[0], 4.0f / 200.0f);
    EXPECT_FLOAT_EQ(c[1], -1.0f / 100.0f);

    const float scale[4] = {0.5f, 1.0f, 1.0f, 0.25f};
    EXPECT_TRUE(context->SetColorScale(scale));
    EXPECT_FALSE(context->SetColorScale(scale));
    ReadConstant(device->BuiltinColorScaleHandle(), c);
    EXPECT_EQ(std::memcmp(c, scale, sizeof c), 0);
    context->EndScreenPass();
    override->Release();
}

TEST_F(ScreenPassTest, RecordedSettingsAreRecordedOnceAndReplayed) {
    const float scale[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    EXPECT_TRUE(device->RecordCoordinateScale(3.0f, 2.0f));
    EXPECT_FALSE(device->RecordCoordinateScale(3.0f, 2.0f));
    EXPECT_TRUE(device->RecordColorScale(scale));
    EXPECT_FALSE(device->RecordColorScale(scale));
    device->RecordVertexShaderOverride(device->BuiltinVertexShader());
    device->FlushCommands(true);
    Drain();
    const jxgl::CGraphicsContext* replay = device->ReplayContext();
    EXPECT_EQ(replay->CoordinateScale()[0], 3.0f);
    EXPECT_EQ(replay->CoordinateScale()[1], 2.0f);
    EXPECT_EQ(std::memcmp(replay->ColorScale(), scale, sizeof scale), 0);
    EXPECT_EQ(replay->VertexShaderOverride(), device->BuiltinVertexShader());
    device->RecordVertexShaderOverride(nullptr);
    device->FlushCommands(true);
    Drain();
}

} // namespace

} // namespace screen_pass_test

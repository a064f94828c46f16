// The binding executors: compare-and-skip of views and sampler keys, sampler overrides
// applied once by the outermost end, unbinding of a texture about to become a target,
// vertex streams compared without their step class, output-merger view counts, inline
// constant-buffer contents on replay, and the full re-send that opens a command list.

#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/device/recording/recording_context.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "tests/engine/gfx/device/context_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace resource_bindings_test {

using platform::gpu::GpuView;

class BindingTest : public test::ContextTest {
protected:
    void SetUp() override {
        test::ContextTest::SetUp();
        MakeContext(0);
    }
    void TearDown() override {
        for (GpuView* v : views) v->Release();
        for (platform::gpu::GpuTexture* t : textures) t->Release();
        test::ContextTest::TearDown();
    }
    /// A shader view of a new 4x4 texture.
    GpuView* View() {
        platform::gpu::TextureDesc desc;
        desc.width = desc.height = 4;
        desc.format = platform::gpu::kFormatR8G8B8A8Unorm;
        desc.bindFlags = platform::gpu::kBindShaderResource;
        platform::gpu::GpuTexture* texture = nullptr;
        GpuView* view = nullptr;
        EXPECT_EQ(test::LastNullGpu()->CreateTexture(desc, nullptr, &texture), platform::S_OK);
        EXPECT_EQ(test::LastNullGpu()->CreateView(platform::gpu::ViewKind::ShaderResource, texture, nullptr, &view),
                  platform::S_OK);
        textures.push_back(texture);
        views.push_back(view);
        return view;
    }
    std::vector<GpuView*> views;
    std::vector<platform::gpu::GpuTexture*> textures;
};

constexpr uint64_t kLinear = 0x00301415u;
constexpr uint64_t kPoint = 0x00300015u;
constexpr uint32_t kPixel = 4, kVertex = 0;

TEST_F(BindingTest, TexturesCompareViewAndSamplerApart) {
    GpuView* a = View();
    context->SetTexture(kPixel, 0, nullptr, kLinear);  // a binding without a view: nothing
    EXPECT_EQ(context->SamplerKey(kPixel, 0), jxgl::kNoSampler);
    EXPECT_TRUE(Sent().size() <= 1);
    context->SetTexture(kPixel, 0, a, kLinear);
    auto log = Sent();
    EXPECT_EQ(Lines(log, "SetSamplers").size(), 1u);
    EXPECT_EQ(Lines(log, "SetShaderResources").size(), 1u);
    context->SetTexture(kPixel, 0, a, kLinear);
    EXPECT_TRUE(Lines(Sent(), "Set").empty());
    context->SetTexture(kPixel, 0, a, kPoint);  // only the sampler changes
    log = Sent();
    EXPECT_EQ(Lines(log, "SetSamplers").size(), 1u);
    EXPECT_TRUE(Lines(log, "SetShaderResources").empty());
    context->SetTexture(kPixel, 0, nullptr, jxgl::kNoSampler);  // unbind: null view, default sampler
    log = Sent();
    EXPECT_EQ(Lines(log, "SetShaderResources"), std::vector<std::string>{"SetShaderResources 4 0 1 null"});
    EXPECT_EQ(context->ShaderResource(kPixel, 0), nullptr);
    context->SetTexture(kPixel, 16, a, kLinear);  // past the sampler slots
    context->SetTexture(6, 0, a, kLinear);        // past the stages
    EXPECT_TRUE(Lines(Sent(), "Set").empty());
}

TEST_F(BindingTest, NestedOverridesApplyOnceAtTheOutermostEnd) {
    context->SetTexture(kPixel, 0, View(), kLinear);
    context->SetTexture(kPixel, 2, View(), kLinear);
    Sent();
    context->BeginSamplerOverride(kPixel);
    context->OverrideSamplerAddress(kPixel, 7, 0, 0);  // 7 keeps its low two bits: 3
    context->OverrideSamplerAnisotropy(kPixel, 4);
    EXPECT_EQ(context->SamplerKey(kPixel, 0) & 0x3F, 0x3u);  // u 3, v and w 0
    EXPECT_EQ((context->SamplerKey(kPixel, 2) >> 16) & 7, 4u);
    EXPECT_EQ(context->SamplerKey(kPixel, 1), jxgl::kNoSampler);  // nothing bound: untouched
    EXPECT_TRUE(Lines(Sent(), "SetSamplers").empty());
    context->EndSamplerOverride(kPixel);
    EXPECT_EQ(Lines(Sent(), "SetSamplers"), (std::vector<std::string>{"SetSamplers 4 0 1", "SetSamplers 4 2 1"}));
    EXPECT_EQ(context->SamplerOverrideDepth(kPixel), 0);
    context->EndSamplerOverride(kPixel);  // unmatched: refused
    EXPECT_EQ(context->SamplerOverrideDepth(kPixel), 0);
    context->BeginSamplerOverride(kPixel);
    context->OverrideSamplerLodBias(kPixel, 1.5f);
    context->EndSamplerOverride(kPixel);
    EXPECT_EQ(Lines(Sent(), "SetSamplers").size(), 2u);  // a real override still works after it
}

TEST_F(BindingTest, ATargetTextureLeavesTheFirstSixteenSlotsOnly) {
    GpuView* view = View();
    jxgl::STextureSlot slot;
    slot.view = view;
    context->SetTexture(kPixel, 3, view, kLinear);
    context->SetTextureResource(kVertex, 20, &slot);
    Sent();
    context->UnbindTargetTexture(view->Resource());
    EXPECT_EQ(context->ShaderResource(kPixel, 3), nullptr);
    EXPECT_EQ(context->SamplerKey(kPixel, 3), jxgl::kNoSampler);
    EXPECT_EQ(context->ShaderResource(kVertex, 20), view);
}

TEST_F(BindingTest, StreamsCompareBufferStrideAndOffsetOnly) {
    jxgl::CVertexBuffer* buffer = device->CreateVertexBuffer(nullptr, 64, 0);
    ASSERT_NE(buffer, nullptr);
    context->SetVertexBuffer(0, buffer, 16, 0, 1);
    EXPECT_EQ(buffer->value0, 16u);
    context->SetVertexBuffer(0, buffer, 16, 0, 0);  // same triple: the step class stays
    EXPECT_EQ(context->StreamStepClass(0), 1u);
    context->SetVertexBuffer(0, buffer, 16, 32, 0);
    EXPECT_EQ(context->StreamStepClass(0), 0u);
    EXPECT_NE(context->DirtyStates() & jxgl::kDirtyInputLayout, 0u);
    context->SetVertexBuffer(32, buffer, 16, 0, 1);  // past the streams
    EXPECT_EQ(Lines(Sent(), "SetVertexBuffers").size(), 2u);
    context->SetVertexBuffer(0, nullptr, 0, 0, 1);
    buffer->Release();
}

TEST_F(BindingTest, OutputViewCountFollowsTheHighestBoundSlot) {
    GpuView* a = View();
    GpuView* b = View();
    context->SetOutputUav(0, a);
    context->SetOutputUav(2, b);
    EXPECT_EQ(context->OutputUavCount(), 3u);
    context->SetOutputUav(2, nullptr);
    EXPECT_EQ(context->OutputUavCount(), 1u);
    context->SetOutputUav(8, a);  // past the slots
    EXPECT_EQ(context->OutputUavCount(), 1u);
}

TEST_F(BindingTest, InlineConstantContentsReachTheBufferOnReplay) {
    jxgl::CConstantBuffer* buffer = device->CreateConstantBuffer(32);
    ASSERT_NE(buffer, nullptr);
    uint32_t words[4 + 8] = {jxgl::MakeCommandWord(jxgl::E_GraphicsCommand::SetConstantBuffer, 1 | 4u << 8 | 1u << 12)};
    const auto address = reinterpret_cast<uintptr_t>(buffer);
    words[1] = static_cast<uint32_t>(address);
    words[2] = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    words[3] = 8;
    for (uint32_t i = 0; i < 8; ++i) words[4 + i] = 0x01010101u * (i + 1);
    ASSERT_TRUE(jxgl::ReplayCommands(*context, words, words + 12));
    EXPECT_EQ(context->BoundConstantBuffer(kPixel, 1), buffer->buffer);
    Sent();
    const std::vector<uint8_t>* bytes = platform::gpu::NullGpuDevice::Bytes(buffer->buffer, 0);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes->data(), words + 4, 32), 0);
    context->SetConstantBuffer(kPixel, 1, nullptr);
    EXPECT_EQ(context->BoundConstantBuffer(kPixel, 1), nullptr);
    buffer->Release();
}

TEST_F(BindingTest, AFullResendMakesTheNextDrawSendItsStatesAgain) {
    context->SetTexture(kPixel, 1, View(), kLinear);
    jxgl::CVertexBuffer* buffer = device->CreateVertexBuffer(nullptr, 24 * 3, 0);
    context->SetVertexBuffer(0, buffer, 24, 0, 1);
    context->Draw(3, 0, 3);
    Sent();
    context->Draw(3, 0, 3);
    auto log = Sent();
    EXPECT_TRUE(Lines(log, "SetRasterizerState").empty());
    EXPECT_TRUE(Lines(log, "SetPrimitiveTopology").empty());
    context->ReapplyAllState();
    context->Draw(3, 0, 3);
    log = Sent();
    EXPECT_EQ(Lines(log, "SetShaderResources").size(), 6u);  // every stage, all 128 slots at once
    EXPECT_EQ(Lines(log, "SetRasterizerState").size(), 1u);
    EXPECT_EQ(Lines(log, "SetBlendState").size(), 1u);
    EXPECT_EQ(Lines(log, "SetDepthStencilState").size(), 1u);
    EXPECT_EQ(Lines(log, "SetPrimitiveTopology").size(), 1u);
    EXPECT_EQ(Lines(log, "SetInputLayout").size(), 1u);
    EXPECT_EQ(Lines(log, "Draw "), std::vector<std::string>{"Draw 3 0"});
    context->InvalidateState();
    EXPECT_EQ(context->ShaderResource(kPixel, 1), nullptr);
    EXPECT_EQ(context->StreamBuffer(0), nullptr);
    EXPECT_EQ(context->Shader(jxgl::EShaderStage::Vertex), nullptr);
    buffer->Release();
}

TEST_F(BindingTest, AFullResendKeepsTheBoundHullProgramsControlPoints) {
    auto* hull = jxgl::CGpuResource::Make<jxgl::CShaderProgram>(nullptr, 0, jxgl::EShaderStage::Hull);
    hull->controlPoints = 3;
    context->SetHullShader(hull);
    context->ReapplyAllState();
    EXPECT_TRUE(context->PrepareDraw(8));  // patches of 3 control points
    context->SetHullShader(nullptr);
    hull->Release();
}

} // namespace resource_bindings_test

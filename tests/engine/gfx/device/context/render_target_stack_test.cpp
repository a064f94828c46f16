// Render-target sets, on each GPU backend: pushes and their refusals, pops, viewports and
// scissors on the recording side and at replay, texture unbinding, and the clear-coverage
// rule.

#include "tests/engine/gfx/device/backend_fixture.h"

#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/shader_program.h"

#include <vector>

namespace render_target_stack_test {

namespace {

/// Target-set tests run on the null and the GL backend.
class TargetStackTest : public test::BackendDeviceTest {
protected:
    jxgl::CRenderTarget* Target(uint32_t width, uint32_t height, uint32_t msaa = 0) {
        auto* t = jxgl::CGpuResource::Make<jxgl::CRenderTarget>(nullptr, 0);
        t->width = width;
        t->height = height;
        t->msaa = msaa;
        t->ResetRectangles();
        owned.push_back(t);
        return t;
    }
    void TearDown() override {
        if (device != nullptr) {
            device->FlushCommands(true);
            Drain();
            while (device->ReplayContext()->StackIndex() >= 0) device->ReplayContext()->DropRenderTargetSet();
            while (device->StackIndex() >= 0) device->DropRenderTargetSet();
        }
        for (jxgl::CRenderTarget* t : owned) t->DestroyThroughDevice();
        BackendDeviceTest::TearDown();
    }
    std::vector<jxgl::CRenderTarget*> owned;
};

TEST_P(TargetStackTest, PushesAreRefusedForMismatchedTargetsAndAFullStack) {
    jxgl::DeviceCreateParams params = test::SmallDeviceParams();
    params.contextConfig.stackDepth = 4;
    ASSERT_TRUE(Make(params));
    jxgl::CRenderTarget* colour = Target(1280, 720);
    jxgl::CRenderTarget* depth = Target(1920, 1080);
    EXPECT_FALSE(device->PushRenderTargetsWithDepth(&colour, depth, 1, 1, 0, 0, 1.0f, 0));
    jxgl::CRenderTarget* msaa = Target(1280, 720, 1);
    jxgl::CRenderTarget* pair[2] = {colour, msaa};
    EXPECT_FALSE(device->PushRenderTargets(pair, 2, 1, 0, 0));
    EXPECT_EQ(device->StackIndex(), -1);
    EXPECT_FALSE(device->PopRenderTargets(0));  // nothing to pop: refused, nothing recorded

    for (int i = 0; i < 3; ++i) EXPECT_TRUE(device->PushRenderTargets(&colour, 1, 1, 0, 0)) << i;
    EXPECT_FALSE(device->PushRenderTargets(&colour, 1, 1, 0, 0));  // depth 4 holds 3 sets
    device->FlushCommands(true);
    Drain();
    EXPECT_EQ(device->ReplayContext()->StackIndex(), 2);
}

TEST_P(TargetStackTest, AbsentTargetsComeFromTheCurrentSetAndRectanglesStayWithTheTarget) {
    ASSERT_TRUE(Make());
    jxgl::CRenderTarget* a = Target(640, 480);
    jxgl::CRenderTarget* b = Target(640, 480);
    jxgl::CRenderTarget* depth = Target(640, 480);
    jxgl::CRenderTarget* pair[2] = {a, b};
    ASSERT_TRUE(device->PushRenderTargetsWithDepth(pair, depth, 2, 1, 0, 0, 1.0f, 0));
    ASSERT_TRUE(device->PushRenderTargets(nullptr, 2, 1, 0, 0));
    EXPECT_EQ(device->GetRenderTarget(1), b);
    EXPECT_EQ(device->GetDepthTarget(), nullptr);

    jxgl::CGraphicsDevice::ViewportDesc vp;
    vp.x = 10;
    vp.y = 20;
    vp.width = 100;
    vp.height = 50;
    ASSERT_TRUE(device->SetViewport(vp));
    EXPECT_EQ(device->GetViewport().width, 100);
    EXPECT_EQ(device->GetScissorRect(), (jxgl::SDeviceRect{10, 20, 100, 50}));
    ASSERT_TRUE(device->PopRenderTargets(0));
    // Pushed again without the whole-target flag, the set takes the rectangles a remembers.
    ASSERT_TRUE(device->PushRenderTargets(&a, 1, 0, 0, 0));
    EXPECT_EQ(device->GetViewport().x, 10);
    device->FlushCommands(true);
    Drain();
    const jxgl::RenderTargetSet* replayed = device->ReplayContext()->CurrentSet();
    ASSERT_NE(replayed, nullptr);
    EXPECT_EQ(replayed->viewports[0][0], 10);
    EXPECT_EQ(replayed->viewports[0][2], 100);
    EXPECT_EQ(device->ReplayContext()->StackIndex(), device->StackIndex());
}

TEST_P(TargetStackTest, ReplayedViewportsAlsoSetTheScissorsAndAPopKeepsOne) {
    ASSERT_TRUE(Make());
    jxgl::CRenderTarget* a = Target(256, 256);
    ASSERT_TRUE(device->PushRenderTargets(&a, 1, 1, 0, 0));
    uint32_t words[1 + 18] = {jxgl::MakeCommandWord(jxgl::SetViewports, 3)};
    for (uint32_t i = 0; i < 3; ++i) {
        words[1 + 6 * i + 0] = i;
        words[1 + 6 * i + 1] = 2 * i;
        words[1 + 6 * i + 2] = 64;
        words[1 + 6 * i + 3] = 32;
        words[1 + 6 * i + 4] = 0;
        words[1 + 6 * i + 5] = 0x3F800000u;
    }
    ASSERT_TRUE(device->RecordCommand(words, 19));
    ASSERT_TRUE(device->PushRenderTargets(&a, 1, 1, 0, 0));
    ASSERT_TRUE(device->PopRenderTargets(0));
    device->FlushCommands(true);
    Drain();
    const jxgl::RenderTargetSet* set = device->ReplayContext()->CurrentSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->viewportCount, 1);
    EXPECT_EQ(set->scissors[2][1], 4);
}

TEST_P(TargetStackTest, TexturesBecomingTargetsAreUnboundFromSlotsBelowSixteen) {
    ASSERT_TRUE(Make());
    jxgl::CRenderTarget* target = Target(64, 64);
    int textureStandIn = 0;
    target->texture = reinterpret_cast<platform::gpu::GpuTexture*>(&textureStandIn);
    jxgl::STextureSlot slot;
    slot.resource = target->texture;
    device->RecordBindTextureCommand(4, 3, &slot);
    EXPECT_EQ(device->BoundTexture(4, 3), target->texture);
    device->RecordBindTextureCommand(4, 3, &slot);  // unchanged: nothing more recorded
    ASSERT_TRUE(device->PushRenderTargets(&target, 1, 1, 0, 0));
    EXPECT_EQ(device->BoundTexture(4, 3), nullptr);
    EXPECT_EQ(device->CachedView(4, 3), nullptr);
    target->texture = nullptr;
    slot.resource = nullptr;
}

TEST_P(TargetStackTest, PartialClearsMakeTheRecorderForgetItsPrograms) {
    ASSERT_TRUE(Make());
    jxgl::CRenderTarget* target = Target(128, 128);
    auto* vs = jxgl::CGpuResource::Make<jxgl::CShaderProgram>(nullptr, 0, jxgl::EShaderStage::Vertex);
    ASSERT_TRUE(device->PushRenderTargets(&target, 1, 1, 0, 0));
    device->RecordShader(jxgl::EShaderStage::Vertex, vs);
    device->CheckViewportCoverage(1);  // the whole target
    EXPECT_EQ(device->Shader(jxgl::EShaderStage::Vertex), vs);
    device->SetScissorEnableState(true);
    device->SetScissorRect(jxgl::SDeviceRect{0, 0, 64, 64});
    device->CheckViewportCoverage(1);
    EXPECT_EQ(device->Shader(jxgl::EShaderStage::Vertex), nullptr);
    device->FlushCommands(true);
    Drain();
    device->ReplayContext()->SetVertexShader(nullptr);
    vs->Release();
}

IRONVALE_ON_EACH_GPU_BACKEND(TargetStackTest);

} // namespace

}  // namespace render_target_stack_test

// The device as a singleton: creation and counts, set-up on the null GPU backend and its
// refusals, injected creation failures, constant-slot growth across contexts.

#include "tests/engine/gfx/device/backend_fixture.h"
#include "tests/engine/gfx/device/device_fixture.h"

#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/shader_program.h"

#include <cstring>

namespace graphics_device_lifetime_test {

namespace {

using test::DeviceTest;

TEST_F(DeviceTest, CreationIsOneCountedSingleton) {
    const jxgl::DeviceCreateParams params = test::SmallDeviceParams();
    device = jxgl::CreateGraphicsDevice(&params, nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(jxgl::GetGraphicsDevice(), device);
    jxgl::CGraphicsDevice* again = jxgl::CreateGraphicsDevice(nullptr, nullptr);
    EXPECT_EQ(again, device);
    EXPECT_EQ(device->GetRefCount(), 2);
    EXPECT_EQ(again->Release(), 1);
    EXPECT_EQ(jxgl::GetGraphicsDevice(), device);
}

TEST(DeviceCreation, WithoutServicesOrAllocatorNothingIsLeftBehind) {
    EXPECT_EQ(jxgl::CreateGraphicsDevice(nullptr, nullptr), nullptr);
    EXPECT_EQ(jxgl::GetGraphicsDevice(), nullptr);
}

TEST_F(DeviceTest, SetupMakesSwapChainQueriesAndDispatcher) {
    jxgl::DeviceCreateParams params = test::SmallDeviceParams();
    device = jxgl::CreateGraphicsDevice(&params, nullptr);
    ASSERT_NE(device, nullptr);
    jxgl::DisplayParams display;
    display.bufferCount = 0;
    display.colorFormat = 7;
    ASSERT_TRUE(device->Setup(display, nullptr));
    EXPECT_EQ(device->Display().bufferCount, 1);
    EXPECT_EQ(device->Display().colorFormat, 1);
    ASSERT_NE(device->SwapChain(), nullptr);
    EXPECT_EQ(device->SwapChain()->Desc().bufferCount, 1u);
    EXPECT_TRUE(device->HasDispatcher());
    ASSERT_NE(device->ReplayContext(), nullptr);
    EXPECT_EQ(device->FrameQuery(1, 2)->DebugName(), "Query[1].Disjoint");
    EXPECT_EQ(device->FrameQuery(2, 0), nullptr);
    EXPECT_EQ(device->TimestampQuery(1, 1)->DebugName(), "TimeStamp[1][1]");

    EXPECT_TRUE(device->SetPresentInterval(-3));
    EXPECT_EQ(device->PresentInterval(), 0);

    // A second set-up releases the first one's objects and makes new ones.
    ASSERT_TRUE(device->Setup(display, nullptr));
    EXPECT_TRUE(device->HasDispatcher());
}

TEST_F(DeviceTest, ReplayOnImmediateNeedsMultithreadProtection) {
    jxgl::DeviceCreateParams params = test::SmallDeviceParams();
    params.runtime.resources.replayOnImmediate = 1;
    EXPECT_FALSE(Make(params));
    EXPECT_FALSE(device->HasDispatcher());
}

TEST_F(DeviceTest, InjectedCreationFailuresFailSetupAndLeakNothing) {
    // Fail each of the first creations in turn: set-up answers false, and releasing the
    // device returns every GPU object.
    for (uint32_t nth = 1; nth <= 12; ++nth) {
        SCOPED_TRACE(nth);
        const jxgl::DeviceCreateParams params = test::SmallDeviceParams();
        device = jxgl::CreateGraphicsDevice(&params, nullptr);
        ASSERT_NE(device, nullptr);
        // The factory makes the GPU device inside Setup; arm the failure through a first,
        // successful set-up's device, then set up again.
        ASSERT_TRUE(device->Setup(jxgl::DisplayParams{}, nullptr));
        platform::gpu::NullGpuDevice* gpu = test::LastNullGpu();
        gpu->AddRef();
        gpu->FailCreationAt(nth);
        EXPECT_FALSE(device->Setup(jxgl::DisplayParams{}, nullptr));
        EXPECT_EQ(device->Release(), 0);
        device = nullptr;
        EXPECT_EQ(gpu->LiveObjects(), 0);
        gpu->Release();
    }
}

TEST_F(DeviceTest, ConstantSlotGrownBeforeSetupReachesTheReplayContext) {
    const jxgl::DeviceCreateParams params = test::SmallDeviceParams();
    device = jxgl::CreateGraphicsDevice(&params, nullptr);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->GrowConstantSlot(4, 2, 64));
    EXPECT_FALSE(device->GrowConstantSlot(6, 0, 64));
    EXPECT_FALSE(device->GrowConstantSlot(0, 14, 64));
    ASSERT_TRUE(device->Setup(jxgl::DisplayParams{}, nullptr));
    EXPECT_EQ(device->ConstantSlotSize(4, 2), 64u);
    EXPECT_EQ(device->ReplayContext()->ConstantShadowSize(jxgl::EShaderStage::Pixel, 2), 64u);

    // Growing keeps the bytes already written in the replay context's shadow.
    const uint32_t value = 0x12345678u;
    device->ReplayContext()->WriteConstants(jxgl::EShaderStage::Pixel, jxgl::MakeConstantHandle(2, 60, 1), &value, 4);
    ASSERT_TRUE(device->GrowConstantSlot(4, 2, 256));
    uint32_t kept = 0;
    std::memcpy(&kept, device->ReplayContext()->ConstantShadow(jxgl::EShaderStage::Pixel, 2) + 60, 4);
    EXPECT_EQ(kept, value);
    EXPECT_EQ(device->ReplayContext()->ConstantShadowSize(jxgl::EShaderStage::Pixel, 2), 256u);
}

class FormatSupportTest : public test::BackendDeviceTest {};

// The quality table holds, per multisample code, the smallest (levels - 1) the GPU device
// answers over every format that has a target; textures of a code are made with it. The
// support questions follow the format table and the GPU device's answers.
TEST_P(FormatSupportTest, QualityTableAndSupportAnswersFollowTheGpuDevice) {
    ASSERT_TRUE(Make());
    // The null device answers 4 levels for 2 and 4 samples, GL one level everywhere.
    const uint32_t multi = GetParam() == test::GpuBackend::Null ? 3u : 0u;
    EXPECT_EQ(device->MultisampleQuality(0), 0u);
    EXPECT_EQ(device->MultisampleQuality(1), multi);
    EXPECT_EQ(device->MultisampleQuality(2), multi);
    EXPECT_EQ(device->MultisampleQuality(3), 0u);
    jxgl::CTexture* texture = device->CreateRenderTexture(16, 16, 1, 0, 1, 0);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->slot.resource, nullptr);
    EXPECT_EQ(texture->slot.resource->Desc().sampleCount, 2u);
    EXPECT_EQ(texture->slot.resource->Desc().sampleQuality, multi);
    texture->Release();

    using jxgl::Texture2D, jxgl::TextureCube, jxgl::TextureVolume, jxgl::Texture2DArray, jxgl::TextureCubeArray;
    struct Texture {
        int32_t kind, format;
        bool supported;
    };
    const Texture textures[] = {
        {Texture2D, 1, true},     {TextureCube, 1, true},     {TextureVolume, 1, true},  {Texture2DArray, 6, true},
        {TextureCubeArray, 6, true},
        {Texture2D, 27, false},   // a code without formats
        {5, 1, false},            {-1, 1, false},             {Texture2D, -1, false},   {Texture2D, 200, false},
    };
    for (const Texture& t : textures) {
        EXPECT_EQ(device->IsTextureFormatSupported(t.kind, t.format), t.supported) << t.kind << " " << t.format;
    }
    struct Render {
        int32_t kind, format, multisample, srgb;
        bool supported;
    };
    const Render renders[] = {
        {Texture2D, 1, 2, 1, true},        {Texture2DArray, 0, 1, 0, true},
        {TextureCube, 1, 0, 0, true},      {TextureCube, 1, 1, 0, false},      // cube kinds: one sample only
        {TextureCubeArray, 1, 2, 0, false}, {TextureVolume, 1, 1, 0, false},
        {Texture2D, 2, 0, 1, false},       // no sRGB target for a float format
        {Texture2D, 6, 0, 0, false},       // block formats cannot be drawn into
        {Texture2D, 5, 0, 0, true},        {Texture2D, 1, 3, 0, false},        {5, 1, 0, 0, false},
    };
    for (const Render& r : renders) {
        EXPECT_EQ(device->IsRenderFormatSupported(r.kind, r.format, r.multisample, r.srgb), r.supported)
            << r.kind << " " << r.format << " " << r.multisample << " " << r.srgb;
    }
}
IRONVALE_ON_EACH_GPU_BACKEND(FormatSupportTest);

} // namespace

}  // namespace graphics_device_lifetime_test

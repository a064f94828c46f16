// The device as a singleton: creation and counts, set-up on the null GPU backend and its
// refusals, injected creation failures, constant-slot growth across contexts.

#include "tests/engine/gfx/device/device_fixture.h"

#include "engine/gfx/device/command/graphics_command.h"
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

} // namespace

}  // namespace graphics_device_lifetime_test

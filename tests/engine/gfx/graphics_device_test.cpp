// The null graphics device: reset answers and what it keeps of a reset, the command
// words and the binding caches that skip unchanged commands, clears, viewport coverage
// and the end of a frame.

#include "engine/gfx/graphics_device.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace graphics_device_test {

namespace {

using jxgl::CGraphicsDevice;
using jxgl::EResetPolicy;
using Words = std::vector<uint32_t>;

TEST(GraphicsDeviceReset, PolicyDecidesAndTheFullScreenRequestIsConsumed) {
    struct Case {
        EResetPolicy policy;
        bool exclusive;
        bool accepted;
    };
    const Case cases[] = {
        {EResetPolicy::Accept, false, true},
        {EResetPolicy::Accept, true, true},
        {EResetPolicy::RefuseAll, false, false},
        {EResetPolicy::RefuseAll, true, false},
        {EResetPolicy::RefuseExclusiveFullscreen, false, true},
        {EResetPolicy::RefuseExclusiveFullscreen, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "policy " << static_cast<int>(c.policy) << " exclusive " << c.exclusive);
        CGraphicsDevice device;
        device.SetResetPolicy(c.policy);
        if (c.exclusive) device.RequestExclusiveFullscreen();
        jxgl::SwapChainDesc desc;
        desc.width = 1280;
        desc.height = 720;
        jxgl::SGraphicsDeviceBlock block;
        block.displayWidth = 1280;
        block.windowed = c.exclusive ? 0 : 1;

        EXPECT_EQ(device.Reset(desc, block), c.accepted);
        EXPECT_FALSE(device.IsExclusiveFullscreenRequested());
        ASSERT_EQ(device.ResetHistory().size(), 1u);
        EXPECT_EQ(device.ResetHistory()[0].exclusiveFullscreen, c.exclusive);
        EXPECT_EQ(device.ResetHistory()[0].accepted, c.accepted);
        EXPECT_EQ(device.ResetHistory()[0].desc.width, 1280u);
        // Only an accepted reset takes the block over and enters full screen.
        EXPECT_EQ(device.Block().displayWidth, c.accepted ? 1280u : 0u);
        EXPECT_EQ(device.IsFullscreen(), c.accepted && c.exclusive);
    }
}

TEST(GraphicsDeviceReset, HistoryKeepsTheLatestResets) {
    CGraphicsDevice device;
    for (uint32_t i = 0; i < 20; ++i) {
        jxgl::SwapChainDesc desc;
        desc.width = i;
        device.Reset(desc, {});
    }
    EXPECT_EQ(device.ResetCount(), 20u);
    ASSERT_EQ(device.ResetHistory().size(), CGraphicsDevice::kResetHistoryLength);
    EXPECT_EQ(device.ResetHistory().front().desc.width, 20u - CGraphicsDevice::kResetHistoryLength);
    EXPECT_EQ(device.ResetHistory().back().desc.width, 19u);
}

TEST(GraphicsDeviceVsync, NegativeCountsAsZero) {
    CGraphicsDevice device;
    device.SetVsync(2);
    EXPECT_EQ(device.Vsync(), 2);
    device.SetVsync(-3);
    EXPECT_EQ(device.Vsync(), 0);
}

TEST(GraphicsDeviceCommands, BindingsRecordTheirWordsOnceAndRefuseOutsideTheTable) {
    CGraphicsDevice device;
    EXPECT_TRUE(device.BindResource(4, 2, 7, 0x1122334455667788ull));
    EXPECT_TRUE(device.BindResource(4, 2, 7, 0x1122334455667788ull));  // unchanged: skipped
    EXPECT_TRUE(device.SetTexture(17, 9, 0xAB00000001ull));
    EXPECT_TRUE(device.SetTexture(17, 9, 0xAB00000001ull));
    device.SetStateHandle(jxgl::EStateHandle::Command41, 5);
    device.SetStateHandle(jxgl::EStateHandle::Command41, 5);
    device.SetStateHandle(jxgl::EStateHandle::Command42, 0);  // already none: skipped

    const Words expected = {
        0x0204001Eu, 7, 0, 0x55667788u, 0x11223344u,  // group 4 in bits 16..23, slot 2 in 24..31
        0x00110028u, 9, 0x00000001u, 0xABu,           // texture slot 17 in bits 16..20
        0x29u, 5, 0,
    };
    EXPECT_EQ(device.CommandStream().Words(), expected);
    EXPECT_EQ(device.ResourceBinding(4, 2)->id, 7);
    EXPECT_EQ(device.TextureSlot(17)->resource, 0xAB00000001ull);
    EXPECT_EQ(device.StateHandle(jxgl::EStateHandle::Command41), 5u);

    EXPECT_FALSE(device.BindResource(CGraphicsDevice::kResourceGroupCount, 0, 1, 1));
    EXPECT_FALSE(device.BindResource(0, CGraphicsDevice::kResourceSlotCount, 1, 1));
    EXPECT_FALSE(device.SetTexture(32, 1, 1));
    EXPECT_EQ(device.ResourceBinding(8, 0), nullptr);
    EXPECT_EQ(device.TextureSlot(32), nullptr);
    EXPECT_EQ(device.CommandStream().Size(), expected.size());
}

TEST(GraphicsDeviceCommands, ClearRecordsTargetsAndDepthStencilOnlyForTargetBits) {
    CGraphicsDevice device;
    device.Clear(0x40, 0xFF000000u, 1.0f, 0);  // no target among the low six bits
    EXPECT_TRUE(device.CommandStream().Words().empty());

    device.Clear(0xFF, 0xFF102030u, 0.5f, 3);
    const Words expected = {0x003F0000u, 0xFF102030u, 4, std::bit_cast<uint32_t>(0.5f), 3};
    EXPECT_EQ(device.CommandStream().Words(), expected);
}

TEST(GraphicsDeviceCommands, EndFrameHandsOverTheRecordingAndResetDoneIsTakenOnce) {
    CGraphicsDevice device;
    device.SetStateHandle(jxgl::EStateHandle::Command42, 3);
    device.EndFrame(1);
    EXPECT_EQ(device.LastFrameCommands(), (Words{0x2Au, 3, 0}));
    EXPECT_TRUE(device.CommandStream().Words().empty());
    EXPECT_EQ(device.FramesEnded(), 1u);
    EXPECT_EQ(device.LastEndFrameFlag(), 1u);

    EXPECT_FALSE(device.TakeResetDone());
    device.RaiseResetDone();
    EXPECT_TRUE(device.TakeResetDone());
    EXPECT_FALSE(device.TakeResetDone());
}

TEST(GraphicsDeviceViewport, CoverageCheckDropsTheFullTargetStateOnlyWhenUncovered) {
    CGraphicsDevice device;
    jxgl::SwapChainDesc desc;
    desc.width = 1920;
    desc.height = 1080;
    ASSERT_TRUE(device.Reset(desc, {}));
    device.RestoreDefaultStates();
    EXPECT_EQ(device.ScissorRect(), (jxgl::SDeviceRect{0, 0, 1920, 1080}));

    device.CheckViewportCoverage(63);
    EXPECT_TRUE(device.HasFullTargetState());

    device.SetScissorRect({0, 0, 1280, 720});
    device.CheckViewportCoverage(0x40);  // no target bit: nothing checked
    EXPECT_TRUE(device.HasFullTargetState());
    device.CheckViewportCoverage(1);
    EXPECT_FALSE(device.HasFullTargetState());

    device.RestoreDefaultStates();
    EXPECT_TRUE(device.HasFullTargetState());
}

} // namespace

}  // namespace graphics_device_test

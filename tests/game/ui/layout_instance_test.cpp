// The layout instance on builder layouts: pane alpha clamping, normalized animation time,
// additional pane addressing, a bind that fails after taking a layout object gives it back,
// out-of-range layout ids, text panes only for texts.

#include "game/ui/layout_instance.h"

#include "engine/scl/model/layout_animation.h"
#include "engine/scl/model/pane.h"
#include "tests/game/ui/layout_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace layout_instance_test {

constexpr uint32_t kLayout = 3;

class LayoutInstanceTest : public ::testing::Test {
protected:
    LayoutInstanceTest() {
        world.Register(kLayout, 1);
        EXPECT_TRUE(world.manager.RequestLayoutLoad(kLayout));
        instance.SetLayout(kLayout, 1);
    }
    ~LayoutInstanceTest() override { instance.Unbind(); }

    test::LayoutWorld world;
    CUILayoutInstance instance{&world.manager};
};

TEST_F(LayoutInstanceTest, PaneAlphaIsClampedToAByte) {
    ASSERT_TRUE(instance.Bind(0, 0));
    const struct {
        int32_t in;
        uint8_t stored;
    } cases[] = {{300, 255}, {255, 255}, {254, 254}, {128, 128}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) {
        instance.SetPaneAlpha(1, c.in);
        EXPECT_EQ(instance.GetPaneAlpha(1), c.stored) << c.in;
    }
    instance.SetPaneAlpha(99, 10);  // resolves to nothing
    EXPECT_EQ(instance.GetPaneAlpha(99), 0);
}

TEST_F(LayoutInstanceTest, NormalizedTimeIsClampedToTheAnimationsFrames) {
    ASSERT_TRUE(instance.Bind(0, 0));
    jxgl::scl::CLayoutAnimation* player = instance.FindAnimation(2);
    ASSERT_NE(player, nullptr);
    const struct {
        float t;
        float frame;
    } cases[] = {{1.7f, 30.0f}, {1.0f, 30.0f}, {0.5f, 15.0f}, {-0.2f, 0.0f}};
    for (const auto& c : cases) {
        instance.SetAnimationNormalizedTime(2, c.t, false);
        EXPECT_FLOAT_EQ(player->currentFrame, c.frame) << c.t;
    }
    instance.SetAnimationFrameFromStart(2, 4.0f);
    EXPECT_FLOAT_EQ(player->currentFrame, 4.0f);
    EXPECT_EQ(instance.FindAnimation(8), nullptr);
}

TEST_F(LayoutInstanceTest, AdditionalPanesFollowTheRegistryPanes) {
    ASSERT_TRUE(instance.Bind(0, 2));
    EXPECT_EQ(instance.GetPane(4), nullptr);  // additional pane 0, not in use
    jxgl::scl::CPane* extra = instance.GetPane(2);
    ASSERT_TRUE(instance.AddAdditionalPane(extra));
    EXPECT_EQ(instance.GetPane(4), extra);
    EXPECT_STREQ(instance.GetPaneName(4), extra->Name());
    ASSERT_TRUE(instance.AddAdditionalPane(extra));
    EXPECT_FALSE(instance.AddAdditionalPane(extra));
}

TEST_F(LayoutInstanceTest, AFailedBindGivesItsLayoutObjectBack) {
    // Room for this many additional panes cannot be had: the bind fails after taking the
    // pool's only layout object.
    EXPECT_FALSE(instance.Bind(0, std::numeric_limits<uint32_t>::max()));
    EXPECT_NE(instance.ErrorBits() & kLayoutErrorPaneTable, 0u);
    EXPECT_EQ(world.manager.Entry(kLayout)->usedCount, 0u);
    CUILayoutInstance other(&world.manager);
    other.SetLayout(kLayout, 1);
    EXPECT_TRUE(other.Bind(0, 0));
    other.Unbind();
}

TEST_F(LayoutInstanceTest, OutOfRangeIdsBindAtOnceAndShowNothing) {
    CUILayoutInstance none(&world.manager);
    none.SetLayout(1078, 1);
    EXPECT_TRUE(none.Bind(0, 0));
    EXPECT_FALSE(none.IsBound());
    EXPECT_EQ(none.GetPane(0), nullptr);
    EXPECT_STREQ(none.GetRegistryPaneName(0), "unknown");
    EXPECT_FLOAT_EQ(none.GetDisplayScale(), 1.0f);
    none.SetPaneVisible(0, false);  // nothing to do
}

TEST_F(LayoutInstanceTest, TextsGoOnlyToTextPanes) {
    ASSERT_TRUE(instance.Bind(0, 0));
    EXPECT_FALSE(instance.SetPaneText(2, "hello", 0, false, -1.0f, -1, -1, false, 1));  // a plain pane
    EXPECT_TRUE(instance.SetPaneText(3, "hello", 0, false, -1.0f, -1, -1, false, 1));   // "Text_c"
    instance.SetPaneVisible(2, false);
    EXPECT_FALSE(instance.IsPaneShown(2));
    EXPECT_TRUE(instance.IsPaneShown(1));
    instance.SetPaneVisible(0, false);
    EXPECT_FALSE(instance.IsPaneShown(1));  // the parent hides it
}

} // namespace layout_instance_test

// The layout instance on builder layouts: pane alpha clamping, normalized animation time,
// additional pane addressing, a bind that fails after taking a layout object gives it back,
// out-of-range layout ids, text panes only for texts.

#include "game/ui/layout_instance.h"

#include "engine/scl/model/kind_pane.h"
#include "engine/scl/model/layout_animation.h"
#include "engine/scl/model/pane.h"
#include "tests/game/ui/layout_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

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

TEST_F(LayoutInstanceTest, PaneTextsGoThroughTheMessageMarkupPasses) {
    ASSERT_TRUE(instance.Bind(0, 0));
    const auto shown = [&] {
        auto* pane = static_cast<jxgl::scl::CKindPane*>(instance.GetPane(3));
        return std::u16string(pane->Text().text, pane->Text().length);
    };
    const struct {
        const char* text;
        uint8_t flag, mode;
        std::u16string expected;
    } cases[] = {
        {"[r]Hi[/]", 0, 0, u"^00^01~r~Hi^02"},
        {"[*]big[#b]", 0, 0, u"^00^04big^03~b~"},
        {"press [$btn0]", 0, 0, u"^00press ^07~btn0~"},
        {"A1", 1, 0, u"^00A1"},              // an alphabet language converts only when forced
        {"A1", 0, 1, u"^00A\uFF11"},         // and then only digits
        {"[r]open [$ab", 0, 0, u"^00^01~r~open [$ab"},  // an unclosed icon tag is kept as written
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(instance.SetPaneText(3, c.text, c.flag, false, -1.0f, -1, -1, false, c.mode)) << c.text;
        EXPECT_EQ(shown(), c.expected) << c.text;
    }
    const std::string longText(1100, 'x');
    ASSERT_TRUE(instance.SetPaneText(3, longText.c_str(), 0, false, -1.0f, -1, -1, false, 0));
    const std::u16string cut = shown();
    EXPECT_GE(cut.size(), 1000u) << "cut to the buffer, not dropped";
    EXPECT_EQ(cut, std::u16string(cut.size(), u'x')) << "no room for the prefix";
}

} // namespace layout_instance_test

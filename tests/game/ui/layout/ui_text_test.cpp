// UI text services: the text pool, the battle clock with its checked format, the tag stacks,
// button and key glyphs, text fitting on a stand-in measure and the line-break rules.

#include "game/ui/layout/ui_text.h"

#include "engine/file/game/game_services.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"
#include "engine/scl/model/pane/pane.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/layout/layout_registry.h"
#include "tests/game/ui/layout_fixture.h"
#include "tests/game/data/progress/progress_fixture.h"
#include "tests/game/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui_text_test {

// A font context that records what the tags do.
class RecordingContext : public IUITextTagContext {
public:
    uint32_t GetColor() override { return color; }
    void SetColor(uint32_t c) override { color = c; }
    void ResetColor() override { color = kDefaultColor; }
    uint32_t GetSize() override { return size; }
    void SetSize(uint32_t s) override { size = s; }
    void ResetSize() override { size = 0; }
    void SetPlacement(float, float) override { log += "place "; }
    void FontOperation5(std::u16string_view) override { log += "op5 "; }
    void FontOperation6(std::u16string_view) override { log += "op6 "; }
    bool DrawButtonIcon(int32_t icon) override {
        icons.push_back(icon);
        return true;
    }
    static constexpr uint32_t kDefaultColor = 0xFFFFFFFF;
    uint32_t color = kDefaultColor;
    uint32_t size = 0;
    std::string log;
    std::vector<int32_t> icons;
};

class UITextTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_fx.Row(94, 19);
        m_fx.Table(94).SetText(19, 0, "%s'%s\"%s");
        m_fx.Row(199, 13);
        m_fx.Table(199).Set<uint32_t>(2, 0, 0x00332211);  // "r": red row
        m_fx.Row(213, 234);
        for (uint32_t g = 0; g <= 234; ++g) m_fx.Table(213).Set<int8_t>(g, 0, int8_t(g % 100));
        ASSERT_TRUE(m_fx.Start());
        ASSERT_TRUE(CreateUITextServices());
        ASSERT_TRUE(BuildLayoutRegistry());
        for (uint32_t p = 0; p < 2; ++p) {
            SPlayerOptionSaveData* player = PlayerProgress()->playerOptions.Get(p);
            ASSERT_NE(player, nullptr);
            for (int32_t& a : player->buttonAssign) a = -1;
            player->buttonAssign[3] = 0;  // code 50 is assignment 3
        }
        m_keys.assign(108, 255);
        m_keys[81 + 4] = 30;  // second set, action 4: key 30
        m_keys[54 + 18] = 2;  // first set, actions 18, 17, 19, 16
        m_keys[54 + 17] = 3;
        m_keys[54 + 19] = 58;  // no glyph
        m_keys[54 + 16] = 4;
        UIGlyphSources() = SUIGlyphSources{0, m_keys.data(), uint32_t(m_keys.size())};
    }
    void TearDown() override {
        UIGlyphSources() = SUIGlyphSources{};
        FreeLayoutRegistry();
        DestroyUITextServices();
    }
    void Keyboard(bool on) { GetUIManager()->keyboardMode = on ? 1 : 0; }
    test::UIHeap m_heap;
    test::ProgressFixture m_fx;
    std::vector<uint8_t> m_keys;
};

TEST_F(UITextTest, TheNinthPoolFormatReusesTheFirstBuffer) {
    const char* first = FormatIntoTextPool("%d", 1);
    for (int i = 2; i <= 8; ++i) EXPECT_NE(FormatIntoTextPool("%d", i), first);
    const char* ninth = FormatIntoTextPool("%s", "nine");
    EXPECT_EQ(ninth, first);
    EXPECT_STREQ(first, "nine");
    DestroyUITextServices();
    EXPECT_STREQ(FormatIntoTextPool("%d", 3), "");
}

TEST_F(UITextTest, BattleTimeFormatsThroughWordStringNineteen) {
    struct Case {
        uint32_t frames;
        const char* text;
    };
    for (const Case c : {Case{0, "00'00\"00"}, Case{3599, "00'59\"98"}, Case{360000, "99'59\"99"},
                         Case{359999, "99'59\"98"}, Case{UINT32_MAX, "99'59\"99"}}) {
        EXPECT_STREQ(FormatBattleTime(c.frames), c.text) << c.frames;
    }
}

TEST_F(UITextTest, OnlyTextConversionsPassTheCheckedFormatter) {
    const char* args[] = {"a", "b", "c"};
    char out[16];
    struct Case {
        const char* format;
        bool ok;
        const char* text;
    };
    for (const Case c : {Case{"%s-%s-%s", true, "a-b-c"}, Case{"100%% %s", true, "100% a"}, Case{"", true, ""},
                         Case{"%s%s%s%s", false, ""}, Case{"%d", false, ""}, Case{"%n%s", false, ""},
                         Case{"%", false, ""}, Case{"%s and a long tail", false, ""}}) {
        EXPECT_EQ(FormatTextArguments(out, sizeof out, c.format, args, 3), c.ok) << c.format;
        EXPECT_STREQ(out, c.text) << c.format;
    }
}

TEST(UITextFormatTest, ARefusedBattleTimeFormatFallsBack) {
    test::UIHeap heap;
    test::ProgressFixture fx;
    fx.Row(94, 19);
    fx.Table(94).SetText(19, 0, "%s%n%s%s");
    ASSERT_TRUE(fx.Start(false));
    ASSERT_TRUE(CreateUITextServices());
    EXPECT_STREQ(FormatBattleTime(3599), "00:59.98");
    DestroyUITextServices();
}

TEST_F(UITextTest, ColourAndSizeTagsUseTheirStacks) {
    RecordingContext context;
    auto tag = [&](uint32_t code, std::u16string_view argument = {}) { HandleTextTag({&context, code, argument}); };
    tag(kUITextColorPush, u"z");
    EXPECT_EQ(context.color, RecordingContext::kDefaultColor);
    EXPECT_EQ(GetTextColorStackDepth(), 0u) << "no letter, no push";
    tag(kUITextColorPush, u"r");
    EXPECT_EQ(context.color, 0xFF332211u);
    tag(kUITextColorPop);
    EXPECT_EQ(context.color, RecordingContext::kDefaultColor);
    context.color = 5;
    tag(kUITextColorPop);
    EXPECT_EQ(context.color, RecordingContext::kDefaultColor) << "an empty stack resets";
    tag(kUITextSizePush, u"b");
    EXPECT_EQ(context.size, 2u);
    tag(kUITextSizePush, u"n");
    EXPECT_EQ(context.size, 1u);
    tag(kUITextSizePop);
    EXPECT_EQ(context.size, 2u);
    for (int i = 0; i < 40; ++i) tag(kUITextColorPush, u"k");
    EXPECT_EQ(GetTextColorStackDepth(), 32u);
    tag(kUITextReset);
    EXPECT_EQ(GetTextColorStackDepth() + GetTextSizeStackDepth(), 0u);
    tag(kUITextFontOp5, u"x");
    tag(kUITextFontOp6, u"x");
    tag(99);
    EXPECT_EQ(context.log, "place op5 op6 ");
}

TEST_F(UITextTest, ButtonGlyphsFollowThePadTheKeyboardAndTheDecideSetting) {
    Keyboard(false);
    EXPECT_EQ(ResolveButtonGlyph(62, 0), 2);
    EXPECT_EQ(ResolveButtonGlyph(50, 0), 17) << "assignment 3";
    EXPECT_EQ(ResolveButtonGlyph(51, 0), -1) << "no assignment";
    EXPECT_EQ(ResolveButtonGlyph(48, 0), 3);
    UIGlyphSources().decideButtonSetting = 1;
    EXPECT_EQ(ResolveButtonGlyph(48, 0), 0);
    EXPECT_EQ(ResolveButtonGlyph(49, 0), 3);
    Keyboard(true);
    EXPECT_EQ(ResolveButtonGlyph(62, 0), 91) << "assignment 3 -> glyph 17 -> action 4 of the second set -> key 30";
    EXPECT_EQ(ResolveButtonGlyph(62, 1), 17) << "other players keep the pad glyph";
    EXPECT_EQ(ResolveButtonGlyph(5, 0), 180);
    struct Case {
        int32_t key;
        int32_t glyph;
    };
    for (const Case c : {Case{1, 147}, Case{58, -1}, Case{211, 144}, Case{254, -1}, Case{255, -1}, Case{-1, -1}}) {
        EXPECT_EQ(GetKeyGlyph(c.key), c.glyph) << c.key;
    }
    EXPECT_EQ(GetButtonAssignGlyph(15, true), 204);
    EXPECT_EQ(GetButtonAssignGlyph(16, false), -1);
    EXPECT_EQ(GetKeyBindingByte(27, false), 255u);
}

TEST_F(UITextTest, ButtonTagsDrawTheirIconOrNothing) {
    RecordingContext context;
    Keyboard(false);
    for (std::u16string_view argument : {u"1234", u"12a", u"", u"00007"}) {
        HandleTextTag({&context, kUITextButtonPlayer0, argument});
    }
    EXPECT_TRUE(context.icons.empty());
    HandleTextTag({&context, kUITextButtonPlayer0, u"7"});
    HandleTextTag({&context, kUITextButtonPlayer1, u"234"});
    EXPECT_EQ(context.icons, (std::vector<int32_t>{7, 34}));
    context.icons.clear();
    Keyboard(true);
    HandleTextTag({&context, kUITextButtonPlayer0, u"19"});
    // Keys 2, 3, 58, 4 of the first set: glyphs 82, 83, none, 84, each resolved again.
    EXPECT_EQ(context.icons, (std::vector<int32_t>{82, 83, 84}));
}

// A text that takes two lines above half scale and one line at or below it.
class StandInPane : public IUITextPane {
public:
    SUITextFitSettings& FitSettings() override { return settings; }
    bool Measure(SUITextMeasure* result) override {
        ++measures;
        if (!measurable) return false;
        result->lineCount = settings.scaleX > fitsBelow + 1e-6f ? 2 : 1;
        return true;
    }
    SUITextFitSettings settings;
    float fitsBelow = 0.5f;
    bool measurable = true;
    int measures = 0;
};

TEST_F(UITextTest, ShrinkingStepsByAFortyEighthUntilTheTextFits) {
    StandInPane pane;
    pane.settings.stretch = true;
    EXPECT_TRUE(ShrinkTextToLineCount(pane, 1, 1.0f));
    EXPECT_FLOAT_EQ(pane.settings.scaleX, 0.5f);
    EXPECT_EQ(pane.measures, 25) << "24 steps";
    EXPECT_FLOAT_EQ(pane.settings.spacingFactor, 6.0f);
    pane.fitsBelow = -1.0f;
    EXPECT_FALSE(ShrinkTextToLineCount(pane, 1, 1.0f));
    EXPECT_FLOAT_EQ(pane.settings.scaleX, 1.0f) << "restored";
    pane.measurable = false;
    EXPECT_FALSE(ShrinkTextToLineCount(pane, 1, 0.8f));
    EXPECT_FLOAT_EQ(pane.settings.scaleX, 0.8f);
    SUITextMeasure measure;
    EXPECT_FALSE(MeasurePaneText(&measure, &pane)) << "the pane cannot be measured";
    EXPECT_FALSE(MeasurePaneText(&measure, nullptr));
}

TEST(UILayoutTextPane, LayoutTextPanesAreMeasuredAndShrunkInPlace) {
    test::LayoutWorld world;
    world.Register(3, 1);
    ASSERT_TRUE(world.manager.RequestLayoutLoad(3));
    CUILayoutInstance instance(&world.manager);
    instance.SetLayout(3, 1);
    ASSERT_TRUE(instance.Bind(0, 0));
    jxgl::scl::CPane* pane = instance.GetPane(3);  // "Text_c"
    jxgl::scl::SPaneTextData* settings = instance.GetPaneTextSettings(3);
    ASSERT_NE(settings, nullptr);
    pane->width = 240;  // ten half-width characters at scale 1
    settings->SetScale(1.0f, 1.0f);
    settings->SetSpacings(0, 0);
    settings->SetLineMode(0);
    settings->SetSpacingFactor(3.0f);
    ASSERT_TRUE(instance.SetPaneText(3, "abcdefghijklmnopqrst", 0, false, -1.0f, -1, -1, false, 0));
    {
        CUILayoutTextPane text(pane);
        ASSERT_TRUE(text.IsTextPane());
        SUITextMeasure measure;
        ASSERT_TRUE(MeasurePaneText(&measure, &text));
        EXPECT_EQ(measure.lineCount, 2u) << "the code prefix takes no room";
        EXPECT_FLOAT_EQ(measure.width, 240.0f);
        EXPECT_TRUE(ShrinkTextToLineCount(text, 1, 1.0f));
        EXPECT_FLOAT_EQ(text.FitSettings().scaleX, 0.5f);
    }
    EXPECT_FLOAT_EQ(settings->ScaleX(), 0.5f) << "the pane keeps the scale that fits";
    {
        CUILayoutTextPane text(pane);
        EXPECT_FALSE(ShrinkTextToLineCount(text, 0, 1.0f)) << "no scale gives no lines";
    }
    EXPECT_FLOAT_EQ(settings->ScaleX(), 1.0f) << "restored";

    CUILayoutTextPane plain(instance.GetPane(2));
    SUITextMeasure measure;
    EXPECT_FALSE(plain.IsTextPane());
    EXPECT_FALSE(MeasurePaneText(&measure, &plain));
    CUILayoutTextPane none(nullptr);
    EXPECT_FALSE(MeasurePaneText(&measure, &none));
    instance.Unbind();
}

TEST_F(UITextTest, WidthFittingAndLineRulesFollowTheLanguage) {
    StandInPane pane;
    pane.settings.width = 480;
    FitTextScaleToWidth("abcdefghij", pane, 2, 1.5f);
    EXPECT_FLOAT_EQ(pane.settings.scaleX, 1.5f);
    FitTextScaleToWidth("\xE3\x81\x82\nb", pane, 1, 5.0f);  // two code points
    EXPECT_FLOAT_EQ(pane.settings.scaleX, 480.0f / (12.0f * 24.0f));
    EXPECT_EQ(CountUtf8Chars(nullptr), 0u);
    SUILineBreakRules rules;
    InstallLineBreakRules(rules);
    EXPECT_EQ(rules.noLineStartCount, 21u);
    EXPECT_EQ(rules.noLineEndCount, 12u);
    EXPECT_EQ(rules.noLineEnd[0], u'"');
    EXPECT_TRUE(rules.options[3]);

    SGameServices japanese;
    japanese.language = 0;
    InstallGameServices(&japanese);
    InstallLineBreakRules(rules);
    EXPECT_EQ(rules.noLineStartCount, 18u);
    EXPECT_EQ(rules.noLineEnd[0], u'\u300C');
    EXPECT_FALSE(rules.options[4]);
    EXPECT_EQ(rules.hangingCount, 5u);
    pane.settings.scaleX = 1.0f;
    FitTextScaleToWidth("abc", pane, 1, 1.5f);
    EXPECT_FLOAT_EQ(pane.settings.scaleX, 1.0f) << "only for the alternate-text languages";
    InstallGameServices(nullptr);
    EXPECT_EQ(GetControlCodeText(8), std::string("08"));
    EXPECT_EQ(GetControlCodeText(9), std::string("EF"));
}

} // namespace ui_text_test

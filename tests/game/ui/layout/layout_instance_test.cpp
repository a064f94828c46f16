// The layout instance on builder layouts: pane alpha clamping, normalized animation time,
// additional pane addressing, a bind that fails after taking a layout object gives it back,
// out-of-range layout ids, text panes only for texts, the text settings a text takes and the
// alternate-language adjustment (once per pooled layout).

#include "game/ui/layout/layout_instance.h"

#include "game/ui/layout/layout_registry.h"

#include "engine/file/game/game_services.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/scl/model/animation/layout_animation.h"
#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane/pane.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"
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

/// A layout whose pool holds two objects, and an instance for each: while one stays bound,
/// the other's unbinds leave the layout loaded.
struct TwoObjectLayout {
    static constexpr uint32_t kId = 5;
    explicit TwoObjectLayout(test::LayoutWorld& world) : first(&world.manager), second(&world.manager) {
        world.Register(kId, 2);
        EXPECT_TRUE(world.manager.RequestLayoutLoad(kId));
        first.SetLayout(kId, 1);
        second.SetLayout(kId, 1);
    }
    ~TwoObjectLayout() {
        second.Unbind();
        first.Unbind();
    }
    CUILayoutInstance first, second;
};

TEST_F(LayoutInstanceTest, AnAdditionalPaneTableIsMadeOnlyWhenThePaneListLacksRoom) {
    // Layout objects have room for eight run-time panes: two more need no table.
    TwoObjectLayout two{world};
    ASSERT_TRUE(two.first.Bind(0, 2));
    EXPECT_EQ(two.first.AdditionalPaneRoom(), 0u);
    EXPECT_FALSE(two.first.AddAdditionalPane(two.first.GetPane(2)));
    // Eight more would fill the list: it grows by eight and the table takes them.
    ASSERT_TRUE(two.second.Bind(0, 8));
    EXPECT_EQ(two.second.AdditionalPaneRoom(), 8u);
    EXPECT_GE(two.second.Layout()->Panes().Capacity(), two.second.Layout()->PaneCount() + 16u);
}

TEST_F(LayoutInstanceTest, AdditionalPanesFollowTheRegistryPanes) {
    ASSERT_TRUE(instance.Bind(0, 8));  // fills the list's room: a table of eight
    EXPECT_EQ(instance.GetPane(4), nullptr);  // additional pane 0, not in use
    jxgl::scl::CPane* extra = instance.GetPane(2);
    ASSERT_TRUE(instance.AddAdditionalPane(extra));
    EXPECT_EQ(instance.GetPane(4), extra);
    EXPECT_STREQ(instance.GetPaneName(4), extra->Name());
    for (int i = 1; i < 8; ++i) ASSERT_TRUE(instance.AddAdditionalPane(extra)) << i;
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

TEST_F(LayoutInstanceTest, ThePaneControlBlockLivesFromBindToUnbind) {
    jxgl::scl::CPaneControlBlock& controls = instance.PaneControls();
    EXPECT_FALSE(controls.IsPrepared());
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            ASSERT_TRUE(world.manager.RequestLayoutLoad(kLayout));  // the unbind unloaded it
        }
        ASSERT_TRUE(instance.Bind(0, 0)) << round;
        ASSERT_TRUE(controls.IsPrepared()) << round;
        EXPECT_EQ(controls.Count(), instance.Layout()->PaneCount());
        ASSERT_NE(controls.Record(0), nullptr);
        EXPECT_FLOAT_EQ(controls.Record(0)->scale[1], 1.0f);
        EXPECT_EQ(controls.Record(controls.Count()), nullptr);
        EXPECT_FALSE(controls.Prepare(instance.Layout())) << "prepared once";
        instance.Unbind();
        EXPECT_FALSE(controls.IsPrepared()) << "a pooled layout's next bind prepares it afresh";
    }
    EXPECT_FALSE(controls.Prepare(nullptr));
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

TEST_F(LayoutInstanceTest, UnbindLeavesThePooledObjectWithoutItsPlayersAndTexts) {
    TwoObjectLayout two{world};
    ASSERT_TRUE(two.first.Bind(0, 0));  // keeps the layout loaded
    CUILayoutInstance& user = two.second;
    ASSERT_TRUE(user.Bind(0, 0));
    jxgl::scl::CLayout* layout = user.Layout();
    const uint32_t players = layout->AnimationCount();
    ASSERT_GT(players, 0u);
    auto* text = static_cast<jxgl::scl::CKindPane*>(user.GetPane(3));
    ASSERT_TRUE(user.SetPaneText(3, "hello", 0, false, -1.0f, -1, -1, false, 1));
    ASSERT_GT(text->Text().length, 0u);
    user.Unbind();
    EXPECT_EQ(layout->AnimationCount(), 0u) << "this table's players left the animation list";
    EXPECT_EQ(text->Text().length, 0u);
    EXPECT_EQ(text->Text().text, nullptr);
    for (int bind = 0; bind < 3; ++bind) {
        ASSERT_TRUE(user.Bind(0, 0));
        ASSERT_EQ(user.Layout(), layout);
        EXPECT_EQ(layout->AnimationCount(), players) << "binds do not grow the list";
        EXPECT_FLOAT_EQ(user.FindAnimation(2)->currentFrame, user.FindAnimation(2)->startFrame);
        user.SetAnimationNormalizedTime(2, 0.5f, false);
        user.Unbind();
    }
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

TEST(LayoutInstanceTextures, TexturesGoToPicturePanesByIndexAndName) {
    test::LayoutWorld world;
    const char* panes[] = {"Null_top", "stl_face", "Null_a", "Text_c"};
    const char* layoutTextures[] = {"tex_a", "tex_missing_in_file"};
    const char* packageTextures[] = {"pkg_0", "pkg_1"};
    ASSERT_TRUE(RegisterLayout(kLayout, panes, 4, test::kSampleAnimations, 1, layoutTextures, 1, packageTextures, 2, 1));
    ASSERT_TRUE(world.manager.RequestLayoutLoad(kLayout));
    CUILayoutInstance instance(&world.manager);
    instance.SetLayout(kLayout, 1);
    ASSERT_TRUE(instance.Bind(4, 0));
    jxgl::scl::CLayout* layout = instance.Layout();

    const jxgl::scl::STextureHandle* texA = instance.FindLayoutTexture(0);
    ASSERT_NE(texA, nullptr);
    EXPECT_EQ(texA, layout->FindTextureHandle("tex_a"));
    EXPECT_EQ(instance.FindLayoutTexture(1), nullptr) << "past the registry list";
    EXPECT_EQ(instance.GetPaneTexture(1), nullptr);
    instance.SetPaneLayoutTexture(1, 0);
    EXPECT_EQ(instance.GetPaneTexture(1), texA);
    instance.SetPanePackageTexture(1, 1, 0);
    EXPECT_EQ(instance.GetPaneTexture(1), layout->FindTextureHandle("pkg_1"));
    instance.SetPanePackageTexture(1, 2, 0);  // past the list: kept
    EXPECT_EQ(instance.GetPaneTexture(1), layout->FindTextureHandle("pkg_1"));
    EXPECT_FALSE(instance.ApplyTextureToPane(1, texA, 1)) << "a picture pane has one texture layer";
    EXPECT_FALSE(instance.ApplyTextureToPane(2, texA, 0)) << "a null pane shows no texture";
    EXPECT_FALSE(instance.ApplyTextureToPane(3, texA, 0)) << "nor does a text pane";
    EXPECT_FALSE(instance.ApplyTextureToPane(9, texA, 0));

    jxgl::STextureSlot picture;
    picture.width = 64;
    picture.height = 32;
    ASSERT_TRUE(instance.BindExternalTextureResource(&picture, 1));
    const jxgl::scl::STextureHandle* bound = layout->FindTextureHandle("_exttex_stl_face");
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(instance.GetPaneTexture(1), bound);
    uint32_t w = 0, h = 0;
    layout->GetTextureSize(bound, &w, &h);
    EXPECT_EQ(w, 64u);
    ASSERT_TRUE(instance.BindExternalTextureResource(&picture, 1)) << "bound again in place";
    EXPECT_FALSE(instance.BindExternalTextureResource(nullptr, 1));
    EXPECT_FALSE(instance.BindExternalTextureResource(&picture, 9));
    EXPECT_FALSE(instance.BindExternalTextureResource(&picture, 2)) << "a null pane";
    instance.Unbind();
}

using jxgl::scl::SPaneTextData;

/// Game services with a chosen language, installed for one test.
struct Language {
    explicit Language(int32_t code) {
        services.language = code;
        InstallGameServices(&services);
    }
    ~Language() { InstallGameServices(nullptr); }
    SGameServices services;
};

constexpr int32_t kJapanese = 0;
constexpr int32_t kAltText = 1;

TEST_F(LayoutInstanceTest, PaneTextsSetTheirPanesTextSettings) {
    ASSERT_TRUE(instance.Bind(0, 0));
    EXPECT_EQ(instance.GetPaneTextSettings(2), nullptr);
    SPaneTextData* settings = instance.GetPaneTextSettings(3);
    ASSERT_NE(settings, nullptr);
    const struct {
        const char* name;
        int32_t language;
        bool stretch;
        float scale;
        int16_t line, letter;
        bool wrap, force;
        float scaleAfter;
        int16_t lineAfter, letterAfter;
        int8_t lineModeAfter, fitAfter;
        float factorAfter;
    } cases[] = {
        {"all kept", kJapanese, false, -1.0f, -1, -1, false, false, 1.0f, 8, 4, 1, 0, 3.0f},
        {"scale and spacings", kJapanese, false, 0.5f, 10, 0, false, false, 0.5f, 10, 0, 1, 0, 3.0f},
        {"wrap, other language", kJapanese, false, -1.0f, -1, -1, true, false, 1.0f, 8, 4, 0, 0, 3.0f},
        {"wrap, alternate language", kAltText, false, -1.0f, -1, -1, true, false, 1.0f, 8, 4, 1, 0, 3.0f},
        {"forced line mode wins", kAltText, false, -1.0f, -1, -1, true, true, 1.0f, 8, 4, 2, 2, 3.0f},
        {"stretch at half scale", kJapanese, true, 0.5f, -1, -1, false, false, 0.5f, 8, 4, 1, 0, 6.0f},
        {"stretch at a tiny scale", kJapanese, true, 0.001f, -1, -1, false, false, 0.001f, 8, 4, 1, 0, 300.0f},
        {"stretch at a large scale", kJapanese, true, 4.0f, -1, -1, false, false, 4.0f, 8, 4, 1, 0, 1.0f},
        {"stretch, scale kept", kJapanese, true, -1.0f, -1, -1, false, false, 1.0f, 8, 4, 1, 0, 3.0f},
    };
    for (const auto& c : cases) {
        Language language(c.language);
        settings->SetScale(1.0f, 1.0f);
        settings->SetSpacings(4, 8);
        settings->SetLineMode(1);
        settings->SetFitMode(0);
        settings->SetSpacingFactor(c.stretch ? 0.0f : 3.0f);
        settings->Put<uint32_t>(jxgl::scl::kTextAttributeFlags, c.stretch ? jxgl::scl::kTextAttributeStretch : 0u);
        ASSERT_TRUE(instance.SetPaneText(3, "text", 0, c.wrap, c.scale, c.line, c.letter, c.force, 0)) << c.name;
        EXPECT_FLOAT_EQ(settings->ScaleX(), c.scaleAfter) << c.name;
        EXPECT_FLOAT_EQ(settings->ScaleY(), c.scaleAfter) << c.name;
        EXPECT_EQ(settings->LineSpacing(), c.lineAfter) << c.name;
        EXPECT_EQ(settings->LetterSpacing(), c.letterAfter) << c.name;
        EXPECT_EQ(settings->LineMode(), c.lineModeAfter) << c.name;
        EXPECT_EQ(settings->FitMode(), c.fitAfter) << c.name;
        EXPECT_FLOAT_EQ(settings->SpacingFactor(), c.factorAfter) << c.name;
    }
    instance.SetPaneTextColors(3, 0x80FF40FFu);
    for (uint32_t corner = 0; corner < 4; ++corner) EXPECT_EQ(settings->Colour(corner), 0x80FF40FFu);
    instance.SetPaneTextColors(2, 0x80FF40FFu);  // not a text pane: nothing to set
    EXPECT_EQ(instance.GetPane(2)->GetVertexColor(0), 0xFFFFFFFFu);
}

TEST_F(LayoutInstanceTest, AlternateLanguagesShrinkMarkedTextsOncePerLayoutObject) {
    Language language(kAltText);
    // A layout of two objects, one kept bound by another user so the pool stays loaded.
    constexpr uint32_t kShared = 4;
    world.Register(kShared, 2);
    ASSERT_TRUE(world.manager.RequestLayoutLoad(kShared));
    CUILayoutInstance other(&world.manager);
    instance.SetLayout(kShared, 1);
    other.SetLayout(kShared, 1);
    ASSERT_TRUE(instance.Bind(0, 0));
    ASSERT_TRUE(other.Bind(0, 0));
    SPaneTextData* settings = instance.GetPaneTextSettings(3);
    ASSERT_NE(settings, nullptr);
    jxgl::scl::CPane* pane = instance.GetPane(3);
    const auto mark = [&](int16_t height) {
        settings->SetScale(1.0f, 1.0f);
        settings->SetSpacings(10, 10);
        settings->SetLineMode(0);
        settings->SetFitMode(0);
        settings->SetMarker(CUILayoutInstance::kTextMarkerUnadjusted);
        pane->height = height;
    };
    // Line spacing 10 -> 7, scale 0.9: two lines need 2 * (7 + 36) = 86 pixels.
    const struct {
        int16_t height;
        int8_t lineMode, fitMode;
    } cases[] = {{16, 2, 2}, {85, 2, 2}, {86, 1, 0}, {200, 1, 0}};
    for (const auto& c : cases) {
        mark(c.height);
        instance.AdjustTextForLanguage();
        EXPECT_FLOAT_EQ(settings->ScaleX(), 0.9f) << c.height;
        EXPECT_FLOAT_EQ(settings->ScaleY(), 0.9f) << c.height;
        EXPECT_EQ(settings->LineSpacing(), 7) << c.height;
        EXPECT_EQ(settings->LetterSpacing(), 6) << c.height;
        EXPECT_EQ(settings->LineMode(), c.lineMode) << c.height;
        EXPECT_EQ(settings->FitMode(), c.fitMode) << c.height;
    }
    // The pool hands the same layout object to the next bind, which adjusts again: the texts
    // must not shrink a second time.
    instance.Unbind();
    ASSERT_TRUE(instance.Bind(0, 0));
    ASSERT_EQ(instance.GetPaneTextSettings(3), settings) << "the pooled object again";
    EXPECT_FLOAT_EQ(settings->ScaleX(), 0.9f);
    EXPECT_EQ(settings->LineSpacing(), 7);
    other.Unbind();
    // Unmarked panes and other languages are left alone.
    settings->SetMarker(0);
    instance.AdjustTextForLanguage();
    EXPECT_FLOAT_EQ(settings->ScaleX(), 0.9f);
    Language japanese(kJapanese);
    mark(16);
    instance.AdjustTextForLanguage();
    EXPECT_FLOAT_EQ(settings->ScaleX(), 1.0f);
    EXPECT_EQ(settings->Marker(), CUILayoutInstance::kTextMarkerUnadjusted);
}

} // namespace layout_instance_test

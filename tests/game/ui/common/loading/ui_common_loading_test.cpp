// The loading gauge: tiers, cap, opening value, reports from loader threads; the loading
// screens and their pictures; the officer screen's life years on builder texts.

#include "game/ui/common/loading/ui_common_loading.h"
#include "game/ui/common/layers/ui_pause_bg.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/scl/model/layout/layout.h"
#include "game/data/table/excel_data_manager.h"
#include "game/ui/layout/layout_registry.h"
#include "game/ui/ui_manager.h"
#include "tests/game/data/data_fixture.h"
#include "tests/game/ui/common/common_parts_fixture.h"
#include "tools/ui/flow_text_writer.h"

#include <gtest/gtest.h>

#include <thread>

namespace ui_common_loading_test {

SLoadingGaugeSettings Settings() {
    SLoadingGaugeSettings settings;
    settings.gaugeMax = 100;
    settings.capUntilComplete = 80;
    settings.openPercent = 50;
    settings.rate[0] = 1;
    settings.rate[1] = 2;
    settings.rate[2] = 4;
    settings.rate[3] = 8;
    settings.rate[4] = 16;
    settings.threshold[1] = 10;
    settings.threshold[2] = 20;
    settings.threshold[3] = 40;
    return settings;
}

TEST(LoadingGauge, TierByDistanceAndCompletion) {
    const SLoadingGaugeSettings settings = Settings();
    const struct {
        float distance;
        bool complete;
        uint32_t tier;
    } cases[] = {{0.0f, false, 0}, {-5.0f, false, 0}, {10.0f, false, 0}, {10.5f, false, 1},
                 {25.0f, false, 2}, {41.0f, false, 3}, {200.0f, false, 4}, {0.0f, true, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(SLoadingGauge::Tier(settings, c.distance, c.complete), c.tier) << c.distance;
    }
}

TEST(LoadingGauge, StopsAtTheCapUntilCompleteThenFills) {
    const SLoadingGaugeSettings settings = Settings();
    SLoadingGauge gauge;
    for (int i = 0; i < 20; ++i) gauge.AddProgress(settings, 10.0f);
    EXPECT_EQ(gauge.target, 100.0f);  // capped at the maximum
    for (int i = 0; i < 100; ++i) gauge.Step(settings, 1.0f, 1.0f);
    EXPECT_EQ(gauge.shown, 80.0f);
    EXPECT_FALSE(gauge.IsFull(settings));
    gauge.Complete(settings, false);
    EXPECT_FALSE(gauge.IsFull(settings));  // complete but not shown full yet
    gauge.Step(settings, 1.0f, 1.0f);
    EXPECT_EQ(gauge.shown, 96.0f);  // tier 4 rate
    gauge.Step(settings, 1.0f, 1.0f);
    EXPECT_TRUE(gauge.IsFull(settings));
}

TEST(LoadingGauge, OpeningValueNeedsTwoReportsAndAZeroMaximumShowsNothing) {
    SLoadingGaugeSettings settings = Settings();
    SLoadingGauge gauge;
    gauge.AddProgress(settings, 40.0f);
    gauge.Open(settings);
    EXPECT_EQ(gauge.shown, 0.0f);
    gauge.AddProgress(settings, 20.0f);
    gauge.Open(settings);
    EXPECT_EQ(gauge.shown, 30.0f);
    settings.gaugeMax = 0;
    EXPECT_EQ(gauge.Step(settings, 1.0f, 1.0f), 0.0f);
    EXPECT_EQ(gauge.Fraction(settings), 0.0f);
}

TEST(LoadingGauge, EventSpeedFactor) {
    EXPECT_EQ(EventLoadingSpeedFactor(-1, true), 1.0f);
    EXPECT_FLOAT_EQ(EventLoadingSpeedFactor(49, false), 1.1f);
    EXPECT_FLOAT_EQ(EventLoadingSpeedFactor(53, true), 2.2f);
    EXPECT_FLOAT_EQ(EventLoadingSpeedFactor(54, false), 1.5f);
}

TEST(LoadingGauge, TwoLoaderThreadsReportWhileTheScreenSteps) {
    test::CommonParts parts;
    LoadingGaugeSettings() = Settings();
    OpenCommonLoadingDisplay(true);
    ShowCommonLoadingEvent(false, 0.0f);
    auto loader = [] {
        for (int i = 0; i < 500; ++i) {
            AddCommonLoadingCharaProgress(0.1f);
            AddCommonLoadingEventProgress(0.1f);
        }
        CompleteCommonLoadingCharaProgress(false);
        CompleteCommonLoadingEventProgress();
    };
    std::thread first(loader);
    std::thread second(loader);
    for (int i = 0; i < 200; ++i) parts.Frame();
    first.join();
    second.join();
    for (int i = 0; i < 2000 && !IsCommonLoadingEventGaugeFull(); ++i) parts.Frame();
    EXPECT_TRUE(IsCommonLoadingEventGaugeFull());
    CUICommonLoadingChara* chara = dynamic_cast<CUICommonLoadingCharaGroup*>(GetCommonPart(kCommonPartLoadingChara))->Chara();
    EXPECT_EQ(chara->gauge.reports, 1000u);
    EXPECT_EQ(chara->gauge.target, 100.0f);
    CloseCommonLoadingDisplay();
    HideCommonLoadingEvent();
    for (int i = 0; i < 20; ++i) parts.Frame();
    EXPECT_EQ(chara->gauge.reports, 0u);  // reset once closed
    LoadingGaugeSettings() = SLoadingGaugeSettings{};
}

TEST(LoadingCharaGroup, SlotEightHoldsTheOfficerScreenOverThePauseBackgroundAndOpensBoth) {
    test::CommonParts parts;
    auto* group = dynamic_cast<CUICommonLoadingCharaGroup*>(GetCommonPart(kCommonPartLoadingChara));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->ChildCount(), 2u);
    EXPECT_EQ(group->Child(0), group->Chara());
    EXPECT_NE(dynamic_cast<CUIPauseBG*>(group->Child(1)), nullptr);
    OpenCommonLoadingChara();
    EXPECT_TRUE(IsCommonLoadingCharaShown());
    EXPECT_TRUE(group->Chara()->IsActive());
    EXPECT_TRUE(group->Background()->IsActive());
    HideCommonLoadingChara();
    EXPECT_TRUE(parts.FramesUntil([&] { return !IsCommonLoadingCharaShown(); }));
    EXPECT_FALSE(group->Chara()->IsActive());
    EXPECT_FALSE(group->Background()->IsActive());
}

// The officer screen opens only once both its pictures show; a picture that can never show
// (no layout, or a loaded layout without a texture) does not keep it opening.
TEST(LoadingCharaGroup, TheOfficerScreenWaitsForBothPicturesBeforeItCountsAsOpen) {
    test::CommonParts parts;
    CUICommonLoadingChara* chara = dynamic_cast<CUICommonLoadingCharaGroup*>(GetCommonPart(kCommonPartLoadingChara))->Chara();
    CUILayoutResourceList& resources = GetUIManager()->layoutResources;
    const char* textures[] = {"pkg_0"};
    for (uint32_t id : {701u, 702u, 703u}) {
        ASSERT_TRUE(RegisterLayout(id, nullptr, 0, nullptr, 0, nullptr, 0, textures, id == 703 ? 0 : 1, 1));
    }
    jxgl::STextureSlot pictures[2];
    const auto load = [&](std::initializer_list<uint32_t> ids) {
        for (uint32_t id : ids) resources.RequestLoad(id, CUICommonLoadingChara::kLayoutId);
        resources.ApplyQueued();
        for (uint32_t id : ids) {
            if (id == 703) continue;
            const auto* resource = static_cast<const SLayoutTextureResource*>(resources.FindResource(id, false));
            ASSERT_NE(resource, nullptr);
            ASSERT_NE(resource->layout->BindTextureResource("pkg_0", &pictures[id - 701], true), nullptr);
        }
    };
    const auto opens = [&](int frames) {
        for (int i = 0; i < frames; ++i) parts.Frame();
        return chara->HasState(kUIStateOpen);
    };
    CUILayoutInstance* instance = chara->GetInstance();

    chara->officer = 0;
    chara->portraitLayout = 701;
    chara->namePictureLayout = 702;
    OpenCommonLoadingChara();
    EXPECT_FALSE(opens(40)) << "neither picture is loaded";
    load({701});
    EXPECT_FALSE(opens(40)) << "the name plate is not loaded";
    EXPECT_EQ(chara->portraitBound, 1);
    EXPECT_EQ(instance->GetPaneTexture(CUICommonLoadingChara::kPanePortrait)->object, &pictures[0]);
    load({702});
    EXPECT_TRUE(opens(40));
    EXPECT_EQ(instance->GetPaneTexture(CUICommonLoadingChara::kPaneNamePicture)->object, &pictures[1]);
    EXPECT_EQ(chara->switchedIn, 1);
    HideCommonLoadingChara();
    ASSERT_TRUE(parts.FramesUntil([&] { return !IsCommonLoadingCharaShown(); }));
    EXPECT_EQ(chara->switchedIn, 0);
    EXPECT_EQ(chara->portraitBound + chara->namePictureBound, 0);

    // A new officer gives the pictures back: the panes show the layout's first image again.
    const jxgl::scl::STextureHandle* blank = instance->FindLayoutTexture(0);
    chara->ReleasePictures();
    EXPECT_EQ(instance->GetPaneTexture(CUICommonLoadingChara::kPanePortrait), blank);
    EXPECT_EQ(chara->portraitLayout, -1);
    resources.ApplyQueued();
    EXPECT_EQ(resources.FindEntry(701), nullptr);

    // No name plate at all, and a portrait layout that holds no texture.
    chara->portraitLayout = 703;
    load({703});
    OpenCommonLoadingChara();
    EXPECT_TRUE(opens(40));
    HideCommonLoadingChara();
    ASSERT_TRUE(parts.FramesUntil([&] { return !IsCommonLoadingCharaShown(); }));
}

// The event screen shows each picture pane only when its picture could be bound.
TEST(LoadingEvent, OpeningBindsEachPictureAndHidesThePanesThatHaveNone) {
    test::CommonParts parts;
    auto* screen = dynamic_cast<CUICommonLoadingEvent*>(GetCommonPart(kCommonPartLoadingEvent));
    CUILayoutResourceList& resources = GetUIManager()->layoutResources;
    const char* textures[] = {"pkg_0"};
    ASSERT_TRUE(RegisterLayout(701, nullptr, 0, nullptr, 0, nullptr, 0, textures, 1, 1));
    resources.RequestLoad(701, CUICommonLoadingEvent::kLayoutId);
    resources.ApplyQueued();
    const auto* resource = static_cast<const SLayoutTextureResource*>(resources.FindResource(701, false));
    ASSERT_NE(resource, nullptr);
    jxgl::STextureSlot portrait;
    ASSERT_NE(resource->layout->BindTextureResource("pkg_0", &portrait, true), nullptr);
    screen->portraitLayout = 701;
    screen->crestLayout = 500;  // never loaded
    screen->picturesSet = 1;
    ShowCommonLoadingEvent(false, 0.0f);
    CUILayoutInstance* instance = screen->GetInstance();
    EXPECT_TRUE(instance->IsPaneShown(CUICommonLoadingEvent::kPanePortrait));
    EXPECT_EQ(instance->GetPaneTexture(CUICommonLoadingEvent::kPanePortrait)->object, &portrait);
    EXPECT_FALSE(instance->IsPaneShown(CUICommonLoadingEvent::kPaneCrest));
    EXPECT_FALSE(instance->IsPaneShown(CUICommonLoadingEvent::kPaneNamePicture));  // none
    HideCommonLoadingEvent();
    EXPECT_EQ(screen->picturesSet, 0);
}

TEST(CheckedFormat, LifeYearsOnBuilderTexts) {
    test::GameDataFixture data;
    tools::AddFlowTexts(data.Tables());
    ASSERT_TRUE(data.StartArchive());
    ASSERT_TRUE(StartExcelDataSystems());
    char out[128];
    EXPECT_STREQ(FormatLifeYears(184, 234, out, sizeof out), "T94 r276  184- 234");
    EXPECT_STREQ(FormatLifeYears(0, -3, out, sizeof out), "T94 r276 T94 r210-T94 r210");
    StopExcelDataSystems();
}

} // namespace ui_common_loading_test

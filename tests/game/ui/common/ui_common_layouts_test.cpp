// The data builder's layouts of the common parts, the title and the main menu, loaded through
// the layout manager and bound: every pane and animation the parts address by index resolves,
// to the name the part means, and the message and subtitle panes take texts.

#include "engine/scl/model/animation/layout_animation.h"
#include "game/ui/common/layers/ui_common_fade.h"
#include "game/ui/common/loading/ui_common_loading.h"
#include "game/ui/common/parts/ui_common_parts.h"
#include "game/ui/common/list/ui_list_ctrl.h"
#include "game/ui/common/parts/ui_msg_win.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/title/ui_title.h"
#include "tests/game/ui/layout_fixture.h"
#include "tools/ui/ui_layout_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace ui_common_layouts_test {

/// Serves the data builder's file of each layout id.
class BuilderLayoutFiles : public ILayoutFileSource {
public:
    bool GetLayoutFile(uint32_t layoutId, const uint8_t** data, uint64_t* size) override {
        auto it = m_files.find(layoutId);
        if (it == m_files.end()) it = m_files.emplace(layoutId, tools::BuildUILayoutFile(layoutId)).first;
        if (it->second.empty()) return false;
        *data = it->second.data();
        *size = it->second.size();
        return true;
    }

private:
    std::map<uint32_t, std::vector<uint8_t>> m_files;
};

struct SNamed {
    uint32_t layout;
    int32_t index;
    const char* name;
};

// Panes the parts address, by the parts' own constants where they have them.
constexpr SNamed kPanes[] = {
    {15, CUICommonFade::kPaneTop, "Null_top"},
    {15, CUICommonFade::kPaneBlank, "blank"},
    {32, CUIMovieCapture::kPaneCapture, "jxglquon_scl_capture_plane_full_rgba8"},
    {32, CUIMovieCapture::kPaneTextBox, "TextBox"},
    {31, CUICommonListScrollBar::kPaneRail, "Win_rail"},
    {31, CUICommonListScrollBar::kPaneCursor, "Win_cursor"},
    {52, CUICommonMsgWin::kPaneText, "text_00"},
    {52, CUICommonMsgWin::kPaneHead, "head"},
    {52, CUICommonMsgWin::kPaneTextHead, "text_head"},
    {52, CUICommonMsgWin::kPaneYes, "yes"},
    {52, CUICommonMsgWin::kPaneNo, "no"},
    {52, CUICommonMsgWin::kPaneOk, "ok"},
    {52, CUICommonMsgWin::kPaneMoney, "text_get_money"},
    {130, CUICommonLoading::kPaneLoadingSmall, "Null_loading_s"},
    {190, 16, "Null_gauge"},  // the gauge pane the officer screen is made with
    {82, 10, "Null_gauge"},   // and the event screen
    {43, 27, "bg_menu_prt_circle_treasure"},
    {44, CUIMainMenuList::kPaneFirstAnchor + 3, "05_menu_main_00_list_03"},
    {44, CUIMainMenuList::kPaneTime, "text_time"},
    {45, CUIMainMenuListItem::kPaneText, "text_00"},
    {45, CUIMainMenuListItem::kPaneLockOn, "icon_menu_lock_on"},
    {46, CUICommonKeyGuide::kPaneSubText, "Text_help_l"},
    {193, CUICommonSaving::kPaneText, "text_saving"},
    {42, CUITitleTopMenu::kPaneVersion, "text_version_tr"},
    {152, CUICommonOnlineIDDisp::kPaneText, "TextID"},
};

// Animations the parts play.
constexpr SNamed kAnimations[] = {
    {15, CUICommonFade::kAnimIn, "IN"},
    {15, CUICommonFade::kAnimOut, "OUT"},
    {32, CUIMovieCapture::kAnimInText, "IN_text"},
    {32, CUIMovieCapture::kAnimOutText, "OUT_text"},
    {31, CUICommonListScrollBar::kAnimCursorUp, "cursor_up"},
    {31, CUICommonListScrollBar::kAnimAllOut, "all_OUT"},
    {52, CUICommonMsgWin::kAnimAllIn, "all_IN"},
    {52, CUICommonMsgWin::kAnimYesDecide, "yes_cursor_DECIDE"},
    {52, CUICommonMsgWin::kAnimOkDecide, "ok_DECIDE"},
    {52, CUICommonMsgWin::kAnimSize15, "win_SIZE_line_15"},
    {130, CUICommonLoading::kAnimInSmall, "IN_s"},
    {130, CUICommonLoading::kAnimCircleRotationSmall, "LOOP_circle_rotation_s"},
    {190, CUICommonLoadingChara::kAnimGauge, "gauge_0_100"},
    {190, CUICommonLoadingChara::kAnimGaugeLight, "gauge_light"},
    {82, CUICommonLoadingEvent::kAnimSwitchOut, "chara_still_switching_OUT"},
    {42, CUITitleTopMenu::kAnimPressLoop, "press_LOOP"},
    {42, CUITitleTopMenu::kAnimPressDecide, "press_DECIDE"},
    {41, CUITitleTopBackGround::kAnimCloudOut, "cloud_OUT"},
    {41, CUITitleTopBackGround::kAnimCloudAllOut, "cloud_all_OUT"},
    {43, 2, "all_OUT"},
    {43, 6, "treasure_LOOP"},
    {44, CUIMainMenuList::kAnimAllIn, "all_IN"},
    {44, CUIMainMenuList::kAnimResumeOut, "resume_OUT"},
    {45, CUIMainMenuListItem::kAnimAllStop, "all_STOP"},
    {45, CUIMainMenuListItem::kAnimCursorDecide, "cursor_DECIDE"},
    {193, 1, "icon_text_LOOP"},
    {27, CUITutorial::kAnimCursorRight, "LOOP_cursor_R"},
    {152, CUICommonOnlineIDDisp::kAnimOutTop, "OUT_top"},
};

class CommonLayouts : public ::testing::Test {
protected:
    CommonLayouts() { world.manager.SetLayoutFileSource(&files); }

    /// The bound instance of a layout (loaded on first use).
    CUILayoutInstance* Bound(uint32_t layout) {
        std::unique_ptr<CUILayoutInstance>& instance = instances[layout];
        if (instance == nullptr) {
            instance = std::make_unique<CUILayoutInstance>(&world.manager);
            instance->SetLayout(static_cast<int32_t>(layout), 1);
            EXPECT_TRUE(world.manager.RequestLayoutLoad(layout)) << layout;
            EXPECT_TRUE(instance->Bind(0, 0)) << layout;
        }
        return instance.get();
    }
    ~CommonLayouts() override {
        for (auto& [layout, instance] : instances) instance->Unbind();
    }

    test::LayoutWorld world;
    BuilderLayoutFiles files;
    std::map<uint32_t, std::unique_ptr<CUILayoutInstance>> instances;
};

TEST_F(CommonLayouts, EveryAddressedPaneAndAnimationResolvesToItsName) {
    for (const SNamed& pane : kPanes) {
        CUILayoutInstance* instance = Bound(pane.layout);
        EXPECT_NE(instance->GetPane(static_cast<uint32_t>(pane.index)), nullptr) << pane.layout << " " << pane.name;
        EXPECT_STREQ(instance->GetPaneName(static_cast<uint32_t>(pane.index)), pane.name) << pane.layout;
    }
    for (const SNamed& animation : kAnimations) {
        CUILayoutInstance* instance = Bound(animation.layout);
        EXPECT_NE(instance->FindAnimation(static_cast<uint32_t>(animation.index)), nullptr)
            << animation.layout << " " << animation.name;
        EXPECT_STREQ(GetLayoutRegistryEntry(animation.layout).animations.Name(static_cast<uint32_t>(animation.index)),
                     animation.name)
            << animation.layout;
    }
}

TEST_F(CommonLayouts, MessageAndSubtitlePanesTakeTextsAndFramesDoNot) {
    EXPECT_TRUE(Bound(52)->SetPaneText(CUICommonMsgWin::kPaneText, "Save?", 0, false, -1.0f, -1, -1, false, 1));
    EXPECT_TRUE(Bound(52)->SetPaneText(CUICommonMsgWin::kPaneTextHead, "Notice", 0, false, -1.0f, -1, -1, false, 1));
    EXPECT_TRUE(Bound(32)->SetPaneText(CUIMovieCapture::kPaneTextBox, "line", 0, false, -1.0f, -1, -1, false, 1));
    EXPECT_FALSE(Bound(52)->SetPaneText(CUICommonMsgWin::kPaneYes, "Yes", 0, false, -1.0f, -1, -1, false, 1));
}

} // namespace ui_common_layouts_test

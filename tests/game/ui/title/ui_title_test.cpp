// The title screen and its main menu driven by scripted pads.

#include "engine/scl/model/layout/layout.h"
#include "game/ui/common/parts/ui_msg_win.h"
#include "game/ui/gallery/ui_gallery_menu.h"
#include "game/ui/option/ui_option_screens.h"
#include "game/battle/battle_services.h"
#include "game/ui/common/base/ui_layout_anim.h"
#include "game/ui/title/ui_title.h"
#include "tests/game/ui/common/common_parts_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

/// The progress the main menu reads in these tests.
struct MenuWorld {
    uint32_t unlock[64] = {};
    bool snapshot = false;
    int32_t mode = 0;
    uint32_t network = 0;
    uint64_t frames = 0;
    int32_t partner = 1700;
    uint32_t closes = 0;
    std::vector<int32_t> notices;
};
MenuWorld g_world;

void InstallSources() {
    SMainMenuSources& sources = MainMenuSources();
    sources = SMainMenuSources{};
    sources.unlockWord = [](uint32_t word) { return g_world.unlock[word]; };
    sources.clearUnlockNew = [](uint32_t word) { g_world.unlock[word] &= ~0x8u; };
    sources.tutorialSeen = [](int32_t) { return false; };
    sources.queueNotice = [](int32_t id) { g_world.notices.push_back(id); };
    sources.hasSnapshot = [] { return g_world.snapshot; };
    sources.snapshotMode = [] { return g_world.mode; };
    sources.snapshotFrames = [] { return g_world.frames; };
    sources.discardSnapshot = [] { g_world.snapshot = false; };
    sources.networkFlags = [] { return g_world.network; };
    sources.requestClose = [] { ++g_world.closes; };
}

struct MenuRig {
    test::CommonParts parts;
    CUIMainMenu* menu = nullptr;
    MenuRig() {
        InstallSources();
        RegisterTitleScreens();
        menu = dynamic_cast<CUIMainMenu*>(CreateUIScreenById(CUIMainMenu::kId));
        EXPECT_NE(menu, nullptr);
        menu->Open(false);
        for (int i = 0; i < 90 && !menu->HasState(kUIStateOpen); ++i) Frames(1);
        EXPECT_TRUE(menu->HasState(kUIStateOpen));
        Frames(2);  // the open menu's first frames (notices one per frame)
    }
    ~MenuRig() {
        ReleaseUIScreen(menu);
        MainMenuSources() = SMainMenuSources{};
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            menu->Update(test::CommonParts::kFrame);
            parts.Frame();
        }
    }
    void Press(uint32_t bits) {
        parts.Press(bits);
        Frames(1);
    }
    /// Answers the open question Yes or No and lets the menu read the answer.
    void Answer(bool yes) {
        CUICommonMsgWin* window = GetCommonMsgWin();
        for (int i = 0; i < 90 && !window->HasState(kUIStateOpen); ++i) Frames(1);
        if (window->choice != (yes ? 2 : 1)) Press(yes ? kUIPadLeft : kUIPadRight);
        Press(SUIPadInput{}.decide);
        // The decide animation plays out, then the window closes and the menu reads it.
        for (int i = 0; i < 150 && !window->HasState(kUIStateClosed); ++i) Frames(1);
        Frames(2);
    }
};

TEST(MainMenu, DecisionsAndTheSuspendedBattleQuestions) {
    struct Case {
        const char* name;
        bool snapshot;
        int32_t mode;
        uint32_t network;
        int32_t entry;
        std::vector<bool> answers;
        int32_t firstQuestion;  // game string of the first question, 0 none
        uint32_t result;
        bool resume;
        bool snapshotLeft;
    };
    const Case cases[] = {
        {"no suspended battle", false, 0, 0, 0, {}, 0, 2, false, false},
        {"resume the story battle", true, 0, 0, 0, {true}, 302, 2, true, true},
        {"refuse resume and discard", true, 0, 0, 0, {false, false}, 302, 0, false, true},
        {"refuse resume, then discard", true, 0, 0, 0, {false, true}, 302, 2, false, false},
        {"Vudiz battle, Vudiz entry resumes", true, 2, 0, 1, {true}, 302, 2, true, true},
        {"Vudiz battle, story entry discards", true, 2, 0, 0, {true}, 303, 2, false, false},
        {"gallery asks to discard first", true, 0, 0, 2, {true}, 303, 2, false, false},
        {"settings refused to discard", true, 0, 0, 3, {false}, 303, 0, false, true},
        {"network play asks nothing", true, 0, 1, 0, {}, 0, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_world = MenuWorld{};
        g_world.unlock[6] = 1;
        g_world.unlock[53] = 1;
        g_world.snapshot = c.snapshot;
        g_world.mode = c.mode;
        g_world.network = c.network;
        MenuRig rig;
        rig.menu->List()->SetCursor(c.entry);
        rig.Press(SUIPadInput{}.decide);
        if (c.firstQuestion != 0) {
            EXPECT_TRUE(IsCommonMsgWinPosted(c.firstQuestion));
        } else {
            EXPECT_FALSE(IsCommonMsgWinPosted(-1));
        }
        for (bool yes : c.answers) rig.Answer(yes);
        EXPECT_EQ(rig.menu->GetStepWord(), c.result);
        EXPECT_EQ(rig.menu->resume != 0, c.resume);
        EXPECT_EQ(g_world.snapshot, c.snapshotLeft);
        EXPECT_FALSE(IsCommonMsgWinPosted(-1));
    }
}

TEST(MainMenu, LockedEntriesRefuseAndCancelBacksOut) {
    g_world = MenuWorld{};
    MenuRig rig;
    EXPECT_EQ(rig.menu->List()->items[1].enabled, 0);
    rig.menu->List()->SetCursor(1);
    test::UISounds().clear();
    rig.Press(SUIPadInput{}.decide);
    EXPECT_EQ(test::UISounds(), std::vector<int32_t>{535});
    EXPECT_EQ(rig.menu->GetStepWord(), 0u);
    rig.Press(SUIPadInput{}.cancel);
    EXPECT_EQ(rig.menu->GetStepWord(), 3u);
}

TEST(MainMenu, UnlockNoticesComeOnePerAcknowledgementAndNeverRepeat) {
    g_world = MenuWorld{};
    g_world.unlock[53] = 0x9;
    g_world.unlock[54] = 0x9;
    g_world.unlock[6] = 0x9;
    MenuRig rig;
    EXPECT_EQ(g_world.notices, std::vector<int32_t>{34});
    EXPECT_TRUE(IsCommonMsgWinPosted(-1));  // notice 53
    EXPECT_EQ(g_world.unlock[53], 1u);
    EXPECT_EQ(g_world.unlock[54], 0x9u);  // waits for the acknowledgement
    rig.Answer(true);
    EXPECT_TRUE(IsCommonMsgWinPosted(-1));  // notice 54
    EXPECT_EQ(g_world.unlock[54], 1u);
    rig.Answer(true);
    EXPECT_FALSE(IsCommonMsgWinPosted(-1));
    EXPECT_EQ(rig.menu->noticesDone, 1);
}

TEST(MainMenu, QuitButtonThenYesPostsOneCloseRequest) {
    g_world = MenuWorld{};
    MenuRig rig;
    rig.Press(0x8);
    ASSERT_EQ(rig.menu->quitAsked, 1);
    rig.Answer(false);
    EXPECT_EQ(rig.menu->quitAsked, 0);
    EXPECT_EQ(g_world.closes, 0u);
    rig.Press(0x8);
    rig.Answer(true);
    EXPECT_EQ(g_world.closes, 1u);
}

TEST(MainMenu, RowLayoutsShowTheEntriesTheCursorAndTheLocksAndThePictureFollowsTheCursor) {
    g_world = MenuWorld{};
    g_world.unlock[53] = 1;  // the Vudiz entry stays locked
    MenuRig rig;
    CUIMainMenuList* list = rig.menu->List();
    for (uint32_t row = 0; row < CUIMainMenuList::kRows; ++row) {
        CUIMainMenuListItem* item = list->Row(row);
        ASSERT_NE(item, nullptr);
        SCOPED_TRACE(row);
        EXPECT_TRUE(item->IsBound());
        EXPECT_EQ(item->shownId, static_cast<int32_t>(row));
        EXPECT_EQ(test::PaneText(item, CUIMainMenuListItem::kPaneText), list->items[row].text);
        EXPECT_EQ(item->selected, row == 0 ? 1 : 0);
        const bool locked = row == 1;
        EXPECT_EQ(item->GetInstance()->IsPaneShown(CUIMainMenuListItem::kPaneLockOn), locked);
        EXPECT_EQ(item->GetInstance()->IsPaneShown(CUIMainMenuListItem::kPaneLockOff), locked);
        // The entry's own icon and caption pictures: off and disabled share the off picture.
        static const char* const kEntryNames[4] = {"hazan", "kenjyou", "houmotsu", "setting"};
        const std::string name = kEntryNames[row];
        const struct {
            int32_t pane;
            std::string picture;
        } pictures[] = {
            {CUIMainMenuListItem::kPaneIconOff, "icon_menu_" + name + "_off"},
            {CUIMainMenuListItem::kPaneIconOffDisabled, "icon_menu_" + name + "_off"},
            {CUIMainMenuListItem::kPaneIconOn, "icon_menu_" + name + "_on"},
            {CUIMainMenuListItem::kPaneTextOff, "text_menu_" + name + "_off"},
            {CUIMainMenuListItem::kPaneTextOffDisabled, "text_menu_" + name + "_off"},
            {CUIMainMenuListItem::kPaneTextOn, "text_menu_" + name + "_on"},
        };
        for (const auto& p : pictures) {
            const jxgl::scl::STextureHandle* want = item->GetInstance()->Layout()->FindTextureHandle(p.picture.c_str());
            ASSERT_NE(want, nullptr) << p.picture;
            EXPECT_EQ(item->GetInstance()->GetPaneTexture(static_cast<uint32_t>(p.pane)), want) << p.picture;
        }
    }
    EXPECT_TRUE(IsAnimationPlaying(list->Row(0)->GetInstance(), CUIMainMenuListItem::kAnimCursorLoop));
    CUIMainMenuBG* picture = rig.menu->Picture();
    EXPECT_TRUE(picture->GetInstance()->IsPaneShown(8));   // the story entry's picture
    EXPECT_FALSE(picture->GetInstance()->IsPaneShown(4));

    rig.Press(kUIPadDown);
    EXPECT_EQ(list->cursor, 1);
    rig.Frames(1);
    EXPECT_EQ(list->Row(0)->selected, 0);
    EXPECT_EQ(list->Row(1)->selected, 1);
    EXPECT_TRUE(picture->GetInstance()->IsPaneShown(4));  // the Vudiz picture and its loop
    EXPECT_FALSE(picture->GetInstance()->IsPaneShown(8));
    EXPECT_TRUE(IsAnimationPlaying(picture->GetInstance(), 3));

    // A row turns with its anchor pane of the list layout.
    list->GetInstance()->GetPane(CUIMainMenuList::kPaneFirstAnchor + 1)->SetRotation(0.0f, 0.0f, 15.0f);
    rig.Frames(1);
    EXPECT_FLOAT_EQ(list->Row(1)->GetInstance()->GetPane(0)->rotation[2], list->Row(1)->GetPaneCache(0)->rotation[2] + 15.0f);

    rig.Press(kUIPadDown);  // the gallery, open
    rig.Frames(1);
    rig.Press(SUIPadInput{}.decide);
    EXPECT_EQ(rig.menu->GetStepWord(), 2u);
    EXPECT_TRUE(IsAnimationPlaying(list->Row(2)->GetInstance(), CUIMainMenuListItem::kAnimCursorDecide));
}

TEST(MainMenu, ListKeepsItsPictureResourceRequestedWhileItExists) {
    g_world = MenuWorld{};
    MenuRig rig;
    CUILayoutResourceList& resources = GetUIManager()->layoutResources;
    const auto held = [&] {
        const CUILayoutResourceList::SEntry* entry = resources.FindEntry(CUIMainMenuList::kPictureResource);
        return entry != nullptr ? entry->counters[44] : 0;
    };
    resources.ApplyQueued();
    EXPECT_EQ(held(), 1);
    ReleaseUIScreen(rig.menu);
    rig.menu = nullptr;
    resources.ApplyQueued();
    EXPECT_EQ(held(), 0);
}

TEST(MainMenu, ResumePanelShowsTheSuspendedBattlesPlayedTime) {
    g_world = MenuWorld{};
    g_world.snapshot = true;
    g_world.frames = 60 * 3661;  // 61 minutes 1 second
    MenuRig rig;
    CUIMainMenuList* list = rig.menu->List();
    EXPECT_EQ(list->resumePanelShown, 1);
    EXPECT_EQ(test::PaneText(list, CUIMainMenuList::kPaneTime), "61:01");
    EXPECT_EQ(test::PaneText(list, CUIMainMenuList::kPaneTime), list->timeText);
    EXPECT_FALSE(list->GetInstance()->IsPaneShown(CUIMainMenuList::kPanePartner)) << "no officers known";

    // The partner's face shows only for a partner below 1700.
    for (const int32_t partner : {40, 1700}) {
        SCOPED_TRACE(partner);
        g_world.partner = partner;
        MainMenuSources().snapshotOfficers = [](int32_t out[4]) {
            out[0] = 12;
            out[1] = g_world.partner;
            return true;
        };
        list->ShowResumeInfo();
        EXPECT_EQ(list->GetInstance()->IsPaneShown(CUIMainMenuList::kPanePartner), partner < 1700);
    }

    g_world.snapshot = false;  // the next opening has no panel
    rig.menu->Close(false);
    for (int i = 0; i < 120 && !rig.menu->HasState(kUIStateClosed); ++i) rig.Frames(1);
    ASSERT_TRUE(rig.menu->HasState(kUIStateClosed));
    rig.menu->Open(false);
    rig.Frames(1);
    EXPECT_EQ(list->resumePanelShown, 0);
}

TEST(MainMenu, PlayedTimeCapsAt99Minutes59) {
    const struct {
        uint64_t frames;
        const char* text;
    } cases[] = {{0, "00:00"}, {60 * 61, "01:01"}, {359999, "99:59"}, {359998, "99:59"}, {359990, "99:59"},
                 {359939, "99:58"}, {1000000000, "99:59"}};
    for (const auto& c : cases) {
        char text[32];
        EXPECT_STREQ(FormatPlayedTime(c.frames, text, sizeof text), c.text) << c.frames;
    }
}

TEST(TitleScreen, PromptOnceThenMainMenuAndBackAndGalleryReturnsToTheMenu) {
    g_world = MenuWorld{};
    g_world.unlock[53] = 1;
    InstallSources();
    test::CommonParts parts;
    // The sound managers hear the title's music (they live in application heap 0).
    test::AlignedBlock heap0(std::size_t{1} << 20);
    const bool ownsHeap0 = GetAppHeap(0).GetHeapSize() == 0 && GetAppHeap(0).Initialize(heap0.Data(), heap0.Size(), 0);
    ASSERT_TRUE(CreateGameSoundManagers());
    RegisterTitleScreens();
    RegisterGalleryScreens();
    RegisterOptionScreens();
    auto* title = dynamic_cast<CUITitle*>(CreateUIScreenById(CUITitle::kId));
    ASSERT_NE(title, nullptr);
    title->Open(false);
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            title->Update(test::CommonParts::kFrame);
            parts.Frame();
        }
    };
    auto pressUntil = [&](uint32_t bits, const std::function<bool()>& done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            if (i % 2 == 0) parts.Press(bits);
            frames(1);
        }
        return done();
    };
    for (int i = 0; i < 90 && !title->top->HasState(kUIStateOpen); ++i) frames(1);
    ASSERT_TRUE(title->top->HasState(kUIStateOpen));
    // The start cut-in played its wipe at picture scale 2 and closed itself.
    auto* cutin = dynamic_cast<CUITitleStartCutin*>(title->top->Child(0));
    ASSERT_NE(cutin, nullptr);
    EXPECT_TRUE(cutin->HasState(kUIStateClosed));
    EXPECT_EQ(cutin->GetInstance()->GetPane(0)->scale[0], 2.0f);
    SGameSoundManagers* sound = GetGameSoundManagers();
    EXPECT_EQ(sound->bgmIds[sound->voiceVariant & 1], 62);  // the title music
    // The clouds alternate their two animations while the top shows.
    auto* background = dynamic_cast<CUITitleTopBackGround*>(title->top->Child(1));
    ASSERT_NE(background, nullptr);
    const auto playing = [&](int32_t id) { return IsAnimationPlaying(background->GetInstance(), id); };
    for (int32_t next : {CUITitleTopBackGround::kAnimCloudOut, CUITitleTopBackGround::kAnimCloudLoop,
                         CUITitleTopBackGround::kAnimCloudOut}) {
        for (int i = 0; i < 60 && !playing(next); ++i) frames(1);
        EXPECT_TRUE(playing(next)) << next;
    }
    test::UISounds().clear();
    parts.Press(SUIPadInput{}.decide);
    frames(1);
    parts.Press(SUIPadInput{}.decide);  // a second press before the prompt's animation ends
    frames(1);
    EXPECT_EQ(std::count(test::UISounds().begin(), test::UISounds().end(), 570), 1);
    EXPECT_EQ(title->step, 0);
    for (int i = 0; i < 120 && title->step == 0; ++i) frames(1);
    EXPECT_EQ(title->step, 1);
    EXPECT_TRUE(IsCommonFadeOpen());  // the switch happens under a covering fade
    ASSERT_TRUE(pressUntil(0, [&] { return title->mainMenu->HasState(kUIStateOpen) && IsCommonFadeClosed(); }));

    ASSERT_TRUE(pressUntil(SUIPadInput{}.cancel, [&] { return title->step == 0; }));  // back to the prompt
    frames(40);
    ASSERT_TRUE(pressUntil(SUIPadInput{}.decide, [&] { return title->step == 1; }));
    frames(40);
    title->mainMenu->List()->SetCursor(2);  // the gallery
    ASSERT_TRUE(pressUntil(SUIPadInput{}.decide, [&] { return title->step == 2; }));
    frames(40);
    ASSERT_TRUE(pressUntil(SUIPadInput{}.cancel, [&] { return title->step == 1; }));  // back to the menu
    frames(40);
    title->mainMenu->List()->SetCursor(0);
    ASSERT_TRUE(pressUntil(SUIPadInput{}.decide, [&] { return title->step == 4; }));
    EXPECT_EQ(title->choice, 0);
    EXPECT_EQ(title->GetStepWord(), 2u);
    ReleaseUIScreen(title);
    MainMenuSources() = SMainMenuSources{};
    DestroyGameSoundManagers();
    if (ownsHeap0) GetAppHeap(0).Teardown();
}

} // namespace

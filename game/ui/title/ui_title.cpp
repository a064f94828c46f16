// The title screen (ui_title.h).

#include "game/ui/title/ui_title.h"

#include "engine/scl/model/pane/pane.h"
#include "game/flow/battle_start.h"
#include "game/ui/common/services/ui_common_services.h"
#include "game/ui/common/base/ui_layout_anim.h"
#include "game/ui/common/parts/ui_msg_win.h"
#include "game/ui/common/base/ui_pad.h"
#include "game/ui/common/screen/ui_scripted_screen.h"
#include "game/ui/common/base/ui_sound_sink.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/ui_manager.h"

namespace ui_title {
constexpr float kSwitchFade = 0.25f;
constexpr uint32_t kGalleryId = 346;
constexpr uint32_t kOptionId = 301;
constexpr int32_t kTitleMusic = 62;

bool IsIdleOrClosed(const CUIBase* object) { return object->HasState(kUIStateIdle | kUIStateClosed); }

/// Adds a child made by id; a child the group refuses is given back.
bool Adopt(CUIGroupBase& group, CUIBase* child, bool openWithGroup) {
    if (group.AddChild(child, openWithGroup)) return true;
    ReleaseUIScreen(child);
    return false;
}
} // namespace ui_title

void RegisterTitleScreens() {
    RegisterUIScreenMaker(CUITitle::kId, []() -> CUIBase* { return new CUITitle(); });
    RegisterUIScreenMaker(CUITitleTop::kId, []() -> CUIBase* { return new CUITitleTop(); });
    RegisterUIScreenMaker(CUITitleTopBackGround::kId, []() -> CUIBase* { return new CUITitleTopBackGround(); });
    RegisterUIScreenMaker(CUITitleTopMenu::kId, []() -> CUIBase* { return new CUITitleTopMenu(); });
    RegisterUIScreenMaker(CUITitleStartCutin::kId, []() -> CUIBase* { return new CUITitleStartCutin(); });
    RegisterMainMenuScreens();
}

bool CUITitleTopBackGround::OnCreate() {
    m_closingIds.Append(kAnimAllOut);
    m_closingIds.Append(kAnimCloudAllOut);
    return true;
}

void CUITitleTopBackGround::OnOpen(bool flag) {
    (void)flag;
    CUILayoutInstance* instance = GetInstance();
    PlayAnimationWatched(instance, m_watchedIds, kAnimAllIn);
    PlayAnimationWatched(instance, m_watchedIds, kAnimCloudLoop);
    if (instance != nullptr) instance->SetAnimationNormalizedTime(kAnimCloudLoop, 0.1f, false);
}

void CUITitleTopBackGround::OnClose(bool flag) {
    (void)flag;
    // Stopped and no longer watched: a closed background starts no more clouds.
    StopAnimation(kAnimCloudLoop);
    StopAnimation(kAnimCloudOut);
}

void CUITitleTopBackGround::OnAnimationEnd(int32_t id) {
    if (HasState(kUIStateClosing)) return;
    // The clouds drift for as long as the screen shows: each half starts the other.
    if (id == kAnimCloudLoop) {
        PlayAnimationWatched(GetInstance(), m_watchedIds, kAnimCloudOut);
    } else if (id == kAnimCloudOut) {
        PlayAnimationWatched(GetInstance(), m_watchedIds, kAnimCloudLoop);
    }
}

bool CUITitleTopMenu::OnCreate() {
    m_loopingIds.Append(kAnimPressLoop);
    m_closingIds.Append(kAnimAllOut);
    return true;
}

void CUITitleTopMenu::OnOpen(bool flag) {
    (void)flag;
    decideStarted = 0;
    decideDone = 0;
    PlayAnimationWatched(GetInstance(), m_watchedIds, kAnimAllIn);
    if (CUILayoutInstance* instance = GetInstance()) {
        instance->SetPaneText(kPaneVersion, "", 0, false, -1.0f, -1, -1, false, 0);
    }
}

void CUITitleTopMenu::OnClose(bool flag) {
    (void)flag;
    StopAnimation(kAnimAllIn);
}

void CUITitleTopMenu::OnUpdate(float dt) {
    (void)dt;
    // The prompt's decide animation has played out (also when the layout never loaded and
    // so reports no end).
    if (decideStarted != 0 && decideDone == 0 && !IsAnimationPlaying(GetInstance(), kAnimPressDecide)) decideDone = 1;
}

void CUITitleTopMenu::OnAnimationEnd(int32_t id) {
    if (id == kAnimPressDecide) decideDone = 1;
}

void CUITitleTopMenu::PlayDecide() {
    PlayAnimationWatched(GetInstance(), m_watchedIds, kAnimPressDecide);
    decideStarted = 1;
}

bool CUITitleStartCutin::OnCreate() {
    m_openingIds.Append(0);
    return true;
}

void CUITitleStartCutin::OnOpen(bool flag) {
    (void)flag;
    CUILayoutInstance* instance = GetInstance();
    if (jxgl::scl::CPane* picture = instance != nullptr && IsBound() ? instance->GetPane(0) : nullptr) {
        SetPaneScale(0, 2.0f, 2.0f);
        constexpr float kCorners[4][2] = {{0.0f, 0.0f}, {0.9375f, 0.0f}, {0.0f, 0.52734375f}, {0.9375f, 0.52734375f}};
        for (int32_t corner = 0; corner < 4; ++corner) {
            picture->SetTexCoord(0, corner, kCorners[corner][0], kCorners[corner][1]);
        }
    }
    PlayUISe(0);
}

void CUITitleStartCutin::OnOpened() {
    // The wipe plays once: closed as soon as it has opened.
    Close(false);
}

bool CUITitleTop::OnCreate() {
    if (!ui_title::Adopt(*this, CreateUIScreenById(CUITitleStartCutin::kId), true)) return false;
    if (!ui_title::Adopt(*this, CreateUIScreenById(CUITitleTopBackGround::kId), true)) return false;
    m_menu = dynamic_cast<CUITitleTopMenu*>(CreateUIScreenById(CUITitleTopMenu::kId));
    return ui_title::Adopt(*this, m_menu, true);
}

void CUITitleTop::OnOpen(bool flag) {
    (void)flag;
    buttonAccepted = 0;
    PlayFlowMusic(ui_title::kTitleMusic);
}

void CUITitleTop::OnUpdateOpen(float dt) {
    (void)dt;
    if (m_menu != nullptr && m_menu->decideDone != 0) {
        SetStepWord(2);
        return;
    }
    if (IsCommonMsgWinPosted(-1)) {
        CUICommonMsgWin* window = GetCommonMsgWin();
        if (window == nullptr || window->choice != 0 || !window->HasState(kUIStateClosed)) return;
        window->Reset();
    }
    if (!CanAcceptInput()) return;
    const uint32_t player = IsSecondSlotFlagged() ? 1 : 0;
    if (UIPadInput().players[player].pressed == 0 || buttonAccepted != 0) return;
    if (m_menu != nullptr) m_menu->PlayDecide();
    PlayUISe(570);
    buttonAccepted = 1;
}

bool CUITitleTop::CanAcceptInput() {
    if (IsCommonMsgWinPosted(-1)) return false;
    return CUIGroupBase::CanAcceptInput();
}

bool CUITitle::OnCreate() {
    top = dynamic_cast<CUITitleTop*>(CreateUIScreenById(CUITitleTop::kId));
    if (!ui_title::Adopt(*this, top, false)) return false;
    mainMenu = dynamic_cast<CUIMainMenu*>(CreateUIScreenById(CUIMainMenu::kId));
    if (!ui_title::Adopt(*this, mainMenu, false)) return false;
    galleryMenu = CreateUIScreenById(ui_title::kGalleryId);
    if (!ui_title::Adopt(*this, galleryMenu, false)) return false;
    optionMenu = CreateUIScreenById(ui_title::kOptionId);
    return ui_title::Adopt(*this, optionMenu, false);
}

void CUITitle::OnRelease() {
    for (CUIBase* child : {static_cast<CUIBase*>(top), static_cast<CUIBase*>(mainMenu), galleryMenu, optionMenu}) {
        if (child != nullptr) RemoveChild(child);
    }
    top = nullptr;
    mainMenu = nullptr;
    galleryMenu = optionMenu = nullptr;
    active = nullptr;
}

void CUITitle::OnOpen(bool flag) {
    (void)flag;
    if (step == 5 || active == nullptr) {
        active = top;
        step = 0;
    }
    if (active != nullptr) active->Open(false);
}

void CUITitle::OnClose(bool flag) {
    if (active != nullptr && !ui_title::IsIdleOrClosed(active)) active->Close(flag);
}

bool CUITitle::OnClosing() { return active == nullptr || ui_title::IsIdleOrClosed(active); }

CUIBase* CUITitle::Finished() {
    switch (step) {
    case 0:
        return top != nullptr && top->GetStepWord() == 2 ? top : nullptr;
    case 1:
        return mainMenu != nullptr && (mainMenu->GetStepWord() == 2 || mainMenu->GetStepWord() == 3) ? mainMenu : nullptr;
    case 2:
        return galleryMenu != nullptr && galleryMenu->GetStepWord() == 3 ? galleryMenu : nullptr;
    case 3:
        return optionMenu != nullptr && optionMenu->GetStepWord() == 3 ? optionMenu : nullptr;
    default:
        return nullptr;
    }
}

void CUITitle::OnUpdateOpen(float dt) {
    (void)dt;
    if (switchPending != 0) {
        if (active == nullptr) {
            switchPending = 0;
            return;
        }
        if (!active->HasState(kUIStateOpen)) return;
        if (IsCommonFadeOpen()) StartCommonFadeIn(ui_title::kSwitchFade);
        if (!IsCommonFadeOpen()) switchPending = 0;
        return;
    }
    if (!IsCommonFadeCovering()) {
        if (Finished() != nullptr && !IsCommonFadeOpen()) {
            StartCommonFadeOut(ui_title::kSwitchFade);
            HideCommonKeyGuide(false);
        }
        return;
    }
    if (!IsCommonFadeOpen()) return;
    if (active != nullptr && !ui_title::IsIdleOrClosed(active)) {
        if (active->HasState(kUIStateOpen)) active->Close(false);
        return;
    }
    switch (step) {
    case 0:
        if (top != nullptr && top->GetStepWord() == 2) {
            step = 1;
            active = mainMenu;
        }
        break;
    case 1: {
        const uint32_t result = mainMenu != nullptr ? mainMenu->GetStepWord() : 0;
        if (result == 2) {
            const int32_t entry = mainMenu->List()->GetCurrentItemId();
            if (entry == 0) {
                choice = 0;
            } else if (entry == 1) {
                choice = 2;
            } else if (entry == 2) {
                active = galleryMenu;
                step = 2;
                choice = -1;
            } else if (entry == 3) {
                active = optionMenu;
                step = 3;
                choice = -1;
            }
            if (choice >= 0 && choice <= 2) {
                SetStepWord(2);
                step = 4;
                active = nullptr;
            }
        } else if (result == 3) {
            step = 0;
            active = top;
        }
        break;
    }
    case 2:
    case 3:
        step = 1;
        active = mainMenu;
        break;
    default:
        break;
    }
    if (active != nullptr && ui_title::IsIdleOrClosed(active)) active->Open(false);
    switchPending = 1;
}

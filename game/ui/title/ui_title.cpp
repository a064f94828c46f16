// The title screen (ui_title.h).

#include "game/ui/title/ui_title.h"

#include "game/ui/common/ui_common_services.h"
#include "game/ui/common/ui_msg_win.h"
#include "game/ui/common/ui_pad.h"
#include "game/ui/common/ui_scripted_screen.h"
#include "game/ui/common/ui_sound_sink.h"
#include "game/ui/ui_manager.h"

namespace ui_title {
constexpr float kSwitchFade = 0.25f;
constexpr uint32_t kGalleryId = 346;
constexpr uint32_t kOptionId = 301;

bool IsIdleOrClosed(const CUIBase* object) { return object->HasState(kUIStateIdle | kUIStateClosed); }
} // namespace ui_title

void RegisterTitleScreens() {
    RegisterUIScreenMaker(CUITitle::kId, []() -> CUIBase* { return new CUITitle(); });
    RegisterUIScreenMaker(CUITitleTop::kId, []() -> CUIBase* { return new CUITitleTop(); });
    RegisterUIScreenMaker(CUIMainMenu::kId, []() -> CUIBase* { return new CUIMainMenu(); });
}

bool CUITitleTop::OnCreate() {
    m_loopingIds.Append(kAnimPressLoop);
    m_closingIds.Append(kAnimAllOut);
    return true;
}

void CUITitleTop::OnOpen(bool flag) {
    (void)flag;
    buttonAccepted = 0;
    decideDone = 0;
    m_view.PlayOnce(kAnimAllIn);
}

void CUITitleTop::OnUpdate(float dt) {
    (void)dt;
    // The prompt's decide animation has played out.
    if (buttonAccepted != 0 && decideDone == 0 && !m_view.IsPlaying(kAnimPressDecide)) decideDone = 1;
}

void CUITitleTop::OnUpdateOpen(float dt) {
    (void)dt;
    if (decideDone != 0) {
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
    m_view.PlayOnce(kAnimPressDecide);
    PlayUISe(570);
    buttonAccepted = 1;
}

bool CUITitleTop::CanAcceptInput() {
    if (IsCommonMsgWinPosted(-1)) return false;
    return CUIBase::CanAcceptInput();
}

bool CUITitle::OnCreate() {
    top = dynamic_cast<CUITitleTop*>(CreateUIScreenById(CUITitleTop::kId));
    mainMenu = dynamic_cast<CUIMainMenu*>(CreateUIScreenById(CUIMainMenu::kId));
    galleryMenu = CreateUIScreenById(ui_title::kGalleryId);
    optionMenu = CreateUIScreenById(ui_title::kOptionId);
    return top != nullptr && mainMenu != nullptr && galleryMenu != nullptr && optionMenu != nullptr;
}

void CUITitle::OnRelease() {
    for (CUIBase* child : {static_cast<CUIBase*>(top), static_cast<CUIBase*>(mainMenu), galleryMenu, optionMenu}) {
        ReleaseUIScreen(child);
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

void CUITitle::OnUpdate(float dt) {
    // The children run with the group; the active one is the only one not idle or closed.
    for (CUIBase* child : {static_cast<CUIBase*>(top), static_cast<CUIBase*>(mainMenu), galleryMenu, optionMenu}) {
        if (child != nullptr) child->Update(dt);
    }
}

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

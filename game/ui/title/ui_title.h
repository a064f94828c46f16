#pragma once
// CUITitle: the title screen (UI object 316), a group of four screens switched under the
// common fade: the top with its button prompt (317), the main menu (328), the gallery menu
// (346) and the option menu (301). Its step runs 0 top, 1 main menu, 2 gallery, 3 options,
// 4 finished (5 before the first opening); once a mode was chosen its result word is 2 and
// `choice` holds 0 (story), 1 or 2 (Vudiz). The title game state opens, updates and closes it.
//
//   CUIBase* title = CreateUIScreenById(CUITitle::kId);   // after RegisterTitleScreens()
//   title->Open(false);  ... title->Update(dt);  if (title->GetStepWord() == 2) ...

#include "game/ui/title/ui_main_menu.h"

/// The title top: the logo, the clouds and the button prompt (UI object 317).
class CUITitleTop : public TUILayoutObject<CUIBase> {
public:
    static constexpr uint32_t kId = 317;
    enum EAnimation : int32_t { kAnimAllIn = 0, kAnimAllOut = 2, kAnimPressLoop = 3, kAnimPressDecide = 4, kAnimationCount = 5 };
    CUITitleTop() : TUILayoutObject(kAnimationCount, 1) {}
    bool OnCreate() override;
    void OnRelease() override {}
    void OnOpen(bool flag) override;
    void OnUpdate(float dt) override;
    void OnUpdateOpen(float dt) override;
    bool CanAcceptInput() override;
    uint8_t buttonAccepted = 0;
    uint8_t decideDone = 0;
};

class CUITitle : public TUILayoutObject<CUIBase> {
public:
    static constexpr uint32_t kId = 316;
    CUITitle() : TUILayoutObject(1, 1) {}
    bool OnCreate() override;
    void OnRelease() override;
    void OnOpen(bool flag) override;
    void OnClose(bool flag) override;
    bool OnClosing() override;
    void OnUpdate(float dt) override;
    void OnUpdateOpen(float dt) override;

    int32_t step = 5;
    int32_t choice = -1;
    uint8_t switchPending = 0;
    CUIBase* active = nullptr;
    CUITitleTop* top = nullptr;
    CUIMainMenu* mainMenu = nullptr;
    CUIBase* galleryMenu = nullptr;
    CUIBase* optionMenu = nullptr;

private:
    CUIBase* Finished();
};

/// Registers the makers of the title screens (316, 317, 328).
void RegisterTitleScreens();

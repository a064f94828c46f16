#pragma once
// CUITitle: the title screen (UI object 316), a group of four screens switched under the
// common fade: the top with its button prompt (317), the main menu (328), the gallery menu
// (346) and the option menu (301). Its step runs 0 top, 1 main menu, 2 gallery, 3 options,
// 4 finished (5 before the first opening); once a mode was chosen its result word is 2 and
// `choice` holds 0 (story), 1 or 2 (Vudiz). The title game state opens, updates and closes it.
//
//   CUIBase* title = CreateUIScreenById(CUITitle::kId);   // after RegisterTitleScreens()
//   title->Open(false);  ... title->Update(dt);  if (title->GetStepWord() == 2) ...
//
// The title top is a group of three layouts opened together: the start cut-in (UI 241,
// layout 59), the background with its drifting clouds (145, layout 41) and the menu with the
// button prompt (146, layout 42).

#include "game/ui/title/ui_main_menu.h"
#include "game/ui/ui_group_base.h"
#include "game/ui/ui_screen_layout_base.h"

/// The title's background (UI object 145, layout 41): the clouds alternate "cloud_LOOP" and
/// "cloud_OUT" while the screen is open.
class CUITitleTopBackGround : public CUIScreenLayoutBase {
public:
    static constexpr uint32_t kId = 145;
    enum EAnimation : int32_t { kAnimAllIn = 0, kAnimAllOut = 2, kAnimCloudLoop = 4, kAnimCloudOut = 5, kAnimCloudAllOut = 6 };
    uint32_t GetLayoutId() override { return 41; }
    uint32_t GetLayoutVariant() override { return 0; }
    bool OnCreate() override;
    void OnRelease() override {}
    void OnOpen(bool flag) override;
    void OnClose(bool flag) override;
    void OnUpdate(float dt) override { (void)dt; }
    void OnUpdateOpen(float dt) override { (void)dt; }
    void OnAnimationEnd(int32_t id) override;
};

/// The title's menu with the button prompt (UI object 146, layout 42).
class CUITitleTopMenu : public CUIScreenLayoutBase {
public:
    static constexpr uint32_t kId = 146;
    enum EAnimation : int32_t { kAnimAllIn = 0, kAnimAllOut = 2, kAnimPressLoop = 3, kAnimPressDecide = 4 };
    static constexpr uint32_t kPaneVersion = 6;
    uint32_t GetLayoutId() override { return 42; }
    bool OnCreate() override;
    void OnRelease() override {}
    void OnOpen(bool flag) override;
    void OnClose(bool flag) override;
    void OnUpdate(float dt) override;
    void OnUpdateOpen(float dt) override { (void)dt; }
    void OnAnimationEnd(int32_t id) override;
    /// Plays the prompt's decide animation; decideDone follows once it has played out.
    void PlayDecide();
    uint8_t decideStarted = 0;
    uint8_t decideDone = 0;
};

/// The start cut-in (UI object 241, layout 59): its wipe opens with the top.
class CUITitleStartCutin : public CUIScreenLayoutBase {
public:
    static constexpr uint32_t kId = 241;
    uint32_t GetLayoutId() override { return 59; }
    uint32_t GetLayoutVariant() override { return 8; }
    bool OnCreate() override;
    void OnRelease() override {}
    /// The picture pane shows the 1920 x 1080 part of its 2048 x 2048 picture at scale 2.
    void OnOpen(bool flag) override;
    void OnOpened() override;
    void OnUpdate(float dt) override { (void)dt; }
    void OnUpdateOpen(float dt) override { (void)dt; }
};

/// The title top: the three layouts and the button prompt (UI object 317).
class CUITitleTop : public CUIGroupBase {
public:
    static constexpr uint32_t kId = 317;
    bool OnCreate() override;
    void OnRelease() override {}
    void OnOpen(bool flag) override;
    void OnUpdate(float dt) override { (void)dt; }
    void OnUpdateOpen(float dt) override;
    bool CanAcceptInput() override;
    CUITitleTopMenu* Menu() const { return m_menu; }
    uint8_t buttonAccepted = 0;

private:
    CUITitleTopMenu* m_menu = nullptr;
};

class CUITitle : public CUIGroupBase {
public:
    static constexpr uint32_t kId = 316;
    bool OnCreate() override;
    void OnRelease() override;
    void OnOpen(bool flag) override;
    void OnClose(bool flag) override;
    bool OnClosing() override;
    void OnUpdate(float dt) override { (void)dt; }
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

/// Registers the makers of the title screens (316, 317, 145, 146, 241, 328, 175, 174, 176).
void RegisterTitleScreens();

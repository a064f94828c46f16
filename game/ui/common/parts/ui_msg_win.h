#pragma once
// The message windows: every modal question or notice of the menus. CUIMsgWinBase holds
// the message (up to 1023 bytes), the choice of a two-choice window (1 No, 2 Yes), the
// decided and cancelled marks and the pad handling (HandleInput); CUICommonMsgWin is the
// common window of common-parts slot 4 (layout 52) with an optional head text. A window is
// "posted" from Open until Reset; the network message window built on this base blocks every
// other UI object's input while it is posted.
//
//   window->Open(1, text, 2, 302);            // two choices, cursor on Yes, message id 302
//   ... each frame: window->Update(dt);        // the player answers
//   if (window is closed && window->choice == 2) yes; window->Reset();
//
// Result word (the step word): 2 after Yes or OK, 3 after No or cancel. Main thread only.

#include "game/ui/ui_screen_layout_base.h"

class CUIMsgWinBase : public CUIScreenLayoutBase {
public:
    static constexpr uint32_t kTextCapacity = 1024;
    /// The message windows' layout.
    static constexpr uint32_t kLayoutId = 52;

    uint32_t GetLayoutId() override { return kLayoutId; }

    /// Plays the highlight of `choice` (two-choice windows).
    virtual void HighlightChoice(int32_t choice) { (void)choice; }
    /// Plays the decide animation of `choice`.
    virtual void PlayDecideAnimation(int32_t choice) { (void)choice; }
    /// Whether the animation PlayDecideAnimation(choice) plays is still playing.
    virtual bool IsDecideAnimationPlaying(int32_t choice) { (void)choice; return false; }
    /// Posts a message (text cut to 1023 bytes at a character boundary) and opens the window
    /// when it is closed or idle.
    virtual void Open(int32_t type, const char* text, int32_t choice, int32_t messageId);
    /// Forgets the message: nothing posted, no answer, choice 0, type 0, id -1.
    virtual void Reset();
    using CUIScreenLayoutBase::Open;

    void OnOpen(bool flag) override;
    void OnClose(bool flag) override;
    bool CanAcceptInput() override;
    /// A message is posted (the network window's posted message gates every UI object).
    bool IsMessagePosted() const override { return posted != 0; }
    /// The answer logic, run each frame while open; true while it handled input or an answer.
    bool HandleInput();

    bool IsPosted() const { return posted != 0; }

    int32_t messagePane = -1;
    int32_t okPane = -1;
    int32_t yesPane = -1;
    int32_t noPane = -1;
    int32_t choice = 0;   ///< 1 No, 2 Yes
    int32_t type = 0;     ///< 0 acknowledge, 1 two choices
    char text[kTextCapacity] = {};
    int32_t messageId = -1;
    uint8_t decided = 0;
    uint8_t cancelled = 0;
    uint8_t playDecideSound = 1;
    int32_t decideSound = -1;
    uint8_t fullWidth = 1;
    uint8_t posted = 0;
};

/// The common message window (factory id 61, layout 52, variant 4).
class CUICommonMsgWin : public CUIMsgWinBase {
public:
    static constexpr uint32_t kFactoryId = 61;
    static constexpr uint32_t kHeadCapacity = 512;
    enum EPane : int32_t {
        kPaneHead = 8, kPaneTextHead = 10, kPaneText = 7, kPaneYes = 12, kPaneNo = 19, kPaneOk = 26,
        kPaneMoneySkill = 31, kPaneMoney = 32, kPaneCount = 33
    };
    enum EAnimation : int32_t {
        kAnimAllIn = 0, kAnimAllStop, kAnimAllOut, kAnimYesOn, kAnimNoOn, kAnimYesLoop, kAnimYesDecide,
        kAnimNoLoop, kAnimNoDecide, kAnimOkLoop, kAnimOkDecide, kAnimSize3, kAnimSize6, kAnimSize15,
        kAnimationCount
    };

    uint32_t GetLayoutVariant() override { return 4; }
    /// Posts and opens, only while the window is closed or idle (otherwise nothing changes).
    void OpenWithHead(int32_t type, const char* message, const char* head, int32_t choice, int32_t messageId,
                      bool openSound, int32_t decideSound);
    void Open(int32_t type, const char* message, int32_t choice, int32_t messageId) override {
        OpenWithHead(type, message, "", choice, messageId, true, -1);
    }
    using CUIMsgWinBase::Open;
    void Reset() override;
    virtual int32_t GetMessagePane() { return kPaneText; }

    bool OnCreate() override;
    void OnRelease() override {}
    void OnOpen(bool flag) override;
    void OnUpdate(float dt) override { (void)dt; }
    void OnUpdateOpen(float dt) override {
        (void)dt;
        HandleInput();
    }
    bool CanAcceptInput() override;
    void HighlightChoice(int32_t choice) override;
    void PlayDecideAnimation(int32_t choice) override;
    bool IsDecideAnimationPlaying(int32_t choice) override;

    /// The window-size animation chosen for the message's line count.
    static int32_t SizeAnimationForLines(uint32_t lines);
    /// Lines of the message as the message pane lays it out; the line breaks without a pane.
    uint32_t MessageLines();

    char head[kHeadCapacity] = {};
    uint8_t openSound = 1;
};

/// Copies `text` into `out` (capacity bytes with the terminator); a text that does not fit is
/// cut at the last whole UTF-8 character and logged. Answers whether it fitted.
bool CopyMessageText(char* out, uint32_t capacity, const char* text);
/// Lines of a message as the window lays it out without a font: line breaks plus one (0 for
/// the empty text).
uint32_t CountMessageLines(const char* text);

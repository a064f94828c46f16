#pragma once
// The full-screen layers of the common parts: CUICommonFade covers the screen while it opens
// ("IN" follows the elapsed fraction of its time) and uncovers it while it closes ("OUT");
// CUICommonBG is a plain background shown and hidden without a transition; CUIMovieCapture
// shows a playing movie with one subtitle line. The fade's times are set by the fade services
// (services/ui_common_services.h) and used up by one transition.
//
//   fade->SetTimes(0.5f);  fade->Open(false);   // covered 0.5 s later
//   fade->SetTimes(0.25f); fade->Close(false);  // uncovered 0.25 s later

#include "game/ui/ui_screen_layout_base.h"

/// The fade layer (factory id 56, layout 15, draw layer 7).
class CUICommonFade : public CUIScreenLayoutBase {
public:
    enum EPane : int32_t { kPaneTop = 0, kPaneBlank = 1, kPaneCount };
    enum EAnimation : int32_t { kAnimIn = 0, kAnimStop = 1, kAnimOut = 2, kAnimationCount };
    static constexpr uint32_t kFactoryId = 56;
    static constexpr uint32_t kLayoutId = 15;
    static constexpr uint32_t kVariant = 7;


    uint32_t GetLayoutId() override { return kLayoutId; }
    uint32_t GetLayoutVariant() override { return kVariant; }
    /// Sets total and remaining time (seconds) of the next transition.
    void SetTimes(float seconds) {
        totalTime = seconds;
        remainingTime = seconds;
    }

    bool OnCreate() override;
    void OnRelease() override {}
    /// Counts the transition time down before the transition is tested, so a fade of n
    /// frames' time is done on its n-th update.
    void Update(float dt) override;
    void OnUpdate(float dt) override { (void)dt; }
    void OnUpdateOpen(float dt) override { (void)dt; }
    bool OnOpening() override { return Advance(kAnimIn); }
    bool OnClosing() override { return Advance(kAnimOut); }
    /// The timer is the whole transition (the lists are empty): done on the update that
    /// uses the time up, not one later.
    bool IsOpenFinished() override;
    bool IsCloseFinished() override;
    /// The layer never takes input itself (while active with input it blocks everyone else).
    bool CanAcceptInput() override { return false; }

    float totalTime = 0.0f;
    float remainingTime = 0.0f;

private:
    bool Advance(int32_t animation);
};

/// The plain background (factory id 62, the fade's layout in draw layer 0).
class CUICommonBG : public CUIScreenLayoutBase {
public:
    static constexpr uint32_t kFactoryId = 62;
    uint32_t GetLayoutId() override { return CUICommonFade::kLayoutId; }
    uint32_t GetLayoutVariant() override { return 0; }
    bool OnCreate() override { return true; }
    void OnRelease() override {}
    void OnOpen(bool flag) override;
    void OnClose(bool flag) override;
    void OnUpdate(float dt) override { (void)dt; }
    void OnUpdateOpen(float dt) override;
    /// Shown and hidden at once: open and closed on the next update.
    bool IsOpenFinished() override { return OnOpening(); }
    bool IsCloseFinished() override;
};

/// The movie layer (factory id 69, layout 32): the movie picture and one subtitle line.
class CUIMovieCapture : public CUIScreenLayoutBase {
public:
    enum EPane : int32_t { kPaneTop = 0, kPaneBg = 1, kPaneCapture = 2, kPaneText = 3, kPaneTextBox = 4, kPaneCount };
    enum EAnimation : int32_t {
        kAnimInBg = 0, kAnimStopBg, kAnimOutBg, kAnimInText, kAnimStopText, kAnimOutText, kAnimationCount
    };
    static constexpr uint32_t kFactoryId = 69;
    static constexpr uint32_t kLayoutId = 32;

    uint32_t GetLayoutId() override { return kLayoutId; }
    bool OnCreate() override;
    void OnRelease() override {}
    /// The text box is 1.25 times its rest height (the layout's, taken at the first opening)
    /// while the layer is open, so every opening gives the same box.
    void OnOpen(bool flag) override;
    void OnUpdate(float dt) override;
    void OnUpdateOpen(float dt) override { (void)dt; }
    /// Shows `text` as the subtitle; the empty text (or null) removes it.
    void SetSubtitle(const char* text);

    uint8_t subtitleCleared = 0;
    float textScale = 1.0f;
    int32_t restTextBoxHeight = -1;  ///< the text box height of the layout data; -1 not yet read
};

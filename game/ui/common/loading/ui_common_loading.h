#pragma once
// The loading screens of the common parts: CUICommonLoading, a spinning indicator in a large
// or small form; CUICommonLoadingChara (inside CUICommonLoadingCharaGroup), an officer's
// picture with a progress gauge; CUICommonLoadingEvent, the screen before a story event with
// the same gauge. Loaders report progress from their own threads (AddProgress, under the
// gauge lock); the screen moves the shown progress toward the reported target each frame at
// the rate of the tier its distance falls in, never past the cap until loading is complete.
//
//   gauge.AddProgress(settings, 10.0f);     // any thread
//   gauge.Complete(settings, false);        // any thread
//   gauge.Step(settings, dt, 1.0f);         // main thread, each frame while open

#include "game/ui/ui_group_base.h"
#include "game/ui/ui_screen_layout_base.h"

#include <mutex>

/// The loading-gauge settings of the UI parameter record.
struct SLoadingGaugeSettings {
    int32_t gaugeMax = 100;
    int32_t capUntilComplete = 90;
    int32_t openPercent = 50;
    int32_t rate[5] = {10, 20, 40, 80, 200};   ///< progress units per second by tier
    int32_t threshold[4] = {-999, 10, 30, 60};  ///< tier i qualifies when the distance is above it
};
/// The process-wide settings (the UI parameter record fills them).
SLoadingGaugeSettings& LoadingGaugeSettings();

/// The progress gauge of the full loading screens.
struct SLoadingGauge {
    std::mutex lock;
    float shown = 0.0f;
    float target = 0.0f;
    uint8_t complete = 0;
    uint32_t reports = 0;

    /// One progress report: the target rises by `amount`, at most to the gauge maximum.
    void AddProgress(const SLoadingGaugeSettings& settings, float amount);
    /// Loading is complete: the target is the maximum; with `instant` the shown progress too.
    void Complete(const SLoadingGaugeSettings& settings, bool instant);
    /// The tier (0..4) the gauge moves at for this distance to its goal.
    static uint32_t Tier(const SLoadingGaugeSettings& settings, float distance, bool complete);
    /// One frame: shown moves toward the goal by seconds x rate x factor. Answers the shown
    /// fraction of the maximum (0 for a maximum of 0 or less).
    float Step(const SLoadingGaugeSettings& settings, float seconds, float factor);
    /// The shown progress on opening: openPercent of the target after 2 or more reports.
    void Open(const SLoadingGaugeSettings& settings);
    /// The shown fraction 0..1 of the maximum (0 for a maximum of 0 or less).
    float Fraction(const SLoadingGaugeSettings& settings);
    /// Loading complete and the shown progress at the maximum.
    bool IsFull(const SLoadingGaugeSettings& settings);
    void Clear();
};

/// The spinning indicator (factory id 63, layout 130).
class CUICommonLoading : public CUIScreenLayoutBase {
public:
    static constexpr uint32_t kFactoryId = 63;
    static constexpr uint32_t kLayoutId = 130;
    enum EPane : int32_t { kPaneTop = 0, kPaneLoadingSmall = 1, kPaneCount };
    enum EAnimation : int32_t {
        kAnimIn = 0, kAnimInSmall, kAnimOut, kAnimOutSmall, kAnimCircleInOut, kAnimCircleRotation,
        kAnimCircleInOutSmall, kAnimCircleRotationSmall, kAnimationCount
    };
    uint32_t GetLayoutId() override { return kLayoutId; }
    uint32_t GetLayoutVariant() override { return 8; }
    bool OnCreate() override { return true; }
    void OnRelease() override {}
    void OnClose(bool flag) override;
    void OnUpdate(float dt) override { (void)dt; }
    void OnUpdateOpen(float dt) override { (void)dt; }
    /// Opens in the chosen size, shown at once.
    void Show(bool small);
};

/// The gauge screens' shared animation and pane ids.
class CUICommonLoadingGaugeScreen : public CUIScreenLayoutBase {
public:
    enum EAnimation : int32_t {
        kAnimAllIn = 0, kAnimAllOut, kAnimSwitchIn, kAnimSwitchOut, kAnimGauge, kAnimGaugeLight, kAnimationCount
    };
    CUICommonLoadingGaugeScreen(uint32_t layout, int32_t gaugePane) : m_layout(layout), m_gaugePane(gaugePane) {}
    uint32_t GetLayoutId() override { return m_layout; }
    uint32_t GetLayoutVariant() override { return 6; }
    bool OnCreate() override;
    void OnRelease() override {}
    void OnUpdate(float dt) override { (void)dt; }
    void OnUpdateOpen(float dt) override;
    void OnClose(bool flag) override;
    void OnClosed() override { gauge.Clear(); }
    /// The gauge step with this screen's speed factor, then the gauge animation and pane.
    void UpdateGauge(float seconds);
    /// The factor the gauge speed is multiplied by.
    virtual float SpeedFactor() { return 1.0f; }

    SLoadingGauge gauge;

protected:
    uint32_t m_layout;
    int32_t m_gaugePane;
};

/// The officer loading screen (factory id 64, layout 190, draw layer 6). Its officer stays
/// chosen from one opening to the next unless PickOfficer chooses a new one.
class CUICommonLoadingChara : public CUICommonLoadingGaugeScreen {
public:
    static constexpr uint32_t kFactoryId = 64;
    static constexpr uint32_t kLayoutId = 190;
    enum EPane : int32_t {
        kPaneScreen = 2, kPanePortrait = 5, kPaneNamePicture = 6, kPaneFullName = 7, kPaneName = 13,
        kPaneYears = 14, kPaneDetail = 15, kPaneGauge = 16
    };
    CUICommonLoadingChara() : CUICommonLoadingGaugeScreen(kLayoutId, kPaneGauge) {}
    /// A random officer unless one is chosen, its pictures requested; the texts; the gauge.
    void OnOpen(bool flag) override;
    /// Binds the portrait to pane 5 and the name plate to pane 6, each until it succeeds;
    /// once both are shown, the pictures switch in. The screen counts as opened only then. A
    /// picture that can never show (no layout, or its layout tried and holding no texture)
    /// counts as shown, so the screen cannot wait forever.
    bool OnOpening() override;
    /// The pictures switched out at once, the bound marks cleared.
    void OnClose(bool flag) override;
    /// A new random officer with its pictures requested (the previous officer's given back).
    void PickOfficer();
    /// Requests the officer's portrait and name-plate picture layouts (this layout as requester).
    void RequestPictures();
    /// Resets both picture panes to the layout's first image and releases the pictures.
    void ReleasePictures();
    /// The officer's name, life years, profile and (but in Japanese) full name into their panes;
    /// outside Japanese and Traditional Chinese a profile longer than 17 lines at textScale is
    /// shrunk to fit.
    void RefreshTexts();
    /// Takes the profile pane's own text scale.
    bool PrepareExtraPanes() override;
    int32_t officer = -1;
    float textScale = 1.0f;
    int32_t portraitLayout = -1;
    int32_t namePictureLayout = -1;
    int32_t profileRow = -1;
    uint8_t portraitBound = 0;
    uint8_t namePictureBound = 0;
    uint8_t switchedIn = 0;
};

/// The officer loading screen as the common parts hold it (factory id 354): a group of the
/// officer screen (64) over the pause background (153), both opening with the group. The
/// children come from the UI object cache, or are made here when there is none.
class CUICommonLoadingCharaGroup : public CUIGroupBase {
public:
    static constexpr int32_t kFactoryId = 354;
    /// False when either child cannot be made or added.
    bool OnCreate() override;
    /// Gives both children back.
    void OnRelease() override;
    void OnUpdate(float dt) override { (void)dt; }
    void OnUpdateOpen(float dt) override { (void)dt; }
    /// The officer screen (null before OnCreate made it).
    CUICommonLoadingChara* Chara() const { return m_chara; }
    CUIBase* Background() const { return m_background; }

private:
    /// The child of a factory id: through the cache, else made and initialised here.
    CUIBase* MakeChild(int32_t id);
    CUICommonLoadingChara* m_chara = nullptr;
    CUIBase* m_background = nullptr;
};

/// The event loading screen (factory id 65, layout 82, draw layer 6).
class CUICommonLoadingEvent : public CUICommonLoadingGaugeScreen {
public:
    static constexpr uint32_t kFactoryId = 65;
    static constexpr uint32_t kLayoutId = 82;
    static constexpr uint32_t kBackgroundLayout = 770;
    enum EPane : int32_t {
        kPaneScreen = 2, kPaneStill = 4, kPaneCrest = 5, kPanePortrait = 6, kPaneNamePicture = 7, kPaneFullName = 8,
        kPaneGauge = 10
    };
    CUICommonLoadingEvent() : CUICommonLoadingGaugeScreen(kLayoutId, kPaneGauge) {}
    /// With pictures: each picture bound to its pane (the pane shown only when it could be),
    /// the pictures switched in. Without: the picture panes hidden.
    void OnOpen(bool flag) override;
    float SpeedFactor() override;
    /// The event's officer and its picture layouts (with the background 770) requested and
    /// loaded before it returns (the layout requests deferred meanwhile).
    void SetUpPictures(int32_t event);
    /// Queues the release of the picture layouts and forgets them.
    void ReleasePictures();
    /// The event manager's current event, -1 while there is none.
    int32_t eventNumber = -1;
    uint8_t fast = 0;
    uint8_t picturesSet = 0;
    int32_t portraitLayout = -1;
    int32_t namePictureLayout = -1;
    int32_t crestLayout = -1;
    int32_t nameId = -1;
};

/// The life-years text of the officer loading screen: each year "%4d" when 1 or more, else
/// word string 210, both put into word string 276 (used as a format only when it holds
/// exactly two "%s"; otherwise the two texts joined by "-").
const char* FormatLifeYears(int32_t birth, int32_t death, char* out, uint32_t capacity);

/// The speed factor of the event loading gauge for event `event` (-1: no event manager).
float EventLoadingSpeedFactor(int32_t event, bool fast);

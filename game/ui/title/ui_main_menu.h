#pragma once
// CUIMainMenu: the title's main menu (UI object 328): four entries (story 0, Vudiz 1,
// gallery 2, settings 3) in a list of four rows, the questions before a suspended battle is
// resumed or thrown away, the quit question, and the notices of newly unlocked features, one
// per acknowledgement. Its result word is 2 once an entry was decided (the title reads the
// entry under the cursor), 3 when the player backed out; `resume` tells the title state to
// resume the suspended battle.
//
// It is a group of the list (UI object 175, layout 44) whose four rows are row layouts (176,
// layout 45) and the picture of the entry under the cursor (174, layout 43). What it reads
// of the player's progress and the shell comes through SMainMenuSources.

#include "game/ui/common/list/ui_list_ctrl_group.h"
#include "game/ui/ui_group_base.h"

/// What the main menu reads and writes outside the UI (each entry optional).
struct SMainMenuSources {
    /// Unlock flag word `word` (bit 0 unlocked, bit 3 new).
    uint32_t (*unlockWord)(uint32_t word) = nullptr;
    void (*clearUnlockNew)(uint32_t word) = nullptr;
    /// Whether tutorial `id` was seen; queues its notice.
    bool (*tutorialSeen)(int32_t id) = nullptr;
    void (*queueNotice)(int32_t id) = nullptr;
    /// The suspended battle: valid, its mode, the frames played; discard throws it away.
    bool (*hasSnapshot)() = nullptr;
    int32_t (*snapshotMode)() = nullptr;
    uint64_t (*snapshotFrames)() = nullptr;
    /// The suspended battle's scenario id and difficulty (the resume panel's texts).
    int32_t (*snapshotScenario)() = nullptr;
    int32_t (*snapshotDifficulty)() = nullptr;
    /// The suspended battle's main officer, partner (none at 1700 or more) and their costume
    /// rows (none at 200 or more), in that order; false when not known.
    bool (*snapshotOfficers)(int32_t out[4]) = nullptr;
    void (*discardSnapshot)() = nullptr;
    bool (*discardOnMenu)() = nullptr;
    /// The network state's flag word (0x1, 0x10, 0x100 are read).
    uint32_t (*networkFlags)() = nullptr;
    /// Posts the close request to the game's window (the program ends).
    void (*requestClose)() = nullptr;
};
SMainMenuSources& MainMenuSources();

/// The played time of a suspended battle as minutes and seconds, "%02d" each, put into word
/// string 285 (a data text used as a format only when it holds exactly two "%s" and no other
/// conversion; otherwise "mm:ss"). `frames`
/// at 60 per second; 99:59 at 5999983.5 ms or more.
const char* FormatPlayedTime(uint64_t frames, char* out, uint32_t capacity);

/// One row of the main menu's list (UI object 176, layout 45): the entry's icon and text,
/// on, off and disabled looks, the lock icon and the cursor.
class CUIMainMenuListItem : public CUIScreenLayoutBase {
public:
    static constexpr uint32_t kId = 176;
    enum EPane : int32_t {
        kPaneTextOff = 4, kPaneIconOff = 5, kPaneLockOff = 6, kPaneTextOn = 10, kPaneIconOn = 11,
        kPaneIconOffDisabled = 12, kPaneTextOffDisabled = 13, kPaneText = 14, kPaneLockOn = 15
    };
    enum EAnimation : int32_t {
        kAnimAllIn = 0, kAnimAllStop, kAnimAllOut, kAnimOffOn, kAnimOnOff, kAnimOffDisable, kAnimOnDisable,
        kAnimCursorLoop, kAnimCursorDecide
    };
    uint32_t GetLayoutId() override { return 45; }
    bool OnCreate() override;
    void OnRelease() override {}
    void OnOpen(bool flag) override;
    void OnUpdate(float dt) override { (void)dt; }
    void OnUpdateOpen(float dt) override { (void)dt; }
    /// Shows `item` (ids 0..3; another id turns the row off) with the cursor on it or not.
    void SetEntry(const SUIListItem& item, bool selected, bool enabled);
    void PlayDecide();

    int32_t shownId = -1;
    uint8_t selected = 0;
    uint8_t enabled = 1;
};

/// The main menu's picture of the entry under the cursor (UI object 174, layout 43).
class CUIMainMenuBG : public CUIScreenLayoutBase {
public:
    static constexpr uint32_t kId = 174;
    uint32_t GetLayoutId() override { return 43; }
    uint32_t GetLayoutVariant() override { return 0; }
    bool OnCreate() override;
    void OnRelease() override {}
    void OnOpen(bool flag) override;
    void OnClose(bool flag) override;
    void OnUpdate(float dt) override;
    void OnUpdateOpen(float dt) override { (void)dt; }
    /// Shows entry 0..3's picture; unless `still`, its loop plays once from the start.
    void ShowEntryArt(int32_t entry, bool still);
    float angle = 0.0f;
    /// Degrees per second the circles turn.
    float turnRate = 30.0f;
};

/// The main menu's list (UI object 175, layout 44): four row layouts, the resume panel.
class CUIMainMenuList : public CUIListCtrlGroupBase {
public:
    static constexpr uint32_t kId = 175;
    static constexpr uint32_t kRows = 4;
    enum EPane : int32_t {
        kPaneFirstAnchor = 1, kPaneMode = 7, kPaneChapter = 11, kPaneChapterNumber = 12, kPaneScenario = 15,
        kPaneMainFace = 18, kPanePartner = 21, kPanePartnerFace = 23, kPaneHeadDifficulty = 32, kPaneDifficulty = 33, kPaneHeadTime = 40, kPaneTime = 41
    };
    enum EAnimation : int32_t { kAnimResumeIn = 0, kAnimResumeOut = 2, kAnimAllIn = 3, kAnimAllOut = 5 };
    /// The layout resource the list keeps requested while it exists.
    static constexpr uint32_t kPictureResource = 677;
    uint32_t GetLayoutId() override { return 44; }
    uint32_t GetLayoutVariant() override { return 2; }
    CUIBase* CreateRowLayout() override;
    bool OnCreate() override;
    void OnRelease() override;
    void OnUpdateOpen(float dt) override { (void)dt; }
    void DrawRow(uint32_t row, const SUIListItem& item, bool highlighted) override;
    uint32_t GetRowCapacity() override { return kRows; }
    void OnOpen(bool flag) override;
    void OnClose(bool flag) override;
    /// The cursor row's decide animation, when that row is selected.
    void PlayDecideOnCursorRow();
    /// Fills the resume panel from the suspended battle: mode, scenario, difficulty, the
    /// played time and their heads, the officers' faces (the partner's only when there is one).
    void ShowResumeInfo();
    CUIMainMenuListItem* Row(uint32_t i) const { return dynamic_cast<CUIMainMenuListItem*>(RowLayout(i)); }
    uint8_t resumePanelShown = 0;
    char timeText[64] = {};
};

class CUIMainMenu : public CUIGroupBase {
public:
    static constexpr uint32_t kId = 328;

    bool OnCreate() override;
    void OnRelease() override {}
    void OnOpen(bool flag) override;
    void OnOpened() override;
    /// Keeps the key guide on the menu's keys while the fade does not cover the screen.
    void OnUpdate(float dt) override;
    void OnUpdateOpen(float dt) override;

    void FillEntries();
    void HandleInput();
    void ShowUnlockNotices();
    CUIMainMenuList* List() { return m_list; }
    CUIMainMenuBG* Picture() { return m_picture; }

    int32_t cursorToRestore = 4;
    uint8_t noticesDone = 0;
    uint8_t resume = 0;
    uint8_t quitAsked = 0;
    int32_t question = 0;

private:
    void Ask(int32_t which);
    CUIMainMenuList* m_list = nullptr;
    CUIMainMenuBG* m_picture = nullptr;
};

/// Registers the makers of the main menu's objects (328, 175, 174, 176).
void RegisterMainMenuScreens();

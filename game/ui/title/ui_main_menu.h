#pragma once
// CUIMainMenu: the title's main menu (UI object 328): four entries (story 0, Vudiz 1,
// gallery 2, settings 3) in a list of four rows, the questions before a suspended battle is
// resumed or thrown away, the quit question, and the notices of newly unlocked features, one
// per acknowledgement. Its result word is 2 once an entry was decided (the title reads the
// entry under the cursor), 3 when the player backed out; `resume` tells the title state to
// resume the suspended battle.
//
// What it reads of the player's progress and the shell comes through SMainMenuSources.

#include "game/ui/common/ui_list_ctrl.h"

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

/// The main menu's list (UI object 175).
class CUIMainMenuList : public CUIListCtrlBase {
public:
    CUIMainMenuList() : CUIListCtrlBase(8, 42) {}
    bool OnCreate() override;
    void OnUpdateOpen(float dt) override { (void)dt; }
    void DrawRow(uint32_t row, const SUIListItem& item, bool highlighted) override;
    uint32_t GetRowCapacity() override { return 4; }
    void OnOpen(bool flag) override;
    uint8_t resumePanelShown = 0;
    char timeText[64] = {};
};

class CUIMainMenu : public TUILayoutObject<CUIBase> {
public:
    static constexpr uint32_t kId = 328;
    CUIMainMenu() : TUILayoutObject(1, 1) {}

    bool OnCreate() override;
    void OnRelease() override;
    void OnOpen(bool flag) override;
    void OnClose(bool flag) override;
    bool OnOpening() override;
    bool OnClosing() override;
    void OnUpdate(float dt) override;
    void OnUpdateOpen(float dt) override;
    bool CanAcceptInput() override;

    void FillEntries();
    void HandleInput();
    void ShowUnlockNotices();
    CUIMainMenuList* List() { return m_list; }

    int32_t cursorToRestore = 4;
    uint8_t noticesDone = 0;
    uint8_t resume = 0;
    uint8_t quitAsked = 0;
    int32_t question = 0;

private:
    void Ask(int32_t which);
    CUIMainMenuList* m_list = nullptr;
};

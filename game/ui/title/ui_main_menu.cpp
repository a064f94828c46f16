// The title's main menu (ui_main_menu.h).

#include "game/ui/title/ui_main_menu.h"

#include "game/shared/game_text.h"
#include "game/ui/common/ui_checked_format.h"
#include "game/ui/common/ui_common_services.h"
#include "game/ui/common/ui_msg_win.h"
#include "game/ui/common/ui_pad.h"
#include "game/ui/common/ui_sound_sink.h"
#include "game/ui/layout/ui_text.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace ui_main_menu {
SMainMenuSources g_sources;

constexpr int32_t kResumeQuestion = 302;
constexpr int32_t kDiscardQuestion = 303;
constexpr uint32_t kQuitButton = 0x8;

uint32_t Unlock(uint32_t word) { return g_sources.unlockWord != nullptr ? g_sources.unlockWord(word) : 0; }
bool HasSnapshot() { return g_sources.hasSnapshot != nullptr && g_sources.hasSnapshot(); }
uint32_t NetworkFlags() { return g_sources.networkFlags != nullptr ? g_sources.networkFlags() : 0; }
void Discard() {
    if (g_sources.discardSnapshot != nullptr) g_sources.discardSnapshot();
}
const char* GameString(int32_t row) { return GetTableText(96, 399, &row); }
bool WindowInUse() { return IsCommonMsgWinPosted(-1); }
} // namespace ui_main_menu

SMainMenuSources& MainMenuSources() { return ui_main_menu::g_sources; }

const char* FormatPlayedTime(uint64_t frames, char* out, uint32_t capacity) {
    const double ms = static_cast<double>(frames) * 1000.0 / 60.0;
    int32_t minutes = 99;
    int32_t seconds = 59;
    if (ms < 5999983.5) {
        const uint64_t whole = static_cast<uint64_t>(ms);
        seconds = static_cast<int32_t>((whole % 60000) / 1000);
        minutes = static_cast<int32_t>(whole / 60000 > 99 ? 99 : whole / 60000);
    }
    char minuteText[8];
    char secondText[8];
    std::snprintf(minuteText, sizeof minuteText, "%02d", minutes);
    std::snprintf(secondText, sizeof secondText, "%02d", seconds);
    const char* args[2] = {minuteText, secondText};
    int32_t row = 285;
    const char* format = GetTableText(94, 399, &row);
    if (!FormatExactTexts(out, capacity, format, args, 2)) {
        // Not a format of the two texts: the minutes and seconds as they are.
        std::snprintf(out, capacity, "%s:%s", minuteText, secondText);
    }
    return out;
}

bool CUIMainMenuList::OnCreate() {
    moveSound = 573;
    otherSound = 535;
    return CreateList(4, 4);
}

void CUIMainMenuList::DrawRow(uint32_t row, const SUIListItem& item, bool highlighted) {
    (void)row;
    (void)item;
    (void)highlighted;
}

void CUIMainMenuList::OnOpen(bool flag) {
    CUIListCtrlBase::OnOpen(flag);
    if (ui_main_menu::HasSnapshot() && ui_main_menu::g_sources.discardOnMenu != nullptr &&
        ui_main_menu::g_sources.discardOnMenu()) {
        ui_main_menu::Discard();
        OpenCommonMsgWin(ui_main_menu::GameString(397), 0, 1, 397);
    }
    resumePanelShown = 0;
    if (ui_main_menu::HasSnapshot()) {
        resumePanelShown = 1;
        const uint64_t frames = ui_main_menu::g_sources.snapshotFrames != nullptr ? ui_main_menu::g_sources.snapshotFrames() : 0;
        FormatPlayedTime(frames, timeText, sizeof timeText);
    }
}

bool CUIMainMenu::OnCreate() {
    m_list = new CUIMainMenuList();
    if (!m_list->Init(nullptr)) {
        m_list->Release(false);
        delete m_list;
        m_list = nullptr;
        return false;
    }
    return true;
}

void CUIMainMenu::OnRelease() {
    if (m_list != nullptr) {
        m_list->Release(false);
        delete m_list;
        m_list = nullptr;
    }
}

void CUIMainMenu::FillEntries() {
    struct SEntry {
        int32_t text;
        int32_t lockedText;
        int32_t unlockWord;  // -1 always enabled
    };
    constexpr SEntry kEntries[4] = {{144, 144, -1}, {145, 149, 6}, {147, 149, 53}, {148, 148, -1}};
    for (int32_t id = 0; id < 4; ++id) {
        const SEntry& entry = kEntries[id];
        const bool enabled = entry.unlockWord < 0 || (ui_main_menu::Unlock(entry.unlockWord) & 1) != 0;
        SUIListItem item;
        std::snprintf(item.text, sizeof item.text, "%s", ui_main_menu::GameString(enabled ? entry.text : entry.lockedText));
        item.id = id;
        item.enabled = enabled ? 1 : 0;
        m_list->AppendItem(item);
    }
}

void CUIMainMenu::OnOpen(bool flag) {
    (void)flag;
    m_list->ClearItems(false);
    FillEntries();
    if (cursorToRestore < static_cast<int32_t>(m_list->ItemCount())) m_list->SetCursor(cursorToRestore);
    cursorToRestore = 4;
    noticesDone = 0;
    resume = 0;
    quitAsked = 0;
    question = 0;
    m_list->Open(false);
}

void CUIMainMenu::OnClose(bool flag) { m_list->Close(flag); }

bool CUIMainMenu::OnOpening() {
    m_list->Update(1.0f / 60.0f);
    return m_list->HasState(kUIStateOpen);
}

bool CUIMainMenu::OnClosing() {
    m_list->Update(1.0f / 60.0f);
    return m_list->HasState(kUIStateClosed | kUIStateIdle);
}

void CUIMainMenu::OnUpdate(float dt) {
    if (m_list->HasState(kUIStateOpen)) m_list->Update(dt);
}

void CUIMainMenu::OnUpdateOpen(float dt) {
    (void)dt;
    HandleInput();
    if (!IsCommonFadeCovering()) ShowUnlockNotices();
}

bool CUIMainMenu::CanAcceptInput() {
    if (m_list == nullptr || m_list->HasState(kUIStateOpening | kUIStateClosing)) return false;
    return CUIBase::CanAcceptInput();
}

void CUIMainMenu::Ask(int32_t which) {
    question = which;
    OpenCommonMsgWinYesNoText(ui_main_menu::GameString(which == 1 ? ui_main_menu::kResumeQuestion : ui_main_menu::kDiscardQuestion),
                              static_cast<uint32_t>(which == 1 ? ui_main_menu::kResumeQuestion : ui_main_menu::kDiscardQuestion),
                              1, true, -1);
}

void CUIMainMenu::HandleInput() {
    if (!CanAcceptInput() || (ui_main_menu::NetworkFlags() & 0x110) != 0) return;
    if (quitAsked != 0 && ui_main_menu::WindowInUse()) {
        if (CheckCommonMsgWinYes()) {
            if (ui_main_menu::g_sources.requestClose != nullptr) ui_main_menu::g_sources.requestClose();
        } else if (CheckCommonMsgWinNo()) {
            quitAsked = 0;
        }
        return;
    }
    if (question == 1 && ui_main_menu::WindowInUse()) {
        if (CheckCommonMsgWinYes()) {
            SetStepWord(2);
            resume = 1;
        } else if (CheckCommonMsgWinNo()) {
            Ask(2);
        }
        return;
    }
    if (question == 2 && ui_main_menu::WindowInUse()) {
        if (CheckCommonMsgWinYes()) {
            ui_main_menu::Discard();
            SetStepWord(2);
        } else if (CheckCommonMsgWinNo()) {
            question = 0;
        }
        return;
    }
    if (ui_main_menu::WindowInUse() && !CheckCommonMsgWinOk()) return;

    const CPadAccessor pad(GetPadMask());
    if (m_list->MoveCursor(kUIPadDown, kUIPadUp, 1, true, false)) return;
    const SUIPadInput& input = UIPadInput();
    if (pad.Pressed(input.decide)) {
        const int32_t cursor = m_list->cursor;
        if (cursor < 0 || static_cast<uint32_t>(cursor) >= m_list->ItemCount() || m_list->items[cursor].enabled == 0) {
            PlayUISe(535);
            return;
        }
        const int32_t entry = m_list->items[cursor].id;
        if (!ui_main_menu::HasSnapshot() || (ui_main_menu::NetworkFlags() & 1) != 0) {
            SetStepWord(2);
            PlayUISe(570);
            return;
        }
        const int32_t mode = ui_main_menu::g_sources.snapshotMode != nullptr ? ui_main_menu::g_sources.snapshotMode() : 0;
        const bool matches = mode == 2 ? entry == 1 : entry == 0;
        Ask(matches ? 1 : 2);
        return;
    }
    if (pad.Pressed(input.cancel)) {
        SetStepWord(3);
        PlayUISe(533);
        return;
    }
    if (pad.Pressed(ui_main_menu::kQuitButton)) {
        quitAsked = 1;
        int32_t row = 45;
        OpenCommonMsgWinYesNoText(GetTableText(93, 149, &row), 45, 1, true, -1);
    }
}

void CUIMainMenu::ShowUnlockNotices() {
    if (noticesDone != 0) return;
    const SMainMenuSources& sources = ui_main_menu::g_sources;
    auto clearNew = [&](uint32_t word) {
        if (sources.clearUnlockNew != nullptr) sources.clearUnlockNew(word);
    };
    if ((ui_main_menu::Unlock(6) & 0x8) != 0) {
        clearNew(6);
        if (sources.tutorialSeen == nullptr || !sources.tutorialSeen(34)) {
            if (sources.queueNotice != nullptr) sources.queueNotice(34);
            return;
        }
    }
    // Each notice waits for the one before it to be acknowledged.
    if (ui_main_menu::WindowInUse()) return;
    for (const auto& [word, text] : {std::pair<uint32_t, int32_t>{53, 356}, std::pair<uint32_t, int32_t>{54, 357}}) {
        if ((ui_main_menu::Unlock(word) & 0x8) != 0) {
            clearNew(word);
            OpenCommonMsgWinText(ui_main_menu::GameString(text), true);
            PlayUISe(538);
            return;
        }
    }
    noticesDone = 1;
}

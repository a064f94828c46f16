// The title's main menu (ui_main_menu.h).

#include "game/ui/title/ui_main_menu.h"

#include "engine/scl/model/pane/pane.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_data_tables.h"
#include "game/data/table/excel_row.h"
#include "game/flow/battle_start.h"
#include "game/online/scenario_chapter.h"
#include "game/shared/game_text.h"
#include "game/ui/common/base/ui_checked_format.h"
#include "game/ui/common/services/ui_common_services.h"
#include "game/ui/common/base/ui_layout_anim.h"
#include "game/ui/common/parts/ui_msg_win.h"
#include "game/ui/common/base/ui_pad.h"
#include "game/ui/common/screen/ui_scripted_screen.h"
#include "game/ui/common/base/ui_sound_sink.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/layout/ui_text.h"
#include "game/ui/lookup/ui_lookups.h"
#include "game/ui/ui_manager.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace ui_main_menu {
SMainMenuSources g_sources;

constexpr int32_t kResumeQuestion = 302;
constexpr int32_t kDiscardQuestion = 303;
constexpr uint32_t kQuitButton = 0x8;
constexpr int32_t kMenuMusic = 62;
constexpr int32_t kKeyGuide = 48;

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

void RegisterMainMenuScreens() {
    RegisterUIScreenMaker(CUIMainMenu::kId, []() -> CUIBase* { return new CUIMainMenu(); });
    RegisterUIScreenMaker(CUIMainMenuList::kId, []() -> CUIBase* { return new CUIMainMenuList(); });
    RegisterUIScreenMaker(CUIMainMenuBG::kId, []() -> CUIBase* { return new CUIMainMenuBG(); });
    RegisterUIScreenMaker(CUIMainMenuListItem::kId, []() -> CUIBase* { return new CUIMainMenuListItem(); });
}

bool CUIMainMenuListItem::OnCreate() {
    shownId = -1;
    selected = 0;
    enabled = 1;
    m_loopingIds.Append(kAnimAllStop);
    m_closingIds.Append(kAnimAllOut);
    return true;
}

void CUIMainMenuListItem::OnOpen(bool flag) {
    (void)flag;
    // Rows appear without an opening animation.
    SetAnimationPaused(GetInstance(), kAnimAllIn, 1.0f);
}

void CUIMainMenuListItem::SetEntry(const SUIListItem& item, bool nowSelected, bool nowEnabled) {
    CUILayoutInstance* instance = GetInstance();
    if (instance == nullptr) return;
    if (item.id < 0 || item.id > 3) {
        SetInputEnabled(false);
        return;
    }
    SetInputEnabled(true);
    const bool selectedChanged = (selected != 0) != nowSelected;
    if (selectedChanged) {
        if (nowSelected) {
            if (IsAnimationPlaying(instance, kAnimOnOff)) SetAnimationPaused(instance, kAnimOnOff, 1.0f);
            SetAnimationPaused(instance, kAnimOffOn, 1.0f);
            PlayAnimationFromStart(instance, kAnimCursorLoop, 1);
        } else {
            StopAnimationIfPlaying(instance, kAnimOffOn);
            SetAnimationPaused(instance, kAnimOnOff, 1.0f);
            StopAnimation(kAnimCursorLoop);
        }
    }
    if (selectedChanged || (enabled != 0) != nowEnabled) {
        SetAnimationPaused(instance, nowSelected ? kAnimOnDisable : kAnimOffDisable, nowEnabled ? 0.0f : 1.0f);
    }
    selected = nowSelected ? 1 : 0;
    enabled = nowEnabled ? 1 : 0;
    instance->SetPaneVisible(kPaneLockOn, !nowEnabled);
    instance->SetPaneVisible(kPaneLockOff, !nowEnabled);
    instance->SetPaneText(kPaneText, item.text, 0, false, -1.0f, -1, -1, false, 0);
    if (item.id != shownId && IsBound()) {
        shownId = item.id;
        // The entry's icon and caption pictures, off, disabled and on.
        static constexpr int32_t kPicturePanes[6] = {kPaneIconOff, kPaneIconOffDisabled, kPaneIconOn,
                                                     kPaneTextOff, kPaneTextOffDisabled, kPaneTextOn};
        static constexpr uint32_t kPictures[4][6] = {
            {4, 4, 5, 12, 12, 13}, {2, 2, 3, 10, 10, 11}, {0, 0, 1, 8, 8, 9}, {6, 6, 7, 14, 14, 15}};
        for (int32_t i = 0; i < 6; ++i) {
            instance->SetPanePackageTexture(static_cast<uint32_t>(kPicturePanes[i]), kPictures[item.id][i], 0);
        }
    }
}

void CUIMainMenuListItem::PlayDecide() { PlayAnimationWatched(GetInstance(), m_watchedIds, kAnimCursorDecide); }

namespace ui_main_menu {
/// Entry art on the picture layout: shown pane and looping animation per entry.
struct SEntryArt {
    int32_t pane;
    int32_t animation;
};
constexpr SEntryArt kEntryArt[4] = {{8, 4}, {4, 3}, {18, 6}, {13, 5}};
constexpr int32_t kCirclePanes[4] = {6, 10, 16, 27};
} // namespace ui_main_menu

bool CUIMainMenuBG::OnCreate() {
    m_openingIds.Append(0);
    m_closingIds.Append(2);
    return true;
}

void CUIMainMenuBG::OnOpen(bool flag) {
    (void)flag;
    angle = 0.0f;
}

void CUIMainMenuBG::OnClose(bool flag) {
    (void)flag;
    for (const ui_main_menu::SEntryArt& art : ui_main_menu::kEntryArt) SetAnimationPaused(GetInstance(), art.animation, 0.0f);
}

void CUIMainMenuBG::OnUpdate(float dt) {
    angle += dt * turnRate;
    if (angle < 0.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    const float turn[4] = {0.0f, 0.0f, angle, 0.0f};
    for (int32_t pane : ui_main_menu::kCirclePanes) RotatePaneFromRest(static_cast<uint32_t>(pane), turn);
}

void CUIMainMenuBG::ShowEntryArt(int32_t entry, bool still) {
    CUILayoutInstance* instance = GetInstance();
    if (entry < 0 || entry > 3 || instance == nullptr) return;
    for (int32_t i = 0; i < 4; ++i) {
        const ui_main_menu::SEntryArt& art = ui_main_menu::kEntryArt[i];
        instance->SetPaneVisible(static_cast<uint32_t>(art.pane), i == entry);
        if (still) continue;
        if (i == entry) {
            PlayAnimationWatched(instance, m_watchedIds, art.animation);
        } else {
            StopAnimation(art.animation);
        }
    }
    for (const ui_main_menu::SEntryArt& art : ui_main_menu::kEntryArt) {
        instance->SetAnimationNormalizedTime(static_cast<uint32_t>(art.animation), 0.0f, true);
    }
}

void CUIMainMenuList::OnRelease() {
    CUIListCtrlGroupBase::OnRelease();
    if (CUIManager* ui = GetUIManager()) ui->layoutResources.RequestRelease(kPictureResource, GetLayoutId(), false);
}

CUIBase* CUIMainMenuList::CreateRowLayout() { return CreateUIScreenById(CUIMainMenuListItem::kId); }

bool CUIMainMenuList::OnCreate() {
    if (CUIManager* ui = GetUIManager()) ui->layoutResources.RequestLoad(kPictureResource, GetLayoutId());
    moveSound = 573;
    otherSound = 535;
    m_closingIds.Append(kAnimAllOut);
    return CreateRowLayouts() && CreateList(kRows, kRows);
}

void CUIMainMenuList::DrawRow(uint32_t row, const SUIListItem& item, bool highlighted) {
    CUIMainMenuListItem* object = Row(row);
    if (object == nullptr) return;
    if (item.id < 0) {
        object->SetInputEnabled(false);
        return;
    }
    object->SetEntry(item, highlighted, item.enabled != 0);
    // The row sits on its anchor pane of the list layout.
    int32_t rect[4] = {};
    GetPaneRect(kPaneFirstAnchor + row, rect);
    const float position[3] = {static_cast<float>(rect[0]), static_cast<float>(rect[1]), 0.0f};
    object->SetPaneWorldPosition(0, position, false);
    // ... and turns with it.
    CUILayoutInstance* instance = GetInstance();
    if (const jxgl::scl::CPane* anchor = instance != nullptr ? instance->GetPane(kPaneFirstAnchor + row) : nullptr) {
        object->RotatePaneFromRest(0, anchor->rotation);
    }
}

void CUIMainMenuList::PlayDecideOnCursorRow() {
    const int32_t row = cursor - top;
    if (row < 0 || row >= visibleRows) return;
    CUIMainMenuListItem* object = Row(static_cast<uint32_t>(row));
    if (object != nullptr && object->selected != 0) object->PlayDecide();
}

void CUIMainMenuList::OnOpen(bool flag) {
    CUIListCtrlGroupBase::OnOpen(flag);
    if (ui_main_menu::HasSnapshot() && ui_main_menu::g_sources.discardOnMenu != nullptr &&
        ui_main_menu::g_sources.discardOnMenu()) {
        ui_main_menu::Discard();
        OpenCommonMsgWin(ui_main_menu::GameString(397), 0, 1, 397);
    }
    resumePanelShown = 0;
    if (ui_main_menu::HasSnapshot()) {
        PlayAnimationWatched(GetInstance(), m_watchedIds, kAnimResumeIn);
        ShowResumeInfo();
        resumePanelShown = 1;
    }
    SetAnimationPaused(GetInstance(), kAnimAllIn, 1.0f);
}

namespace ui_main_menu {
constexpr int32_t kNoPartner = 1700;
constexpr int32_t kNoCostume = 200;
/// The officer's face still (by its costume row when it has one) in pane n: the still row
/// names a picture layout and the item of it.
void ShowFace(CUILayoutInstance* instance, uint32_t n, int32_t officer, int32_t costume) {
    const int32_t still = costume >= 0 && costume < kNoCostume ? GetCostumeFaceStillId(costume, false)
                                                               : GetOfficerFaceStillId(officer, false, false, true);
    if (still < 0) return;
    const auto& row = ExcelRow<CHazanBushouStillExcelData>(static_cast<uint32_t>(still));
    const uint32_t layout = RowU16(row, 4);
    if (layout >= CUILayoutResourceList::kLayoutCount) return;
    BindLayoutTextureToPane(instance, n, layout, RowU8(row, 12));
}
} // namespace ui_main_menu

void CUIMainMenuList::ShowResumeInfo() {
    const SMainMenuSources& sources = ui_main_menu::g_sources;
    const uint64_t frames = sources.snapshotFrames != nullptr ? sources.snapshotFrames() : 0;
    FormatPlayedTime(frames, timeText, sizeof timeText);
    CUILayoutInstance* instance = GetInstance();
    if (instance == nullptr) return;
    const int32_t mode = sources.snapshotMode != nullptr ? sources.snapshotMode() : -1;
    const int32_t scenario = sources.snapshotScenario != nullptr ? sources.snapshotScenario() : -1;
    const int32_t difficulty = sources.snapshotDifficulty != nullptr ? sources.snapshotDifficulty() : -1;
    const int32_t chapter = GetScenarioChapterTextIndex(scenario);
    int32_t headDifficulty = 81;
    int32_t headTime = 284;
    const struct {
        int32_t pane;
        const char* text;
    } texts[] = {
        {kPaneMode, GetTableText(134, 2, &mode)},  // empty for a mode outside 0..2
        {kPaneChapter, GetTableText(kChapterStringTable, kLastChapterTextRow, &chapter, 1)},  // empty when not placed
        {kPaneChapterNumber, ""},
        {kPaneScenario, GetTextTableText(ETextTable::ScenarioString, &scenario)},
        {kPaneHeadDifficulty, GetTextTableText(ETextTable::WordString, &headDifficulty)},
        {kPaneDifficulty, GetTextTableText(ETextTable::DifficultyString, &difficulty)},
        {kPaneHeadTime, GetTextTableText(ETextTable::WordString, &headTime)},
        {kPaneTime, timeText},
    };
    for (const auto& entry : texts) {
        instance->SetPaneText(static_cast<uint32_t>(entry.pane), entry.text, 0, false, -1.0f, -1, -1, false, 0);
    }
    int32_t officers[4] = {-1, ui_main_menu::kNoPartner, ui_main_menu::kNoCostume, ui_main_menu::kNoCostume};
    const bool known = sources.snapshotOfficers != nullptr && sources.snapshotOfficers(officers);
    if (known) ui_main_menu::ShowFace(instance, kPaneMainFace, officers[0], officers[2]);
    const bool partner = known && officers[1] >= 0 && officers[1] < ui_main_menu::kNoPartner;
    instance->SetPaneVisible(kPanePartner, partner);
    if (partner) ui_main_menu::ShowFace(instance, kPanePartnerFace, officers[1], officers[3]);
}

void CUIMainMenuList::OnClose(bool flag) {
    CUIListCtrlGroupBase::OnClose(flag);
    if (resumePanelShown != 0) PlayAnimationWatched(GetInstance(), m_watchedIds, kAnimResumeOut);
}

bool CUIMainMenu::OnCreate() {
    m_list = dynamic_cast<CUIMainMenuList*>(CreateUIScreenById(CUIMainMenuList::kId));
    if (!AddChild(m_list, true)) {
        ReleaseUIScreen(m_list);
        m_list = nullptr;
        return false;
    }
    m_picture = dynamic_cast<CUIMainMenuBG*>(CreateUIScreenById(CUIMainMenuBG::kId));
    if (!AddChild(m_picture, true)) {
        ReleaseUIScreen(m_picture);
        m_picture = nullptr;
        return false;
    }
    return true;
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
    if (m_picture != nullptr) m_picture->ShowEntryArt(m_list->GetCurrentItemId(), true);
    PlayFlowMusic(ui_main_menu::kMenuMusic);
    noticesDone = 0;
    resume = 0;
    quitAsked = 0;
    question = 0;
}

void CUIMainMenu::OnOpened() {
    if (m_picture != nullptr) m_picture->ShowEntryArt(m_list->GetCurrentItemId(), false);
}

void CUIMainMenu::OnUpdate(float dt) {
    (void)dt;
    if (!IsCommonFadeCovering()) ShowCommonKeyGuide(&ui_main_menu::kKeyGuide);
}

void CUIMainMenu::OnUpdateOpen(float dt) {
    (void)dt;
    HandleInput();
    if (!IsCommonFadeCovering()) ShowUnlockNotices();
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
            m_list->PlayDecideOnCursorRow();
        } else if (CheckCommonMsgWinNo()) {
            question = 0;
        }
        return;
    }
    if (ui_main_menu::WindowInUse() && !CheckCommonMsgWinOk()) return;

    const CPadAccessor pad(GetPadMask());
    if (m_list->MoveCursor(kUIPadDown, kUIPadUp, 1, true, false)) {
        if (m_picture != nullptr) m_picture->ShowEntryArt(m_list->GetCurrentItemId(), false);
        return;
    }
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
            m_list->PlayDecideOnCursorRow();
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

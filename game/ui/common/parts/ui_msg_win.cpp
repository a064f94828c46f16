// The message windows (ui_msg_win.h).

#include "game/ui/common/parts/ui_msg_win.h"

#include "game/ui/common/services/ui_common_services.h"
#include "game/ui/common/base/ui_layout_anim.h"
#include "game/ui/common/base/ui_pad.h"
#include "game/ui/common/base/ui_sound_sink.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/layout/ui_text.h"
#include "game/ui/ui_manager.h"
#include "platform/base/log.h"

#include <cstring>
#include <string>

namespace ui_msg_win {
constexpr int32_t kSoundMove = 531;
constexpr int32_t kSoundDecide = 532;
constexpr int32_t kSoundCancel = 533;
constexpr int32_t kSoundOpen = 567;
constexpr int32_t kHighestSound = 1523;
} // namespace ui_msg_win

bool CopyMessageText(char* out, uint32_t capacity, const char* text) {
    if (capacity == 0) return false;
    if (text == nullptr) text = "";
    const size_t length = std::strlen(text);
    if (length < capacity) {
        std::memcpy(out, text, length + 1);
        return true;
    }
    // Cut before the character that would cross the end: step back over continuation bytes.
    size_t cut = capacity - 1;
    while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
    std::memcpy(out, text, cut);
    out[cut] = '\0';
    platform::Log(platform::LogLevel::Warning, "UI message of " + std::to_string(length) + " bytes cut to " +
                                                   std::to_string(cut) + " bytes");
    return false;
}

uint32_t CountMessageLines(const char* text) {
    if (text == nullptr || text[0] == '\0') return 0;
    uint32_t lines = 1;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n') ++lines;
    }
    return lines;
}

void CUIMsgWinBase::Open(int32_t newType, const char* message, int32_t newChoice, int32_t id) {
    CopyMessageText(text, kTextCapacity, message);
    messageId = id;
    choice = newChoice;
    type = newType;
    posted = 1;
    if (HasState(kUIStateIdle | kUIStateClosed)) CUIScreenLayoutBase::Open(false);
}

void CUIMsgWinBase::Reset() {
    posted = 0;
    decided = 0;
    cancelled = 0;
    playDecideSound = 1;
    choice = 0;
    type = 0;
    messageId = -1;
    decideSound = -1;
    text[0] = '\0';
}

void CUIMsgWinBase::OnOpen(bool flag) {
    (void)flag;
    m_openingIds.Clear();
    m_loopingIds.Clear();
    m_closingIds.Clear();
    CUILayoutInstance* instance = GetInstance();
    if (instance != nullptr) {
        if (messagePane > 0) {
            const bool alt = IsAltTextLanguage();
            instance->SetPaneText(static_cast<uint32_t>(messagePane), text, alt || fullWidth != 0 ? 1 : 0, false,
                                  alt ? 0.6f : -1.0f, -1, -1, false, 0);
        }
        if (okPane > 0) instance->SetPaneVisible(static_cast<uint32_t>(okPane), type == 0);
        if (yesPane > 0) instance->SetPaneVisible(static_cast<uint32_t>(yesPane), type != 0);
        if (noPane > 0) instance->SetPaneVisible(static_cast<uint32_t>(noPane), type != 0);
    }
    SetCommonKeyGuideMainVisible(false);
}

void CUIMsgWinBase::OnClose(bool flag) {
    (void)flag;
    SetCommonKeyGuideMainVisible(true);
}

bool CUIMsgWinBase::CanAcceptInput() {
    // CUIBase's answer already refuses while the network window has a message posted.
    return CUIBase::CanAcceptInput();
}

bool CUIMsgWinBase::HandleInput() {
    if (!CanAcceptInput()) return false;
    if (decided == 0 && cancelled == 0) {
        const CPadAccessor pad(GetPadMask());
        const SUIPadInput& input = UIPadInput();
        if (type != 0) {
            int32_t wanted = 0;
            if (pad.Pressed(kUIPadLeft)) {
                wanted = 2;
            } else if (pad.Pressed(kUIPadRight)) {
                wanted = 1;
            }
            if (wanted != 0) {
                if (wanted != choice) {
                    choice = wanted;
                    HighlightChoice(choice);
                    PlayUISe(ui_msg_win::kSoundMove);
                }
                return true;
            }
            if (pad.Pressed(input.cancel)) {
                choice = 1;
                PlayDecideAnimation(1);
                cancelled = 1;
                Close(false);
                SetStepWord(3);
                PlayUISe(ui_msg_win::kSoundCancel);
                return true;
            }
        }
        if (!pad.Pressed(input.decide)) return false;
        if (type != 0 && choice == 1) {
            PlayDecideAnimation(1);
            PlayUISe(ui_msg_win::kSoundDecide);
            cancelled = 1;
        } else {
            PlayDecideAnimation(2);
            decided = 1;
            if (playDecideSound != 0) {
                const bool fallback = decideSound < 0 || decideSound > ui_msg_win::kHighestSound;
                PlayUISe(fallback ? ui_msg_win::kSoundDecide : decideSound);
            }
        }
        return true;
    }
    if (decided != 0) {
        if (!IsDecideAnimationPlaying(2)) {
            Close(false);
            SetStepWord(2);
        }
    } else if (!IsDecideAnimationPlaying(1)) {
        Close(false);
        SetStepWord(3);
    }
    return true;
}

void CUICommonMsgWin::OpenWithHead(int32_t newType, const char* message, const char* headText, int32_t newChoice,
                                   int32_t id, bool withOpenSound, int32_t sound) {
    if (!HasState(kUIStateIdle | kUIStateClosed)) return;
    CopyMessageText(head, kHeadCapacity, headText);
    CopyMessageText(text, kTextCapacity, message);
    openSound = withOpenSound ? 1 : 0;
    decideSound = sound;
    playDecideSound = 1;
    choice = newChoice;
    messageId = id;
    type = newType;
    posted = 1;
    CUIScreenLayoutBase::Open(false);
}

void CUICommonMsgWin::Reset() {
    CUIMsgWinBase::Reset();
    head[0] = '\0';
    openSound = 1;
}

bool CUICommonMsgWin::OnCreate() {
    messagePane = GetMessagePane();
    okPane = kPaneOk;
    yesPane = kPaneYes;
    noPane = kPaneNo;
    return true;
}

int32_t CUICommonMsgWin::SizeAnimationForLines(uint32_t lines) {
    if (lines >= 1 && lines <= 3) return kAnimSize3;
    if (lines >= 4 && lines <= 6) return kAnimSize6;
    return kAnimSize15;
}

void CUICommonMsgWin::OnOpen(bool flag) {
    CUIMsgWinBase::OnOpen(flag);
    CUILayoutInstance* instance = GetInstance();
    if (instance != nullptr) {
        instance->SetPaneVisible(kPaneHead, head[0] != '\0');
        instance->SetPaneText(kPaneTextHead, head, 0, false, -1.0f, -1, -1, false, 0);
    }
    const int32_t size = SizeAnimationForLines(MessageLines());
    for (int32_t animation : {kAnimSize3, kAnimSize6, kAnimSize15}) StopAnimation(animation);
    SetAnimationPaused(instance, size, 1.0f);
    if (IsAltTextLanguage()) MovePaneBy(kPaneText, 10, 0);
    m_openingIds.Append(kAnimAllIn);
    m_loopingIds.Append(kAnimAllStop);
    m_closingIds.Append(kAnimAllOut);
    if (type != 0) {
        m_loopingIds.Append(kAnimNoLoop);
        m_loopingIds.Append(kAnimYesLoop);
        SetAnimationPaused(instance, choice == 2 ? kAnimYesOn : kAnimNoOn, 0.0f);
    } else {
        m_loopingIds.Append(kAnimOkLoop);
    }
    if (instance != nullptr) {
        instance->SetPaneVisible(kPaneYes, type != 0);
        instance->SetPaneVisible(kPaneNo, type != 0);
        instance->SetPaneVisible(kPaneOk, type == 0);
        instance->SetPaneVisible(kPaneText, true);
        instance->SetPaneVisible(kPaneMoneySkill, false);
        instance->SetPaneVisible(kPaneMoney, false);
    }
    if (openSound != 0) PlayUISe(ui_msg_win::kSoundOpen);
}

uint32_t CUICommonMsgWin::MessageLines() {
    if (text[0] == '\0') return 0;  // nothing to lay out
    CUILayoutInstance* instance = GetInstance();
    if (instance != nullptr && instance->GetPaneTextSettings(kPaneText) != nullptr) {
        CUILayoutTextPane pane(instance->GetPane(kPaneText));
        SUITextMeasure measure;
        if (MeasurePaneText(&measure, &pane)) return measure.lineCount;
    }
    // No text pane to lay out (the layout is not bound): the line breaks decide.
    return CountMessageLines(text);
}

bool CUICommonMsgWin::CanAcceptInput() {
    if (!CUIMsgWinBase::CanAcceptInput()) return false;
    if (CUIManager* manager = GetUIManager()) {
        CUIBase* tutorial = manager->commonParts[1];
        if (tutorial != nullptr && !tutorial->HasState(kUIStateIdle | kUIStateClosed)) return false;
    }
    return true;
}

void CUICommonMsgWin::HighlightChoice(int32_t value) {
    if (type == 0) return;
    PlayAnimationWatched(GetInstance(), m_watchedIds, value == 1 ? kAnimNoOn : kAnimYesOn);
}

void CUICommonMsgWin::PlayDecideAnimation(int32_t value) {
    const int32_t animation = type != 0 ? (value == 1 ? kAnimNoDecide : kAnimYesDecide) : kAnimOkDecide;
    PlayAnimationWatched(GetInstance(), m_watchedIds, animation);
}

bool CUICommonMsgWin::IsDecideAnimationPlaying(int32_t value) {
    const int32_t animation = type != 0 ? (value == 1 ? kAnimNoDecide : kAnimYesDecide) : kAnimOkDecide;
    return IsAnimationPlaying(GetInstance(), animation);
}

// The battle phases: each phase's handler, the decision at the end of a running frame, the
// end-of-battle presentation and the leaving of the battle (battle_state.h).

#include "game/battle/battle_mode_flags.h"
#include "game/flow/battle_start.h"
#include "game/flow/battle_state.h"
#include "game/online/network_app_state.h"
#include "game/ui/common/services/ui_common_services.h"
#include "game/ui/ui_manager.h"

#include <algorithm>

namespace battle_phases {

constexpr uint64_t Bit(uint32_t bit) { return 1ull << bit; }

uint64_t ModeWord() {
    const BattleModeFlags* battle = GetBattleModeFlags();
    return battle != nullptr ? battle->mode.load() : 0;
}

bool ModeBit(uint32_t bit) { return (ModeWord() & Bit(bit)) != 0; }

int32_t EndKind() {
    const BattleModeFlags* battle = GetBattleModeFlags();
    return battle != nullptr ? battle->endKind.load() : 0;
}

// The common message window: shows `message` and answers the scripted answer.
int32_t AskMessage(CGameStateBattle& state, int32_t message) {
    state.Screens().lastMessage = message;
    return state.Screens().messageAnswer;
}

// The answer of the screen in UI manager `slot` this frame.
int32_t ScreenAnswer(CGameStateBattle& state, uint32_t slot) { return state.Screens().answers[slot & 15]; }

// The loading pattern: a request no longer registered pops the state; a finished request is
// cancelled and `next` requested.
void Loading(CGameStateBattle& state, uint32_t next) {
    if (!state.IsBackReadRegistered()) {
        if (CGameStateManager* manager = GetGameStateManager()) manager->RequestPop();
        return;
    }
    if (!state.IsBackReadDone()) {
        if (!IsCommonLoadingDisplayOpen()) OpenCommonLoadingDisplay(false);
        return;
    }
    state.CancelBackRead();
    CloseCommonLoadingDisplay();
    state.RequestPhase(next);
}

// Whether the common fade covers the screen (without a fade layer nothing waits for it).
bool FadeCovered() { return GetCommonPart(kCommonPartFade) == nullptr || IsCommonFadeOpen(); }

bool BackReadIdle() {
    CBackReadQueue* queue = BackReadQueue();
    return queue == nullptr || queue->WaitIdle(false);
}

} // namespace battle_phases

void CGameStateBattle::RunPhase(float dt) {
    using namespace battle_phases;
    switch (m_currentPhase) {
    case 1:
        phaseTimer += dt;
        if (phaseTimer < 0.5f) return;
        if (m_entry.eventBattle != 0) {
            RequestPhase(m_entry.battleType != 0 ? 6 : 3);
        } else if (m_entry.skipSelection != 0) {
            RequestPhase(kPhaseBriefingLoading);
        } else {
            RequestPhase(2);
        }
        StartBattleThreads();
        return;
    case 2:
        // Without the scenario's event row the opening goes to the sub-mode selection.
        RequestPhase(ModeBit(18) ? 8 : 6);
        return;
    case 3:
        Loading(*this, 4);
        return;
    case 6:
        Loading(*this, 7);
        return;
    case 4:
    case 7: {
        const int32_t answer = ScreenAnswer(*this, m_currentPhase == 4 ? 8 : 9);
        if (answer != kScreenChosen && answer != kScreenBack) return;
        StartCommonFadeOut(0.25f);  // nothing while it is opening or open
        if (!FadeCovered()) return;
        RequestPhase(answer == kScreenChosen ? m_currentPhase + 1 : static_cast<uint32_t>(kPhaseLeave));
        return;
    }
    case 5:
    case 8:
        RequestPhase(kPhaseBriefingLoading);
        return;
    case 9:
        // The briefing music starts once per battle, when the briefing has loaded.
        if (!briefingPrepared && IsBackReadRegistered() && IsBackReadDone()) {
            briefingPrepared = true;
            PlayFlowMusic(64);
        }
        Loading(*this, kPhaseBriefing);
        return;
    case 10: {
        const int32_t answer = ScreenAnswer(*this, 6);
        if (answer == kScreenChosen) {
            RequestPhase(kPhaseBattleLoading);
        } else if (answer == kScreenFirstChoice || answer == kScreenBack) {
            SetLeaveRequested(true);
            if (answer == kScreenBack) {
                m_flags |= kBattleSecondLeave;
            } else {
                m_flags &= ~kBattleSecondLeave;
            }
            RequestPhase(kPhaseLeaveAfterLoading);
        }
        return;
    }
    case 11:
        phaseTimer = 0.0f;
        Loading(*this, kPhaseBattleEnterLoading);
        return;
    case 12:
        phaseTimer += dt;
        if (IsBackReadRegistered() && IsBackReadDone()) m_flags |= kBattleEntered;
        Loading(*this, kPhaseRunning);
        return;
    case kPhaseLeaveAfterLoading:
        if (!IsBackReadRegistered() || !IsBackReadDone()) return;
        CancelBackRead();
        RequestPhase(IsLeaveRequested() ? static_cast<uint32_t>(kPhaseLeave) : 26u);
        return;
    case 14:
        if (BattleModeFlags* battle = GetBattleModeFlags(); battle != nullptr && ModeBit(32))
            battle->clearRequests.fetch_or(Bit(32));
        RequestPhase(kPhaseRunning);
        return;
    case kPhaseRunning:
        RunBattleFrame(dt);
        return;
    case kPhaseRestartLoading:
        Loading(*this, kPhaseRunning);
        return;
    case kPhaseRestartQuestion: {
        const int32_t answer = AskMessage(*this, 317);
        if (answer == kScreenChosen) {
            SetRestartMarker(1);
            RequestPhase(kPhaseRestartLoading);
        } else if (answer == kScreenFirstChoice) {
            FinishBattleResults();
        }
        return;
    }
    case kPhasePause: {
        const int32_t answer = ScreenAnswer(*this, 5);
        if (answer == kScreenChosen) RequestPhase(kPhaseRunning);
        if (answer == kScreenBack) RequestPhase(kPhaseLeave);
        return;
    }
    case 19:
        RequestPhase(m_resumePhase);
        return;
    case 20:
    case 21:
    case 22:
        RequestPhase(kPhaseRunning);
        return;
    case 23:
        RequestPhase(kPhaseResultLoading);
        return;
    case kPhaseResultLoading:
        if (IsBackReadRegistered() && IsBackReadDone()) {
            if (BattleModeFlags* battle = GetBattleModeFlags()) battle->pending.fetch_or(Bit(4));
        }
        Loading(*this, 25);
        return;
    case 25:
        if (ScreenAnswer(*this, 7) != kScreenNoAnswer) RequestPhase(26);
        return;
    case 26:
    case 27:
        RequestPhase(28);
        return;
    case 28:
        // While the game is stored the start-up's mark is down; the leave raises it again.
        g_networkAppState.startupDone = 0;
        RequestPhase(29);
        return;
    case 29:
        if (!m_screens.saveSucceeds) {
            RequestPhase(kPhaseLeave);
            return;
        }
        AskMessage(*this, 36);
        RequestPhase(30);
        return;
    case 30: {
        const int32_t answer = AskMessage(*this, 36);
        if (answer == kScreenChosen) RequestPhase(28);
        if (answer == kScreenFirstChoice) RequestPhase(kPhaseLeave);
        return;
    }
    case 31:
        RequestPhase(kPhaseLeave);
        return;
    case kPhaseLeave:
        g_networkAppState.startupDone = 1;
        if (!IsCommonFadeCovering()) StartCommonFadeOut(0.25f);
        leaveTimer = 0.0f;
        RequestPhase(kPhaseLeaving);
        return;
    case kPhaseLeaving:
        LeaveBattle(dt);
        return;
    default:
        return;
    }
}

void CGameStateBattle::DecideNextPhase() {
    using namespace battle_phases;
    const BattleModeFlags* battle = GetBattleModeFlags();
    if (battle == nullptr) return;
    const uint64_t mode = battle->mode.load();
    if (((mode | battle->pending.load()) & Bit(38)) != 0) return;
    if ((mode & Bit(20)) != 0) {
        RequestPhase(31);
    } else if ((mode & (Bit(5) | Bit(6))) != 0) {
        RequestPhase(kPhasePause);
    } else if ((mode & Bit(55)) != 0) {
        m_resumePhase = kPhaseRunning;
        RequestPhase(19);
    } else if ((mode & Bit(56)) != 0) {
        RequestPhase(20);
    } else if ((mode & Bit(57)) != 0) {
        RequestPhase(21);
    }
}

void CGameStateBattle::UpdateBattleEnd(float dt) {
    using namespace battle_phases;
    if (!ModeBit(3)) return;
    if ((m_flags & kBattleEndStarted) == 0) {
        m_flags |= kBattleEndStarted;
        const int32_t kind = EndKind();
        // The end music: 69 for an end of kind 2, else 70.
        PlayFlowMusic(kind == 2 ? 69 : 70);
        endLimit = 10.0f;
        if (kind != 2 && kind != 5 && !ModeBit(27) && !ModeBit(22)) m_flags |= kBattleEndRestart;
        endLimit = std::clamp(endLimit, 3.0f, 15.0f);
    }
    endTime += dt;
    if (endTime >= endLimit) m_flags |= kBattleEndTimeOver;
    if ((m_flags & kBattleEndTimeOver) == 0 || !BackReadIdle()) return;
    if ((m_flags & kBattleFrameCapture) == 0) {
        m_flags |= kBattleFrameCapture;  // the frame capture is asked for once, the frame before the end
        return;
    }
    endTime = 0.0f;
    const bool restart = (m_flags & kBattleEndRestart) != 0;
    m_flags &= ~(kBattleEndStarted | kBattleEndTimeOver | kBattleEndRestart | kBattleFrameCapture);
    if (restart) {
        SetRestartMarker(0);
        RequestPhase(kPhaseRestartQuestion);
    } else {
        FinishBattleResults();
    }
}

bool CGameStateBattle::FinishBattleResults() {
    // Without the scenario's event row the event-skip rule does not hold: an end of kind 2
    // plays its end event first.
    RequestPhase(battle_phases::EndKind() == 2 ? 23u : static_cast<uint32_t>(kPhaseResultLoading));
    m_flags &= ~kBattleEntered;
    return false;
}

void CGameStateBattle::LeaveBattle(float dt) {
    using namespace battle_phases;
    leaveTimer += dt;
    if (leaveTimer <= 1.0f || !FadeCovered() || !BackReadIdle()) return;
    CGameStateManager* manager = GetGameStateManager();
    if (manager == nullptr || manager->QueuedRequests() != 0) return;
    const bool titleMenu = ModeBit(11) || ModeBit(12);
    int32_t record = -1;
    if ((m_flags & kBattleSecondLeave) != 0) {
        record = titleMenu ? 3 : ModeBit(22) ? 4 : -1;
    } else if ((m_flags & kBattleTitleRecordZero) != 0) {
        record = 0;
    } else {
        record = titleMenu ? 1 : ModeBit(22) ? 2 : -1;
    }
    // A post the manager refuses (its queue full, a title record still held) is tried again
    // on the next frame.
    manager->RequestWithParameter(kGameStateRequestReplace, kGameStateTitle, &record, sizeof(record));
}

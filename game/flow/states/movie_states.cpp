// The company-logo state, the movie state and the movie playback (movie_states.h).

#include "game/flow/states/movie_states.h"

#include "engine/movie/movie_manager.h"
#include "game/flow/states/flow_services.h"
#include "game/ui/common/services/ui_common_services.h"
#include "game/ui/common/parts/ui_msg_win.h"
#include "game/ui/common/base/ui_pad.h"
#include "game/ui/common/base/ui_sound_sink.h"

namespace movie_states {
SFlowMoviePlayer g_player;

constexpr float kMovieGap = 0.5f;
constexpr float kSkipWait = 0.3f;
constexpr uint32_t kSkipButton = 0x8;
constexpr uint32_t kLogoSkipButtons = 0x8 | 0x1 | 0x100000 | 0x200000 | 0x400000 | 0x800000;

void SetPhase(EMoviePhase phase, int32_t movie) {
    if (CMovieManager* manager = GetMovieManager()) {
        manager->phase.store(phase, std::memory_order_release);
        manager->currentMovie = movie;
    }
}

uint32_t PressedButtons() { return UIPadInput().players[0].pressed | UIPadInput().players[1].pressed; }
} // namespace movie_states

SFlowMoviePlayer& FlowMoviePlayer() { return movie_states::g_player; }

IGameState* CreateCompanyLogoState() { return new CGameStateCompanyLogo(); }
IGameState* CreateMovieState() { return new CGameStateMovie(); }

void SFlowMoviePlayer::Start(int32_t index) {
    current = index;
    time = 0.0f;
    paused = 0;
    if (startCount < 16) started[startCount] = index;
    ++startCount;
    const bool bound = index >= 0 && index < kMovieCount && lengths[index] > 0.0f;
    playing = bound ? 1 : 0;
    movie_states::SetPhase(bound ? EMoviePhase::Play : EMoviePhase::Idle, index);
}

void SFlowMoviePlayer::Update(float dt) {
    if (playing == 0 || paused != 0) return;
    time += dt;
    if (time >= lengths[current]) Stop();
}

void SFlowMoviePlayer::Stop() {
    playing = 0;
    paused = 0;
    movie_states::SetPhase(EMoviePhase::Idle, current);
}

bool CGameStateCompanyLogo::Enter() {
    m_step = 1;
    m_waitLength = 0.0f;
    m_remaining = 0.0f;
    return true;
}

bool CGameStateCompanyLogo::Play(int32_t movie) {
    CGameStateManager* manager = GetGameStateManager();
    const SMovieEntry entry{movie, 0, 1, 1};
    if (manager != nullptr && !manager->RequestWithParameter(kGameStateRequestPush, kGameStateMovie, &entry, sizeof entry)) {
        return false;  // the queue is full or the last movie's record still lives: next frame
    }
    m_waitLength = movie_states::kMovieGap;
    m_remaining = movie_states::kMovieGap;
    return true;
}

bool CGameStateCompanyLogo::Wait(float step) {
    if (m_remaining > 0.0f) {
        m_remaining -= step;
        if (m_remaining <= 0.0f) {
            m_remaining = 0.0f;
            m_waitLength = 0.0f;
        }
        return false;
    }
    return true;
}

void CGameStateCompanyLogo::Update(float step) {
    switch (m_step) {
    case 1: {
        const int32_t language = FlowHooks().language;
        m_step = language == 1 || language == 2 || language == 4 ? 3 : 2;
        break;
    }
    case 2:
        if (Play(2)) m_step = 3;
        break;
    case 3:
        if (Wait(step) && Play(0)) m_step = 4;
        break;
    case 4:
        if (Wait(step) && Play(1)) m_step = 5;
        break;
    case 5:
        m_step = 6;
        break;
    case 6: {
        if (m_popQueued != 0) break;
        const SFlowHooks& hooks = FlowHooks();
        if (hooks.objectSystemLoadState != nullptr && hooks.objectSystemLoadState() < 0) break;
        if (CGameStateManager* manager = GetGameStateManager(); manager != nullptr && manager->RequestPop()) {
            m_popQueued = 1;
        }
        break;
    }
    default:
        break;
    }
}

bool CGameStateMovie::Enter() {
    if (CGameStateManager* manager = GetGameStateManager()) {
        if (const void* record = manager->GetParameter(kGameStateMovie)) m_entry = *static_cast<const SMovieEntry*>(record);
    }
    FlowMoviePlayer().Start(m_entry.index);
    m_skipAsked = 0;
    m_stopSent = 0;
    m_finished = 0;
    m_waitLength = 0.0f;
    m_remaining = 0.0f;
    return true;
}

void CGameStateMovie::Update(float step) {
    SFlowMoviePlayer& player = FlowMoviePlayer();
    player.Update(step);
    if (player.IsIdle()) {
        if (m_finished == 0) {
            if (CGameStateManager* manager = GetGameStateManager(); manager != nullptr && manager->RequestPop()) {
                m_finished = 1;
            }
        }
        return;
    }
    if (m_skipAsked != 0) {
        // The skip button answers the question too: a press on Yes stops, any other selects Yes.
        CUICommonMsgWin* window = GetCommonMsgWin();
        if ((movie_states::PressedButtons() & movie_states::kSkipButton) != 0 && window != nullptr &&
            IsCommonMsgWinPosted(kSkipQuestion) && window->HasState(kUIStateOpen)) {
            if (window->choice == 2) {
                player.Stop();
                m_skipAsked = 0;
                m_stopSent = 1;
                CloseCommonMsgWin();
                PlayUISe(532);
            } else {
                window->choice = 2;
                window->HighlightChoice(2);
                PlayUISe(531);
            }
            return;
        }
        if (CheckCommonMsgWinYes()) {
            player.Stop();
            m_skipAsked = 0;
            m_stopSent = 1;
        } else if (CheckCommonMsgWinNo()) {
            player.paused = 0;
            m_skipAsked = 0;
            m_waitLength = movie_states::kSkipWait;
            m_remaining = movie_states::kSkipWait;
        }
        return;
    }
    const int32_t index = m_entry.index;
    const uint32_t skipMask = index >= 0 && index <= 2 ? movie_states::kLogoSkipButtons : movie_states::kSkipButton;
    if (m_remaining > 0.0f) {
        m_remaining -= step;
        if (m_remaining <= 0.0f) m_remaining = m_waitLength = 0.0f;
        return;
    }
    if ((movie_states::PressedButtons() & skipMask) != 0) HandleSkip();
}

void CGameStateMovie::HandleSkip() {
    if (m_stopSent != 0) return;
    SFlowMoviePlayer& player = FlowMoviePlayer();
    const int32_t index = m_entry.index;
    if (index == 2 && player.time <= 1.0f) return;
    if (player.time <= movie_states::kSkipWait || IsCommonFadeOpen()) return;
    if (index >= 0 && index <= 2) {
        player.Stop();
        m_stopSent = 1;
        PlayUISe(533);
        return;
    }
    player.paused = 1;
    m_skipAsked = 1;
    OpenCommonMsgWin(FlowText(96, 200), 1, 2, kSkipQuestion);
    PlayUISe(537);
}

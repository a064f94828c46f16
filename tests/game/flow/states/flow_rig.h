#pragma once
// Test support for the game flow's states: the UI and state-manager heaps, the common parts
// bound to the data builder's layouts (test::CommonParts brings up a layout world, so the
// parts play their real opening and closing animations), the flow services reset, the flow's
// state factories with a kind-3 state that records the battle entry record it was given, and
// a frame loop with scripted pads.
//
//   test::FlowRig rig;
//   rig.Run(600, [&](test::FlowRig& r) { r.AnswerEverything(); });
//   rig.battleRecords.size() == 1

#include "engine/file/game/back_read_queue.h"
#include "engine/movie/movie_manager.h"
#include "game/battle/battle_services.h"
#include "game/flow/battle_entry_record.h"
#include "game/flow/game_state_manager.h"
#include "game/flow/states/flow_services.h"
#include "game/flow/states/movie_states.h"
#include "game/flow/states/startup_state.h"
#include "game/flow/states/title_state.h"
#include "game/ui/common/parts/ui_msg_win.h"
#include "game/ui/title/ui_main_menu.h"
#include "game/ui/ui_manager.h"
#include "tests/game/ui/common/common_parts_fixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test {

/// The battle state of these tests: it keeps the entry record it was entered with.
class RecordingBattleState : public IGameState {
public:
    static std::vector<SBattleEntryRecord>& Records() {
        static std::vector<SBattleEntryRecord> records;
        return records;
    }
    bool Enter() override {
        const void* record = GetGameStateManager()->GetParameter(kGameStateBattle);
        Records().push_back(record != nullptr ? *static_cast<const SBattleEntryRecord*>(record) : SBattleEntryRecord{});
        return true;
    }
    void Exit() override {}
    void Update(float) override {}
    bool IsBattleState() const override { return true; }
    uint32_t GetStateId() const override { return kGameStateBattle; }
};

class FlowRig {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    explicit FlowRig(int32_t language = 1) : m_heap0(std::size_t{1} << 20), m_heap7(std::size_t{2} << 20) {
        // Heap 0 holds the title's step functors and the sound managers (unless the test serves it).
        m_ownsHeap0 = GetAppHeap(0).GetHeapSize() == 0 && GetAppHeap(0).Initialize(m_heap0.Data(), m_heap0.Size(), 0);
        EXPECT_TRUE(GetAppHeap(7).Initialize(m_heap7.Data(), m_heap7.Size(), 7));
        EXPECT_TRUE(CreateGameSoundManagers());
        FlowProgress() = SFlowProgress{};
        FlowSaveManager() = CFlowSaveManager{};
        FlowHooks() = SFlowHooks{};
        FlowHooks().language = language;
        FlowMoviePlayer() = SFlowMoviePlayer{};
        MainMenuSources() = SMainMenuSources{};
        ResetStartupBackgroundMarks();
        StartupExited() = 0;
        RecordingBattleState::Records().clear();
        for (auto& factory : GameStateFactory) factory = nullptr;
        GameStateFactory[kGameStateBattle] = [] { return static_cast<IGameState*>(new RecordingBattleState); };
        RegisterFlowStateFactories();
        SetMovieManager(&m_movies);
        m_parts = std::make_unique<CommonParts>();
        EXPECT_TRUE(CGameStateManager::Create());
    }
    ~FlowRig() {
        CGameStateManager::Destroy();
        m_parts.reset();
        SetMovieManager(nullptr);
        for (auto& factory : GameStateFactory) factory = nullptr;
        MainMenuSources() = SMainMenuSources{};
        DestroyGameSoundManagers();
        GetAppHeap(7).Teardown();
        if (m_ownsHeap0) GetAppHeap(0).Teardown();
    }

    /// One frame: the background-read queue (when there is one), requests applied, the top
    /// state, the UI's queued layout requests, the common parts; the pads released.
    void Frame() {
        if (CBackReadQueue* queue = BackReadQueue()) queue->Update();
        CGameStateManager* manager = GetGameStateManager();
        manager->ApplyRequests();
        manager->UpdateTop(kFrame);
        if (CUIManager* ui = GetUIManager()) ui->layoutResources.ApplyQueued();
        m_parts->Frame(kFrame);
        ++frames;
        ReadMessageWindow();
    }
    /// Frames until `done` or `limit` frames; `script` runs before each frame.
    bool Run(uint32_t limit, const std::function<void(FlowRig&)>& script, const std::function<bool()>& done) {
        for (uint32_t i = 0; i < limit; ++i) {
            if (done()) return true;
            script(*this);
            Frame();
        }
        return done();
    }
    void Press(uint32_t bits) { m_parts->Press(bits); }
    IGameState* Top() const { return GetGameStateManager()->Top(); }
    uint32_t TopKind() const { return Top() != nullptr ? Top()->GetStateId() : 0; }

    /// Answers an open message window: acknowledges, or moves to `yes` / No and decides.
    void AnswerMessage(bool yes) {
        CUICommonMsgWin* window = GetCommonMsgWin();
        if (window == nullptr || !window->HasState(kUIStateOpen) || !window->CanAcceptInput()) return;
        if (window->type != 0 && window->choice != (yes ? 2 : 1)) {
            Press(yes ? kUIPadLeft : kUIPadRight);
            return;
        }
        Press(SUIPadInput{}.decide);
    }
    /// Like a player, the rig reads a window when it opens, before anything answers it: a
    /// two-choice window's first choice goes into `firstChoices`.
    void ReadMessageWindow() {
        CUICommonMsgWin* window = GetCommonMsgWin();
        const bool open = window != nullptr && window->IsPosted() && window->HasState(kUIStateOpen);
        if (open && !m_windowRead && window->type != 0) {
            firstChoices.push_back({window->text, window->messageId, window->choice});
        }
        m_windowRead = open;
    }

    /// What a two-choice window offered when it opened: its text, message id and the choice
    /// under the cursor (1 No, 2 Yes).
    struct SFirstChoice {
        std::string text;
        int32_t messageId;
        int32_t choice;
    };
    std::vector<SFirstChoice> firstChoices;
    uint32_t frames = 0;

private:
    AlignedBlock m_heap0;
    bool m_ownsHeap0 = false;
    AlignedBlock m_heap7;
    CMovieManager m_movies;
    std::unique_ptr<CommonParts> m_parts;
    bool m_windowRead = false;
};

} // namespace test

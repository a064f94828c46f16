#pragma once
// CGameStateTitle: the title state (kind 4). It loads the title screens in the background,
// shows the title screen, and leads by the home-castle menu (or the opening event) to a
// battle, replacing itself by the battle state with the battle's entry record. Its steps:
// 1 wait for the object system, 2 background loading, 3 title shown, 4 title screen,
// 5/6 to the home castle, 7 home castle, 8 opening event, 9 battle request, 10 tutorial.
//
// The side effects of a step change (fades, the background phase 6, the home castle's music)
// are the title flow's transition functors, run at the end of every update.
//
// Entry mode (the record of kind 4): 0 title screen, 1 story castle, 2 Vudiz castle, 3 and 4
// start the battle at once.

#include "engine/file/game/back_read_queue.h"
#include "game/flow/battle_entry_record.h"
#include "game/flow/game_state_manager.h"
#include "game/flow/shift_func.h"

class CUIBase;

class CGameStateTitle : public IGameState, public IBackReadBase {
public:
    ~CGameStateTitle() override;
    bool Enter() override;
    void Exit() override;
    void Update(float step) override;
    void StartBackgroundRead(uint32_t phase) override;
    uint32_t GetStateId() const override { return kGameStateTitle; }
    void ExecuteBackRead() override;
    void OnBackReadStatus(uint32_t state, uint32_t progress) override {
        (void)state;
        (void)progress;
    }

    int32_t CurrentStep() const { return m_step; }
    /// Whether the background phase (started by the functor of the change from step 1 to 2)
    /// has been asked for.
    bool IsBackgroundRequested() const { return m_requested != 0; }
    const SBattleEntryRecord& Record() const { return m_record; }
    CUIBase* TitleScreen() const { return m_titleScreen; }
    CUIBase* CastleMenu() const { return m_castleMenu; }
    /// The UI mode handed to the home castle: 0 story, 1 online story, 2 Vudiz.
    int32_t UIMode() const { return m_uiMode; }

private:
    /// One frame of the current step.
    void Step(float step);
    void Go(int32_t next);
    bool Covered();
    void PostBattle();
    /// With a pending tutorial, remembers the step and goes to step 10.
    void QueueTutorialNotices();

    uint32_t m_phase = 6;
    SBackReadHandle m_request;
    uint8_t m_requested = 0;
    int32_t m_step = 1;
    int32_t m_previous = 1;  ///< the step the functors last saw
    CShiftFuncMap m_shifts;
    bool m_shiftSuppressed = false;
    int32_t m_next = 0;
    int32_t m_return = 0;
    int32_t m_selection = -1;
    int32_t m_uiMode = 0;
    SBattleEntryRecord m_record;
    uint8_t m_recordBuilt = 0;
    float m_accumulator = 0.0f;
    CUIBase* m_titleScreen = nullptr;
    CUIBase* m_castleMenu = nullptr;
};

IGameState* CreateTitleState();

/// Puts the start-up, logo, title and movie states into the factory table (entries already
/// set are kept) and registers the screens they make and the common parts with the UI object
/// factory (called before the UI manager's start-up, that start-up makes the common parts).
void RegisterFlowStateFactories();

#pragma once
// CGameStateStartup: the first game state. It walks the start-up as numbered steps, one per
// frame: the common layouts in the background, the key bindings, the store's stats, the
// content packs, the five save slots' headers, then the newest save loaded (or the carry-over
// save offered, or a first save made), with messages for missing, damaged or too new saves;
// the setup options on the first start, the saved volumes, the game systems' second start-up;
// the company-logo state runs on top of it, and it ends by replacing itself with the title.
//
//   GameStateFactory[kGameStateStartup] = &CreateStartupState;   // RegisterFlowStateFactories
//
// Each step writes the step that follows it; a waiting step returns without changing it.
// The background part runs on the background-read thread (or at once without the queue).

#include "engine/file/game/back_read_queue.h"
#include "game/flow/game_state_manager.h"

class CUIBase;

class CGameStateStartup : public IGameState, public IBackReadBase {
public:
    static constexpr int32_t kStepCount = 63;
    static constexpr int32_t kNewestVersion = 39;

    CGameStateStartup() = default;
    ~CGameStateStartup() override;

    bool Enter() override;
    void Exit() override;
    void Update(float step) override;
    void StartBackgroundRead(uint32_t phase) override;
    uint32_t GetStateId() const override { return kGameStateStartup; }

    void ExecuteBackRead() override;
    void OnBackReadStatus(uint32_t state, uint32_t progress) override {
        (void)state;
        (void)progress;
    }

    int32_t StepIndex() const { return m_step; }
    int32_t Route() const { return m_route; }
    /// The steps run so far, in order (one entry per step that ran).
    const int32_t* StepTrace(uint32_t* count) const {
        *count = m_traceCount;
        return m_trace;
    }

private:
    using StepFunction = void (*)(CGameStateStartup&, float);
    template <void (CGameStateStartup::*kStep)(float)>
    static void RunStep(CGameStateStartup& state, float dt) {
        (state.*kStep)(dt);
    }
    static const StepFunction kSteps[kStepCount];

    void StartPhase(uint32_t phase);
    bool PollPhase();
    bool WaitSaves();
    /// Opens the common message window: `mode` 0 one button, 1 two choices; `windowType` the
    /// choice under the cursor when it opens (1 No, 2 Yes).
    void ShowMessage(const char* text, int32_t mode, int32_t windowType, int32_t optionId = -1);
    bool WaitMessage();
    void RunScreen(CUIBase*& screen, uint32_t finished, float dt, int32_t next, int32_t missing);
    void Go(int32_t next) { m_step = next; }

    void Step0(float dt);
    void Step1(float dt);
    void Step2(float dt);
    void Step3(float dt);
    void StepNothing(float dt);
    void Step5(float dt);
    void Step6(float dt);
    void Step9(float dt);
    void Step10(float dt);
    void Step12(float dt);
    void Step13(float dt);
    void Step14(float dt);
    void Step15(float dt);
    void Step16(float dt);
    void Step17(float dt);
    void Step18(float dt);
    void Step19(float dt);
    void Step20(float dt);
    void Step21(float dt);
    void Step22(float dt);
    void Step23(float dt);
    void Step24(float dt);
    void Step25(float dt);
    void Step26(float dt);
    void Step27(float dt);
    void Step28(float dt);
    void Step29(float dt);
    void Step30(float dt);
    void Step31(float dt);
    void Step32(float dt);
    void Step33(float dt);
    void Step34(float dt);
    void Step35(float dt);
    void Step36(float dt);
    void Step37(float dt);
    void Step38(float dt);
    void Step39(float dt);
    void Step40(float dt);
    void Step41(float dt);
    void Step42(float dt);
    void Step43(float dt);
    void Step44(float dt);
    void Step45(float dt);
    void Step46(float dt);
    void Step47(float dt);
    void Step48(float dt);
    void Step49(float dt);
    void Step50(float dt);
    void Step51(float dt);
    void Step52(float dt);
    void Step53(float dt);
    void Step55(float dt);
    void Step56(float dt);
    void Step57(float dt);
    void Step58(float dt);
    void Step59(float dt);
    void Step60(float dt);
    void Step62(float dt);

    int32_t m_step = -1;
    int32_t m_route = -1;
    uint32_t m_phase = 5;
    SBackReadHandle m_request;
    int32_t m_slotCounter = 0;
    uint32_t m_statsFrames = 0;
    uint8_t m_statsRequested = 0;
    uint8_t m_saveRequested = 0;
    CUIBase* m_saveScreen = nullptr;
    CUIBase* m_setupScreen = nullptr;
    int32_t m_trace[512] = {};
    uint32_t m_traceCount = 0;
};

/// The factory of state kind 1.
IGameState* CreateStartupState();
/// Forgets which background phases already ran in this process (tests run many start-ups).
void ResetStartupBackgroundMarks();

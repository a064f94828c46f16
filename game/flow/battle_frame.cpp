// The battle frame: the stages of one running frame across the battle processing threads
// (battle_state.h, battle_threads.h).

#include "game/act/act_system.h"
#include "game/act/act_time.h"
#include "game/battle/battle_mode_flags.h"
#include "game/battle/unit_ctrl_system.h"
#include "game/flow/battle_state.h"

namespace battle_frame {

CActSystem* RunningActs() { return GetActDataMgr() != nullptr ? GetActSystem() : nullptr; }

bool IsBattleModeBitSet(uint32_t bit) {
    const BattleModeFlags* battle = GetBattleModeFlags();
    return battle != nullptr && (battle->mode.load() & (1ull << bit)) != 0;
}

} // namespace battle_frame

void CGameStateBattle::RunFramePrologue(float dt) {
    m_threads.Kick(kBattleSlotViewUpdate, dt);
    if (CUnitCtrlSystem* units = GetUnitCtrlSystem()) units->Update(dt);
    if (CActSystem* acts = battle_frame::RunningActs()) acts->FrameBegin();
    m_threads.Wait(kBattleSlotViewUpdate);
}

void CGameStateBattle::BattleTickInline(float dt) {
    BattleTick(this, dt);
    ++m_inlineTicks;
}

void CGameStateBattle::RunBattleFrame(float dt) {
    MultiplyActTimeScale(dt * 60.0f);
    // The tick kicked at the end of the last running frame is awaited; without one it runs here.
    if ((m_flags & kBattleTickPending) != 0) {
        m_threads.Wait(kBattleSlotDrawIndependent);
        m_flags &= ~kBattleTickPending;
    } else {
        BattleTickInline(dt);
    }
    RunFramePrologue(dt);
    CActSystem* acts = battle_frame::RunningActs();

    m_threads.Kick(kBattleSlotStage, dt);
    if (acts != nullptr) acts->FrameUpdate();
    CUnitCtrlSystem* units = GetUnitCtrlSystem();
    if (units != nullptr) {
        units->WaitFrameJob();  // a job left running by a frame that did not wait ends first
        units->KickFrameJob();
    }
    m_threads.Wait(kBattleSlotStage);

    m_threads.Kick(kBattleSlotActPreCollision, dt);
    if (acts != nullptr) acts->FramePostUpdate();
    m_threads.Wait(kBattleSlotActPreCollision);

    if (acts != nullptr) acts->FramePostCollision();
    m_threads.Kick(kBattleSlotActEffect, dt);
    m_threads.Kick(kBattleSlotBattleUISound, dt);
    if (acts != nullptr) {
        acts->FrameDopeSheet();
        acts->Manager().WaitJobs();
    }
    if (units != nullptr && !battle_frame::IsBattleModeBitSet(23)) units->WaitFrameJob();
    m_threads.Wait(kBattleSlotActEffect);

    m_threads.Kick(kBattleSlotActUpdateFrame, dt);
    m_threads.Kick(kBattleSlotEffectUpdate, dt);
    m_threads.Kick(kBattleSlotActRegister, dt);
    m_threads.Wait(kBattleSlotEffectUpdate);
    m_threads.Kick(kBattleSlotEffectRegister, dt);
    for (uint32_t slot : {kBattleSlotBattleUISound, kBattleSlotActRegister, kBattleSlotEffectRegister,
                          kBattleSlotActUpdateFrame}) {
        m_threads.Wait(slot);
    }

    UpdateBattleEnd(dt);
    DecideNextPhase();
    ApplyPhaseChange();
    m_flags |= kBattlePhaseApplied;
    if (m_currentPhase == kPhaseRunning) m_flags |= kBattleKickTick;
}

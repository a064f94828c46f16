// Battle start, scene, restart, teardown and the tick (battle_start.h, battle_state.h).

#include "game/flow/battle_start.h"

#include "engine/core/services/core_services.h"
#include "game/act/act_system.h"
#include "game/act/act_time.h"
#include "game/battle/battle_mode_flags.h"
#include "game/battle/battle_services.h"
#include "game/battle/unit_ctrl_system.h"
#include "game/flow/battle_state.h"

#include <atomic>

namespace battle_start {

std::atomic<CGameStateBattle*> g_currentBattle{nullptr};
std::atomic<uint8_t> g_battleBuilt{0};
std::atomic<uint8_t> g_sceneActive{0};
std::atomic<int32_t> g_restartMarker{0};

constexpr int32_t kFlaggedScenarios[] = {22, 37, 38, 52, 53, 61, 62};

constexpr uint64_t Bit(uint32_t bit) { return 1ull << bit; }

void SetModeBits(uint64_t bits) {
    if (BattleModeFlags* battle = GetBattleModeFlags()) battle->mode.fetch_or(bits);
}

void ClearModeBits(uint64_t bits) {
    if (BattleModeFlags* battle = GetBattleModeFlags()) battle->mode.fetch_and(~bits);
}

// Stage bodies of the act frame phases that run on battle threads.
void ActPreCollisionBody(void*, float) {
    if (CActSystem* acts = GetActSystem(); acts != nullptr && GetActDataMgr() != nullptr) acts->FramePreCollision();
}
void ActEffectBody(void*, float) {
    if (CActSystem* acts = GetActSystem(); acts != nullptr && GetActDataMgr() != nullptr) acts->FrameEffects();
}
void ActClockBody(void*, float) {
    if (CActSystem* acts = GetActSystem(); acts != nullptr && GetActDataMgr() != nullptr) acts->FrameClock();
}

} // namespace battle_start

CGameStateBattle* GetCurrentBattleState() { return battle_start::g_currentBattle.load(std::memory_order_acquire); }
void SetCurrentBattleState(CGameStateBattle* state) {
    battle_start::g_currentBattle.store(state, std::memory_order_release);
}
bool IsBattleBuilt() { return battle_start::g_battleBuilt.load(std::memory_order_acquire) != 0; }
bool IsBattleSceneActive() { return battle_start::g_sceneActive.load(std::memory_order_acquire) != 0; }
void SetRestartMarker(int32_t value) { battle_start::g_restartMarker.store(value); }
int32_t GetRestartMarker() { return battle_start::g_restartMarker.load(); }

bool IsFlaggedStageEntry(const SBattleEntryRecord& entry) {
    if (entry.battleType != 0 && entry.battleType != 1) return false;
    for (int32_t scenario : battle_start::kFlaggedScenarios) {
        if (entry.scenarioId == scenario) return true;
    }
    return false;
}

void BuildBattle(const SBattleEntryRecord& entry) {
    (void)entry;
    BattleModeFlags* battle = CreateBattleModeRecord();
    if (battle != nullptr) battle->mode.fetch_or(battle_start::Bit(8));
    const uint64_t mode = battle != nullptr ? battle->mode.load() : 0;
    CUnitCtrlSystem::Create((mode & kBattleModeTwoPlayers) != 0 && (mode & kBattleModeOnline) == 0,
                            jxgl::EngineServices());
    ArmyManager().Reset();
    CActSystem::Construct();
}

void TearDownBattle() {
    battle_start::g_battleBuilt.store(0, std::memory_order_release);
    CUnitCtrlSystem::Destroy();
    DestroyBattleModeRecord();
}

int32_t SelfPlayerIndex() { return 0; }

void PlayFlowMusic(int32_t id) {
    if (SGameSoundManagers* sound = GetGameSoundManagers()) {
        sound->bgmIds[sound->voiceVariant & 1] = id;
        sound->bgmPlaying = 1;
    }
}

void StopFlowMusic() {
    if (SGameSoundManagers* sound = GetGameSoundManagers()) sound->StopBgmNow();
}

void SetBattleSceneActive(int32_t stageValue, bool active) {
    (void)stageValue;
    battle_start::g_sceneActive.store(active ? 1 : 0, std::memory_order_release);
}

void EnterBattleScene() {
    using battle_start::Bit;
    battle_start::ClearModeBits(Bit(16));
    battle_start::ClearModeBits(Bit(8) | Bit(18));
}

void RestartBattle(CGameStateBattle* state) {
    using battle_start::Bit;
    if (battle_start::g_restartMarker.load() != 1) return;
    battle_start::g_restartMarker.store(0);
    ResetBattleActs();
    // The mode record's restart reset: the battle is no longer over.
    if (BattleModeFlags* battle = GetBattleModeFlags()) {
        battle->mode.fetch_and(~Bit(3));
        battle->endKind.store(0);
    }
    battle_start::SetModeBits(Bit(8) | Bit(14));
    if (state != nullptr) state->StartBackgroundRead(4);
}

void CGameStateBattle::StartBattleThreads() {
    m_flags &= ~kBattleFlaggedStage;
    if (IsFlaggedStageEntry(m_entry)) m_flags |= kBattleFlaggedStage;
    SetCurrentBattleState(this);
    battle_start::g_battleBuilt.store(1, std::memory_order_release);
    BuildBattle(m_entry);
    m_threads.SetBody(kBattleSlotDrawIndependent, &BattleTick, this);
    m_threads.SetBody(kBattleSlotActPreCollision, &battle_start::ActPreCollisionBody, nullptr);
    m_threads.SetBody(kBattleSlotActEffect, &battle_start::ActEffectBody, nullptr);
    m_threads.SetBody(kBattleSlotActUpdateFrame, &battle_start::ActClockBody, nullptr);
    m_threads.Start(jxgl::EngineServices());
}

void CGameStateBattle::StopBattleThreads() {
    // The order of the state's Exit, then every slot (a stopped slot stops at once).
    for (uint32_t slot : {11u, 6u, 10u, 9u, 8u, 5u, 4u, 3u, 1u, 2u, 0u}) jxgl::StopWorkerThread(m_threads.Slot(slot));
    m_threads.StopAll();
    m_flags &= ~(kBattleTickPending | kBattleKickTick);
}

void BattleTick(void* state, float dt) {
    using battle_start::Bit;
    auto* battle = static_cast<CGameStateBattle*>(state);
    if (battle == nullptr || GetCurrentBattleState() != battle) return;
    const BattleModeFlags* record = GetBattleModeFlags();
    const uint64_t mode = record != nullptr ? record->mode.load() : 0;
    SArmyManager& army = ArmyManager();
    if ((mode & (Bit(13) | Bit(23) | Bit(40) | Bit(42) | Bit(50))) == 0) army.preTicks.fetch_add(1);
    army.worldUpdates.fetch_add(1);  // the battle world's update and its counter step
    army.postTicks.fetch_add(1);     // with the route graph
    CUnitCtrlSystem* units = GetUnitCtrlSystem();
    if ((mode & Bit(23)) == 0 && units != nullptr) {
        // Online each machine leaves the partner's player unit to the partner.
        const bool online = (mode & kBattleModeOnline) != 0;
        const int32_t partnerUnit = SelfPlayerIndex() == 0 ? 2115 : 2114;
        for (int32_t index = 0; index < CUnitCtrlSystem::kUnits; ++index) {
            const SBattleUnit& unit = units->units[index];
            if (unit.officer < 0 || unit.officer >= CUnitCtrlSystem::kOfficers) continue;
            if (online && unit.unitId == partnerUnit) continue;
            units->ThinkAndUpdate(index, dt);
        }
    }
    army.totalBattleFrames.fetch_add(static_cast<uint32_t>(dt * 60.0f));
    army.endTicks.fetch_add(1);
}

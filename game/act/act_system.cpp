// The act system's battle life and frame phases (act_system.h).

#include "game/act/act_system.h"

#include "game/act/act_time.h"
#include "game/battle/battle_mode_flags.h"

#include <algorithm>

namespace act_system {

CActSystem* g_system = nullptr;
std::atomic<uint32_t> g_actFlags{0};

// The battle holds the acts (mode bits 13 or 32).
bool BattleHoldsActs() {
    const BattleModeFlags* battle = GetBattleModeFlags();
    return battle != nullptr && (battle->mode.load() & ((1ull << 13) | (1ull << 32))) != 0;
}

} // namespace act_system

CActSystem* GetActSystem() { return act_system::g_system; }
uint32_t GetActFlags() { return act_system::g_actFlags.load(std::memory_order_relaxed); }

CActSystem* CActSystem::Construct() {
    using act_system::g_system;
    if (g_system != nullptr) return g_system;
    CActDataMgr* manager = CActDataMgr::Create();
    if (manager == nullptr) return nullptr;
    CActSystem* system = new CActSystem();
    if (system == nullptr) {
        CActDataMgr::Destroy();
        return nullptr;
    }
    g_system = system;
    return system;
}

void CActSystem::Destroy() {
    delete act_system::g_system;
    act_system::g_system = nullptr;
}

CActSystem::~CActSystem() {
    if (GetActDataMgr() != nullptr) Stop();
    CActDataMgr::Destroy();
}

void CActSystem::Start(jxgl::CCoreServices* services) {
    if (CActDataMgr::Create() == nullptr) return;
    Manager().CreatePoolsAndJobs(services);
    for (int32_t i = 0; i < 12; ++i) {
        m_barrages[i] = SActBarrageSlot{};
        m_barrages[i].slot = i;
    }
}

void CActSystem::Stop() {
    ResetBarrageSlots();
    if (CActDataMgr* manager = GetActDataMgr()) manager->DestroyPoolsAndJobs();
}

void CActSystem::EndBarrage(SActBarrageSlot& slot) {
    slot.centre = SActVec4{};
    slot.duration = 0.0f;
    ++slot.useCount;
    slot.shotEntry = -1;
    slot.side = -1;
    slot.sound = -1;
}

void CActSystem::ResetBarrageSlots() {
    for (SActBarrageSlot& slot : m_barrages) {
        if (slot.duration > 0.0f) EndBarrage(slot);
    }
}

void CActSystem::StartBarrage(int32_t slot, const SActVec4& centre, float duration) {
    if (slot < 0 || slot >= 12) return;
    m_barrages[slot].centre = centre;
    m_barrages[slot].duration = duration;
}

void CActSystem::SetPendingGroupPlacement(int32_t group, const SActVec4& position, float angle) {
    pendingGroup = group;
    pendingPosition = position;
    pendingAngle = angle;
}

void CActSystem::FrameBegin() {
    UpdateActTime(act_system::BattleHoldsActs());
    Manager().ProcessReleaseList();
    Manager().RunCategoryPhase(-1, &CActDataMgr::PreFrameJob);
}

void CActSystem::FrameUpdate() {
    if (pendingGroup >= 0 && pendingGroup < 200) {
        if (CActDataBase* character = Manager().GetActByIndex(pendingGroup)) {
            character->GetPosition()->SetPosition(pendingPosition);
            SActVec4 angles = *character->GetPosition()->GetAngles();
            angles.y = pendingAngle;
            character->GetPosition()->SetRotationRecord(angles);
        }
        pendingGroup = -1;
    }
    Manager().WaitJobs();
    for (int32_t category = 0; category < 4; ++category) {
        Manager().RunCategoryPhase(category, &CActDataMgr::UpdateActJob);
        if (category < 3) {
            Manager().FlushCreation();
            Manager().ProcessReleaseList();
        }
    }
    const float frames = ActTickFrames();
    for (SActBarrageSlot& slot : m_barrages) {
        if (slot.duration <= 0.0f) continue;
        slot.duration = std::max(0.0f, slot.duration - frames);
        if (slot.duration > 0.0f) {
            ++slot.ticks;
        } else {
            EndBarrage(slot);
        }
    }
    if (specialAttackActive && specialAttackIndex >= 0 && specialAttackIndex <= 20) {
        specialAttackRemaining -= frames;
        if (specialAttackRemaining <= 0.0f) {
            const int32_t index = specialAttackIndex;
            specialAttackIndex = -1;
            specialAttackActive = false;
            specialAttackRemaining = 0.0f;
            if (onSpecialAttack != nullptr) onSpecialAttack(index);
        }
    }
    CActDataMgr::SNearMarkInputs near;
    if (const BattleModeFlags* battle = GetBattleModeFlags()) {
        const uint64_t mode = battle->mode.load(std::memory_order_relaxed);
        near.localTwoPlayer = (mode & 1u) != 0 && (mode & (1ull << 27)) == 0;
    }
    if (nearViewReference != nullptr) near.viewReference = nearViewReference();
    near.isLocalPlayer = isLocalPlayer;
    Manager().MarkNearCharacters(near);
}

void CActSystem::FramePostUpdate() {
    for (int32_t category = 0; category < 4; ++category) {
        CActDataBase* const* list = Manager().GetCategoryList(category);
        for (uint32_t i = 0; list[i] != nullptr; ++i) {
            list[i]->GetModel()->SetTransformFromPosition(list[i]->GetPosition());
        }
    }
}

void CActSystem::FramePreCollision() {
    for (int32_t category = 0; category < 4; ++category) {
        CActDataBase* const* list = Manager().GetCategoryList(category);
        for (uint32_t i = 0; list[i] != nullptr; ++i) list[i]->PreCollision();
    }
}

void CActSystem::FramePostCollision() { Manager().RunCategoryPhase(-1, &CActDataMgr::PostCollisionJob); }

void CActSystem::FrameEffects() {
    CActDataBase* const* all = Manager().GetAllList();
    for (uint32_t i = 0; all[i] != nullptr; ++i) {
        if (!all[i]->GetStatus()->TestStatusFlags(kActFlagNoDopeSheet)) all[i]->GetEffect()->Update();
    }
}

void CActSystem::FrameDopeSheet() { Manager().RunCategoryPhase(-1, &CActDataMgr::DopeSheetJob); }

void CActSystem::FrameClock() {
    AdvanceActClock();
    Manager().EndFrameAll();
}

void CActSystem::RunFrame() {
    if (GetActDataMgr() == nullptr) return;
    FrameBegin();
    FrameUpdate();
    FramePostUpdate();
    FramePreCollision();
    FramePostCollision();
    FrameEffects();
    FrameDopeSheet();
    Manager().WaitJobs();
    FrameClock();
}

bool BeginBattleActs(jxgl::CCoreServices* services, bool viewer) {
    CActSystem* system = GetActSystem();
    if (system == nullptr) return false;
    uint32_t flags = viewer ? kActFlagViewer : kActFlagRunning;
    const BattleModeFlags* battle = GetBattleModeFlags();
    if (battle != nullptr && (battle->mode.load() & kBattleModeOnline) != 0) flags |= kActFlagOnline;
    act_system::g_actFlags.store(flags, std::memory_order_relaxed);
    ResetActTime();
    UpdateActTime(false);
    system->Start(services);
    return true;
}

void EndBattleActs() {
    if (CActSystem* system = GetActSystem()) system->Stop();
    ResetActTime();
    act_system::g_actFlags.store(0, std::memory_order_relaxed);
}

void ResetBattleActs() {
    CActSystem* system = GetActSystem();
    if (system == nullptr || GetActDataMgr() == nullptr) return;
    act_system::g_actFlags.fetch_or(kActFlagResetting, std::memory_order_relaxed);
    CActDataMgr& manager = system->Manager();
    manager.WaitJobs();
    manager.ProcessReleaseList();
    // The newest first: nothing behind them closes up.
    while (manager.GetAllCount() > 0) {
        CActDataBase* character = manager.GetAllList()[manager.GetAllCount() - 1];
        const uint32_t before = manager.GetAllCount();
        manager.ReleaseCharacter(character);
        if (manager.GetAllCount() == before) manager.RemoveFromLists(character->GetStatus()->m_category, character);
    }
    manager.DiscardQueuedCreation();
}

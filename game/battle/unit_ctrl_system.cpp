// The unit-control system and the army manager's tick steps (unit_ctrl_system.h).

#include "game/battle/unit_ctrl_system.h"

#include "engine/core/services/lock_object.h"
#include "engine/core/thread/named_thread.h"

namespace unit_ctrl_system {

CUnitCtrlSystem* g_system = nullptr;
SArmyManager g_army;

} // namespace unit_ctrl_system

CUnitCtrlSystem* GetUnitCtrlSystem() { return unit_ctrl_system::g_system; }
SArmyManager& ArmyManager() { return unit_ctrl_system::g_army; }

void SArmyManager::Reset() {
    totalBattleFrames.store(0);
    preTicks.store(0);
    postTicks.store(0);
    worldUpdates.store(0);
    endTicks.store(0);
}

bool CUnitCtrlSystem::Create(bool localTwoPlayers, jxgl::CCoreServices* services) {
    if (unit_ctrl_system::g_system != nullptr) return true;
    auto* system = new CUnitCtrlSystem();
    if (system == nullptr) return false;
    const uint8_t config[4] = {4, static_cast<uint8_t>(localTwoPlayers ? 9 : 19),
                               static_cast<uint8_t>(localTwoPlayers ? 17 : 22), 128};
    for (int32_t i = 0; i < 4; ++i) system->config[i] = config[i];
    SWorkerSlot& worker = system->m_sortWorker;
    worker.step = &CUnitCtrlSystem::SortGroups;
    worker.stepArgument = system;
    worker.ready = 1;
    if (services != nullptr && (worker.lock = jxgl::CreateLockObject(services)) != nullptr) {
        worker.thread = jxgl::CreateNamedThread(services, &jxgl::WorkerSlotLoop, &worker, 65536, 4, 0, "jxSortGroupUnit");
        if (worker.thread == nullptr) {
            worker.lock->Release();
            worker.lock = nullptr;
        }
    }
    unit_ctrl_system::g_system = system;
    return true;
}

void CUnitCtrlSystem::Destroy() {
    if (unit_ctrl_system::g_system != nullptr) jxgl::StopWorkerThread(unit_ctrl_system::g_system->m_sortWorker);
    delete unit_ctrl_system::g_system;
    unit_ctrl_system::g_system = nullptr;
}

void CUnitCtrlSystem::KickFrameJob() { jxgl::StartWorkerSlotStep(m_sortWorker); }

void CUnitCtrlSystem::WaitFrameJob() { jxgl::WaitWorkerSlotReady(m_sortWorker); }

void CUnitCtrlSystem::SortGroups(void* system) {
    // The groups' unit order is the battle world's; the job itself is counted.
    static_cast<CUnitCtrlSystem*>(system)->groupSorts.fetch_add(1, std::memory_order_relaxed);
}

void CUnitCtrlSystem::Update(float) { frameUpdates.fetch_add(1, std::memory_order_relaxed); }

void CUnitCtrlSystem::ThinkAndUpdate(int32_t index, float) {
    if (index < 0 || index >= kUnits) return;
    SBattleUnit& unit = units[index];
    const int32_t think = static_cast<int32_t>(++unit.thinks);
    unit.lastThink = think;
    ++unit.updates;
}

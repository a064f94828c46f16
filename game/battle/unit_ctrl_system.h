#pragma once
// The battle's unit-control system and army manager as far as the battle frame and the tick
// drive them: 1200 unit records (the officer each carries, the unit id, thinks and updates),
// 200 group records, the four configuration bytes, the per-frame update, and the army
// manager's steps with the total battle time. What a unit thinks and does is the battle
// world's; here each step is counted and ordered.
//
//   CUnitCtrlSystem::Create(localTwoPlayers, services);  // the battle build, with its worker
//   GetUnitCtrlSystem()->Update(dt);                 // the battle frame's prologue
//   system->KickFrameJob(); ... system->WaitFrameJob();  // the group sort beside the frame
//   CUnitCtrlSystem::Destroy();                      // the battle teardown (worker stopped)
//
// Main thread, except the tick's steps, which run on the tick thread between frames.

#include "engine/core/thread/worker_slot.h"
#include "game/memory/app_memory_allocator.h"

#include <atomic>
#include <cstdint>

namespace jxgl {
class CCoreServices;
}

/// One unit record.
struct SBattleUnit {
    int32_t officer = -1;  ///< officer index 0..453, or none
    int32_t unitId = -1;   ///< 2114 and 2115 are the players' units
    uint32_t thinks = 0;
    uint32_t updates = 0;
    int32_t lastThink = 0;  ///< the think result handed to the last update
};

/// The unit-control system (heap 3).
class CUnitCtrlSystem : public CMemoryBase<3> {
public:
    static constexpr int32_t kUnits = 1200;
    static constexpr int32_t kGroups = 200;
    static constexpr int32_t kOfficers = 454;

    /// Makes the system with its configuration bytes (4, 19, 22, 128; 4, 9, 17, 128 for two
    /// local players) and its group-sort worker "jxSortGroupUnit" (64 KiB stack, priority
    /// index 4; without services the job runs inline at the kick); nothing when it exists.
    /// False when it cannot be allocated.
    static bool Create(bool localTwoPlayers, jxgl::CCoreServices* services = nullptr);
    /// Stops the worker, then frees the system.
    static void Destroy();

    /// Starts the group sort on its worker; WaitFrameJob polls until it has finished.
    void KickFrameJob();
    void WaitFrameJob();
    SWorkerSlot& SortWorker() { return m_sortWorker; }
    /// Group sorts run so far.
    std::atomic<uint32_t> groupSorts{0};

    /// The per-frame update with the battle frame step.
    void Update(float dt);
    /// Think and update of unit `index` with the frame step (the think result goes to the update).
    void ThinkAndUpdate(int32_t index, float dt);

    SBattleUnit units[kUnits];
    int32_t groups[kGroups] = {};
    uint8_t config[4] = {};
    std::atomic<uint32_t> frameUpdates{0};

private:
    CUnitCtrlSystem() = default;
    static void SortGroups(void* system);

    SWorkerSlot m_sortWorker;
};
CUnitCtrlSystem* GetUnitCtrlSystem();

/// The army manager's tick steps and the total battle time in frames.
struct SArmyManager {
    std::atomic<uint32_t> totalBattleFrames{0};
    std::atomic<uint32_t> preTicks{0};
    std::atomic<uint32_t> postTicks{0};
    std::atomic<uint32_t> worldUpdates{0};
    std::atomic<uint32_t> endTicks{0};
    void Reset();
};
SArmyManager& ArmyManager();

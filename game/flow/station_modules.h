#pragma once
// Station modules: the units of loading and unloading work of the battle state. The state keeps
// them in one list per background-read phase; the background-read thread runs Enter of every
// module of a phase's list, and the state's Exit runs every module's Exit on the main thread.
//
//   IInitModule* module = CreateStationModule(kStationStage, battleState);
//   module->Enter();  ...  module->Exit();  delete module;
//
// Modules hold no per-frame work. A module whose systems do not exist in this program does
// nothing for them and still succeeds.

#include "game/memory/app_memory_allocator.h"

#include <cstdint>

class CGameStateBattle;

/// Module ids.
enum EStationModule : uint32_t {
    kStationStage = 0,
    kStationBattle = 1,
    kStationEffect = 2,
    kStationActionStation = 3,
    kStationAction = 4,
    kStationBriefing = 5,
    kStationSound = 6,
    kStationRestore = 7,
    kStationRetryBattle = 8,
    kStationRetryStage = 9,
    kStationBattleEnter = 10,
    kStationCharaSelectStory = 11,
    kStationCharaSelectSubMode = 12,
    kStationResult = 13,
    kStationModuleCount = 14,
};

/// A station module (made from application heap 7).
class IInitModule : public CMemoryBase<7> {
public:
    IInitModule(CGameStateBattle* owner, uint32_t id) : m_owner(owner), m_id(id) {}
    virtual ~IInitModule() = default;
    /// The loading work (background-read thread); true when done.
    virtual bool Enter() = 0;
    /// The unloading work (main thread).
    virtual void Exit() {}
    uint32_t Id() const { return m_id; }
    CGameStateBattle* Owner() const { return m_owner; }

protected:
    CGameStateBattle* m_owner;
    uint32_t m_id;
};

/// Makes module `id` for `owner`; none for an unknown id or an exhausted heap.
IInitModule* CreateStationModule(uint32_t id, CGameStateBattle* owner);

/// UI object id and UI manager slot of the screens the modules make.
inline constexpr uint32_t kBriefingScreenId = 310;
inline constexpr uint32_t kResultScreenId = 271;
inline constexpr uint32_t kStorySelectScreenId = 283;
inline constexpr uint32_t kSubModeSelectScreenId = 335;
inline constexpr uint32_t kBriefingScreenSlot = 6;
inline constexpr uint32_t kResultScreenSlot = 7;
inline constexpr uint32_t kStorySelectScreenSlot = 8;
inline constexpr uint32_t kSubModeSelectScreenSlot = 9;

// The battle state's station modules (station_modules.h).

#include "game/flow/station_modules.h"

#include "engine/core/services/core_services.h"
#include "game/act/act_system.h"
#include "game/act/act_time.h"
#include "game/battle/battle_services.h"
#include "game/flow/battle_state.h"
#include "game/ui/ui_manager.h"

namespace station_modules {

// The screen-loading pattern: with a UI manager, deferred layout requests while the screen is
// made into its slot (only when the slot is empty). Without one there is nothing to load.
bool LoadScreen(uint32_t objectId, uint32_t slot) {
    CUIManager* ui = GetUIManager();
    if (ui == nullptr) return true;
    ui->SetLayoutRequestsDeferred(true);
    if (slot < CUIManager::kSlotCount && ui->slots[slot] == 0) ui->CreateObject(objectId, slot);
    ui->SetLayoutRequestsDeferred(false);
    return true;
}

class CNothingModule final : public IInitModule {
public:
    using IInitModule::IInitModule;
    bool Enter() override { return true; }
};

class CScreenModule final : public IInitModule {
public:
    CScreenModule(CGameStateBattle* owner, uint32_t id, uint32_t objectId, uint32_t slot)
        : IInitModule(owner, id), m_objectId(objectId), m_slot(slot) {}
    bool Enter() override { return LoadScreen(m_objectId, m_slot); }

private:
    uint32_t m_objectId;
    uint32_t m_slot;
};

class CActionStationModule final : public IInitModule {
public:
    using IInitModule::IInitModule;
    bool Enter() override {
        BeginBattleActs(jxgl::EngineServices());
        return true;
    }
    void Exit() override { EndBattleActs(); }
};

class CSoundModule final : public IInitModule {
public:
    using IInitModule::IInitModule;
    bool Enter() override {
        if (SGameSoundManagers* sound = GetGameSoundManagers()) sound->ready = 1;
        return true;
    }
};

class CRetryBattleModule final : public IInitModule {
public:
    using IInitModule::IInitModule;
    bool Enter() override {
        if (SGameSoundManagers* sound = GetGameSoundManagers()) {
            sound->StopBgmNow();
            sound->bgmIds[0] = sound->bgmIds[1] = -1;
        }
        if (CActSystem* acts = GetActSystem()) acts->ResetBarrageSlots();
        ResetActTime();
        return true;
    }
};

} // namespace station_modules

IInitModule* CreateStationModule(uint32_t id, CGameStateBattle* owner) {
    using namespace station_modules;
    switch (id) {
    case kStationActionStation:
        return new CActionStationModule(owner, id);
    case kStationSound:
        return new CSoundModule(owner, id);
    case kStationRetryBattle:
        return new CRetryBattleModule(owner, id);
    case kStationBriefing:
        return new CScreenModule(owner, id, kBriefingScreenId, kBriefingScreenSlot);
    case kStationResult:
        return new CScreenModule(owner, id, kResultScreenId, kResultScreenSlot);
    case kStationCharaSelectStory:
        return new CScreenModule(owner, id, kStorySelectScreenId, kStorySelectScreenSlot);
    case kStationCharaSelectSubMode:
        return new CScreenModule(owner, id, kSubModeSelectScreenId, kSubModeSelectScreenSlot);
    case kStationStage:
    case kStationBattle:
    case kStationEffect:
    case kStationAction:
    case kStationRestore:
    case kStationRetryStage:
    case kStationBattleEnter:
        return new CNothingModule(owner, id);
    default:
        return nullptr;
    }
}

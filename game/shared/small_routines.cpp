// The game's small shared routines (small_routines.h).

#include "game/shared/small_routines.h"

#include "engine/core/services/lock_object.h"
#include "engine/core/services/resource_base.h"
#include "engine/sound/sound_library.h"
#include "game/battle/battle_mode_flags.h"

bool IsSoundOutputUnavailable() {
    const quon::SSoundSystem* system = quon::g_soundSystem;
    if (system == nullptr || system->output == nullptr) return true;
    return system->output->QueryRunning() != 0 || quon::GetSoundDeviceStatus(system->output) != 0;
}

bool TestBattleModeFlags(uint64_t mask) {
    const BattleModeFlags* battle = GetBattleModeFlags();
    return battle != nullptr && (battle->mode.load(std::memory_order_acquire) & mask) != 0;
}

bool IsOnlineBattle() { return TestBattleModeFlags(kBattleModeOnline); }

bool IsBattleModeBit33() { return TestBattleModeFlags(kBattleModeBit33); }

void EnterLockHolder(SLockHolder* holder) {
    if (holder != nullptr && holder->lock != nullptr) {
        holder->lock->Enter();
    } else {
        jxgl::COsObject::CountLock().Enter();
    }
}

void ReleaseLockHolder(SLockHolder* holder) {
    if (holder != nullptr && holder->lock != nullptr) {
        holder->lock->Leave();
    } else {
        jxgl::COsObject::CountLock().Leave();
    }
}

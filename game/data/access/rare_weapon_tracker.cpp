// The rare-weapon collection tracker (rare_weapon_tracker.h).

#include "game/data/access/rare_weapon_tracker.h"

#include "game/data/access/weapon_access.h"
#include "game/data/progress/player_progress.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_row.h"

#include <bitset>

namespace rare_weapon_tracker {

constexpr uint32_t kWeaponKinds = 300, kRowClass = 25, kRareClass = 3;

} // namespace rare_weapon_tracker

RareWeaponCollectionTracker& RareWeaponCollectionTracker::Instance() {
    static RareWeaponCollectionTracker tracker;
    return tracker;
}

void RareWeaponCollectionTracker::Reevaluate() {
    using namespace rare_weapon_tracker;
    CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr) return;
    std::bitset<kWeaponKinds> held;
    for (uint32_t slot = 0; slot < kWeaponSlotCount; ++slot) {
        const SHaveWeaponSaveData* record = progress->weapons.Get(slot);
        if (record != nullptr && record->weaponId < kWeaponKinds) held.set(record->weaponId);
    }
    m_available = m_owned = 0;
    for (uint32_t kind = 0; kind < kWeaponKinds; ++kind) {
        if (RowU8(ExcelRow<CWeaponExcelData>(kind), kRowClass) != kRareClass) continue;
        if (!CanAddWeapon(kind, true, false)) continue;
        ++m_available;
        if (held.test(kind)) ++m_owned;
    }
    if (m_owned > 0) m_flags |= kRareWeaponAnyOwned;
    if (m_available > 0 && m_owned == m_available) m_flags |= kRareWeaponAllOwned;
}

// Defaults and stored field order of the officer, residence, stable and corps records.

#include "game/data/record/officer_records.h"

#include <cstring>

SHazanBushouSaveData::SHazanBushouSaveData() {
    for (int16_t& slot : weaponArtSlot) slot = -1;
    std::memset(weaponSkillRoll, 255, sizeof weaponSkillRoll);
}

SResidenceSaveData::SResidenceSaveData() { std::memset(gemShopStock, 255, sizeof gemShopStock); }

bool SerializeRecord(SByteStream& stream, SHazanBushouSaveData& r) {
    CRecordFields f(stream);
    f.Value(r.level);
    f.Value(r.catchUpDone, 6);
    f.Array(r.levelPart);
    f.Array(r.trainingPart);
    f.Array(r.growthPart);
    f.Value(r.experience);
    f.Value(r.skillPoints);
    f.Array(r.trainingPoints);
    f.Value(r.equippedHorseSlot);
    f.Value(r.equippedWeaponSlot);
    f.Value(r.officerWord);
    f.Value(r.growthRank, 22);
    f.Array(r.weaponTypeBytes, 30);
    f.Array(r.skillNodeState);
    f.Array(r.skillFlags);
    f.Array(r.skillLevel);
    f.Array(r.skillLevel2);
    f.Value(r.shownCostumeVariant, 5);
    f.Array(r.baseCostumeFlags);
    f.Value(r.shownCostumeSlot0);
    f.Array(r.colourVariantFlags, 3);
    f.Value(r.shownCostumeSlot1, 2);
    f.Array(r.itemSlot);
    f.Array(r.weaponArtFlags, 18);
    f.Array(r.weaponArtSlot);
    f.Value(r.battleCount);
    f.Array(r.friendship);
    f.Array(r.weaponSkillRoll);
    f.Value(r.growthRank2, 22, uint8_t(1));
    f.Value(r.allNodesLearned, 23);
    return f.Ok();
}

bool SerializeRecord(SByteStream& stream, SResidenceSaveData& r) {
    CRecordFields f(stream);
    f.Value(r.residenceLevel);
    f.Value(r.itemShopLevel);
    f.Array(r.itemShopStock, 4);
    f.Value(r.itemShopRestockStreak);
    f.Array(r.gemShopStock);
    f.Value(r.weaponShopLevel);
    f.Value(r.stableLevel);
    f.Value(r.trainingHallLevel);
    return f.Ok();
}

bool SerializeRecord(SByteStream& stream, SStableSaveData& r) {
    CRecordFields f(stream);
    f.Value(r.level, 11);
    f.Value(r.type);
    f.Array(r.skill);
    f.Array(r.skillLevel);
    f.Array(r.learnable);
    f.Array(r.learnLevel);
    return f.Ok();
}

bool SerializeRecord(SByteStream& stream, SCorpsSaveData& r) {
    CRecordFields f(stream);
    f.Value(r.flags);
    f.Value(r.level);
    f.Value(r.experience);
    f.Value(r.selection);
    return f.Ok();
}

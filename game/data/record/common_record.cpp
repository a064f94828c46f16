// Stored field order of the common progress record.

#include "game/data/record/common_record.h"

bool SerializeRecord(SByteStream& stream, SCommonSaveData& r) {
    CRecordFields f(stream);
    f.Value(r.saveTime, 26);
    f.Value(r.playTime);
    f.Value(r.money);
    f.Value(r.moneySpent);
    f.Value(r.firstPoints);
    f.Value(r.sharedPoints);
    f.Value(r.secondCurrency);
    f.Value(r.totalKoCount);
    f.Value(r.secondBattleTotal);
    f.Value(r.reservedByte, 26, uint8_t(255));
    f.Value(r.newGameSetUp);
    f.Value(r.lastScenario);
    f.Value(r.lastSubmode);
    f.Value(r.thirdSelection);
    f.Array(r.legacyOfficerUnlockFlags);
    f.Array(r.officerUnlockFlags, 35);
    f.Array(r.scenarioProgress);
    f.Array(r.submodeFlags);
    f.Array(r.legacyTutorialFlags);
    f.Array(r.tutorialFlags, 35);
    f.Array(r.movieFlags);
    f.Array(r.musicFlags);
    f.Array(r.eventFlags);
    f.Array(r.selectedOfficer);
    f.Array(r.corpsSlot, 13, uint8_t(255));
    f.Array(r.contentFlags, 21);
    f.Array(r.contentSlotBought, 14);
    f.Array(r.legacyUseItemBought);
    f.Array(r.useItemFlags, 37);
    f.Array(r.useItemCount);
    f.Array(r.weaponFlags);
    f.Array(r.weaponTypeFlags);
    f.Array(r.horseTypeFlags, 16);
    f.Array(r.castleFeatureFlags);
    f.Array(r.officerPlayableFlags);
    f.Array(r.rareWeaponFlags);
    f.Array(r.rareWeaponConditions);
    f.Array(r.unitTypeMet, 10);
    f.Array(r.extraCounters, 11);
    f.Value(r.conversionMarker, 27);
    f.Value(r.commonOption, 34, uint8_t(1));
    f.Array(r.presetDropObtained, 35);
    return f.Ok();
}

// Stored field order of the owned-weapon, skill-gem, horse, weapon-shop and reward records.

#include "game/data/record/inventory_records.h"

bool SerializeRecord(SByteStream& stream, SHaveWeaponSaveData& r) {
    CRecordFields f(stream);
    f.Value(r.identity);
    f.Value(r.weaponId);
    f.Value(r.slotCount);
    f.Array(r.skillId);
    f.Array(r.skillLevel);
    f.Value(r.typeChanged);
    f.Value(r.mainMark);
    f.Value(r.locked, 7);
    f.Value(r.inUse, 25);
    return f.Ok();
}

bool SerializeRecord(SByteStream& stream, SHaveSkillGemSaveData& r) {
    CRecordFields f(stream);
    f.Value(r.count);
    return f.Ok();
}

bool SerializeRecord(SByteStream& stream, SHaveHorseSaveData& r) {
    CRecordFields f(stream);
    f.Value(r.level);
    f.Value(r.seed);
    f.Value(r.experience);
    f.Value(r.stat0);
    f.Value(r.stat1);
    f.Value(r.type);
    f.Array(r.skill);
    f.Array(r.skillLevel);
    f.Array(r.learnable);
    f.Array(r.learnLevel);
    f.Value(r.bound, 8);
    f.Value(r.flags, 12);
    f.Value(r.specialSlot, 25);
    return f.Ok();
}

bool SerializeRecord(SByteStream& stream, SShopWeaponSaveData& r) {
    CRecordFields f(stream);
    f.Value(r.weaponId);
    f.Value(r.level);
    return f.Ok();
}

bool SerializeRecord(SByteStream& stream, SRewardSaveData& r) {
    CRecordFields f(stream);
    f.Value(r.claimable);
    f.Value(r.itemId);
    f.Value(r.source);
    f.Value(r.quantity);
    f.Value(r.missionSlot);
    f.Value(r.link);
    f.Value(r.weaponId);
    f.Value(r.weaponSkillCount);
    f.Array(r.weaponSkillId);
    f.Array(r.weaponSkillLevel);
    f.Value(r.presetWeaponRow, 36, uint8_t(255));
    f.Value(r.gemSkillId);
    f.Value(r.gemLevel);
    f.Value(r.horseType);
    f.Array(r.horseSkillIdA);
    f.Array(r.horseSkillLevelA);
    f.Array(r.horseSkillIdB);
    f.Array(r.horseSkillLevelB);
    f.Value(r.owner, 9, uint8_t(255));
    return f.Ok();
}

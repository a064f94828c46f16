// Stored field order of the header, option and player-option records.

#include "game/data/record/system_records.h"

bool SerializeRecord(SByteStream& stream, SHeaderSaveData& r) {
    CRecordFields f(stream);
    f.Value(r.formatVersion);
    f.Value(r.reserved0);
    f.Value(r.reserved1);
    f.Value(r.saveTime, 24);
    f.Value(r.playTime, 28);
    f.Value(r.battleKind, 28);
    f.Value(r.routeAScenario, 28);
    f.Value(r.routeACleared, 29);
    f.Value(r.routeBScenario, 28);
    f.Value(r.routeBCleared, 29);
    f.Value(r.shownScenario, 28);
    f.Value(r.inBattle, 28);
    f.Value(r.player1Officer, 28);
    f.Value(r.player1CostumeRow, 29);
    f.Value(r.player2Officer, 28);
    f.Value(r.player2CostumeRow, 29);
    f.Value(r.savedOption10, 28, uint8_t(1));
    f.Value(r.commonFlag, 32);
    f.Value(r.snapshotLayoutIndex, 33);
    return f.Ok();
}

bool SerializeRecord(SByteStream& stream, SOptionSaveData& r) {
    CRecordFields f(stream);
    f.Array(r.options, 0, uint8_t(0), 0, 10);
    f.Value(r.options[10], 2, uint8_t(1));
    f.Value(r.options[13], 8, uint8_t(0));
    f.Value(r.options[11], 17, uint8_t(1));
    f.Value(r.options[12], 20, uint8_t(1));
    return f.Ok();
}

bool SerializeRecord(SByteStream& stream, SPlayerOptionSaveData& r) {
    CRecordFields f(stream);
    f.Array(r.buttonAssign);
    f.Value(r.playerSwitch0);
    f.Value(r.playerSwitch1);
    f.Value(r.playerSwitch2);
    f.Value(r.playerOption3);
    f.Value(r.playerOption4);
    f.Value(r.playerLevelSetting, 19, uint8_t(8));
    return f.Ok();
}

// Text tables and character names (see game_text.h).

#include "game/shared/game_text.h"

#include "game/shared/record_accessors.h"

#include "game/data/progress/player_progress.h"
#include "game/data/table/excel_data.h"
#include "game/data/table/excel_data_manager.h"
#include "game/shared/checked_ids.h"

#include <cstdio>
#include <cstring>

namespace game_text {

struct STextTableInfo {
    int32_t tableId;
    int32_t lastId;
};

constexpr STextTableInfo kTextTables[] = {
    {96, 399}, {94, 399}, {93, 149}, {99, 149}, {111, 55}, {112, 70}, {113, 299},
    {116, 31}, {124, 59}, {120, 99}, {123, 63}, {128, 3},  {131, 9},
};

constexpr int32_t kNameTable = 225;
constexpr int32_t kNameStringTable = 110;

/// Text `field` of a name-string row, "" for an id outside 0..1999.
const char* NameText(int32_t id, uint32_t field) { return GetTableText(kNameStringTable, kMaxNameTextId, &id, field); }

/// The family and given name ids of name-table row `rowId` (0 and 0 for the default row).
void ReadNameRow(const int32_t* rowId, int32_t* family, int32_t* given) {
    *family = 0;
    *given = 0;
    CExcelDataManager* manager = ExcelDataManager();
    const auto* table = manager != nullptr ? dynamic_cast<const CExcelDataBase*>(manager->GetTable(kNameTable)) : nullptr;
    if (table == nullptr || rowId == nullptr || *rowId < 0 || table->GetRowSize() < 4) return;
    const uint8_t* row = table->GetRowBytes(static_cast<uint32_t>(*rowId));
    if (row == nullptr) return;
    int16_t ids[2];
    std::memcpy(ids, row, sizeof ids);
    *family = ids[0];
    *given = ids[1];
}

char* Format(char* out, size_t capacity, bool spaced, const char* first, const char* second) {
    if (out == nullptr || capacity == 0) return out;
    std::snprintf(out, capacity, spaced ? "%s %s" : "%s%s", first, second);
    return out;
}

} // namespace game_text

using namespace game_text;

const char* GetTableText(int32_t tableId, int32_t lastId, const int32_t* id, uint32_t field) {
    if (id == nullptr || ClampIdTo(*id, lastId) < 0) return "";
    CExcelDataManager* manager = ExcelDataManager();
    if (manager == nullptr) return "";
    const auto* table = dynamic_cast<const CExcelDataBase*>(manager->GetTable(tableId));
    // The offset must lie inside the row: rows narrower than the field have no such text.
    if (table == nullptr || uint64_t{field + 1} * 4 > table->GetRowSize()) return "";
    const uint8_t* row = table->GetRowBytes(static_cast<uint32_t>(*id));
    return row != nullptr ? table->GetText(row + field * 4) : "";
}

const char* GetTextTableText(ETextTable table, const int32_t* id) {
    const STextTableInfo& info = kTextTables[static_cast<size_t>(table)];
    return GetTableText(info.tableId, info.lastId, id);
}

bool IsLanguageNotJapaneseOrTraditionalChinese(int32_t languageCode) { return languageCode != 0 && languageCode != 6; }

char* FormatCharacterName(const int32_t* rowId, int32_t languageCode, char* out, size_t capacity) {
    int32_t family, given;
    ReadNameRow(rowId, &family, &given);
    const char* familyText = NameText(family, 0);
    const char* givenText = NameText(given, 0);
    if (IsLanguageNotJapaneseOrTraditionalChinese(languageCode)) {
        const bool bothUsable = familyText[0] != '\0' && givenText[0] != '\0';
        return Format(out, capacity, bothUsable, givenText, familyText);
    }
    return Format(out, capacity, false, familyText, givenText);
}

char* FormatOfficerName(const int32_t* officer, int32_t languageCode, char* out, size_t capacity) {
    int32_t nameId = -1;
    const CPlayerProgress* progress = PlayerProgress();
    if (progress != nullptr && officer != nullptr && ClampCharacterId(*officer) >= 0) {
        nameId = ClampIdTo(progress->officerName[*officer], kMaxNameId);
    }
    return FormatCharacterName(&nameId, languageCode, out, capacity);
}

char* FormatCharacterNameByEntry(const int32_t* entry, int32_t languageCode, char* out, size_t capacity) {
    const SProgressItem item = GetOfficerItem(entry != nullptr ? *entry : -1);
    int16_t name = -1;
    if (item.entry.row != nullptr && kOfficerNameIdByte + sizeof name <= item.entry.rowBytes) {
        std::memcpy(&name, item.entry.row + kOfficerNameIdByte, sizeof name);
    }
    const int32_t nameId = ClampIdTo(name, kMaxNameId);
    return FormatCharacterName(&nameId, languageCode, out, capacity);
}

char* FormatCharacterFullName(const int32_t* rowId, int32_t languageCode, char* out, size_t capacity) {
    int32_t family, given;
    ReadNameRow(rowId, &family, &given);
    const bool bothValid = ClampIdTo(family, kMaxNameTextId) >= 0 && ClampIdTo(given, kMaxNameTextId) >= 0;
    const char* familyText = NameText(family, 1);
    const char* givenText = NameText(given, 1);
    if (IsLanguageNotJapaneseOrTraditionalChinese(languageCode)) {
        return Format(out, capacity, bothValid, givenText, familyText);
    }
    return Format(out, capacity, bothValid, familyText, givenText);
}

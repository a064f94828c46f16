// The officers and texts of the loading screens (ui_loading_pictures.h).

#include "game/ui/common/loading/ui_loading_pictures.h"

#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_data_tables.h"
#include "game/data/table/excel_row.h"
#include "game/shared/game_text.h"
#include "game/shared/record_accessors.h"
#include "game/ui/common/loading/ui_common_loading.h"
#include "game/ui/lookup/ui_lookups.h"

#include <cstdio>

namespace ui_loading_pictures {

constexpr int32_t kLayoutIds = 1078;
constexpr int32_t kCharacters = 1700;
constexpr int32_t kPlayableOfficers = 100;
constexpr int32_t kFirstOfficerEvent = 215, kLastOfficerEvent = 324;
constexpr uint32_t kPartnerSlots = 7, kPartnerOffset = 20, kPartnerEventOffset = 34;
constexpr uint32_t kStillRowBytes = 16, kStillProfileByte = 14;
constexpr uint32_t kDictionaryBirth = 0, kDictionaryDeath = 2;
constexpr int32_t kDictionaryStringTable = 100, kMaxProfileRow = 100;
constexpr int32_t kAltStills[2] = {27, 28};

/// 16-bit value `index` of a still row as a picture layout id (-1 past 1077).
int32_t StillLayout(int32_t still, uint32_t index) {
    if (still < 0) return -1;
    const int32_t id = RowU16(ExcelRow<CHazanBushouStillExcelData>(uint32_t(still)), index * 2);
    return id < kLayoutIds ? id : -1;
}

int32_t ProfileRow(int32_t still) {
    if (still < 0) return -1;
    const int32_t row = RowU8(ExcelRow<CHazanBushouStillExcelData>(uint32_t(still)), kStillProfileByte);
    return row <= kMaxProfileRow ? row : -1;
}

} // namespace ui_loading_pictures

int32_t PickRandomLoadingOfficer() { return PickRandomDictionaryEntry(); }

SLoadingOfficer LoadingCharaOfficer(int32_t officer) {
    using namespace ui_loading_pictures;
    SLoadingOfficer out;
    if (officer < 0 || officer >= kCharacters) return out;
    out.officer = officer;
    out.still = GetOfficerFaceStillId(officer, false, false, false);
    out.portrait = StillLayout(out.still, 0);
    out.namePicture = StillLayout(out.still, 1);
    out.profileRow = ProfileRow(out.still);
    out.nameId = GetOfficerNameIdFromProgress(officer);
    return out;
}

SLoadingOfficer EventLoadingOfficer(int32_t event) {
    using namespace ui_loading_pictures;
    int32_t officer = -1;
    bool alternative = false;
    if (event >= kFirstOfficerEvent && event <= kLastOfficerEvent) {
        for (int32_t row = 0; row < kPlayableOfficers && officer < 0; ++row) {
            const auto& r = ExcelRow<CHazanBushouExcelData>(uint32_t(row));
            for (uint32_t slot = 0; slot < kPartnerSlots; ++slot) {
                if (RowU16(r, kPartnerEventOffset + slot * 2) != event) continue;
                const int32_t partner = RowU16(r, kPartnerOffset + slot * 2);
                if (partner >= kCharacters) continue;
                officer = partner;
                alternative = slot == kPartnerSlots - 1;
                break;
            }
        }
    }
    if (officer < 0) officer = PickRandomLoadingOfficer();
    SLoadingOfficer out;
    out.officer = officer;
    out.still = GetOfficerFaceStillId(officer, false, false, false);
    if (alternative && (out.still == 0 || out.still == 1)) out.still = kAltStills[out.still];
    out.portrait = StillLayout(out.still, 5);
    out.namePicture = StillLayout(out.still, 1);
    out.crest = StillLayout(out.still, 4);
    out.profileRow = ProfileRow(out.still);
    out.nameId = GetOfficerNameIdFromProgress(officer);
    return out;
}

void FormatLoadingCharaTexts(const SLoadingOfficer& officer, int32_t language, SLoadingCharaTexts* out) {
    using namespace ui_loading_pictures;
    *out = SLoadingCharaTexts{};
    if (officer.officer < 0) return;
    FormatOfficerName(&officer.officer, language, out->name, sizeof out->name);
    const auto& dictionary = ExcelRow<CDictionaryExcelData>(uint32_t(officer.officer));
    const int32_t birth = static_cast<int16_t>(RowU16(dictionary, kDictionaryBirth));
    const int32_t death = static_cast<int16_t>(RowU16(dictionary, kDictionaryDeath));
    FormatLifeYears(birth, death, out->years, sizeof out->years);
    if (officer.profileRow >= 0) {
        const char* profile = GetTableText(kDictionaryStringTable, kMaxProfileRow, &officer.profileRow);
        out->profile = profile != nullptr ? profile : "";
    }
    out->showFullName = language != 0;
    out->fullNameWide = language != 6;
    if (out->showFullName) FormatCharacterFullName(&officer.nameId, language, out->fullName, sizeof out->fullName);
}

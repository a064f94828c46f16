// Experience levels and officer growth parameters (growth_levels.h).

#include "game/data/access/growth_levels.h"

#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_row.h"

#include <algorithm>

namespace growth_levels {

template <class Table>
uint32_t Threshold(uint32_t level) {
    return RowU32(ExcelRow<Table>(level), 0);
}

template <class Table>
uint32_t LevelForExp(uint32_t exp, uint32_t topLevel) {
    for (uint32_t level = topLevel + 1; level-- > 0;) {
        if (exp >= Threshold<Table>(level)) return level;
    }
    return 0;
}

// Steps 1 to 6 of the experience setters (no extra levels, or `extra` for officers). `exp`
// and `level` are the record's fields, null when the record is unbound.
template <class Table>
bool SetExp(uint32_t* exp, uint8_t* level, uint32_t topLevel, uint32_t cap, uint32_t newExp, bool reset,
            uint32_t* outExp, uint32_t* outLevel, uint32_t* outExtra) {
    const uint32_t level0 = std::min<uint32_t>(level != nullptr ? *level : 0, topLevel);
    const uint32_t exp0 = std::min<uint32_t>(exp != nullptr ? *exp : 0, cap);
    const uint32_t top = Threshold<Table>(topLevel);
    uint32_t value = std::min(newExp, cap);
    uint32_t lvl = level0;
    uint32_t extra = 0;
    if (reset) {
        value = 0;
        lvl = 0;
    } else if (level0 < topLevel || value < exp0) {
        if (outExtra == nullptr) value = std::min(value, top);
        lvl = LevelForExp<Table>(value, topLevel);
    } else if (outExtra != nullptr) {
        const uint32_t previous = Threshold<Table>(topLevel - 1);
        const uint32_t span = top > previous ? top - previous : 0;
        const uint32_t over = value > top ? value - top : 0;
        // A last span of 0 gives no extra levels rather than a division by zero.
        extra = span != 0 ? over / span : 0;
        value = top + (span != 0 ? over % span : 0);
    } else {
        value = top;
    }
    lvl = std::min(lvl, topLevel);
    if (exp != nullptr) *exp = value;
    if (level != nullptr) *level = uint8_t(lvl);
    if (outExp != nullptr) *outExp = value;
    if (outLevel != nullptr) *outLevel = lvl;
    if (outExtra != nullptr) *outExtra = extra;
    return lvl != level0 || extra != 0;
}

// Offset of parameter P's (level 0, level 49) pair in the officer row: the pairs stand in the
// order 0, 1, 2, 4, 3.
constexpr uint32_t kParamPairOffset[5] = {0, 4, 8, 16, 12};

} // namespace growth_levels

using namespace growth_levels;

bool SetOfficerExp(const RecordRef<SHazanBushouSaveData>& entry, uint32_t newExp, uint32_t* outExp,
                   uint32_t* outLevel, uint32_t* outExtraLevels, bool reset) {
    SHazanBushouSaveData* r = entry.record;
    return SetExp<CGrowthExpExcelData>(r != nullptr ? &r->experience : nullptr, r != nullptr ? &r->level : nullptr,
                                       kOfficerTopLevel, kOfficerExpCap, newExp, reset, outExp, outLevel,
                                       outExtraLevels);
}

uint32_t GetOfficerLevelForExp(uint32_t exp) { return LevelForExp<CGrowthExpExcelData>(exp, kOfficerTopLevel); }

uint32_t GetOfficerLastLevelSpan() {
    const uint32_t top = Threshold<CGrowthExpExcelData>(kOfficerTopLevel);
    const uint32_t previous = Threshold<CGrowthExpExcelData>(kOfficerTopLevel - 1);
    return top > previous ? top - previous : 0;
}

bool SetHorseExp(const RecordRef<SHaveHorseSaveData>& entry, uint32_t newExp, uint32_t* outExp, uint32_t* outLevel,
                 bool reset) {
    SHaveHorseSaveData* r = entry.record;
    return SetExp<CHorseGrowthExpExcelData>(r != nullptr ? &r->experience : nullptr,
                                            r != nullptr ? &r->level : nullptr, kHorseTopLevel, kHorseExpCap, newExp,
                                            reset, outExp, outLevel, nullptr);
}

uint32_t GetHorseLevelForExp(uint32_t exp) { return LevelForExp<CHorseGrowthExpExcelData>(exp, kHorseTopLevel); }

bool SetCorpsExp(const RecordRef<SCorpsSaveData>& entry, uint32_t newExp, uint32_t* outExp, uint32_t* outLevel) {
    SCorpsSaveData* r = entry.record;
    return SetExp<CCorpsGrowthExpExcelData>(r != nullptr ? &r->experience : nullptr,
                                            r != nullptr ? &r->level : nullptr, kCorpsTopLevel, kCorpsExpCap, newExp,
                                            false, outExp, outLevel, nullptr);
}

uint32_t GetCorpsLevelThreshold(uint32_t level) { return Threshold<CCorpsGrowthExpExcelData>(level); }

int32_t GetWeaponTrainingRankForPoints(uint32_t points) {
    for (uint32_t rank = kWeaponTrainingTopRank + 1; rank-- > 0;) {
        if (points >= std::min(Threshold<CWeaponTrainingRankExcelData>(rank), kWeaponTypeExpCap)) return int32_t(rank);
    }
    return 0;
}

bool SetOfficerWeaponTrainingPoints(const RecordRef<SHazanBushouSaveData>& entry, uint32_t column, uint32_t points,
                                    bool /*noRewards*/, int32_t /*owner*/) {
    SHazanBushouSaveData* r = entry.record;
    if (r == nullptr || column >= kWeaponTrainingColumns) return false;
    uint32_t& stored = r->trainingPoints[column];
    const int32_t oldRank = GetWeaponTrainingRankForPoints(std::min(stored, kWeaponTypeExpCap));
    const uint32_t top = Threshold<CWeaponTrainingRankExcelData>(kWeaponTrainingTopRank);
    stored = std::min({points, top, kWeaponTypeExpCap});
    return GetWeaponTrainingRankForPoints(stored) > oldRank;
}

// Sets A, B and C are the record's level, training and growth parts.
template <uint32_t P>
void SetOfficerParamA(const RecordRef<SHazanBushouSaveData>& entry, uint32_t value) {
    if (entry.record != nullptr && value <= kOfficerParamCaps[P]) entry.record->levelPart[P] = uint16_t(value);
}
template <uint32_t P>
uint32_t GetOfficerParamB(const RecordRef<SHazanBushouSaveData>& entry) {
    return entry.record != nullptr ? std::min<uint32_t>(entry.record->trainingPart[P], kOfficerParamCaps[P]) : 0;
}
template <uint32_t P>
void SetOfficerParamB(const RecordRef<SHazanBushouSaveData>& entry, uint32_t value) {
    if (entry.record != nullptr && value <= kOfficerParamCaps[P]) entry.record->trainingPart[P] = uint16_t(value);
}
template <uint32_t P>
uint32_t GetOfficerParamC(const RecordRef<SHazanBushouSaveData>& entry) {
    return entry.record != nullptr ? std::min<uint32_t>(entry.record->growthPart[P], kOfficerParamCaps[P]) : 0;
}
template <uint32_t P>
void SetOfficerParamC(const RecordRef<SHazanBushouSaveData>& entry, uint32_t value) {
    if (entry.record != nullptr && value <= kOfficerParamCaps[P]) entry.record->growthPart[P] = uint16_t(value);
}
template <uint32_t P>
uint32_t GetOfficerTableParamLevel0(uint32_t officer) {
    return RowU16(ExcelRow<CHazanBushouExcelData>(officer), kParamPairOffset[P]);
}
template <uint32_t P>
uint32_t GetOfficerTableParamLevel49(uint32_t officer) {
    return RowU16(ExcelRow<CHazanBushouExcelData>(officer), kParamPairOffset[P] + 2);
}

#define IRONVALE_OFFICER_PARAM(P)                                                                                  \
    template void SetOfficerParamA<P>(const RecordRef<SHazanBushouSaveData>&, uint32_t);                           \
    template uint32_t GetOfficerParamB<P>(const RecordRef<SHazanBushouSaveData>&);                                 \
    template void SetOfficerParamB<P>(const RecordRef<SHazanBushouSaveData>&, uint32_t);                           \
    template uint32_t GetOfficerParamC<P>(const RecordRef<SHazanBushouSaveData>&);                                 \
    template void SetOfficerParamC<P>(const RecordRef<SHazanBushouSaveData>&, uint32_t);                           \
    template uint32_t GetOfficerTableParamLevel0<P>(uint32_t);                                                     \
    template uint32_t GetOfficerTableParamLevel49<P>(uint32_t);
IRONVALE_OFFICER_PARAM(0)
IRONVALE_OFFICER_PARAM(1)
IRONVALE_OFFICER_PARAM(2)
IRONVALE_OFFICER_PARAM(3)
IRONVALE_OFFICER_PARAM(4)
#undef IRONVALE_OFFICER_PARAM

#define IRONVALE_PARAM_ACCESSORS(P)                                                                                \
    {&GetOfficerParamB<P>, &SetOfficerParamB<P>, &GetOfficerParamC<P>, &SetOfficerParamC<P>, kOfficerParamCaps[P], \
     kOfficerParamTotalCaps[P]}
const SOfficerParamAccessors kOfficerParamAccessors[5] = {IRONVALE_PARAM_ACCESSORS(0), IRONVALE_PARAM_ACCESSORS(1),
                                                          IRONVALE_PARAM_ACCESSORS(2), IRONVALE_PARAM_ACCESSORS(3),
                                                          IRONVALE_PARAM_ACCESSORS(4)};
#undef IRONVALE_PARAM_ACCESSORS
#define IRONVALE_PARAM_GROWTH(P) {&GetOfficerTableParamLevel0<P>, &GetOfficerTableParamLevel49<P>, &SetOfficerParamA<P>}
const SOfficerParamGrowth kOfficerParamGrowth[5] = {IRONVALE_PARAM_GROWTH(0), IRONVALE_PARAM_GROWTH(1),
                                                    IRONVALE_PARAM_GROWTH(2), IRONVALE_PARAM_GROWTH(3),
                                                    IRONVALE_PARAM_GROWTH(4)};
#undef IRONVALE_PARAM_GROWTH

uint16_t GetOfficerGrowthParam(uint32_t officer, uint32_t level, uint32_t param) {
    if (param > 4) return 0;
    const uint32_t lo = kOfficerParamGrowth[param].level0(officer);
    const uint32_t hi = kOfficerParamGrowth[param].level49(officer);
    return uint16_t(std::min(hi, lo + (hi - lo) * level / 49u));
}

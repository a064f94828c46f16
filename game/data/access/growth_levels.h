#pragma once
// Experience levels and officer growth parameters: the experience setters of officers,
// horses and corps (they clamp, derive the level from the cumulative thresholds of the growth
// tables 73, 75 and 74 and report whether the level changed), the level lookups, and the
// officer's five growth parameters with their caps and level interpolation.
//
//   RecordRef<SHazanBushouSaveData> officer = {progress->officers.Get(i), i};
//   uint32_t exp, level, extra;
//   if (SetOfficerExp(officer, exp + gained, &exp, &level, &extra, false)) ...   // levelled up
//   uint16_t v = GetOfficerGrowthParam(i, level, 2);
//
// A record entry whose pointer is null is unbound: setters store nothing, getters read 0.
// Main thread only.

#include "game/data/progress/record_view.h"
#include "game/data/record/inventory_records.h"
#include "game/data/record/officer_records.h"

#include <cstdint>

/// Top levels and experience caps.
inline constexpr uint32_t kOfficerTopLevel = 49, kOfficerExpCap = 9999999;
inline constexpr uint32_t kHorseTopLevel = 9, kHorseExpCap = 99999;
inline constexpr uint32_t kCorpsTopLevel = 4, kCorpsExpCap = 999999;

/// Sets an officer's experience (see growth_levels.cpp); true when the level changed or extra
/// levels were gained. `outExtraLevels` may be null (no extra levels: experience stops at the
/// top threshold).
bool SetOfficerExp(const RecordRef<SHazanBushouSaveData>& entry, uint32_t newExp, uint32_t* outExp,
                   uint32_t* outLevel, uint32_t* outExtraLevels, bool reset);
/// The highest officer level 0..49 whose threshold `exp` reaches; 0 when none.
uint32_t GetOfficerLevelForExp(uint32_t exp);
/// Threshold 49 minus threshold 48; 0 when threshold 49 is the smaller.
uint32_t GetOfficerLastLevelSpan();
/// Sets a horse's experience (cap 99999, levels 0..9); true when the level changed.
bool SetHorseExp(const RecordRef<SHaveHorseSaveData>& entry, uint32_t newExp, uint32_t* outExp, uint32_t* outLevel,
                 bool reset);
/// The highest horse level 0..9 whose threshold `exp` reaches; 0 when none.
uint32_t GetHorseLevelForExp(uint32_t exp);
/// Sets a corps' experience (cap 999999, levels 0..4); true when the level changed.
bool SetCorpsExp(const RecordRef<SCorpsSaveData>& entry, uint32_t newExp, uint32_t* outExp, uint32_t* outLevel);
/// The corps growth table's threshold of `level` (the default row's past the table).
uint32_t GetCorpsLevelThreshold(uint32_t level);

/// Weapon training: 61 columns (weapon types 0..60), ranks 0..6 from the thresholds of the
/// rank table (240), points capped at 9999999 and at the rank-6 threshold.
inline constexpr uint32_t kWeaponTrainingColumns = 61, kWeaponTrainingTopRank = 6;
inline constexpr uint32_t kWeaponTypeExpCap = 9999999;
/// Stores min(points, rank-6 threshold, 9999999) in the officer's column; true when the rank
/// rose. Nothing (false) for a column above 60 or an unbound record. `noRewards` and `owner`
/// are for the rank-up rewards, which this setter does not hand out.
bool SetOfficerWeaponTrainingPoints(const RecordRef<SHazanBushouSaveData>& entry, uint32_t column, uint32_t points,
                                    bool noRewards, int32_t owner);
/// The highest rank 0..6 whose threshold (at most 9999999) `points` reaches; 0 when none.
int32_t GetWeaponTrainingRankForPoints(uint32_t points);

/// Caps of the five growth parameters: each stored value, and their totals.
inline constexpr uint32_t kOfficerParamCaps[5] = {350, 300, 300, 300, 300};
inline constexpr uint32_t kOfficerParamTotalCaps[5] = {434, 593, 384, 390, 390};

/// Set A (level growth), set B and set C of parameter P: getters clamp to the cap (0 when
/// unbound); setters store a value up to the cap and ignore others.
template <uint32_t P> void SetOfficerParamA(const RecordRef<SHazanBushouSaveData>& entry, uint32_t value);
template <uint32_t P> uint32_t GetOfficerParamB(const RecordRef<SHazanBushouSaveData>& entry);
template <uint32_t P> void SetOfficerParamB(const RecordRef<SHazanBushouSaveData>& entry, uint32_t value);
template <uint32_t P> uint32_t GetOfficerParamC(const RecordRef<SHazanBushouSaveData>& entry);
template <uint32_t P> void SetOfficerParamC(const RecordRef<SHazanBushouSaveData>& entry, uint32_t value);
/// Parameter P's level-0 and level-49 values in officer `officer`'s row of table 109.
template <uint32_t P> uint32_t GetOfficerTableParamLevel0(uint32_t officer);
template <uint32_t P> uint32_t GetOfficerTableParamLevel49(uint32_t officer);

/// One row per parameter of the set B and C accessors with the caps.
struct SOfficerParamAccessors {
    uint32_t (*getB)(const RecordRef<SHazanBushouSaveData>&);
    void (*setB)(const RecordRef<SHazanBushouSaveData>&, uint32_t);
    uint32_t (*getC)(const RecordRef<SHazanBushouSaveData>&);
    void (*setC)(const RecordRef<SHazanBushouSaveData>&, uint32_t);
    uint32_t cap;
    uint32_t totalCap;
};
extern const SOfficerParamAccessors kOfficerParamAccessors[5];
/// One row per parameter of the table getters and the set A setter.
struct SOfficerParamGrowth {
    uint32_t (*level0)(uint32_t officer);
    uint32_t (*level49)(uint32_t officer);
    void (*setA)(const RecordRef<SHazanBushouSaveData>&, uint32_t);
};
extern const SOfficerParamGrowth kOfficerParamGrowth[5];

/// min(hi, lo + (hi - lo) * level / 49) in unsigned 32-bit arithmetic, lo and hi from the
/// officer's row (the default row past the table); 0 for a parameter above 4.
uint16_t GetOfficerGrowthParam(uint32_t officer, uint32_t level, uint32_t param);

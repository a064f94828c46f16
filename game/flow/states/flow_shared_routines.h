#pragma once
// Two small routines of the game flow that serve the game views and a battle's effect
// bookkeeping: the effect data id of an effect's display hash, and the reset of one view's
// sixteen focus shots.
//
//   int32_t id = FindEffectDispId(ExcelDataMapManager(), hash);   // -1: no effect
//   ResetFocusShots(list.shots);  list.current = 0; ...           // the caller resets the rest

#include <cstdint>

class CExcelDataMapManager;
class CViewPosBase;

/// The effect data id stored for display hash `hash` in the effect display map (map 3 of the
/// set), or the map's not-found value -1 (also without a set or a map). Never checked
/// against 0..7999: callers treat anything outside as no effect.
int32_t FindEffectDispId(const CExcelDataMapManager* maps, const uint32_t& hash);

/// One shot of a view's focus shot list.
struct SViewFocusShot {
    float startLookAt[3] = {};
    float endLookAt[3] = {};
    float startEye[3] = {};
    float endEye[3] = {};
    float via[3] = {};
    float roll = 0.0f;                 ///< radians
    float fieldOfView = 0.61086524f;   ///< radians (35 degrees)
    int32_t kind = -1;                 ///< 0..11; anything else is free and ends the list
    int32_t mode = 4;
    float duration = 0.0f;
    uint8_t linear = 0;
    uint8_t cueGiven = 0;
    CViewPosBase* followed = nullptr;
    int32_t unitNumber = 200;          ///< the embedded unit position provider (200 none)
    int32_t gimmickId = -1;            ///< the embedded gimmick position provider (-1 none)
};

/// Shots per view.
inline constexpr uint32_t kFocusShotCount = 16;

/// Returns the sixteen shots from `first` on to their empty values; the embedded unit and
/// gimmick providers keep theirs.
void ResetFocusShots(SViewFocusShot* first);

// The game flow's shared routines (flow_shared_routines.h).

#include "game/flow/states/flow_shared_routines.h"

#include "game/data/table/excel_data_map.h"

int32_t FindEffectDispId(const CExcelDataMapManager* maps, const uint32_t& hash) {
    IExcelDataMapBase* map = maps != nullptr ? maps->GetMap(CQuonHash2EffectDispMap::kMapIndex) : nullptr;
    if (map == nullptr) return kExcelMapSources[CQuonHash2EffectDispMap::kMapIndex].noneValue;
    return static_cast<const CQuonHash2EffectDispMap*>(map)->Find(hash);
}

void ResetFocusShots(SViewFocusShot* first) {
    for (uint32_t i = 0; i < kFocusShotCount; ++i) {
        SViewFocusShot& shot = first[i];
        for (float* point : {shot.startLookAt, shot.endLookAt, shot.startEye, shot.endEye, shot.via}) {
            point[0] = point[1] = point[2] = 0.0f;
        }
        shot.roll = 0.0f;
        shot.fieldOfView = 0.61086524f;
        shot.kind = -1;
        shot.mode = 4;
        shot.duration = 0.0f;
        shot.linear = 0;
        shot.cueGiven = 0;
        shot.followed = nullptr;
    }
}

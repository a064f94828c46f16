#pragma once
// Test and benchmark support: a full battle's characters, every act index in use: 200 units,
// the two reserved horses, then horses, clones, summons, vehicles, weapons, objects and
// items from their index rings (2544 in all).

#include "game/act/act_data_mgr.h"

namespace test {

inline bool SpawnActAt(CActDataMgr& manager, int32_t kind, int32_t index) {
    SActSpawnInfo info;
    info.kind = kind;
    info.actIndex = index;
    return manager.CreateFromSpawnInfo(info) != nullptr;
}

/// Spawns every act index; false at the first spawn that fails.
inline bool SpawnEveryActIndex(CActDataMgr& manager) {
    for (int32_t i = 0; i < 200; ++i) {
        if (!SpawnActAt(manager, 5, i)) return false;
    }
    if (!SpawnActAt(manager, 23, 200) || !SpawnActAt(manager, 23, 201)) return false;
    const struct {
        int32_t kind;
        int32_t group;
        int32_t count;
    } rings[] = {{23, 1, 30}, {25, 2, 20}, {32, 3, 20}, {33, 4, 40}, {34, 5, 1600}, {58, 6, 600}, {65, 7, 32}};
    for (const auto& ring : rings) {
        for (int32_t i = 0; i < ring.count; ++i) {
            if (!SpawnActAt(manager, ring.kind, manager.TakeGroupIndex(ring.group))) return false;
        }
    }
    return true;
}

} // namespace test

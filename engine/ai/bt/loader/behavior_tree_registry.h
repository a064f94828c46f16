#pragma once
// The manager's registry of loaded tree ids, shared by the manager and the loader sources.

#include "engine/ai/bt/loader/behavior_tree_manager.h"

#include <cstdint>

namespace jxgl {

/// A growable array of entries: the object from the node allocator, the items from the
/// general heap, grown by 64 entries at a time.
struct CBehaviorTreeManager::Registry {
    static constexpr int32_t kInitialCapacity = 128;
    static constexpr int32_t kGrowStep = 64;

    int32_t count;
    int32_t capacity;
    CBehaviorTreeEntry** items;
};

} // namespace jxgl

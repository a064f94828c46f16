// The swing set of a model pose (model_swing_set.h).

#include "engine/scene/model_placeable/object/simulation/model_swing_set.h"

#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model_placeable/object/simulation/model_dynamics.h"

#include <new>

namespace quon::impl_jxgl {

std::uint32_t InitSwingSet(SSwingSetSection* set, std::uint64_t sectionBytes, std::uint32_t swingCount) {
    const auto base = reinterpret_cast<std::uintptr_t>(set);
    const std::uintptr_t first = (base + sizeof(SSwingSetSection) + 15) & ~std::uintptr_t{15};
    const std::uint64_t used = first - base;
    const std::uint64_t room = sectionBytes > used ? (sectionBytes - used) / sizeof(SSwingRecord) : 0;
    const std::uint32_t count = room < swingCount ? static_cast<std::uint32_t>(room) : swingCount;
    set->swings = count > 0 ? reinterpret_cast<SSwingRecord*>(first) : nullptr;
    set->swingCount = count;
    for (std::uint32_t i = 0; i < count; ++i) new (set->swings + i) SSwingRecord();
    return count;
}

void ScaleSwingPoints(SSwingSetSection* set, float scale) {
    for (std::uint32_t i = 0; i < set->swingCount; ++i) {
        SSwingRecord& swing = set->swings[i];
        for (int k = 0; k < 3; ++k) swing.extent[k] *= scale;
        const std::uint32_t n = swing.pointCount < kSwingPointCapacity ? swing.pointCount : kSwingPointCapacity;
        for (std::uint32_t p = 0; p < n; ++p) {
            for (int k = 0; k < 3; ++k) swing.points[p][k] *= scale;
        }
    }
}

bool ValidateSwingSetForSkeleton(SSwingSetSection* set, const jxgl::SkeletonHeader* skeleton) {
    set->valid = 1;
    for (std::uint32_t i = 0; i < set->swingCount; ++i) {
        if (!SkeletonHasJoint(skeleton, set->swings[i].jointId)) {
            set->valid = 0;
            break;
        }
    }
    return set->valid != 0;
}

} // namespace quon::impl_jxgl

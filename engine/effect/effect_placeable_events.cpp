// The access to effect placeables' fade and events (effect_placeable_events.h).

#include "engine/effect/effect_placeable_events.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"

#include <atomic>

namespace quon {

namespace effect_placeable_events {

std::atomic<EffectPlaceableAccess> g_access{nullptr};

} // namespace effect_placeable_events

EffectPlaceableAccess SetEffectPlaceableAccess(EffectPlaceableAccess access) {
    return effect_placeable_events::g_access.exchange(access);
}

IEffectPlaceableEvents* GetEffectPlaceableEvents(CObjectRecord* record) {
    const EffectPlaceableAccess access = effect_placeable_events::g_access.load();
    if (access == nullptr || record == nullptr || record->instance == nullptr || record->typeInfo == nullptr ||
        record->typeInfo->GetHash() != kEffectWorldPQTypeHash) {
        return nullptr;
    }
    return access(record);
}

} // namespace quon

// The PartsSet record test.

#include "engine/scene/anim/parts_set.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"

namespace quon {

const SNameHashArray* AsPartsSet(const CObjectRecord* record) {
    if (record == nullptr || record->instance == nullptr || record->typeInfo == nullptr ||
        record->typeInfo->GetHash() != kPartsSetObjectTypeHash) {
        return nullptr;
    }
    return static_cast<const SNameHashArray*>(record->instance);
}

} // namespace quon

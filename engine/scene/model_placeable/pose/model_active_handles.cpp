// Merging a model's ActiveHandles containers.

#include "engine/scene/model_placeable/pose/model_active_handles.h"

#include "engine/core/object/object_record.h"
#include "engine/scene/anim/active_handles.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/object/records/object_list.h"
#include "engine/scene/model_placeable/pose/model_operations.h"

#include <algorithm>
#include <cstring>

namespace quon::impl_jxgl {

namespace model_active_handles {

// Takes slot `i` out of the list, keeping its reference for the caller.
CObjectRecord* TakeSlot(ObjectList* list, std::uint32_t i) {
    CObjectRecord* record = list->items[i];
    list->items[i] = nullptr;
    return record;
}

// The handles that did not fit into the table.
struct SOverflow {
    SActiveHandle handles[kActiveHandlesTableSize];
    std::uint32_t count = 0;
};

// Collects `handles`' handles behind the table's first `*count` entries; those past the table
// go to the overflow (the first kActiveHandlesTableSize of them; later ones are released).
std::uint32_t Collect(IActiveHandles* handles, SActiveHandle* table, std::uint32_t* count, SOverflow* overflow,
                      CTaskContext* context, CQuonSystem* system) {
    SActiveHandle gathered[kActiveHandlesTableSize];
    const std::uint32_t n = std::min(handles->CollectHandles(gathered, kActiveHandlesTableSize), kActiveHandlesTableSize);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (*count < kActiveHandlesTableSize) {
            table[(*count)++] = gathered[i];
        } else if (overflow->count < kActiveHandlesTableSize) {
            overflow->handles[overflow->count++] = gathered[i];
        } else {
            ReleaseActiveHandle(context, system, gathered[i]);
        }
    }
    return n;
}

// A new container of `count` handles, or the handles released one by one.
CObjectRecord* MakeOrRelease(CTaskContext* context, CQuonSystem* system, const SActiveHandle* table,
                             std::uint32_t count) {
    if (count == 0) return nullptr;
    CObjectRecord* made = CreateActiveHandles(context, system, table, count);
    if (made == nullptr) {
        for (std::uint32_t i = 0; i < count; ++i) ReleaseActiveHandle(context, system, table[i]);
    }
    return made;
}

} // namespace model_active_handles

void MergeActiveHandles(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system) {
    using namespace model_active_handles;
    if (model == nullptr) return;
    if (CObjectRecord* previous = model->activeMotion) {
        model->activeMotion = nullptr;
        AddMotionObject(model, context, system, previous);  // gives the reference back when it cannot join
    }
    SActiveHandle table[kActiveHandlesTableSize];
    std::uint32_t count = 0;
    SOverflow overflow;
    CObjectRecord* base = nullptr;
    ObjectList* list = model->animationObjects;
    for (std::uint32_t i = 0; list != nullptr && i < list->count; ++i) {
        CObjectRecord* record = TakeSlot(list, i);
        IActiveHandles* handles = AsActiveHandles(record);
        if (handles == nullptr) {
            if (record != nullptr) record->Release(context, system);
            continue;
        }
        if (Collect(handles, table, &count, &overflow, context, system) == 0) {
            AddMotionObject(model, context, system, record);
            continue;
        }
        if (base == nullptr) {
            base = record;  // it keeps the handles it gave
            continue;
        }
        if (AsActiveHandles(base)->TakeTable(table, count)) {
            record->Release(context, system);
            continue;
        }
        base->Release(context, system);
        base = nullptr;
        if (handles->TakeTable(table, count)) {
            base = record;
        } else {
            record->Release(context, system);
        }
    }
    if (list != nullptr) list->count = 0;
    if (CObjectRecord* spill = MakeOrRelease(context, system, overflow.handles, overflow.count)) {
        AddMotionObject(model, context, system, spill);
    }
    model->activeMotion = base != nullptr ? base : MakeOrRelease(context, system, table, count);
}

} // namespace quon::impl_jxgl

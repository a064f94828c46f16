// The model's set-up steps.

#include "engine/core/data/animation_data_held_resources.h"
#include "engine/core/object/object_record.h"
#include "engine/scene/model_placeable/model_placeable.h"
#include "engine/scene/model_placeable/model_placeable_type_info.h"

namespace quon::impl_jxgl {

bool CModelPlaceableTypeInfo::ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                           std::uint32_t* step, std::uint8_t* failed) {
    CModelPlaceable* model = CModelPlaceable::FromRecord(record);
    if (model == nullptr) {
        *failed = 1;
        return false;
    }
    if (*step == 0) {
        if (!AreRecordResourcesReady(record, system)) return false;
        CObjectRecord* displayset = model->displaysetRecord;
        if (displayset != nullptr && !displayset->ProceedSetup(context, system)) return false;
        if (displayset != nullptr && displayset->instance == nullptr) {
            *failed = 1;
            return false;
        }
        *step = kModelSetupStepCount;
    }
    return *step >= kModelSetupStepCount;
}

} // namespace quon::impl_jxgl

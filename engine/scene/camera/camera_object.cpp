// Camera type tests and the camera transform of a record (see camera_object.h).

#include "engine/scene/camera/camera_object.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/scene/placeable/placeable.h"

namespace quon {

namespace camera_object {

// Reference chains longer than this end without a camera (a loop of references).
constexpr int kMaxReferenceSteps = 8;

IPlaceable* PlaceableOf(const CObjectRecord* record) {
    return record != nullptr ? static_cast<IPlaceable*>(record->instance) : nullptr;
}

} // namespace camera_object

bool DerivesFromCamera(ITypeInfo* type, CQuonSystem* system) {
    return type != nullptr && IsDerivedFromType(type, system, kCameraTypeHash);
}

bool IsCamera(ITypeInfo* type, CQuonSystem* system) {
    return type != nullptr && (type->GetHash() == kCameraTypeHash || DerivesFromCamera(type, system));
}

bool IsCameraData(ITypeInfo* type, CQuonSystem* system) {
    return type != nullptr &&
           (type->GetHash() == kCameraAnimationDataTypeHash || IsDerivedFromType(type, system, kCameraAnimationDataTypeHash));
}

ICameraObject* GetCameraObject(CObjectRecord* record, CQuonSystem* system) {
    if (record == nullptr || record->instance == nullptr || !IsCamera(record->typeInfo, system)) return nullptr;
    return dynamic_cast<ICameraObject*>(camera_object::PlaceableOf(record));
}

bool GetCameraRecordTransform(CQuonSystem* system, CObjectRecord* record, VectorSRT* out) {
    for (int step = 0; step < camera_object::kMaxReferenceSteps && record != nullptr; ++step) {
        if (record->instance == nullptr || record->typeInfo == nullptr) return false;
        const std::uint32_t hash = record->typeInfo->GetHash();
        if (hash == kReferenceCameraTypeHash) {
            ICameraObject* reference = GetCameraObject(record, system);
            record = reference != nullptr ? reference->GetReferencedCamera() : nullptr;
            continue;
        }
        if (hash != kPerspectiveCameraTypeHash && hash != kOrthoCameraTypeHash) return false;
        IPlaceable* placeable = camera_object::PlaceableOf(record);
        placeable->GetWorldScale(&out->scale);
        out->scale.w = 0.0f;
        placeable->GetWorldRotation(&out->rotation);
        placeable->GetWorldPosition(&out->position);
        out->position.w = 1.0f;
        return true;
    }
    return false;
}

} // namespace quon

#pragma once
// CModelPlaceableTypeInfo: the object type of the model placeable
// (TypeInfo::Object::3D::Placeable::Model::WorldPQ, "WorldPQ": placed by a world position and
// a quaternion). It publishes the 53 creation properties and the 11 runtime properties that
// write straight into a live model, creates a model from a value list (resolving every object
// the values name), leaves six set-up steps pending, clones a live model and destroys one.
//
//   auto* type = quon::impl_jxgl::GetModelPlaceableTypeInfo();
//   quon::RegisterTypeInfo(system, type->GetHash(), type);   // with its two parent types
//   CObjectRecord* record = system->CreateObject(context, type, &values, 0);
//   while (!record->ProceedSetup(context, system)) ...        // the set-up steps
//   CObjectRecord* copy = type->CloneObject(context, system, record);
//
// Operation names of the object type interface and what they are for this type:
// GetDescriptors (the property table), GetLayoutDescriptors (the runtime table; the fourth
// field is the member's offset in the instance), Create (CreateWithArgument with the record
// as the owner), CreateWithArgument (the argument is the owner record handed to the bounding
// collision shape), ProceedSetup (the set-up steps), ReadPropertyValue (the transform values
// for the placeable base type), CloneObject (a new object from the live model's values).
// As an animation target type it hands players the model pose's local pose and applies the
// realtime rig script its Model displayset names.

#include "engine/core/object/type_info.h"
#include "engine/scene/anim/animation_target.h"

#include <cstdint>

namespace quon::impl_jxgl {

/// Properties of the table and of the runtime table.
inline constexpr std::uint32_t kModelPropertyCount = 53;
inline constexpr std::uint32_t kModelRuntimePropertyCount = 11;
/// Set-up steps a created model leaves pending (steps 0 to 5).
inline constexpr std::uint32_t kModelSetupStepCount = 6;

/// Indices of the property table.
enum EModelProperty : std::uint32_t {
    kPropDisplaysetObjectNameHash = 0,
    kPropWorldPosition,
    kPropWorldQuaternion,
    kPropBehaviorObjectNameHash,
    kPropPhysSceneObjectNameHash,
    kPropPhysEntityObjectNameHash,
    kPropPoseScripCodeObjectNameHash,
    kPropFlag,
    kPropSelectRenderParts,
    kPropGroupMask,
    kPropWorldScale,
    kPropAnimationTexturesObjectNameHash,
    kPropFbIKLinkTreeObjectNameHash,
    kPropMaterialScaleDiffuseAndAmbient,
    kPropMaterialScaleTransparency,
    kPropMaterialScaleSpecular,
    kPropIsUnitBoneTranslation,
    kPropStaticDopeSheetObjectNameHash,
    kPropDisplaysetHashConversionTableHash,
    kPropDisplaysetHashConversionKeyHash,
    kPropPartsSet,
    kPropTreeWindObjectNameHash,
    kPropForcePartsSetObjectNameHash,
    kPropSimpleAnimationParamObjectNameHash,
    kPropAppendDisplaysetObjectNameHash,
    kPropSubShadowMapTargetID,
    kPropDestructionDisplaysetObjectNameHash,
    kPropBoundingCollisionShapeType,
    kPropBoundingCollisionGroupID,
    kPropBoundingCollisionIgnoreGroupID,
    kPropNoEntryZoneDetectionAlgorithmType,
    kPropShadowCastFlag,
    kPropExpressionAnimationDataObjectNameHash,
    kPropExpressionAnimationFrame,
    kPropMaterialReplacementNameHash,
    kPropAdditionalRegisteredObjectArray,
    kPropChildObjectNameHashArray,
    kPropChildObjectOIDNameHashArray,
    kPropResourcePhysicsObjectNameHash,
    kPropAdditionalModelObjectDatabaseResourceHashArray,
    kPropAdditionalModelObjectDatabaseEntryHashArray,
    kPropUpdateStepFlag,
    kPropCollisionColorTableIndex,
    kPropModelPropertyAnimationHash,
    kPropCollisionVisualizerObjectNameHash,
    kPropFrustumViewCullingType,
    kPropMaterialRegisterType,
    kPropPreviewVisibilitySet,
    kPropBehaviorHash,
    kPropAnimationParamsHash,
    kPropDynamicFlag,
    kPropMaterialReplacementNameHashes,
    kPropMaterialReplacementObjectNames,
};

/// One entry of the property table: type code, name and the default of a fixed-size value
/// (up to four 32-bit words; arrays have none).
struct SModelPropertyInfo {
    std::uint32_t typeCode;
    const char* name;
    std::uint32_t defaultWords[4];
};

/// The property table, in descriptor order.
const SModelPropertyInfo* GetModelPropertyTable();

class CModelPlaceableTypeInfo final : public IObjectTypeInfo, public IAnimationTargetTypeInfo {
public:
    /// The local pose of the model's pose, or null while the model has none.
    ModelLocalPose* GetAnimationTarget(CObjectRecord* record) override;
    /// Runs the realtime rig script of the model's Model displayset (the first level's for a
    /// level-of-detail group) on the model's pose; nothing without pose, displayset or script.
    void ApplyRealtimeRig(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    bool Attach(CQuonSystem*) override { return true; }
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override;
    std::uint32_t GetParentCount() override { return 2; }
    std::uint32_t GetParentHash(std::uint32_t index) override;
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    bool RecordHook(CObjectRecord*, CQuonSystem*) override { return true; }
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
    bool ReadPropertyValue(CObjectRecord* record, std::uint32_t baseTypeHash, PropertyValueList* values) override;
    /// `argument` is the owner record (a CObjectRecord*) handed to the bounding shape.
    bool CreateWithArgument(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                            const PropertyValueList* values, std::uint64_t argument) override;
    CObjectRecord* CloneObject(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
};

/// The singleton.
CModelPlaceableTypeInfo* GetModelPlaceableTypeInfo();

} // namespace quon::impl_jxgl

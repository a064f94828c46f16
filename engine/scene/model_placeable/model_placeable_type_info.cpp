// The model placeable's type: its identity, the property and runtime tables, the transform
// export for the placeable base type and the singleton.

#include "engine/scene/model_placeable/model_placeable_type_info.h"

#include "engine/core/object/type_path_hash.h"
#include "engine/scene/display/model_displayset.h"
#include "engine/scene/model_placeable/object/placeable/model_bounds.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/object/placeable/model_pose.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"
#include "engine/scene/placeable/empty_type_info.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace quon::impl_jxgl {

namespace {

constexpr std::uint32_t F(float value) { return std::bit_cast<std::uint32_t>(value); }
constexpr std::uint32_t kU32 = 0x5000001u, kU32Array = 0x5000000u, kF32 = 0x8000001u, kF32x3 = 0x8000003u,
                        kU8 = 0x1000001u, kS32 = 0x4000001u;

// Defaults the create applies; arrays have none.
const SModelPropertyInfo kModelProperties[kModelPropertyCount] = {
    {kU32, "DisplaysetObjectNameHash", {0}},
    {kF32x3, "WorldPosition", {0, 0, 0}},
    {0x8000004u, "WorldQuaternion", {0, 0, F(-1.0f), 0}},
    {kU32, "BehaviorObjectNameHash", {0}},
    {kU32, "PhysSceneObjectNameHash", {0}},
    {kU32Array, "PhysEntityObjectNameHash", {0}},
    {kU32, "PoseScripCodeObjectNameHash", {0}},
    {kU8, "Flag", {0}},
    {kU32Array, "SelectRenderParts", {0}},
    {kU32, "GroupMask", {0}},
    {kF32x3, "WorldScale", {F(1.0f), F(1.0f), F(1.0f)}},
    {kU32, "AnimationTexturesObjectNameHash", {0}},
    {kU32, "FbIKLinkTreeObjectNameHash", {0}},
    {kF32x3, "MaterialScaleDiffuseAndAmbient", {F(1.0f), F(1.0f), F(1.0f)}},
    {kF32, "MaterialScaleTransparency", {F(1.0f)}},
    {kF32x3, "MaterialScaleSpecular", {F(1.0f), F(1.0f), F(1.0f)}},
    {kU32Array, "IsUnitBoneTranslation", {0}},
    {kU32Array, "StaticDopeSheetObjectNameHash", {0}},
    {kU32, "DisplaysetHashConversionTableHash", {0}},
    {kU32, "DisplaysetHashConversionKeyHash", {0}},
    {kF32, "PartsSet", {F(-1.0f)}},
    {kU32, "TreeWindObjectNameHash", {0}},
    {kU32, "ForcePartsSetObjectNameHash", {0}},
    {kU32, "SimpleAnimationParamObjectNameHash", {0}},
    {kU32Array, "AppendDisplaysetObjectNameHash", {0}},
    {kU32, "SubShadowMapTargetID", {0}},
    {kU32, "DestructionDisplaysetObjectNameHash", {0}},
    {kU32, "BoundingCollisionShapeType", {0}},
    {kU32, "BoundingCollisionGroupID", {1}},
    {kU32, "BoundingCollisionIgnoreGroupID", {0}},
    {kU32, "NoEntryZoneDetectionAlgorithmType", {0}},
    {kU32, "ShadowCastFlag", {0}},
    {kU32, "ExpressionAnimationDataObjectNameHash", {0}},
    {kS32, "ExpressionAnimationFrame", {0xFFFFFFFFu}},
    {kU32Array, "MaterialReplacementNameHash", {0}},
    {kU32Array, "AdditionalRegisteredObjectArray", {0}},
    {kU32Array, "ChildObjectNameHashArray", {0}},
    {kU32Array, "ChildObjectOIDNameHashArray", {0}},
    {kU32, "ResourcePhysicsObjectNameHash", {0}},
    {kU32Array, "AdditionalModelObjectDatabaseResourceHashArray", {0}},
    {kU32Array, "AdditionalModelObjectDatabaseEntryHashArray", {0}},
    {kU32, "UpdateStepFlag", {0}},
    {kU32, "CollisionColorTableIndex", {0}},
    {kU32, "ModelPropertyAnimationHash", {0}},
    {kU32, "CollisionVisualizerObjectNameHash", {0}},
    {kU32, "FrustumViewCullingType", {0xFFFFFFFFu}},
    {kU32, "MaterialRegisterType", {0}},
    {kS32, "PreviewVisibilitySet", {0xFFFFFFFFu}},
    {kU32, "BehaviorHash", {0}},
    {kU32, "AnimationParamsHash", {0}},
    {kU8, "DynamicFlag", {0}},
    {kU32Array, "MaterialReplacementNameHashes", {0}},
    {kU32Array, "MaterialReplacementObjectNames", {0}},
};

// The one entry every descriptor's fourth field points to.
const std::uint32_t kSharedEmptyEntry = 0;

struct SRuntimeProperty {
    std::uint32_t typeCode;
    const char* name;
    std::size_t (*offset)();
};

// Byte offset of a member from the start of the instance (its placeable interface).
template <auto Member>
std::size_t MemberOffset() {
    static const CModelPlaceable probe;
    const auto* base = reinterpret_cast<const unsigned char*>(static_cast<const IPlaceable*>(&probe));
    return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&(probe.*Member)) - base);
}

const SRuntimeProperty kRuntimeProperties[kModelRuntimePropertyCount] = {
    {0x85000001u, "BehaviorHash", &MemberOffset<&CModelPlaceable::behaviorHash>},
    {0x88000003u, "MaterialScaleDiffuseAndAmbient", &MemberOffset<&CModelPlaceable::materialScaleDiffuseAndAmbient>},
    {0x88000001u, "MaterialScaleTransparency", &MemberOffset<&CModelPlaceable::materialScaleTransparency>},
    {0x88000003u, "MaterialScaleSpecular", &MemberOffset<&CModelPlaceable::materialScaleSpecular>},
    {0x88000001u, "PartsSet", &MemberOffset<&CModelPlaceable::partsSet>},
    {0x88000001u, "Transparency", &MemberOffset<&CModelPlaceable::fadePerView>},
    {0x85000001u, "SubShadowMapTargetID", &MemberOffset<&CModelPlaceable::subShadowMapTargetId>},
    {0x85000001u, "ShadowCastFlag", &MemberOffset<&CModelPlaceable::shadowCastFlag>},
    {0x85000001u, "UpdateStepFlag", &MemberOffset<&CModelPlaceable::updateStepFlag>},
    {0x85000001u, "ObjectOcclusionType", &MemberOffset<&CModelPlaceable::objectOcclusionType>},
    {0x85000001u, "ObjectOcclusionAutoGenType", &MemberOffset<&CModelPlaceable::objectOcclusionAutoGenType>},
};

} // namespace

const SModelPropertyInfo* GetModelPropertyTable() { return kModelProperties; }

std::uint32_t CModelPlaceableTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                      std::uint32_t first) {
    std::uint32_t written = 0;
    for (std::uint32_t i = first; i < kModelPropertyCount && written < maxCount; ++i, ++written) {
        const SModelPropertyInfo& p = kModelProperties[i];
        out[written] = PropertyDescriptor{p.typeCode, TypePathHash(p.name), p.name,
                                          reinterpret_cast<std::uintptr_t>(&kSharedEmptyEntry)};
    }
    return written;
}

const char** CModelPlaceableTypeInfo::GetName(const char** out) {
    *out = "WorldPQ";
    return out;
}

std::uint32_t CModelPlaceableTypeInfo::GetHash() { return kModelPlaceableTypeHash; }

std::uint32_t CModelPlaceableTypeInfo::GetParentHash(std::uint32_t index) {
    switch (index) {
    case 0: return kModelFolderTypeHash;
    case 1: return kPlaceableChainTypeHash;
    default: return 0;
    }
}

std::uint32_t CModelPlaceableTypeInfo::GetLayoutDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                            std::uint32_t first) {
    std::uint32_t written = 0;
    for (std::uint32_t i = first; i < kModelRuntimePropertyCount && written < maxCount; ++i, ++written) {
        const SRuntimeProperty& p = kRuntimeProperties[i];
        out[written] = PropertyDescriptor{p.typeCode, TypePathHash(p.name), p.name, p.offset()};
    }
    return written;
}

bool CModelPlaceableTypeInfo::Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                     const PropertyValueList* values) {
    return CreateWithArgument(context, system, record, values, reinterpret_cast<std::uintptr_t>(record));
}

bool CModelPlaceableTypeInfo::ReadPropertyValue(CObjectRecord* record, std::uint32_t baseTypeHash,
                                                PropertyValueList* values) {
    CModelPlaceable* model = CModelPlaceable::FromRecord(record);
    if (baseTypeHash != kPlaceableTypeHash || model == nullptr) return false;
    for (std::uint32_t hash : {kWorldPositionHash, kWorldQuaternionHash, kWorldScaleHash}) {
        if (FindPropertyValue(values, hash, E_PropertyFloat) == nullptr) return false;
    }
    WritePropertyFloats(values, kWorldPositionHash, model->worldPosition, 3);
    WritePropertyFloats(values, kWorldQuaternionHash, model->worldRotation, 4);
    WritePropertyFloats(values, kWorldScaleHash, model->worldScale, 3);
    return true;
}

ModelLocalPose* CModelPlaceableTypeInfo::GetAnimationTarget(CObjectRecord* record) {
    const CModelPlaceable* model = CModelPlaceable::FromRecord(record);
    return model != nullptr && model->pose != nullptr ? model->pose->animation : nullptr;
}

void CModelPlaceableTypeInfo::ApplyRealtimeRig(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    ModelLocalPose* pose = GetAnimationTarget(record);
    if (pose == nullptr) return;
    CObjectRecord* displayset = GetPrimaryDisplayset(CModelPlaceable::FromRecord(record));
    const ModelDisplaysetInstance* instance = GetModelDisplaysetInstance(displayset, system);
    // Rigs bound through validators run their native code, which this rig path does not
    // carry; the plain rig script runs only when no validator was kept.
    if (instance == nullptr || instance->realtimeRigScriptRecord == nullptr || instance->rtRigValidatorRecords != nullptr) {
        return;
    }
    RunPoseOperatorScript(context, system, displayset, instance->realtimeRigScriptRecord, pose);
}

CModelPlaceableTypeInfo* GetModelPlaceableTypeInfo() {
    static CModelPlaceableTypeInfo s_type;
    return &s_type;
}

} // namespace quon::impl_jxgl

#pragma once
// The "Model" displayset: everything a model placeable needs to draw one model resource,
// shared by every placeable that names it. Its create gathers and references the model data
// and shader bind table resources, the swap bind tables, rig binaries and collision
// resources, the textures object, rig scripts and data, parts sets, cloth parameters and
// function curves, and the occluders, and leaves five set-up steps (model_displayset_setup.cpp)
// that build the draw items once the resources have loaded.
//
//   CObjectRecord* r = system->CreateObject(context, quon::GetDisplaysetTypeInfo(quon::kModelDisplaysetTypeHash), &values, 0);
//   while (!r->ProceedSetup(context, system)) ...;                  // loads, builds the items
//   auto* model = static_cast<quon::ModelDisplaysetInstance*>(r->instance);
//   model->GetDrawItems(quon::DrawCategoryOpaque, level, &items, &count);
//
// Resource entries, in the order the create builds them: S swap bind tables, R rig binaries,
// C collision resources, then nine fixed entries (kFixedG1ii .. kFixedModelData). A swap or
// rig entry may be empty; the record's resource list holds the others.

#include "engine/scene/display/displayset_instance.h"

#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

class CQuonSystem;
class CTaskContext;
class IObjectTypeInfo;
struct CObjectRecord;
struct CResourceHeader;
struct ModelRenderSet;
struct PropertyValueList;
struct SDisplaysetSetupCall;

/// The fixed entries behind the swap, rig and collision entries.
enum E_ModelFixedResource : std::uint32_t {
    kFixedG1ii = 0,
    kFixedRbfData,
    kFixedSwingData,
    kFixedOidBindTableEx,
    kFixedSdf,
    kFixedMaterialGroupBindTable,
    kFixedPartsModelGroupBindTable,
    kFixedShaderBindTable,
    kFixedModelData,
    kFixedResourceCount,
};

/// Flag bits of `modelDisplaysetFlags`.
inline constexpr std::uint32_t kModelFlagG1coCollisions = 0x8;
inline constexpr std::uint32_t kModelFlagRenderSetOidCsv = 0x400;
inline constexpr std::uint32_t kModelFlagOidCsv = 0x800;
inline constexpr std::uint32_t kModelFlagPartsGroupCsv = 0x1000;
inline constexpr std::uint32_t kModelFlagMaterialGroupCsv = 0x2000;
inline constexpr std::uint32_t kModelFlagShadowClipScaleBias = 0x4000;

/// Object name hash of the default textures object.
inline constexpr std::uint32_t kDefaultTexturesObjectHash = 0x92622F7Cu;
/// Type hash of textures render-state objects.
inline constexpr std::uint32_t kTexturesRenderStateTypeHash = 0x3059B9C3u;
/// Child key under which a function-curve object's record keeps its curve ids.
inline constexpr std::uint32_t kClothCurveIdKeyHash = 1845140624u;
/// Samples of a sampled cloth curve.
inline constexpr std::uint32_t kClothCurveSamples = 64;
/// GetSwapDrawPart: no such swap part.
inline constexpr std::uint32_t kSwapPartAbsent = 0xFF00;

/// One occluder: attachment (after set-up: node index), shape type, radius (shape type 0).
struct SOccluderRecord {
    std::uint32_t attachment;
    std::uint32_t shapeType;
    float radius;
    std::uint32_t reserved;
};
/// The occluders of a model.
struct SOccluderList {
    std::uint32_t count = 0;
    std::uint32_t sphereCount = 0;  ///< records of shape type 0
    SOccluderRecord* records = nullptr;
};

/// A cloth function curve sampled at 64 points over its duration.
struct SSampledCurve {
    std::uint32_t id;
    std::uint32_t sampleCount;
    float* samples;  ///< the block's own array
    float values[kClothCurveSamples];
};

/// The instance of a function-curve object as the cloth reads it: its curve objects.
struct SClothFunctionCurveList {
    std::uint32_t count = 0;
    CObjectRecord* const* curves = nullptr;  ///< records whose instance is an ICurve
};

/// A collision-derived transform: position, rotation quaternion, scale.
struct SCollisionRecord {
    float position[4];
    float rotation[4];
    float scale[4];
};

/// Answers the data of a collision resource to the instance build: its shape's local centre,
/// rotation and scale. False when the resource has no shape.
using CollisionRecordReader = bool (*)(void* collisionData, bool ownItems, SCollisionRecord* out);
/// Installs the reader (null: every collision resource reads as having no shape).
void SetCollisionRecordReader(CollisionRecordReader reader);
/// The installed reader, or null.
CollisionRecordReader GetCollisionRecordReader();

class ModelDisplaysetInstance final : public DisplaysetInstance {
public:
    void GetDrawItems(std::uint32_t category, float variant, const DrawItem** items, std::uint32_t* count) override;
    bool GetLocalBounds(float* outMin, float* outMax) override;
    float GetForceRegisterNormalZDistance() override { return forceRegisterNormalZDistance; }
    float GetRegisterNormalZDistanceBias() override { return registerNormalZDistanceBias; }
    /// The model data's render set once it is loaded, else null.
    void* GetPrimaryResource(CQuonSystem* system) override;

    float GetClipDistanceSquared() const { return clipDistanceSquared; }
    float GetShadowClipDistanceSquared() const { return shadowClipDistanceSquared; }
    /// Both scale-bias vectors (w = 0).
    void GetShadowClipScaleBias(float outMin[4], float outMax[4]) const;
    bool HasShadowClipScaleBias() const { return (modelDisplaysetFlags & kModelFlagShadowClipScaleBias) != 0; }
    /// Swap slot `swapSlot` (1-based) of draw part `part`: kSwapPartAbsent, 1 with the
    /// shader and parameter values, or 0 when the slot has no material object.
    std::uint32_t GetSwapDrawPart(std::uint32_t swapSlot, std::uint32_t part, RenderValue** outShader,
                                  RenderValue** outValue) const;
    /// The resource entry of fixed slot `k`, or null.
    CResourceHeader* FixedEntry(std::uint32_t k) const;

    // Set by the create.
    ModelRenderSet* renderSet = nullptr;
    CObjectRecord* texturesRecord = nullptr;
    CObjectRecord* realtimeRigScriptRecord = nullptr;
    CObjectRecord* automatonRigScriptRecord = nullptr;
    CObjectRecord* rigAnimationDataRecord = nullptr;
    CObjectRecord* fbIkLinkTreeRecord = nullptr;
    CObjectRecord* physEntityTreeRecord = nullptr;
    CObjectRecord* partsSetContainerRecord = nullptr;
    CObjectRecord* clothFunctionCurveRecord = nullptr;
    SSampledCurve** clothFunctionCurves = nullptr;
    std::uint32_t clothFunctionCurveCount = 0;
    float* clothParamSoftly = nullptr;
    float* clothParamVivid = nullptr;
    std::uint32_t clothParamCount = 0;
    std::uint32_t clothParamVividCount = 0;
    CObjectRecord* commonSwapShaderBindTableRecord = nullptr;
    CObjectRecord** partsSetRecords = nullptr;
    std::uint32_t partsSetRecordCount = 0;
    CObjectRecord* partsSetTypeContainerRecord = nullptr;
    CObjectRecord* motionSoundContainerRecord = nullptr;
    CObjectRecord** rtRigValidatorRecords = nullptr;
    std::uint32_t rigSlotCount = 0;
    SOccluderList* occluderList = nullptr;
    std::uint32_t* resourceSetMaterialPairs = nullptr;
    std::uint32_t resourceSetMaterialPairCount = 0;
    void** swapAndCollisionSlots = nullptr;
    std::uint32_t* collisionAttachedOids = nullptr;
    std::uint32_t* collisionPartsTypes = nullptr;
    CResourceHeader** resourceEntries = nullptr;  ///< S + R + C + 9, in create order
    std::uint32_t swapCount = 0;
    std::uint32_t rigBinaryCount = 0;
    std::uint32_t collisionCount = 0;
    std::uint32_t modelDisplaysetFlags = 0;
    float forceRegisterNormalZDistance = -1.0f;
    float registerNormalZDistanceBias = 0.0f;
    float clipDistanceSquared = -1.0f;
    float shadowClipDistanceSquared = -1.0f;
    float lodMidPartsDistance = -1.0f;
    float lodLowPartsDistance = -1.0f;
    float shadowClipScaleBiasMin[3] = {1.0f, 1.0f, 1.0f};
    float shadowClipScaleBiasMax[3] = {1.0f, 1.0f, 1.0f};
    std::uint32_t texturesHash = 0;
    std::uint32_t lowTexturesHash = 0;
    std::int32_t setupIndex = -1;
    float setupOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    jxgl::IMemoryAllocator* allocator = nullptr;  ///< the record mode's allocator

    // Set by the set-up.
    void* block = nullptr;
    DrawItem* drawItems = nullptr;
    SCollisionRecord* collisionRecords = nullptr;
    std::int32_t* collisionNodeIndices = nullptr;
    std::uint8_t* sdfBinding = nullptr;                 ///< 40 bytes
    CObjectRecord** materialShaderObjects = nullptr;    ///< M
    void** referencedResources = nullptr;               ///< R
    std::uint32_t* referencedBits = nullptr;
    CObjectRecord** swapShaderObjects = nullptr;        ///< S' x M
    RenderValue** swapParameterSets = nullptr;          ///< S' x N
    std::uint32_t* itemMaterialSlots = nullptr;         ///< N pairs
    std::uint16_t* swapTableSlots = nullptr;            ///< S, only when some table is missing
    std::uint32_t materialCount = 0;                    ///< M at the build
    std::uint32_t drawItemCount = 0;                    ///< N at the build
    std::uint32_t presentSwapCount = 0;                 ///< S'
    const std::uint32_t* partNameHashes = nullptr;      ///< P render-part name hashes, ascending
    const std::uint8_t* partBits = nullptr;             ///< P part bit numbers, parallel to the hashes
    std::uint32_t partCount = 0;                        ///< P (at most kMaxRenderParts)
    const void* partsGroupTable = nullptr;
    const void* materialGroupTable = nullptr;
    const void* oidTable = nullptr;
    const void* rbfData = nullptr;
    const void* g1iiData = nullptr;
    CResourceHeader* nodeNameEntry = nullptr;           ///< one reference
    const std::uint32_t* nodeNameTable = nullptr;       ///< {count, hashes...}
    CObjectRecord** nodeObjects = nullptr;              ///< per node, from the resource-set pairs
    std::uint32_t nodeObjectCount = 0;
    std::uint32_t* nodeGroupMap = nullptr;
    float fitOffset[3] = {};
    float fitRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float fitInverseScale[3] = {1.0f, 1.0f, 1.0f};
};

/// The Model type's create, destroy and set-up (the catalogue's Model row calls them).
bool CreateModelDisplayset(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                           const PropertyValueList* values);
void DestroyModelDisplayset(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system, CObjectRecord* record);
/// One set-up step of a Model displayset; true to advance.
bool RunModelDisplaysetStep(const SDisplaysetSetupCall& call, std::uint32_t step);

/// Gives back everything the instance holds (set-up results only when `setupComplete`).
void ReleaseModelDisplayset(ModelDisplaysetInstance* instance, CTaskContext* context, CQuonSystem* system,
                            bool setupComplete, CObjectRecord* record);
/// The occluder list of the values, or null (the three arrays absent, empty or unequal).
SOccluderList* BuildOccluderList(const PropertyValueList* values, jxgl::IMemoryAllocator* allocator);
/// Samples the curves of a function-curve object into the instance (nothing on failure).
void SampleClothFunctionCurves(ModelDisplaysetInstance* instance, CQuonSystem* system, CObjectRecord* curveObject);
/// Per node of the node name table, the value of the first parts-group entry listing it.
bool BuildNodeGroupMap(ModelDisplaysetInstance* instance, CQuonSystem* system, CObjectRecord* record);
/// Replaces each occluder's attachment hash by its node index (-1 when absent); false
/// without node data.
bool MapOccluderNodes(SOccluderList* list, const std::uint32_t* nodeNameTable);

} // namespace quon

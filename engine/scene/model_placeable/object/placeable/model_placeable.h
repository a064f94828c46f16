#pragma once
// CModelPlaceable: the scene object that places one drawable model in the world. It holds a
// world transform, the displayset object that owns the model resource, an optional physics
// scene, dope sheets, collision shapes and child objects, and the per-instance render
// settings (render-part selection, material scales, shadow and occlusion settings). Its
// type info (model_placeable_type_info.h) creates it from a property value list, sets it up
// in steps and destroys it; every model routine names the members below.
//
//   CObjectRecord* record = system->CreateObject(context, quon::impl_jxgl::GetModelPlaceableTypeInfo(), &values, 0);
//   auto* model = quon::impl_jxgl::CModelPlaceable::FromRecord(record);
//   quon::Vector4 position{0, 0, 0, 1};
//   model->GetWorldPosition(&position);
//
// Rotations are unit quaternions (x, y, z, w). "Record" members hold one reference and one
// user of the object they name, given back when the model is destroyed.

#include "engine/core/object/object_record.h"
#include "engine/scene/model_placeable/object/placeable/quiet_placeable.h"

#include <cstdint>

namespace jxgl {
class CCollisionShape;
class IMemoryAllocator;
} // namespace jxgl

namespace quon {

class CModelRecordList;
class CSrtModelAttachment;
class CTaskContext;
struct ModelPose;
struct ObjectList;
struct PropertyQueue;

namespace impl_jxgl {

class IModelGenerator;
struct SDisplayProxySetting;
struct SModelChildLinks;

/// Bits of `renderFlags`.
inline constexpr std::uint32_t kRenderFlagRigid = 0x1u;                ///< no unit-bone translations
inline constexpr std::uint32_t kRenderFlagPoseFromSource = 0x8u;       ///< pose taken by bone ids
inline constexpr std::uint32_t kRenderFlagSelectionShift = 8;          ///< bits 8-15: selection count
inline constexpr std::uint32_t kRenderFlagPulseChannels = 0x10000000u;
inline constexpr std::uint32_t kRenderFlagAttachedTimeScale = 0x20000000u;
/// Bits of `renderFlags` the pose binding sets.
inline constexpr std::uint32_t kRenderFlagUsesDisplaysetFlag0 = 0x1000000u;  ///< bit 24
inline constexpr std::uint32_t kRenderFlagLodDisplayset = 0x2000000u;        ///< bit 25
inline constexpr std::uint32_t kRenderFlagNotModelDisplayset = 0x4000000u;   ///< bit 26
inline constexpr std::uint32_t kRenderFlagDisplaysetFlag7 = 0x8000000u;      ///< bit 27

/// Bits of `stateFlags`.
inline constexpr std::uint32_t kStateFlagDestructionDisplayset = 0x1u;

/// Bytes of the per-step buffer made when UpdateStepFlag is not 0.
inline constexpr std::uint32_t kUpdateStepBufferSize = 288;

/// A child placeable attached to the model (the placeable's child list).
struct SModelChild {
    CObjectRecord* record;  ///< one reference and one user
    std::int32_t joint;     ///< the joint it follows, -1 for the model itself
};

/// The model placeable.
class CModelPlaceable : public CQuietPlaceable {
public:
    /// Every member at its initial value; the create applies the properties afterwards.
    CModelPlaceable();
    ~CModelPlaceable() override;
    CModelPlaceable(const CModelPlaceable&) = delete;
    CModelPlaceable& operator=(const CModelPlaceable&) = delete;

    /// The model of `record`, or null when it has no instance.
    static CModelPlaceable* FromRecord(const CObjectRecord* record) {
        return record != nullptr && record->instance != nullptr
                   ? static_cast<CModelPlaceable*>(static_cast<IPlaceable*>(record->instance))
                   : nullptr;
    }

    // --- the placeable interface ---
    /// Translate: adds `delta` to the world position.
    void AddWorldPosition(const Vector4& delta) override;
    /// Turns the world rotation by `rotation` (applied after the current one).
    void AddWorldRotation(const Quaternion& rotation) override;
    /// Ready once it has a pose (set-up done).
    bool IsReady() override { return pose != nullptr; }
    void SetWorldPosition(const Vector4& position) override;
    void SetWorldRotation(const Quaternion& rotation) override;
    void SetWorldScale(const Vector4& scale) override;
    /// The world getters place the members through the parent link when it follows the
    /// parent's root (node -1); otherwise they answer the members as stored.
    void GetWorldPosition(Vector4* out) override;
    void GetWorldRotation(Quaternion* out) override;
    void GetWorldScale(Vector4* out) override;
    /// The three world getters at once (position w 1, scale w 0).
    void GetWorldTransform(Vector4* position, Quaternion* rotation, Vector4* scale) {
        *position = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
        *rotation = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
        *scale = Vector4{1.0f, 1.0f, 1.0f, 0.0f};
        GetWorldPosition(position);
        GetWorldRotation(rotation);
        GetWorldScale(scale);
    }
    /// The members as stored (relative to the parent while linked).
    void GetLocalPosition(Vector4* out) override;
    void GetLocalRotation(Quaternion* out) override;
    void GetLocalScale(Vector4* out) override;
    /// The link's transform, or the identity without a link.
    void GetParentPosition(Vector4* out) override;
    void GetParentRotation(Quaternion* out) override;
    void GetParentScale(Vector4* out) override;
    /// SetParentMatrix: attachment -1 only; stores `objectId` and the parent transform in the
    /// link, making the link (node -1) on first use. False for any other attachment id.
    bool Attach(CQuonSystem* system, std::int32_t attachmentId, std::uint32_t objectId, const VectorSRT* parent,
                bool needReset) override;
    /// DetachFromParent: destroys the link; always true.
    bool Detach(CQuonSystem* system, std::uint32_t, std::uint32_t) override;
    /// The box of the pose's joints from node `firstNode`'s joint on, in joint 1's space
    /// (BoneSpaceBounds); false without a pose of at least two joints.
    bool GetBoneSpaceBounds(CQuonSystem* system, std::int32_t firstNode, Vector4* min, Vector4* max) override;
    /// The displayset's local box scaled by the world scale, never thinner than the bounds
    /// epsilon; false without a displayset instance or box.
    bool GetLocalBounds(CQuonSystem* system, Vector4* min, Vector4* max) override;
    /// Node -1: the base box widened to the epsilon where flat; node < -1: the model's box;
    /// a node of the skeleton: the base box, false for a node the skeleton lacks.
    bool GetWorldBounds(CQuonSystem* system, Vector4* min, Vector4* max, std::int32_t node) override;
    /// GetNodeWorldTransform: node -1 the model, else a node of the pose.
    bool GetNodeSRT(std::int32_t node, PlaceableSRT* out, std::uint32_t word) override;
    /// Rigid models test the plain world box, others the animated box.
    bool IsHitRay(CQuonSystem* system, Vector4* hitPoint, std::uint32_t word, const jxgl::Ray& ray,
                  std::uint32_t flags, const Vector4* scale) override;
    /// TouchesFrustum, with the same choice of box.
    bool IsInFrustum(CQuonSystem* system, const jxgl::Frustum& frustum) override;
    bool IsScaleEnabled() override { return true; }
    /// AttachSpawnedChild: attaches by the child's kind (see AttachObject).
    bool AttachSpawnedChild(CQuonSystem* system, CObjectRecord* child, std::int32_t key) override;
    /// DetachSpawnedChild: clears slot `key` of the list the kind selects, giving its
    /// reference back.
    void DetachSpawnedChild(CQuonSystem* system, std::uint32_t kindHash, std::int32_t key) override;
    /// FindSpawnedChild: the attached object of that kind at `key`.
    CObjectRecord* FindSpawnedChild(CQuonSystem* system, std::uint32_t kindHash, std::int32_t key) override;
    /// SetPartVisible through the displayset's render-parts table.
    void SetPartVisible(CQuonSystem* system, std::uint32_t partHash, bool visible) override;

    // --- the model's own operations (slots 130-137, after the placeable interface) ---
    /// 130: replaces the link's node (-1), value and parent transform; false without a link or
    /// for an attachment id other than -1.
    virtual bool SetAttachmentMatrix(std::int32_t attachmentId, std::uint32_t value, const VectorSRT& parent);
    /// 131: pushes the world transform (flags bit 0 position, 1 rotation, 2 scale) to the
    /// additional models and moves the bounding box shapes with the model.
    virtual void PropagateTransform(CQuonSystem* system, std::uint32_t flags);
    /// 132: adds `record` to the indexed lists by its kind (see model_attachments.h).
    virtual bool AttachObjectToNamedList(CQuonSystem* system, CObjectRecord* record, std::int32_t key);
    /// 133: an indexed attachment of kind `typeHash` went away from slot `index`.
    virtual void OnAttachedObjectRemovedA(CTaskContext* context, CQuonSystem* system, std::uint32_t index,
                                          std::uint32_t typeHash);
    /// 134: the indexed attachment of kind `typeHash` at `index`, or null.
    virtual CObjectRecord* GetIndexedAttachment(std::uint32_t index, std::uint32_t typeHash);
    /// 135: hands `argument` to every generator (its Notify).
    virtual void ForEachGenerator(void* argument);
    /// 136: the model's own per-view pose hooks for the views of `viewMask`; none yet.
    virtual void ApplyModelViewHooks(CQuonSystem* system, const void* viewSet, std::uint32_t viewMask);
    /// 137: hands `setting` to the destruction displayset when the model has one (stateFlags
    /// bit 0); false otherwise.
    virtual bool ForwardDestructionSettings(CQuonSystem* system, const SDisplayProxySetting& setting);

    // --- children (the placeable's child list) ---
    /// Attaches `child` (one reference of its own) to follow `joint` (-1: the model); false
    /// when memory is short.
    bool AttachChild(CObjectRecord* child, std::int32_t joint);
    /// Children attached.
    std::uint32_t GetChildCount() const { return m_childCount; }
    /// Child `index`, null past the end.
    const SModelChild* GetChild(std::uint32_t index) const {
        return index < m_childCount ? &m_children[index] : nullptr;
    }
    /// Makes child `index` follow `joint`.
    void SetChildJoint(std::uint32_t index, std::int32_t joint) {
        if (index < m_childCount) m_children[index].joint = joint;
    }
    /// Gives every child back and frees the list (the destroy path).
    void ReleaseChildren(CTaskContext* context, CQuonSystem* system);

    // --- members (names shared by every model routine) ---
    float worldPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float worldRotation[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    float worldScale[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    std::uint32_t renderFlags = 0;
    std::uint32_t dynamicFlag = 0;
    std::uint64_t partMask[4] = {~0ull, ~0ull, ~0ull, ~0ull};
    std::uint64_t attachedDrawMask = ~0ull;
    std::uint32_t groupMask = 0;
    std::uint32_t subShadowMapTargetId = 0;
    std::uint32_t behaviorHash = 0;
    std::uint32_t animationParamsHash = 0;
    std::uint32_t lodDrawMask = 0;
    std::uint32_t serialNumber = 0;
    std::uint32_t voiceHandle = 0;
    std::uint16_t staticDopeSheetCount[2] = {0, 0};
    float partsSet = -1.0f;
    std::uint32_t treeWindHash = 0;
    std::uint32_t simpleAnimationParamHash = 0;
    std::uint32_t attachedDrawCount = 0;
    float fadePerView[16] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                             1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t boundingCollisionShapeType = 0;
    std::uint32_t boundingCollisionGroupId = 1;
    std::uint32_t boundingCollisionIgnoreGroupId = 0;
    std::uint32_t collisionShapeCount = 0;
    std::uint32_t noEntryZoneDetectionAlgorithmType = 0;
    std::uint32_t generatorCount = 0;
    std::uint32_t shadowCastFlag = 0;
    std::int32_t expressionAnimationFrame = -1;
    std::uint32_t additionalRegisteredCount = 0;
    std::uint32_t additionalModelCount = 0;
    std::uint32_t childObjectCount = 0;
    std::int32_t materialOverride = -1;
    std::int32_t materialOverrideArgs[2] = {0, 0};
    float materialScaleDiffuseAndAmbient[3] = {1.0f, 1.0f, 1.0f};
    float materialScaleSpecular[3] = {1.0f, 1.0f, 1.0f};
    float materialScaleTransparency = 1.0f;
    jxgl::IMemoryAllocator* allocator = nullptr;
    CObjectRecord* displaysetRecord = nullptr;
    ModelPose* pose = nullptr;
    CModelRecordList* physicsEntityList = nullptr;
    ObjectList* attachedObjects = nullptr;
    ObjectList* indexedAttachments = nullptr;
    ObjectList* animationObjects = nullptr;
    ObjectList* indexedHandles = nullptr;
    CObjectRecord* activeMotion = nullptr;
    ObjectList* motionObjects = nullptr;
    ObjectList* retiredAttachedObjects = nullptr;
    ObjectList* lingeringEffects = nullptr;
    CObjectRecord* auxRecord = nullptr;
    std::uint32_t* staticDopeSheetHashes = nullptr;   ///< room for twice the count
    CObjectRecord** staticDopeSheets = nullptr;       ///< room for twice the count
    std::uint32_t* selectRenderParts = nullptr;
    CSrtModelAttachment* parentLink = nullptr;
    PropertyQueue* propertyQueue = nullptr;
    std::uint32_t* unitBoneTranslations = nullptr;    ///< {n, words...}: bone i is bit i % 32 of word i / 32
    CObjectRecord* forcePartsSetRecord = nullptr;
    CObjectRecord* treeWindRecord = nullptr;
    CModelPlaceable** attachedDraws = nullptr;        ///< room for the AppendDisplayset count
    ModelPose* poseAlt = nullptr;
    jxgl::CCollisionShape** collisionShapes = nullptr;
    void* physicsBody = nullptr;
    void* collisionOwner = nullptr;
    CObjectRecord* expressionAnimationRecord = nullptr;
    void* textureOverrides = nullptr;
    std::uint32_t* materialReplacement = nullptr;
    CObjectRecord** additionalRegisteredObjects = nullptr;
    CObjectRecord** additionalModels = nullptr;
    std::uint32_t* additionalModelEntryHashes = nullptr;
    void* rigBuffers = nullptr;
    std::uint32_t* childObjectIds = nullptr;
    void* locationRecords = nullptr;
    CObjectRecord* modelPropertyAnimationRecord = nullptr;
    CObjectRecord* collisionVisualizerRecord = nullptr;
    CObjectRecord* visibilitySetRecord = nullptr;
    IModelGenerator** generators = nullptr;   ///< `generatorCount` entries, null entries allowed
    void** sceneJoints = nullptr;
    CObjectRecord* physicsSceneRecord = nullptr;
    CObjectRecord* resourcePhysicsRecord = nullptr;
    CObjectRecord* destructionDisplaysetRecord = nullptr;
    void* proxyDrawData = nullptr;
    void* physicsObject = nullptr;
    std::uint32_t stateFlags = 0;
    std::uint32_t sceneJointCount = 0;
    float windPhase = 0.0f;
    float windScale = 1.0f;
    float windAngleB = 1e20f;
    float windAngleA = 0.0f;
    std::uint32_t windFlags = 0xFFFF;
    std::uint32_t textureOverrideCount = 0;
    std::uint32_t materialReplacementPairCount = 0;
    std::uint32_t materialRegisterType = 0;
    std::uint32_t updateStepFlag = 0;
    float lodIndex = 0.0f;
    std::int32_t materialTable = 0;
    std::uint8_t* updateStepBuffer = nullptr;
    float lodScale = 1.0f;
    std::uint32_t viewMasks[3] = {~0u, ~0u, ~0u};
    std::int32_t previewVisibilitySet = -1;
    std::uint32_t previewVisibilityFlags = 0;
    std::int32_t viewDetail = -1;
    std::uint64_t reservedWord = 0;
    std::uint32_t objectOcclusionType = 0;
    std::uint32_t objectOcclusionAutoGenType = 0;
    void* occlusionBoneMap = nullptr;
    void* scratchBuffers[2] = {nullptr, nullptr};
    SModelChildLinks* childLinks = nullptr;   ///< key list, active keys and linked children
    std::uint32_t scratchBufferSize = 0;

    /// Counts of the arrays above that the destroy path needs (what the create sized them by).
    std::uint32_t selectRenderPartCount = 0;
    std::uint32_t attachedDrawCapacity = 0;
    std::uint32_t materialReplacementCount = 0;  ///< values in `materialReplacement`
    std::uint32_t childObjectIdCapacity = 0;
    /// Whether additional registered entry i is a clone the model owns (else a plain pointer).
    std::uint8_t* additionalRegisteredOwned = nullptr;

    /// The object names the create resolved, kept so a clone names the same objects.
    struct SNames {
        std::uint32_t displayset = 0;
        std::uint32_t forcePartsSet = 0;
        std::uint32_t destructionDisplayset = 0;
        std::uint32_t expressionAnimation = 0;
        std::uint32_t resourcePhysics = 0;
        std::uint32_t modelPropertyAnimation = 0;
        std::uint32_t collisionVisualizer = 0;
        std::uint32_t physicsScene = 0;
        std::uint32_t* attachedDraws = nullptr;          ///< per attached draw model
        std::uint32_t* additionalRegistered = nullptr;   ///< per entry, as given
        std::uint32_t* children = nullptr;               ///< per child attached at creation
        std::uint32_t* additionalModelResources = nullptr;  ///< per additional model
    } names;

private:
    /// The parent link when it follows the parent's root, else null.
    const CSrtModelAttachment* RootLink() const;

    SModelChild* m_children = nullptr;
    std::uint32_t m_childCount = 0;
    std::uint32_t m_childCapacity = 0;
};

/// The model of `record` when it is a model placeable (type hash 0xC4B9B28D) with an
/// instance, else null.
CModelPlaceable* AsModelPlaceable(const CObjectRecord* record);

/// The next value of the process-wide creation counter shared by models and effect placeables.
std::uint32_t NextPlaceableSerialNumber();

} // namespace impl_jxgl
} // namespace quon

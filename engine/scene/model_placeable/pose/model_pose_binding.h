#pragma once
// Building a model's pose block once its displayset is ready: the sizes of its simulation
// sections from the model data's counts, the block itself with the skeleton's joints copied
// and evaluated once, the sections' starting states, and `lodDrawMask`. Also the pose
// evaluation of the world buffers, single-bone queries and the bone matrix palette.
//
//   if (!quon::impl_jxgl::BindModelAttachments(model, system, context, record)) fail();
//   quon::impl_jxgl::EvaluatePose(model->pose, true, true);
//   quon::impl_jxgl::GetBoneMatrices(model->pose, 0, 99, matrices);
//
// Sizes are computed in 64 bits; a block that would pass 32 bits is refused. A skeleton with a
// negative joint count, or a joint whose parent index is not below its own, is refused at
// binding, so the evaluation walks never leave the joint arrays.

#include "engine/scene/model_placeable/object/placeable/model_bounds.h"
#include "engine/scene/model_placeable/object/placeable/model_pose.h"

#include <cstdint>

namespace jxgl {
class CCollisionShape;
class CModelData;
struct S_FLOAT_MATRIX44;
} // namespace jxgl

namespace quon {

class CQuonSystem;
class CTaskContext;
class ModelDisplaysetInstance;
struct ModelRenderSet;
struct CObjectRecord;

namespace impl_jxgl {

class CModelPlaceable;

/// Swing-set section bytes before its per-swing records.
inline constexpr std::uint64_t kSwingSetBaseSize = 11024;

/// The counts the section sizes depend on.
struct SPoseSectionCounts {
    std::uint32_t clothNuno1 = 0, clothNuno2 = 0, clothNunv1 = 0, clothNuns1 = 0;
    std::uint32_t clothNuno3 = 0, clothNuno4 = 0, clothNuno5 = 0, collisionBlobs = 0;
    bool hasHair = false;
    bool hasSoftBodyList = false;    ///< the soft-body holder with its type-1 list
    bool hasClothNuno3 = false, hasClothNuno4 = false, hasSoftBody = false, hasCollisionGroups = false;
    std::uint64_t collisionShapeTotal = 0;  ///< shapes of every collision group
};

/// The counts of a model resource (absent lists count 0).
SPoseSectionCounts GetPoseSectionCounts(const jxgl::CModelData& data);
/// Bytes of the dynamics context section (0: none).
std::uint64_t DynamicsContextSize(const SPoseSectionCounts& c);
/// Bytes of the soft-body section for `jointCount` joints (0: none).
std::uint64_t SoftBodyBindingSize(const SPoseSectionCounts& c, std::uint32_t jointCount);
/// Bytes of the character collision section (0: none).
std::uint64_t CharacterCollisionSize(const SPoseSectionCounts& c);


/// Binds the model's pose and attachments (set-up step 0, or step 1 for an appended model);
/// false when the pose cannot be made or the skeleton is refused. A level-of-detail group
/// binds through its first level (`renderFlags` bit 25) and marks in `lodDrawMask` bit k each
/// further level k whose data carries simulation (dynamics, swing data at resource position 6,
/// soft bodies or character collision). The pose is bound to the displayset's LinkTree.
bool BindModelAttachments(CModelPlaceable* model, CQuonSystem* system, CTaskContext* context, CObjectRecord* record);

/// The part of the binding that reads the model data: the pose block with its sections when
/// the model needs a pose or the data carries simulation (`swing`: the displayset's swing data
/// is loaded, with `swingCount` swings), evaluated once, its dynamics context built with every
/// chain switched on or off by its usage (softness and vividness from `instance`'s cloth
/// parameters when given) and stepped once by 0, lent to the appended models; `lodDrawMask`
/// bit 0 when a simulation section was made. False when the pose cannot be made or the
/// dynamics build fails (no pose then).
bool BindModelPose(CModelPlaceable* model, const jxgl::CModelData& data, bool swing, std::uint32_t swingCount = 0,
                   const ModelDisplaysetInstance* instance = nullptr);
/// Binds the pose's animation to the LinkTree the model's displayset names; true when the pose
/// is bound (now or before), false without a pose, a Model displayset or a LinkTree with links.
bool BindPoseAnimation(CModelPlaceable* model, CQuonSystem* system);
/// The joints of the first skeleton of `data` (0 for none or a negative count).
std::uint32_t JointCountOf(const jxgl::CModelData& data);
/// Whether a level of a level-of-detail group carries simulation (see BindModelAttachments).
bool LodLevelCarriesSimulation(CObjectRecord* level, CQuonSystem* system);
/// Bytes of a swing set section for `swingCount` swings.
inline std::uint64_t SwingSetSize(std::uint32_t swingCount) { return kSwingSetBaseSize + 480ull * swingCount; }

/// The holder of a model's no-entry-zone shape (its `collisionOwner`).
struct SNoEntryZone {
    static constexpr std::uint32_t kUserValue = 0x7FFFFFFFu;
    jxgl::CCollisionShape* shape = nullptr;  ///< one reference
    std::uint32_t userValue = kUserValue;
    std::uint32_t reserved = 0;
};
static_assert(sizeof(SNoEntryZone) == 16, "a 16-byte holder");
/// With NoEntryZoneDetectionAlgorithmType 1 and no zone yet: a vertical cylinder around the
/// model's world box (centre the box centre, radius and half height half the box's widest
/// extent) held in a new `collisionOwner`. False when it cannot be made.
bool MakeNoEntryZone(CModelPlaceable* model, CQuonSystem* system);
/// Gives the no-entry-zone shape and its holder back (the destroy path).
void ReleaseNoEntryZone(CModelPlaceable* model);
/// Replaces the pose's copies of the collision shapes: 128 bytes per shape of every group
/// whose value is above 2 ({group value, 12 bytes, the 112-byte shape}); false when memory
/// is short (no copies then).
bool CopyCollisionShapes(ModelPose* pose, const jxgl::CModelData& data);

/// Builds a pose block for `jointCount` joints copied from `joints` (48-byte records whose
/// scale w holds the parent index as an int32) with `sectionBytes` of zeroed sections behind;
/// null when the skeleton is refused or memory is short. For tests and benchmarks as for
/// the binding.
ModelPose* CreateModelPose(jxgl::IMemoryAllocator* allocator, const void* joints, std::int32_t jointCount,
                           std::uint64_t sectionBytes);
/// Points the pose's animation view (pose->animation) at the model's skeleton, read from
/// the pose's 16-bit skeleton table with its reference joints as the bind pose, and at the
/// owning model, so players and kernels map channels onto the model's joints. Without a
/// skeleton table the view keeps no skeleton (the kernels then write nothing).
void BindAnimationPose(ModelPose* pose);
/// Frees a block made by CreateModelPose.
void DestroyModelPose(ModelPose* pose);

/// Composes the joints' local records with their parents' world records (or the root) into the
/// buffer not current, then makes that buffer current. `useCount`: every joint; else only the
/// skeleton's leading ((flags >> 1) & 0x7FFF) + 1 joints (all without a skeleton header).
/// `useRoot`: the owning model's world transform is the root; else the identity.
void EvaluatePose(ModelPose* pose, bool useCount, bool useRoot);
/// The world record of `bone` composed from its ancestors' current local records (at most
/// kMaxBoneAncestors); bones flagged in the owner's unit-bone list keep their reference
/// translation. False for a bone outside the pose.
bool ComputeBoneWorld(const ModelPose* pose, std::int32_t bone, VectorSRT* out);
/// Writes the 4x4 matrix of each bone from `first` to min(`last`, count - 1) from the current
/// world buffer; answers the number written.
std::uint32_t GetBoneMatrices(const ModelPose* pose, std::int32_t first, std::int32_t last, jxgl::S_FLOAT_MATRIX44* out);

} // namespace impl_jxgl
} // namespace quon

#pragma once
// Small model operations for script and game code: spawning an effect placeable at a place
// (waiting a bounded time for its set-up), copying the bones two skeletons share from another
// pose, the rotation of a basis, motion objects handed to the model, and the generator that
// follows a node.
//
//   CObjectRecord* effect = quon::impl_jxgl::SpawnEffect(model, system, context, effectHash, position, rotation, scale);
//   std::int32_t first = quon::impl_jxgl::CopyPoseBones(model->pose, source->pose);

#include "engine/scene/placeable/vector_srt.h"

#include <cstdint>

namespace jxgl {
class CCollisionShape;
struct S_FLOAT_MATRIX44;
}

namespace quon {
class CQuonSystem;
class CTaskContext;
struct CObjectRecord;
struct ModelPose;

namespace impl_jxgl {
class CModelPlaceable;

/// Set-up turns SpawnEffect waits at most: the first kSpawnEffectYieldTurns give up the time
/// slice (or help the scheduler), the rest sleep a millisecond each (plain threads).
inline constexpr std::uint32_t kSpawnEffectYieldTurns = 4096;
inline constexpr std::uint32_t kSpawnEffectSetupTurns = kSpawnEffectYieldTurns + 5000;

/// Creates an effect placeable (the system's Effect::WorldPQ type) showing the effect
/// displayset `displaysetHash` at the place given and runs its set-up until it is ready; on
/// a task the wait helps the scheduler. The record (one reference) or null when the type is
/// missing, the create fails or the set-up does not end within kSpawnEffectSetupTurns.
CObjectRecord* SpawnEffect(CModelPlaceable* model, CQuonSystem* system, CTaskContext* context,
                           std::uint32_t displaysetHash, const Vector4& position, const Quaternion& rotation,
                           const Vector4& scale);
/// Copies the local record of every node both skeletons have from `source` into `target`
/// (the target keeps its parent indices); the source joint of the first node copied, or -1.
std::int32_t CopyPoseBones(ModelPose* target, const ModelPose* source);
/// The unit rotation of a matrix's three axis rows (each normalised first).
Quaternion RotationFromBasis(const jxgl::S_FLOAT_MATRIX44& matrix);
/// Hands a motion object (with the caller's reference) to the model: a record with an
/// instance joins `motionObjects`, which keeps the reference (an ActiveHandles container is
/// told OnAttached first, and OnDetached when it cannot join). False, with the reference
/// given back, for a record without an instance or when it cannot join.
bool AddMotionObject(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system, CObjectRecord* record);
/// Every entry of the pose's second attachment table takes `value` as its tag; nothing without
/// a pose or that table.
void SetAttachmentTag(CModelPlaceable* model, std::uint32_t value);
/// Hands `argument` to the generator following `node`; false when none does.
bool FindGeneratorByNode(CModelPlaceable* model, const void* node, void* argument);

/// A collision shape that follows a bone: the bone, the shape kind (2 box, 5 capsule,
/// 6 sphere, 8 cylinder), its matrix in the bone's space (rows x, y, z axes, then the
/// translation), its half extents (box) and its two sizes (radius, length).
struct SBoneShapeDescription {
    std::int32_t bone = -1;
    std::uint32_t kind = 0;
    float localMatrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float halfExtents[3] = {0.0f, 0.0f, 0.0f};
    float size[2] = {0.0f, 0.0f};
};
/// What owns a bone shape.
struct SBoneShapeOwner {
    static constexpr std::uint32_t kShapeBuilt = 0x2u;
    std::uint32_t flags = 0;
};
/// Marks `owner` built and makes the shape of `description` at its bone's current world
/// matrix (the identity for a bone outside `pose`) times its local matrix, axes normalised;
/// the shape (one reference, owned by `owner`) or null for another kind or without a
/// collision system. Capsules and cylinders lie along the matrix's y axis, `length` long.
jxgl::CCollisionShape* CreateBoneCollisionShape(SBoneShapeOwner* owner, const SBoneShapeDescription& description,
                                                const ModelPose* pose);

} // namespace impl_jxgl
} // namespace quon

#pragma once
// A model's soft-body binding: the section of its pose block that ties a soft-body manager
// (one entity per soft-body mesh of the model data) to the model's joints. Binding computes
// the skeleton's model-space matrices once and the current joints' matrices; each substep of
// the pose's step hands them to the manager, honours a reset request once, solves and writes
// the simulated bones back.
//
//   BindSoftBodies(binding, data, pose, allocator, sectionBytes);
//   StepSoftBodies(binding, nullptr, 1.0f / 60.0f, pose, true);
//   ReleaseSoftBodyBinding(binding);
//
// Section layout: a 96-byte header, the joint bitmap ((joints + 31) / 32 words), and at the
// section's end the current joint matrices followed by the bind matrices (64 bytes each).

#include "engine/physics/cloth/soft_body_manager.h"

#include <cstdint>

namespace jxgl {
class CModelData;
class IMemoryAllocator;
struct S_FLOAT_MATRIX44;
struct SkeletonHeader;
} // namespace jxgl

namespace quon {

class CTaskContext;
struct ModelPose;

namespace impl_jxgl {

/// Bits of SoftBodyBinding::softBodyFlags.
inline constexpr std::uint32_t kSoftBodyReset = 0x1u;
inline constexpr std::uint32_t kSoftBodyOnePass = 0x2u;
inline constexpr std::uint32_t kSoftBodyEnabled = 0x4u;

/// The header of the soft-body section (96 bytes).
struct SoftBodyBinding {
    jxgl::CSoftBodyManager* manager = nullptr;
    ModelPose* pose = nullptr;
    jxgl::IMemoryAllocator* allocator = nullptr;
    jxgl::S_FLOAT_MATRIX44* jointMatrices = nullptr;
    jxgl::S_FLOAT_MATRIX44* bindMatrices = nullptr;
    std::uint32_t softBodyFlags = 0;
    std::uint32_t jointCount = 0;
    std::uint32_t minJoint = 0xFFFFFFFFu;
    std::uint32_t maxJoint = 0;
    std::uint64_t reserved[5] = {};

    std::uint32_t* Bitmap() { return reinterpret_cast<std::uint32_t*>(this + 1); }
};
static_assert(sizeof(SoftBodyBinding) == 96, "the soft-body header is 96 bytes");

/// Binds the model data's soft bodies (false when the section cannot hold the layout, the data
/// has no soft-body meshes or the manager cannot be made): every entity at a 1/60 step, the
/// joints the manager drives marked, bind and joint matrices computed and handed over with a
/// reset, the binding enabled.
bool BindSoftBodies(SoftBodyBinding* binding, const jxgl::CModelData& data, ModelPose* pose,
                    jxgl::IMemoryAllocator* allocator, std::uint64_t sectionBytes);
/// One substep (only while enabled): entities take `step`, the first substep rebuilds the
/// marked joints' matrices, a pending reset goes with the matrices once, the bodies solve and
/// the bones are written back.
void StepSoftBodies(SoftBodyBinding* binding, CTaskContext* task, float step, ModelPose* pose, bool firstSubstep);
/// Asks the next step to restart the bodies.
void RequestSoftBodyReset(SoftBodyBinding* binding);
/// When a skeleton is bound: the binding is enabled again unless a joint it marks is not in the
/// skeleton's index table. Answers whether it is enabled.
bool ValidateSoftBodiesForSkeleton(SoftBodyBinding* binding, const jxgl::SkeletonHeader* skeleton);
/// Destroys the manager and forgets the matrices.
void ReleaseSoftBodyBinding(SoftBodyBinding* binding);

} // namespace impl_jxgl
} // namespace quon

#pragma once
// jxgl::CPose: the joint transforms of one skeleton, kept in two spaces at once. Each joint
// has a local transform (relative to its parent joint) and a global one (relative to the
// skeleton's root space); writers fill whichever space they work in and the pose converts
// to the other lazily, joint by joint, through one dirty flag per joint and space.
//
//   jxgl::CPose* pose = jxgl::CPose::Create(jointCount, allocator);   // count 1
//   pose->SetTransforms(locals, parents, false);                       // globals now dirty
//   const jxgl::JointTransform* hand = pose->GetJointGlobal(12);       // chain to the root
//   pose->Release();                                                   // frees at 0
//
// Parent indices always lie below the joint's own index (skeletons list parents before
// children); the pose refuses parent lists that break this, so every walk toward the root
// ends. Joint 0 is the root; its parent entry is not used.
//
// A pose is not locked: one thread (or one scheduler task) owns it while it reads and
// writes it.

#include "engine/core/pose/joint_transform.h"
#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}
namespace quon {
class CQuonSystem;
class CTaskContext;
}

namespace jxgl {

struct SSkeletonSource;

/// Requester number of every allocation a pose makes.
inline constexpr uint32_t kPoseRequester = 18;
/// Bytes of joint state per joint: two transforms, two dirty flags and a parent index.
inline constexpr uint64_t kPoseBytesPerJoint = 108;

/// The joint transforms of one skeleton in local and global space (see the file comment).
class CPose final : public CResource {
public:
    /// A pose of `jointCount` joints (at least 1) from `allocator`, or from the core
    /// services' allocator when null; null when there is neither, the count is below 1 or an
    /// allocation fails. The object and its joint block are two allocations (requester 18);
    /// the block is 16-byte aligned. The new pose holds one reference; its transforms are
    /// zero, its flags clear and every joint's parent is the root.
    static CPose* Create(int32_t jointCount, IMemoryAllocator* allocator = nullptr);

    /// Frees the joint block; the object's own memory is freed by OnFinalRelease.
    ~CPose() override;
    /// Destroys the pose and gives its memory back to its allocator.
    void OnFinalRelease() override;

    /// Number of joints.
    int32_t GetJointCount() const { return m_jointCount; }
    /// The allocator that owns the pose.
    IMemoryAllocator* GetAllocator() const { return m_allocator; }

    /// Recomputes the global transform of `joint` from its local one when its global-dirty
    /// flag is set (the parent chain first), then clears the flag. Joints outside the pose
    /// are ignored.
    void UpdateJointGlobal(int32_t joint);
    /// UpdateJointGlobal, then the joint's global transform; null outside the pose.
    const JointTransform* GetJointGlobal(int32_t joint);
    /// Recomputes the local transform of `joint` from its global one (and its parent's,
    /// brought up to date) when its local-dirty flag is set, then clears the flag.
    void UpdateJointLocal(int32_t joint);
    /// UpdateJointLocal, then the joint's local transform; null outside the pose.
    const JointTransform* GetJointLocal(int32_t joint);

    /// Writes the joint's local transform: its local-dirty flag is cleared and the global-dirty
    /// flags of the joint and every joint below it are set. Joints below whose locals were
    /// stale are brought up to date first, so no joint is left with both spaces stale.
    /// Joints outside the pose are ignored.
    void SetJointLocal(int32_t joint, const JointTransform& transform);
    /// Writes the joint's global transform: its global-dirty flag is cleared, its local-dirty
    /// flag set and the global-dirty flags of every joint below it set (their stale locals
    /// brought up to date first, as above).
    void SetJointGlobal(int32_t joint, const JointTransform& transform);
    /// Brings the joint's global transform up to date and writes it back with `rotation`
    /// (normalised when at least 1.1920929e-05 long, else stored as given), keeping position
    /// and scale.
    void SetJointGlobalRotation(int32_t joint, const S_FLOAT_VECTOR4& rotation);

    /// Copies joint-count transforms into the global array (`global`) or the local one and
    /// marks the other space dirty for every joint (joint 0's local flag stays clear). When
    /// `parents` is given it replaces the parent list. False, and nothing changed, when a
    /// parent of a joint other than the root is not below the joint's index or negative.
    bool SetTransforms(const JointTransform* source, const int32_t* parents, bool global);
    /// Copies every transform, flag and parent of a pose of the same joint count; false
    /// (nothing changed) for another count.
    bool CopyFrom(const CPose& other);

    /// The joint arrays, joint-count entries each. Writers of transforms mark the other
    /// space dirty themselves.
    JointTransform* GlobalTransforms() { return m_globals; }
    JointTransform* LocalTransforms() { return m_locals; }
    uint32_t* GlobalDirtyFlags() { return m_globalDirty; }
    uint32_t* LocalDirtyFlags() { return m_localDirty; }
    /// The parent list; changed only through SetTransforms, CopyFrom or SetPoseFromSkeleton.
    const int32_t* ParentIndices() const { return m_parents; }

    /// Whether `parents` (count entries) is a list a pose accepts: 0 <= parent < joint for
    /// every joint but the root.
    static bool IsValidParentList(const int32_t* parents, int32_t count);

private:
    friend bool SetPoseFromSkeleton(quon::CTaskContext*, quon::CQuonSystem*, const SSkeletonSource&, CPose*);
    CPose() = default;
    // Before the joints below `joint` lose their globals: recompute their stale locals.
    void SettleLocalsBelow(int32_t joint);
    // Sets the global-dirty flag of every joint below `joint`.
    void MarkGlobalsBelow(int32_t joint);
    // Whether `ancestor` lies on the parent chain of joint k.
    bool IsBelow(int32_t k, int32_t ancestor) const;

    IMemoryAllocator* m_allocator = nullptr;
    int32_t m_jointCount = 0;
    JointTransform* m_globals = nullptr;
    JointTransform* m_locals = nullptr;
    uint32_t* m_globalDirty = nullptr;
    uint32_t* m_localDirty = nullptr;
    int32_t* m_parents = nullptr;
};

/// A skeleton description as the pose loader reads it. The header's signed 16-bit value at
/// byte 4 is the joint count; `joints` holds one 48-byte record per joint whose 32-bit word
/// at byte 12 is the parent index; `bindTransforms` holds one 48-byte bind transform per
/// joint: scale (x, y, z, pad), rotation quaternion (x, y, z, w), position (x, y, z, pad).
struct SSkeletonSource {
    const void* header = nullptr;
    const void* joints = nullptr;
    const void* bindTransforms = nullptr;
};

/// Loads the pose's local transforms (bind pose, position w 0, scale w 1) and parent list
/// from `skeleton`; every global-dirty flag becomes 1, every local-dirty flag 0. Scratch of
/// more than 16384 bytes comes from the system's second allocator (requester 12393). False,
/// and the pose unchanged, when the skeleton's joint count differs from the pose's, a parent
/// index is out of order, or scratch memory cannot be had. `context` is not used.
bool SetPoseFromSkeleton(quon::CTaskContext* context, quon::CQuonSystem* system, const SSkeletonSource& skeleton,
                         CPose* pose);

} // namespace jxgl

#pragma once
// The IK joints: how a link of a full-body IK link tree hangs from its parent link. A hinge
// has one rotational degree of freedom (DOF), a universal joint two, a ball joint three (with a
// swing cone and twist limits) and the free joint of the root link three translational and three
// rotational. A joint turns DOF velocities into the link's velocities, snaps the pose back onto
// its constraint and reports how far its angles lie from their limits.
//
//   jxgl::CFbIkJoint* knee = jxgl::CreateFbIkJoint(desc, childGlobal, parentGlobal);
//   if (knee->EvaluateLimits(childRotation, parentRotation, gain, dt)) knee->ReadLimitOutputs(values, flags);
//   jxgl::DestroyFbIkJoint(knee);
//
// Frames: P = parent rotation × base orientation is the joint frame on the parent, C = child
// rotation × joint orientation the one on the child; R = conj(P) × C is the joint's rotation.

#include "engine/core/base/float_vector4.h"

#include <cstddef>
#include <cstdint>

namespace jxgl {

/// Joint kinds.
enum FbIkJointKind : int32_t { kFbIkHinge = 0, kFbIkBall = 1, kFbIkUniversal = 2, kFbIkFree = 3 };

/// A joint's description.
struct FbIkJointDesc {
    int32_t kind = kFbIkHinge;
    int32_t linkIndex = 0;
    S_FLOAT_VECTOR4 position{0, 0, 0, 0};
    S_FLOAT_VECTOR4 baseOrientation{0, 0, 0, 1};
    S_FLOAT_VECTOR4 jointOrientation{0, 0, 0, 1};
    float dofWeight = 1.0f;
    uint8_t modelSpace = 0;
    float hinge[2] = {0, 0};          ///< minimum, maximum
    float universal[4] = {0, 0, 0, 0};  ///< base min, base max, child min, child max
    float swing[4] = {0, 0, 0, 0};    ///< +z, −z, −y, +y
    float minTwist[5] = {0, 0, 0, 0, 0};
    float maxTwist[5] = {0, 0, 0, 0, 0};
    uint8_t interpolateTwist = 0;
};

/// A global transform as the joints read it: position and rotation.
struct FbIkGlobal {
    S_FLOAT_VECTOR4 position;
    S_FLOAT_VECTOR4 rotation;
};

/// One IK joint.
class CFbIkJoint {
public:
    virtual ~CFbIkJoint() = default;
    /// 1 hinge, 3 ball, 2 universal, 6 free.
    virtual int GetDofCount() const = 0;
    /// The angular and linear velocity (parent link frame) that DOF velocities dq produce for
    /// a link whose local rotation is `local`; flags tell which parts are non-zero.
    virtual void GetLinkVelocities(const S_FLOAT_VECTOR4& local, const float* dq, S_FLOAT_VECTOR4* linear,
                                   S_FLOAT_VECTOR4* angular, bool* linearFlag, bool* angularFlag) const;
    /// A model-space rotation that brings the child back onto the constraint; false when none.
    virtual bool ProjectOntoConstraint(const S_FLOAT_VECTOR4& child, const S_FLOAT_VECTOR4& parent,
                                       S_FLOAT_VECTOR4* correction) const;
    /// The rotation (parent link frame) that brings a link whose local rotation is `local` back
    /// onto the constraint, applied in front of the local rotation; false when none (ball and
    /// free joints, or a correction below 1.1920929e-05).
    virtual bool IntegrationCorrection(const S_FLOAT_VECTOR4& local, S_FLOAT_VECTOR4* correction) const;
    /// Evaluates the limits; true when one is violated.
    virtual bool EvaluateLimits(const S_FLOAT_VECTOR4& child, const S_FLOAT_VECTOR4& parent, float gain, float dt) = 0;
    /// The limit outputs and at-limit flags; answers the limit count.
    int ReadLimitOutputs(float* values, uint8_t* flags) const;

    int32_t kind = 0;
    int32_t linkIndex = 0;
    S_FLOAT_VECTOR4 anchor{0, 0, 0, 1};
    S_FLOAT_VECTOR4 jointOrientation{0, 0, 0, 1};
    S_FLOAT_VECTOR4 baseOrientation{0, 0, 0, 1};
    S_FLOAT_VECTOR4 restRotation{0, 0, 0, 1};
    float dofWeight = 1.0f;
    uint8_t restValid = 0;
    float outputs[6] = {};
    uint8_t atLimit[6] = {};
    int limitCount = 0;

protected:
    /// The rotation R = conj(parent × base) × (child × joint).
    S_FLOAT_VECTOR4 Relative(const S_FLOAT_VECTOR4& child, const S_FLOAT_VECTOR4& parent) const;
    /// The same in the parent link's frame: conj(base) × (local × joint).
    S_FLOAT_VECTOR4 LocalRelative(const S_FLOAT_VECTOR4& local) const;
};

/// A joint from its description and the child's and parent's globals; null for an unknown
/// kind or a DOF weight that is not positive (the solve divides by it).
CFbIkJoint* CreateFbIkJoint(const FbIkJointDesc& desc, const FbIkGlobal& child, const FbIkGlobal& parent);
/// Frees a joint made by CreateFbIkJoint.
void DestroyFbIkJoint(CFbIkJoint* joint);

/// Bytes a joint of `kind` takes in a joint block (16-byte multiples); 0 for an unknown kind.
size_t FbIkJointObjectSize(int32_t kind);
/// As CreateFbIkJoint, constructing the joint in `memory` (FbIkJointObjectSize bytes, 16-byte
/// aligned). Such joints are never destroyed one by one: their block is freed as a whole.
CFbIkJoint* CreateFbIkJointAt(void* memory, const FbIkJointDesc& desc, const FbIkGlobal& child,
                              const FbIkGlobal& parent);

} // namespace jxgl

#pragma once
// JointTransform: one joint of a skeleton as scale, rotation and translation, and the two
// rules that move a joint between its parent's space and the space above it.
//
//   jxgl::JointTransform world;
//   jxgl::ComposeTransforms(&world, &parentWorld, &local);    // local -> parent's space
//   jxgl::MakeTransformRelative(&world, &parentWorld);        // and back
//
// The composition multiplies scales component by component and applies the parent's scale to
// the child's position only, never to the child's rotated axes: it is the exact nested
// transform for a uniform parent scale and it never produces shear.

#include "engine/core/base/float_vector4.h"

namespace jxgl {

/// 48 bytes, 16-byte aligned: position (w is 0 in skeleton poses), unit rotation quaternion
/// (x, y, z, w), scale (w is 1 in skeleton poses).
struct alignas(16) JointTransform {
    S_FLOAT_VECTOR4 position;
    S_FLOAT_VECTOR4 rotation;
    S_FLOAT_VECTOR4 scale;
};

static_assert(sizeof(JointTransform) == 48, "poses and stored data hold 48-byte joints");

/// out = parent ∘ child: position = parent.position + parent.rotation applied to
/// (parent.scale ⊙ child.position) (all four components summed; the rotation keeps w),
/// rotation = normalised parent.rotation ⊗ child.rotation, scale = parent.scale ⊙ child.scale.
/// `out` may be either input.
void ComposeTransforms(JointTransform* out, const JointTransform* parent, const JointTransform* child);

/// The inverse of ComposeTransforms for the same parent, in place: `transform` is rewritten as
/// seen from `parent` (scale w and position w are kept).
void MakeTransformRelative(JointTransform* transform, const JointTransform* parent);

} // namespace jxgl

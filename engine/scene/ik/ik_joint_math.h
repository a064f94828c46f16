#pragma once
// The angle and rotation helpers of the IK joints: the angle-range test shared with the
// rigid-body physics, the axis-angle split of a quaternion and the difference of two rotations.
//
//   float correction = 0.0f;
//   if (jxgl::AngleLimitCheck(angle, minAngle, maxAngle, &correction)) angle += correction;
//
// Angles are radians; quaternions are (x, y, z, w) multiplied as Hamilton products.

#include "engine/core/base/float_vector4.h"

namespace jxgl {

/// True when `angle` lies outside lo..hi (a range through ±π when lo > hi). `out` gets the
/// signed rotation onto the nearer limit when outside (ties: the maximum), else the signed
/// distance to the nearer limit (ties: the minimum).
bool AngleLimitCheck(float angle, float lo, float hi, float* out);

/// Splits q into a unit axis and an angle in [0, 2π]; a vector part shorter than 1e-14 gives
/// axis (1, 0, 0) and angle 0. Answers the arc sine of the vector length (clamped to 1).
float QuaternionToAxisAngle(const S_FLOAT_VECTOR4& q, S_FLOAT_VECTOR4* axis, float* angle);

/// b × conjugate(a); with `shortest`, b is negated first when −b lies nearer to a.
S_FLOAT_VECTOR4 QuaternionDifference(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, bool shortest);

class CFbIkJoint;

/// The rotation that would bring the child back to the joint's rest pose: T = parent × rest
/// rotation, D = QuaternionDifference(child, T, shortest), split by QuaternionToAxisAngle.
/// `child` and `parent` are the global rotations of the joint's child and parent.
void JointRestDeviation(const CFbIkJoint& joint, const S_FLOAT_VECTOR4& child, const S_FLOAT_VECTOR4& parent,
                        S_FLOAT_VECTOR4* axis, float* angle);

} // namespace jxgl

#pragma once
// Limb IK: a chain of joints (hip, knee, ankle for a leg) turned so that its end reaches a
// goal. The chain is first aimed so that its bend axis lies across the target direction; a
// three-joint chain is then solved in closed form with the middle joint as a hinge (the bend
// chosen inside the middle joint's range), and the result is blended with the incoming pose by
// the goal's weight.
//
//   jxgl::LimbChainEntry entries[3];
//   jxgl::SetupLimbChainEntries(globals, bendAxis, entries, 3);
//   jxgl::LimbTransform solved[3];
//   jxgl::SolveLimbChain(goal, entries, 3, globals, solved);
//
// Transforms are model-space globals: position, rotation quaternion (x, y, z, w), scale.

#include "engine/core/base/float_vector4.h"

#include <cstdint>

namespace jxgl {

/// A joint's global transform.
struct LimbTransform {
    S_FLOAT_VECTOR4 position;
    S_FLOAT_VECTOR4 rotation;
    S_FLOAT_VECTOR4 scale;
};

/// One joint of a chain.
struct LimbChainEntry {
    int32_t joint = 0;                  ///< pose joint index (for the caller)
    float weight = 1.0f;
    float minAngle = 0.0f;
    float maxAngle = 0.0f;
    uint8_t limited = 0;
    S_FLOAT_VECTOR4 bendAxis{};         ///< in the joint's frame
    S_FLOAT_VECTOR4 referenceDirection{};  ///< the bone from the parent joint, across the bend axis
    S_FLOAT_VECTOR4 boneVector{};       ///< to the next chain joint, in the joint's frame
};

/// What the chain should reach.
struct LimbGoal {
    S_FLOAT_VECTOR4 target{};
    S_FLOAT_VECTOR4 pole{};
    int32_t iterations = 0;
    float tolerance = 0.001f;
    float weight = 1.0f;
};

/// The longest chain the solver takes.
inline constexpr int kMaxLimbChain = 64;

/// Fills the entries from the chain's globals (entry 0's parent transform first: `globals`
/// holds count + 1 transforms, the parent of entry 0, then the chain) and the bend axis in
/// model space.
void SetupLimbChainEntries(const LimbTransform* globals, const S_FLOAT_VECTOR4& bendAxis, LimbChainEntry* entries,
                           int count);

/// The bend of the middle joint for a reach: the candidate bends ±acos(cos), each clamped into
/// [minAngle, maxAngle] (a range through ±π when min > max), the one inside its range, else
/// the one nearer the current bend.
float ChooseLimbBend(float cosine, float current, float minAngle, float maxAngle);

/// Solves a chain of `count` joints (2 to 64) from the incoming globals into `out`; false for a
/// count out of range or non-finite input.
bool SolveLimbChain(const LimbGoal& goal, const LimbChainEntry* entries, int count, const LimbTransform* in,
                    LimbTransform* out);

} // namespace jxgl

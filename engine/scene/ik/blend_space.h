#pragma once
// Blend-space weights and the pose-target edits of the animation apply paths: the weights of
// a polar or Cartesian blend space, the swap and mirror of joint records, and the root-offset
// modifier.
//
//   float weights[3];
//   if (jxgl::ComputeBlendWeights(samples, 3, query, weights, jxgl::BlendSpaceCartesian)) blend(weights);
//
// A weight is the smallest band value 1 − (projection of the query onto the direction towards
// another sample), clipped at 0, over every other sample; the weights are then normalised.

#include "engine/core/base/float_vector4.h"

#include <cstdint>

namespace jxgl {

/// The two blend-space computations of ComputeBlendWeights.
enum BlendSpaceMode : int { BlendSpacePolar = 0, BlendSpaceCartesian = 1 };

/// Weights of n sample points for a query point; false for n ≤ 0, an unknown mode or a query
/// outside every band (weights then left unnormalised).
bool ComputeBlendWeights(const S_FLOAT_VECTOR4* points, int n, const S_FLOAT_VECTOR4& query, float* weights, int mode);

/// One joint of an animation target: scale, rotation quaternion, translation.
struct JointRecord {
    S_FLOAT_VECTOR4 scale;
    S_FLOAT_VECTOR4 rotation;
    S_FLOAT_VECTOR4 translation;
};

/// Exchanges joints i and j, each keeping its own fourth scale component.
void SwapJointRecords(JointRecord* joints, int i, int j);

/// Mirrors one joint record in place across plane 0, 1 or another, by mode (see the table in
/// blend_space.cpp).
void MirrorJointRecord(JointRecord& joint, int plane, int mode);

/// The root-offset modifier: clears the x and z translation of one joint and lifts the joint of
/// id 1 by a height offset.
struct RootOffsetModifier {
    int32_t jointId = -1;
    float heightOffset = 0.0f;

    /// Applies the modifier to joints mapped through idMap (idMapSize entries, −1 or an index
    /// into joints, jointCount entries).
    void Apply(const int32_t* idMap, int idMapSize, JointRecord* joints, int jointCount) const;
};

} // namespace jxgl

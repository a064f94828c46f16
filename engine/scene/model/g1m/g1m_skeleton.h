#pragma once
// Skeletons of a loaded model: the reference through which model users address one and the
// joint matrix query that walks a joint's parent chain (and on into a parent skeleton).
//
//   jxgl::ModelSkeletonRef ref{0, model, nullptr};
//   jxgl::S_FLOAT_MATRIX44 m;
//   if (jxgl::ComputeJointModelMatrix(ref, 5, &m)) { ... joint 5 to the root's space ... }

#include <cstdint>

namespace jxgl {

class CModelData;
struct S_FLOAT_MATRIX44;

/// A skeleton of a model: the mesh group (among those of kind 0) skinned to it, the model, and
/// the skeleton it hangs from (null when none).
struct ModelSkeletonRef {
    uint32_t meshGroupIndex = 0;
    const CModelData* model = nullptr;
    const ModelSkeletonRef* parent = nullptr;
};

/// Writes the matrix taking joint `jointIndex` to the space of its skeleton's root, and on
/// through the parent references to the outermost root. Joint -1 is the identity. The walk
/// stops at a parent index outside the skeleton and after jointCount steps, so a damaged
/// chain cannot loop. False (the identity written) when the group or joint does not exist.
bool ComputeJointModelMatrix(const ModelSkeletonRef& ref, int32_t jointIndex, S_FLOAT_MATRIX44* out);

} // namespace jxgl

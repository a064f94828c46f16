#pragma once
// The scale-rotation-translation record: one joint of a pose, one element of a script
// "vector srt array" and the parent transform a placeable follows. In a skeleton's bind pose
// the fourth word of the scale holds the joint's parent index as a 32-bit integer.

#include "engine/core/base/float_vector4.h"

namespace quon {

using Vector4 = jxgl::S_FLOAT_VECTOR4;
using Quaternion = jxgl::S_FLOAT_VECTOR4;

/// Scale, rotation (quaternion x, y, z, w) and position (w = 1).
struct VectorSRT {
    Vector4 scale{1.0f, 1.0f, 1.0f, 0.0f};
    Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
};
static_assert(sizeof(VectorSRT) == 48, "three 16-byte vectors");

} // namespace quon

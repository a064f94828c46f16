#pragma once
// jxgl::S_FLOAT_VECTOR4: the engine's four-float value. The same 16 bytes hold a point or
// direction (x, y, z, w), a quaternion (x, y, z, w; w the scalar part), a colour
// (red, green, blue, alpha or hue, saturation, value, alpha) and one row of a 4x4 matrix.
//
//   jxgl::S_FLOAT_VECTOR4 up = {0.0f, 1.0f, 0.0f, 0.0f};
//
// Aligned to 16 bytes because engine structures and stored data place it that way.

namespace jxgl {

/// Four 32-bit floats, 16-byte aligned.
struct alignas(16) S_FLOAT_VECTOR4 {
    float x;
    float y;
    float z;
    float w;
};

static_assert(sizeof(S_FLOAT_VECTOR4) == 16, "stored data depends on a 16-byte vector");

} // namespace jxgl

#pragma once
// jxgl::S_FLOAT_MATRIX44: the engine's 4x4 single-precision matrix, four rows of four floats.
// Points are row vectors: p' = p·M. Rows 0, 1 and 2 are the images of the X, Y and Z axes,
// row 3 the translation; an affine matrix has column 3 = (0, 0, 0, 1). A·B applies A first.
//
//   jxgl::S_FLOAT_MATRIX44 m = jxgl::IdentityMatrix44();
//   m.r[3] = {1.0f, 2.0f, 3.0f, 1.0f};            // a translation
//
// The layout is 64 bytes, 16-byte aligned, the same as four S_FLOAT_VECTOR4 rows in script
// arrays and stored data.

#include "engine/core/base/float_vector4.h"

namespace jxgl {

/// Four rows of four floats.
struct alignas(16) S_FLOAT_MATRIX44 {
    S_FLOAT_VECTOR4 r[4];

    /// Element (row, column).
    float& at(int row, int column) { return (&r[row].x)[column]; }
    float at(int row, int column) const { return (&r[row].x)[column]; }
};

static_assert(sizeof(S_FLOAT_MATRIX44) == 64, "stored data depends on a 64-byte matrix");

/// The identity matrix.
inline S_FLOAT_MATRIX44 IdentityMatrix44() {
    return {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
}

} // namespace jxgl

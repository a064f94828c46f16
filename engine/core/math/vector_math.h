#pragma once
// Vector routines of the engine math: transforms by row-vector matrices, rotations about the
// coordinate axes and an arbitrary axis, cross products, normalisation, blends and tests.
// Every routine writes a caller-provided output, which may be one of its inputs, and
// returns it. Routines that work on three components say where the w of the result comes
// from. Sines and cosines come from SinCosApprox.
//
//   jxgl::S_FLOAT_VECTOR4 p;
//   jxgl::TransformVector4(&p, &world, &local);        // p = local·world

#include "engine/core/base/float_vector4.h"

#include <cstdint>

namespace jxgl {

struct S_FLOAT_MATRIX44;

/// out = v·M with all four components.
S_FLOAT_VECTOR4* TransformVector4(S_FLOAT_VECTOR4* out, const S_FLOAT_MATRIX44* m, const S_FLOAT_VECTOR4* v);
/// out.xyz = v.xyz·(upper 3x3 of M); out.w = v.w.
S_FLOAT_VECTOR4* TransformVector3KeepW(S_FLOAT_VECTOR4* out, const S_FLOAT_MATRIX44* m, const S_FLOAT_VECTOR4* v);
/// (x, y c - z s, y s + z c, w): v·Rx(angle).
S_FLOAT_VECTOR4* RotateVectorAboutX(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v, float angle);
/// (z s + x c, y, z c - x s, w).
S_FLOAT_VECTOR4* RotateVectorAboutY(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v, float angle);
/// (x c - y s, x s + y c, z, w).
S_FLOAT_VECTOR4* RotateVectorAboutZ(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v, float angle);
/// v c + k (k·v)(1 - c) + (k × v) s for a unit axis k; w = v.w.
S_FLOAT_VECTOR4* RotateVectorAboutAxis(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v, const S_FLOAT_VECTOR4* k,
                                       float angle);
/// a × b, w = 0.
S_FLOAT_VECTOR4* CrossProduct3(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b);
/// xyz times 1/|xyz|, w kept; a zero vector gives infinities or NaN.
S_FLOAT_VECTOR4* NormalizeVector3KeepW(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v);
/// a + b, all four components.
S_FLOAT_VECTOR4* AddVector4(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b);
/// xyz = a - b, w = a.w.
S_FLOAT_VECTOR4* SubtractVector3KeepW(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b);
/// xyz sign bits flipped, w kept.
S_FLOAT_VECTOR4* NegateVector3KeepW(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v);
/// (1 - t) a + t b, all four components.
S_FLOAT_VECTOR4* LerpVector4(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b, float t);
/// (1 - t) a + t b for xyz, w = a.w.
S_FLOAT_VECTOR4* LerpVector3KeepW(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b, float t);
/// Stores x, y, z and the 32-bit word `wBits` unchanged as w.
S_FLOAT_VECTOR4* SetVector4(S_FLOAT_VECTOR4* out, float x, float y, float z, uint32_t wBits);
/// True when any component is a NaN.
bool IsVector4NaN(const S_FLOAT_VECTOR4* v);
/// True when every component is finite.
bool IsVector4Finite(const S_FLOAT_VECTOR4* v);
/// normalise(-(sin yaw cos pitch), -sin pitch, -(cos yaw cos pitch)), w = 0; angles in degrees.
S_FLOAT_VECTOR4* DirectionFromAngles(S_FLOAT_VECTOR4* out, float yawDegrees, float pitchDegrees);
/// Whether the point lies inside the box {maximum corner, minimum corner} widened by
/// 0.0011920929 on every side (strict comparisons, x then y then z; w is not read).
bool IsPointInBoxLoose(const S_FLOAT_VECTOR4 box[2], const S_FLOAT_VECTOR4* point);

} // namespace jxgl

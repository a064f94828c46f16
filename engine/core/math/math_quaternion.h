#pragma once
// Quaternion routines of the engine math. A quaternion is (x, y, z, w) with w the scalar
// part; the product is the Hamilton product, so a⊗b applies b first, then a, and a unit
// quaternion q turns v into q·v·q*, the same rotation as the row-vector matrix M(q) of
// MatrixFromQuaternion (matrix_math.h).
//
//   jxgl::S_FLOAT_VECTOR4 q;
//   jxgl::SlerpQuaternion(&q, &from, &to, 0.25f);     // not normalised
//   jxgl::S_FLOAT_VECTOR4 forward;
//   jxgl::RotateAxisZNormalized(&q, &forward);         // where +Z points now
//
// Every routine writes a caller-provided output, which may be one of its inputs.

namespace jxgl {

struct S_FLOAT_VECTOR4;
struct S_FLOAT_MATRIX44;

/// out.xyz = q·v·q* for v = (v.x, v.y, v.z, 0); out.w = v.w. A quaternion that is not of
/// unit length also scales the result by its squared length.
S_FLOAT_VECTOR4* RotateVectorByQuaternion(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* q,
                                          const S_FLOAT_VECTOR4* v);

/// The +Z axis (0, 0, 1, 0) turned by `orientation`, scaled to unit length, w = 0.
/// Like the engine's other normalisations there is no guard against a zero quaternion.
S_FLOAT_VECTOR4* RotateAxisZNormalized(const S_FLOAT_VECTOR4* orientation, S_FLOAT_VECTOR4* out);

/// The +Y axis (0, 1, 0, 0) turned by `orientation`, scaled to unit length, w = 0.
S_FLOAT_VECTOR4* RotateAxisYNormalized(const S_FLOAT_VECTOR4* orientation, S_FLOAT_VECTOR4* out);

/// a⊗b.
S_FLOAT_VECTOR4* MultiplyQuaternion(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b);
/// q times 1/|q|; no zero guard.
S_FLOAT_VECTOR4* NormalizeQuaternion(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* q);
/// The rotation of MatrixFromEuler(angles) as qz⊗qy⊗qx.
S_FLOAT_VECTOR4* QuaternionFromEuler(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* angles);
/// The shortest rotation turning unit `from` into unit `to`; opposite vectors give a half
/// turn about an axis perpendicular to `from`.
S_FLOAT_VECTOR4* QuaternionFromTwoVectors(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* from,
                                          const S_FLOAT_VECTOR4* to);
/// Spherical blend of a and b at t with the engine's polynomial arc (a plain linear blend
/// when |a·b| ≥ 0.9), taking the shorter way; not normalised.
S_FLOAT_VECTOR4* SlerpQuaternion(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b, float t);
/// The rotation quaternion of the matrix's 3x3 part, not normalised.
S_FLOAT_VECTOR4* QuaternionFromMatrix(S_FLOAT_VECTOR4* out, const S_FLOAT_MATRIX44* m);
/// (s·axis, c) with s, c the polynomial sine and cosine of angle / 2; the axis is used as it
/// is (not normalised).
S_FLOAT_VECTOR4* QuaternionFromAxisAngle(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* axis, float angle);
/// q to the power k; a quaternion whose vector part is shorter than 1.1920929e-5 is copied.
S_FLOAT_VECTOR4* QuaternionPower(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* q, float k);
/// (axis, angle in radians) of q after normalising it; no rotation, and a zero or non-finite
/// quaternion, give (0, 0, 1, 0).
S_FLOAT_VECTOR4* QuaternionToAxisAngle(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* q);
/// w = sqrt(0.5 + c/2), xyz = axis times sqrt(0.5 - c/2) (negated for s < 0); the axis is
/// used as it is.
S_FLOAT_VECTOR4* QuaternionFromAxisSinCos(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* axis, float s, float c);

} // namespace jxgl

#pragma once
// Rotation of vectors by quaternions, the part of the engine math that the core itself
// needs. A quaternion is (x, y, z, w) with w the scalar part; a unit quaternion q turns a
// vector v into q·v·q* (Hamilton product, q* the conjugate), which is the same rotation as
// the row-vector matrix M(q) with v·M(q).
//
//   jxgl::S_FLOAT_VECTOR4 forward;
//   jxgl::RotateAxisZNormalized(&orientation, &forward);   // where +Z points now
//
// Every routine writes a caller-provided output, which may be one of its inputs.

namespace jxgl {

struct S_FLOAT_VECTOR4;

/// out.xyz = q·v·q* for v = (v.x, v.y, v.z, 0); out.w = v.w. A quaternion that is not of
/// unit length also scales the result by its squared length.
S_FLOAT_VECTOR4* RotateVectorByQuaternion(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* q,
                                          const S_FLOAT_VECTOR4* v);

/// The +Z axis (0, 0, 1, 0) turned by `orientation`, scaled to unit length, w = 0.
/// Like the engine's other normalisations there is no guard against a zero quaternion.
S_FLOAT_VECTOR4* RotateAxisZNormalized(const S_FLOAT_VECTOR4* orientation, S_FLOAT_VECTOR4* out);

/// The +Y axis (0, 1, 0, 0) turned by `orientation`, scaled to unit length, w = 0.
S_FLOAT_VECTOR4* RotateAxisYNormalized(const S_FLOAT_VECTOR4* orientation, S_FLOAT_VECTOR4* out);

} // namespace jxgl

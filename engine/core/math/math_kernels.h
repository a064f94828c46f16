#pragma once
// The kernels of the script math library that engine code shares: component selection,
// point-to-line distance, orthogonal inverses, projection and view matrices, axis and Lie
// rotations, interpolation of transforms, splines, the spherical blend of vectors, plane and
// shadow matrices, perpendicular vectors and vector classification. Each takes its output
// first and returns it (or the value noted); inputs are never modified. Formulas, constants
// and tie-breaks are fixed because scripts and rigs depend on the exact results.
//
//   jxgl::S_FLOAT_MATRIX44 projection;
//   jxgl::BuildPerspectiveFovMatrixRH(&projection, fovY, aspect, zn, zf, 2, 1.0f);

#include <cstdint>

namespace jxgl {

struct S_FLOAT_VECTOR4;
struct S_FLOAT_MATRIX44;

/// 0, 1 or 2: the component of largest |value|; ties go to the later component.
int GetMaxAbsComponentIndex(const S_FLOAT_VECTOR4* v);
/// 0, 1 or 2: the component of smallest |value|; ties go to the later component.
int GetMinAbsComponentIndex(const S_FLOAT_VECTOR4* v);
/// Distance of c from the line through a and b; the unclamped line parameter goes to `t`.
float PointLineDistance(float* t, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b, const S_FLOAT_VECTOR4* c);
/// Inverse of a matrix with orthogonal axes of any length.
S_FLOAT_MATRIX44* InvertOrthogonalMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m);
/// Axes of squared length within 1 ± 0.0011920929 and pairwise dots within ±0.0011920929.
bool IsOrthonormalMatrix(const S_FLOAT_MATRIX44* m);
/// Right-handed orthographic projection; type bit 1 (value 2) maps depth to 0..1, otherwise
/// to -1..1; w is scaled by 1/wScale.
S_FLOAT_MATRIX44* BuildOrthoMatrixRH(S_FLOAT_MATRIX44* out, float width, float height, float zn, float zf,
                                     uint32_t type, float wScale);
/// Right-handed perspective projection from a vertical field of view in radians.
S_FLOAT_MATRIX44* BuildPerspectiveFovMatrixRH(S_FLOAT_MATRIX44* out, float fovY, float aspect, float zn, float zf,
                                              uint32_t type, float focalFactor);
/// Rotation about `axis` (normalised unless its squared length is within 1 ± 1.19e-5)
/// from a sine and cosine.
S_FLOAT_MATRIX44* BuildAxisRotationMatrixSinCos(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* axis, float s, float c);
/// The rotation of a Lie (Cayley) vector.
S_FLOAT_MATRIX44* BuildLieVectorMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* v);
/// Rotation about X by angles.x, then about Y by angles.y.
S_FLOAT_MATRIX44* BuildRotationMatrixYX(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* angles);
/// Rotation of SlerpQuaternion(q1, q2, f), translation (1 - f) t1 + f t2.
S_FLOAT_MATRIX44* BuildTransQuaternionLerpMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* q1,
                                                 const S_FLOAT_VECTOR4* q2, const S_FLOAT_VECTOR4* t1,
                                                 const S_FLOAT_VECTOR4* t2, float f);
/// BuildTransQuaternionLerpMatrix with row i times the blended scale's component i.
S_FLOAT_MATRIX44* BuildTransQuaternionScaleLerpMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* s1,
                                                      const S_FLOAT_VECTOR4* s2, const S_FLOAT_VECTOR4* q1,
                                                      const S_FLOAT_VECTOR4* q2, const S_FLOAT_VECTOR4* t1,
                                                      const S_FLOAT_VECTOR4* t2, float f);
/// Scale, Euler rotation and translation, each blended linearly at f.
S_FLOAT_MATRIX44* BuildTransRotZYXScaleLerpMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* s1,
                                                  const S_FLOAT_VECTOR4* s2, const S_FLOAT_VECTOR4* a1,
                                                  const S_FLOAT_VECTOR4* a2, const S_FLOAT_VECTOR4* t1,
                                                  const S_FLOAT_VECTOR4* t2, float f);
/// 1 shifted left by the highest set bit of 2n - 1 (32-bit): 0 gives 0x80000000.
uint32_t RoundUpToPowerOfTwo(uint32_t n);
/// Catmull-Rom spline through p1..p2 at t, all four components.
S_FLOAT_VECTOR4* CatmullRomVector(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* p0, const S_FLOAT_VECTOR4* p1,
                                  const S_FLOAT_VECTOR4* p2, const S_FLOAT_VECTOR4* p3, float t);
/// Cubic Hermite curve from p0 (tangent m0) to p1 (tangent m1) at t.
S_FLOAT_VECTOR4* HermiteVector(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* p0, const S_FLOAT_VECTOR4* m0,
                               const S_FLOAT_VECTOR4* p1, const S_FLOAT_VECTOR4* m1, float t);
/// Spherical blend of two unit vectors through their unit midpoint (a normalised linear blend
/// when they are nearly parallel or opposite).
S_FLOAT_VECTOR4* SlerpVectorViaMidpoint(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b,
                                        float t);
/// Crossing of the line p1→p2 with the plane; false (point untouched) when parallel. The
/// line parameter goes to `t` (the denominator when parallel).
bool IntersectPlaneLine(S_FLOAT_VECTOR4* point, float* t, const S_FLOAT_VECTOR4* plane, const S_FLOAT_VECTOR4* p1,
                        const S_FLOAT_VECTOR4* p2);
/// Every component infinite.
bool IsAllInfiniteVector(const S_FLOAT_VECTOR4* v);
/// Every component NaN.
bool IsAllNaNVector(const S_FLOAT_VECTOR4* v);
/// Some component infinite.
bool IsAnyInfiniteVector(const S_FLOAT_VECTOR4* v);
/// Some component finite.
bool IsAnyFiniteVector(const S_FLOAT_VECTOR4* v);
/// A unit vector perpendicular to v (see MakePerpendicularBasis) and, in `second`,
/// (v × first) / |v|; w 0.
S_FLOAT_VECTOR4* MakePerpendicularBasis(S_FLOAT_VECTOR4* first, S_FLOAT_VECTOR4* second, const S_FLOAT_VECTOR4* v);
/// The unit vector perpendicular to v in the plane of the two axes other than v's smallest
/// component's; w 0.
S_FLOAT_VECTOR4* MakePerpendicularVector(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v);
/// k (k·v)(1 - c) + v c + (k × v) s; w from v.
S_FLOAT_VECTOR4* RotateVectorAroundAxis(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v, const S_FLOAT_VECTOR4* k,
                                        float s, float c);
/// View matrix of an eye looking along -direction (direction from the target to the eye).
S_FLOAT_MATRIX44* BuildLookAtViewMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* eye,
                                        const S_FLOAT_VECTOR4* direction, const S_FLOAT_VECTOR4* up);
/// Matrix flattening points onto `plane` along rays from `light` (w 0: a direction).
S_FLOAT_MATRIX44* BuildShadowMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* plane, const S_FLOAT_VECTOR4* light);
/// The plane (n, -(n·p0)) with n = normalise((p0 - p1) × (p0 - p2)).
S_FLOAT_VECTOR4* PlaneFromThreePoints(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* p0, const S_FLOAT_VECTOR4* p1,
                                      const S_FLOAT_VECTOR4* p2);
/// xyz scaled to unit length: an infinite squared length gives NaN components, a zero one
/// zeros; w copied.
S_FLOAT_VECTOR4* NormalizeOrZero3(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v);

} // namespace jxgl

#pragma once
// Matrix routines of the engine math: builders (elementary rotations, Euler angles,
// quaternions, bases, viewports, axis rotations), modifiers that multiply a matrix by a
// rotation, translation or scale, the 4x4 product, the inverse families and the Euler-angle
// extraction. Matrices are row-major for row vectors (float_matrix44.h); Euler angles
// (x, y, z) stand for R = Rx(x)·Ry(y)·Rz(z), about X first. Every routine writes a
// caller-provided output, which may be one of its inputs, and returns it.
//
//   jxgl::S_FLOAT_MATRIX44 world;
//   jxgl::MatrixFromEulerTranslation(&world, &angles, &position);
//   jxgl::S_FLOAT_MATRIX44 view = world;
//   jxgl::InvertAffineMatrix(&view, &world);

#include <cstdint>

namespace jxgl {

struct S_FLOAT_VECTOR4;
struct S_FLOAT_MATRIX44;

// --- builders (unspecified entries 0, entry (3,3) 1) -------------------------------------------
/// Rx(angle).
S_FLOAT_MATRIX44* MatrixRotationX(S_FLOAT_MATRIX44* out, float angle);
/// Ry(angle).
S_FLOAT_MATRIX44* MatrixRotationY(S_FLOAT_MATRIX44* out, float angle);
/// Rz(angle).
S_FLOAT_MATRIX44* MatrixRotationZ(S_FLOAT_MATRIX44* out, float angle);
/// Rx(x)·Ry(y)·Rz(z).
S_FLOAT_MATRIX44* MatrixFromEuler(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* angles);
/// MatrixFromEuler with row 3 = (t, 1).
S_FLOAT_MATRIX44* MatrixFromEulerTranslation(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* angles,
                                             const S_FLOAT_VECTOR4* translation);
/// MatrixFromEulerTranslation with rotation row i times scale component i.
S_FLOAT_MATRIX44* MatrixFromScaleEulerTranslation(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* scale,
                                                  const S_FLOAT_VECTOR4* angles, const S_FLOAT_VECTOR4* translation);
/// M(q), no normalisation of q.
S_FLOAT_MATRIX44* MatrixFromQuaternion(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* q);
/// M(q) with row 3 = (t, 1).
S_FLOAT_MATRIX44* MatrixFromQuaternionTranslation(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* q,
                                                  const S_FLOAT_VECTOR4* translation);
/// Rows of M(q) times scale x, y, z; row 3 = (t, 1).
S_FLOAT_MATRIX44* MatrixFromScaleRotationTranslation(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* scale,
                                                     const S_FLOAT_VECTOR4* q, const S_FLOAT_VECTOR4* translation);
/// Row 2 = direction/|direction|, row 0 = normalise(up × direction), row 1 = row 2 × row 0,
/// row 3 = (0, 0, 0, 1). No guard against a zero direction or a parallel up.
S_FLOAT_MATRIX44* BuildBasisFromDirection(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* direction,
                                          const S_FLOAT_VECTOR4* up);
/// BuildBasisFromDirection with row 3 = (position, 1).
S_FLOAT_MATRIX44* BuildLookAtMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* direction,
                                    const S_FLOAT_VECTOR4* up, const S_FLOAT_VECTOR4* position);
/// Viewport transform; flag bit 1 (value 2) maps depth to near..far, otherwise the depth
/// range is centred for device depth -1..1.
S_FLOAT_MATRIX44* ViewportMatrix(S_FLOAT_MATRIX44* out, float width, float height, float left, float top,
                                 float nearDepth, float farDepth, uint32_t flags);
/// Rotation by `angle` about `axis` (normalised here). A zero, infinite or NaN axis gives the
/// identity instead of a matrix of NaNs.
S_FLOAT_MATRIX44* MatrixRotationAxis(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* axis, float angle);
/// Rotation by `angle` about the unit axis `axis`.
S_FLOAT_MATRIX44* MatrixRotationNormal(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* axis, float angle);

// --- modifiers -----------------------------------------------------------------------------------
/// out = M·Rx(angle), all four rows; column 3 copied.
S_FLOAT_MATRIX44* RotateMatrixAboutX(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, float angle);
/// out = M·Ry(angle).
S_FLOAT_MATRIX44* RotateMatrixAboutY(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, float angle);
/// out = M·Rz(angle).
S_FLOAT_MATRIX44* RotateMatrixAboutZ(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, float angle);
/// Rows 0..2 = Rx·M (in the matrix's own frame), row 3 copied, column 3 = (0, 0, 0, 1).
S_FLOAT_MATRIX44* RotateMatrixAboutXInto(S_FLOAT_MATRIX44* destination, const S_FLOAT_MATRIX44* source, float angle);
/// Rows 0..2 = Ry·M.
S_FLOAT_MATRIX44* RotateMatrixAboutYInto(S_FLOAT_MATRIX44* destination, const S_FLOAT_MATRIX44* source, float angle);
/// Rows 0..2 = Rz·M.
S_FLOAT_MATRIX44* RotateMatrixAboutZInto(S_FLOAT_MATRIX44* destination, const S_FLOAT_MATRIX44* source, float angle);
/// Rows 1, 2 = c r1 + s r2, c r2 - s r1 (rotation about the matrix's own X from a sine and
/// cosine); row 0 and the translation copied, column 3 = (0, 0, 0, 1).
S_FLOAT_MATRIX44* LocalRotateMatrixX(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, float s, float c);
/// Rows 0, 2 = c r0 - s r2, s r0 + c r2.
S_FLOAT_MATRIX44* LocalRotateMatrixY(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, float s, float c);
/// Rows 0, 1 = c r0 + s r1, c r1 - s r0.
S_FLOAT_MATRIX44* LocalRotateMatrixZ(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, float s, float c);
/// out = M·R(angles), all four rows, column 3 copied.
S_FLOAT_MATRIX44* RotateMatrixByEuler(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, const S_FLOAT_VECTOR4* angles);
/// out = M·Rx(a0)·Ry(a1); z ignored.
S_FLOAT_MATRIX44* RotateMatrixByTwoAngles(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m,
                                          const S_FLOAT_VECTOR4* angles);
/// out = M·T(t): each row gains its own w times t; column 3 copied.
S_FLOAT_MATRIX44* TranslateMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, const S_FLOAT_VECTOR4* t);
/// out = M·S(s): columns 0..2 times s.x, s.y, s.z.
S_FLOAT_MATRIX44* ScaleMatrixAxes(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, const S_FLOAT_VECTOR4* s);
/// A·B; each row summed as (x·B0 + z·B2) + (y·B1 + w·B3).
S_FLOAT_MATRIX44 MultiplyMatrix4x4(S_FLOAT_MATRIX44 a, const S_FLOAT_MATRIX44& b);
/// The 3x3 product b·a with row 3 and column 3 (0, 0, 0, 1).
S_FLOAT_MATRIX44* MultiplyRotationParts(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* a, const S_FLOAT_MATRIX44* b);
/// Result m_ij = m_ji.
S_FLOAT_MATRIX44* TransposeMatrix44(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m);

// --- inverses --------------------------------------------------------------------------------------
/// Inverse of an affine matrix; false with `out` untouched when the 3x3 determinant is 0.
bool InvertAffineMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m);
/// 3x3 inverse with row 3 and column 3 (0, 0, 0, 1); false, `out` untouched, for determinant 0.
bool InvertRotationScalePart(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m);
/// General 4x4 inverse (adjugate times 1/determinant, no singularity test); the determinant,
/// replicated in four lanes, goes to `determinant` when not null.
S_FLOAT_MATRIX44* InvertMatrix4x4Simd(S_FLOAT_MATRIX44* out, S_FLOAT_VECTOR4* determinant, const S_FLOAT_MATRIX44* m);
/// InvertMatrix4x4Simd without the determinant.
S_FLOAT_MATRIX44* InvertMatrix4x4(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m);
/// Inverse of a rotation plus translation: transposed 3x3, row 3 = -(t·row k).
S_FLOAT_MATRIX44* InvertRigidTransform(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m);
/// The 3x3 determinant expanded along column 0.
float Determinant3x3(const S_FLOAT_MATRIX44* m);

// --- Euler angles ----------------------------------------------------------------------------------
/// The inverse of MatrixFromEuler on the upper 3x3, with the gimbal-lock rule at |M02| = 1;
/// w of the result is 0.
S_FLOAT_VECTOR4* EulerFromMatrix(S_FLOAT_VECTOR4* outAngles, const S_FLOAT_MATRIX44* m);

/// A source of CopyMatrixPalette3x4: a header (signed 16-bit entry count at byte 4) and the
/// entries (48 bytes each), and the destination buffer with its size in bytes.
struct SMatrixPaletteCopier {
    const uint8_t* header = nullptr;
    const void* entries = nullptr;
    void* destination = nullptr;
    uint64_t destinationBytes = 0;
};
/// Copies the header's count of 48-byte entries; a negative count or one that does not fit
/// the destination copies nothing and answers false.
bool CopyMatrixPalette3x4(const SMatrixPaletteCopier* copier);

} // namespace jxgl

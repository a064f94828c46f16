// Matrix routines of the engine math (see matrix_math.h).

#include "engine/core/math/matrix_math.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/trigonometry.h"
#include "engine/core/math/vector_math.h"

#include <cmath>
#include <cstring>

namespace jxgl {

namespace matrix_math_detail {

inline S_FLOAT_VECTOR4 Scaled(const S_FLOAT_VECTOR4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
inline S_FLOAT_VECTOR4 Sum(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

// Rotation part of the Euler angles, written into rows 0..2 (w 0); the caller sets row 3.
inline void EulerRows(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4& a) {
    float sx, cx, sy, cy, sz, cz;
    SinCosApprox(a.x, &sx, &cx);
    SinCosApprox(a.y, &sy, &cy);
    SinCosApprox(a.z, &sz, &cz);
    out->r[0] = {cy * cz, cy * sz, -sy, 0.0f};
    out->r[1] = {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0.0f};
    out->r[2] = {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0.0f};
}

inline void QuaternionRows(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out->r[0] = {1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * z * w, 2.0f * z * x - 2.0f * y * w, 0.0f};
    out->r[1] = {2.0f * x * y - 2.0f * z * w, 1.0f - 2.0f * z * z - 2.0f * x * x, 2.0f * y * z + 2.0f * x * w, 0.0f};
    out->r[2] = {2.0f * z * x + 2.0f * y * w, 2.0f * y * z - 2.0f * x * w, 1.0f - 2.0f * x * x - 2.0f * y * y, 0.0f};
}

// Row vector times the upper 3x3 of r (w of the row kept).
inline S_FLOAT_VECTOR4 RowTimes3x3(const S_FLOAT_VECTOR4& v, const S_FLOAT_MATRIX44& r) {
    return {v.x * r.r[0].x + v.y * r.r[1].x + v.z * r.r[2].x, v.x * r.r[0].y + v.y * r.r[1].y + v.z * r.r[2].y,
            v.x * r.r[0].z + v.y * r.r[1].z + v.z * r.r[2].z, v.w};
}

inline S_FLOAT_VECTOR4 Xyz0(const S_FLOAT_VECTOR4& v) { return {v.x, v.y, v.z, 0.0f}; }

}  // namespace matrix_math_detail

using namespace matrix_math_detail;

S_FLOAT_MATRIX44* MatrixRotationX(S_FLOAT_MATRIX44* out, float angle) {
    float s, c;
    SinCosApprox(angle, &s, &c);
    *out = {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
    return out;
}

S_FLOAT_MATRIX44* MatrixRotationY(S_FLOAT_MATRIX44* out, float angle) {
    float s, c;
    SinCosApprox(angle, &s, &c);
    *out = {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
    return out;
}

S_FLOAT_MATRIX44* MatrixRotationZ(S_FLOAT_MATRIX44* out, float angle) {
    float s, c;
    SinCosApprox(angle, &s, &c);
    *out = {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    return out;
}

S_FLOAT_MATRIX44* MatrixFromEuler(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* angles) {
    EulerRows(out, *angles);
    out->r[3] = {0, 0, 0, 1};
    return out;
}

S_FLOAT_MATRIX44* MatrixFromEulerTranslation(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* angles,
                                             const S_FLOAT_VECTOR4* translation) {
    const S_FLOAT_VECTOR4 t = *translation;
    EulerRows(out, *angles);
    out->r[3] = {t.x, t.y, t.z, 1.0f};
    return out;
}

S_FLOAT_MATRIX44* MatrixFromScaleEulerTranslation(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* scale,
                                                  const S_FLOAT_VECTOR4* angles, const S_FLOAT_VECTOR4* translation) {
    const S_FLOAT_VECTOR4 s = *scale, t = *translation;
    EulerRows(out, *angles);
    out->r[0] = Scaled(out->r[0], s.x);
    out->r[1] = Scaled(out->r[1], s.y);
    out->r[2] = Scaled(out->r[2], s.z);
    out->r[3] = {t.x, t.y, t.z, 1.0f};
    return out;
}

S_FLOAT_MATRIX44* MatrixFromQuaternion(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* q) {
    QuaternionRows(out, *q);
    out->r[3] = {0, 0, 0, 1};
    return out;
}

S_FLOAT_MATRIX44* MatrixFromQuaternionTranslation(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* q,
                                                  const S_FLOAT_VECTOR4* translation) {
    const S_FLOAT_VECTOR4 t = *translation;
    QuaternionRows(out, *q);
    out->r[3] = {t.x, t.y, t.z, 1.0f};
    return out;
}

S_FLOAT_MATRIX44* MatrixFromScaleRotationTranslation(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* scale,
                                                     const S_FLOAT_VECTOR4* q, const S_FLOAT_VECTOR4* translation) {
    const S_FLOAT_VECTOR4 s = *scale, t = *translation;
    QuaternionRows(out, *q);
    out->r[0] = Scaled(out->r[0], s.x);
    out->r[1] = Scaled(out->r[1], s.y);
    out->r[2] = Scaled(out->r[2], s.z);
    out->r[3] = {t.x, t.y, t.z, 1.0f};
    return out;
}

S_FLOAT_MATRIX44* BuildBasisFromDirection(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* direction,
                                          const S_FLOAT_VECTOR4* up) {
    const S_FLOAT_VECTOR4 d = *direction, u = *up;
    S_FLOAT_VECTOR4 z = Xyz0(d);
    NormalizeVector3KeepW(&z, &z);
    S_FLOAT_VECTOR4 x;
    CrossProduct3(&x, &u, &d);
    NormalizeVector3KeepW(&x, &x);
    S_FLOAT_VECTOR4 y;
    CrossProduct3(&y, &z, &x);
    out->r[0] = x;
    out->r[1] = y;
    out->r[2] = z;
    out->r[3] = {0, 0, 0, 1};
    return out;
}

S_FLOAT_MATRIX44* BuildLookAtMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* direction,
                                    const S_FLOAT_VECTOR4* up, const S_FLOAT_VECTOR4* position) {
    const S_FLOAT_VECTOR4 p = *position;
    BuildBasisFromDirection(out, direction, up);
    out->r[3] = {p.x, p.y, p.z, 1.0f};
    return out;
}

S_FLOAT_MATRIX44* ViewportMatrix(S_FLOAT_MATRIX44* out, float width, float height, float left, float top,
                                 float nearDepth, float farDepth, uint32_t flags) {
    const bool zeroToOne = (flags & 2u) != 0;
    const float sz = zeroToOne ? farDepth - nearDepth : (farDepth - nearDepth) / 2.0f;
    const float oz = zeroToOne ? nearDepth : (nearDepth + farDepth) / 2.0f;
    *out = {{{width / 2.0f, 0, 0, 0}, {0, -height / 2.0f, 0, 0}, {0, 0, sz, 0}, {left, top, oz, 1}}};
    return out;
}

S_FLOAT_MATRIX44* MatrixRotationAxis(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* axis, float angle) {
    const S_FLOAT_VECTOR4 a = *axis;
    const float lengthSquared = a.x * a.x + a.y * a.y + a.z * a.z;
    if (!(lengthSquared > 0.0f) || !std::isfinite(lengthSquared)) {
        *out = IdentityMatrix44();
        return out;
    }
    S_FLOAT_VECTOR4 unit = Xyz0(a);
    NormalizeVector3KeepW(&unit, &unit);
    return MatrixRotationNormal(out, &unit, angle);
}

S_FLOAT_MATRIX44* MatrixRotationNormal(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* axis, float angle) {
    const S_FLOAT_VECTOR4 a = *axis;
    float s, c;
    SinCosApprox(angle, &s, &c);
    const float x = a.x, y = a.y, z = a.z, k = 1.0f - c;
    *out = {{{x * x * k + c, x * y * k + z * s, x * z * k - y * s, 0},
             {x * y * k - z * s, y * y * k + c, y * z * k + x * s, 0},
             {x * z * k + y * s, y * z * k - x * s, z * z * k + c, 0},
             {0, 0, 0, 1}}};
    return out;
}

S_FLOAT_MATRIX44* RotateMatrixAboutX(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, float angle) {
    float s, c;
    SinCosApprox(angle, &s, &c);
    for (int i = 0; i < 4; ++i) {
        const S_FLOAT_VECTOR4 r = m->r[i];
        out->r[i] = {r.x, r.y * c - r.z * s, r.y * s + r.z * c, r.w};
    }
    return out;
}

S_FLOAT_MATRIX44* RotateMatrixAboutY(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, float angle) {
    float s, c;
    SinCosApprox(angle, &s, &c);
    for (int i = 0; i < 4; ++i) {
        const S_FLOAT_VECTOR4 r = m->r[i];
        out->r[i] = {r.x * c + r.z * s, r.y, r.z * c - r.x * s, r.w};
    }
    return out;
}

S_FLOAT_MATRIX44* RotateMatrixAboutZ(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, float angle) {
    float s, c;
    SinCosApprox(angle, &s, &c);
    for (int i = 0; i < 4; ++i) {
        const S_FLOAT_VECTOR4 r = m->r[i];
        out->r[i] = {r.x * c - r.y * s, r.x * s + r.y * c, r.z, r.w};
    }
    return out;
}

S_FLOAT_MATRIX44* RotateMatrixAboutXInto(S_FLOAT_MATRIX44* destination, const S_FLOAT_MATRIX44* source, float angle) {
    float s, c;
    SinCosApprox(angle, &s, &c);
    return LocalRotateMatrixX(destination, source, s, c);
}

S_FLOAT_MATRIX44* RotateMatrixAboutYInto(S_FLOAT_MATRIX44* destination, const S_FLOAT_MATRIX44* source, float angle) {
    float s, c;
    SinCosApprox(angle, &s, &c);
    return LocalRotateMatrixY(destination, source, s, c);
}

S_FLOAT_MATRIX44* RotateMatrixAboutZInto(S_FLOAT_MATRIX44* destination, const S_FLOAT_MATRIX44* source, float angle) {
    float s, c;
    SinCosApprox(angle, &s, &c);
    return LocalRotateMatrixZ(destination, source, s, c);
}

S_FLOAT_MATRIX44* LocalRotateMatrixX(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, float s, float c) {
    const S_FLOAT_MATRIX44 in = *m;
    out->r[0] = Xyz0(in.r[0]);
    out->r[1] = Xyz0(Sum(Scaled(in.r[1], c), Scaled(in.r[2], s)));
    out->r[2] = Xyz0(Sum(Scaled(in.r[2], c), Scaled(in.r[1], -s)));
    out->r[3] = {in.r[3].x, in.r[3].y, in.r[3].z, 1.0f};
    return out;
}

S_FLOAT_MATRIX44* LocalRotateMatrixY(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, float s, float c) {
    const S_FLOAT_MATRIX44 in = *m;
    out->r[0] = Xyz0(Sum(Scaled(in.r[0], c), Scaled(in.r[2], -s)));
    out->r[1] = Xyz0(in.r[1]);
    out->r[2] = Xyz0(Sum(Scaled(in.r[0], s), Scaled(in.r[2], c)));
    out->r[3] = {in.r[3].x, in.r[3].y, in.r[3].z, 1.0f};
    return out;
}

S_FLOAT_MATRIX44* LocalRotateMatrixZ(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, float s, float c) {
    const S_FLOAT_MATRIX44 in = *m;
    out->r[0] = Xyz0(Sum(Scaled(in.r[0], c), Scaled(in.r[1], s)));
    out->r[1] = Xyz0(Sum(Scaled(in.r[1], c), Scaled(in.r[0], -s)));
    out->r[2] = Xyz0(in.r[2]);
    out->r[3] = {in.r[3].x, in.r[3].y, in.r[3].z, 1.0f};
    return out;
}

S_FLOAT_MATRIX44* RotateMatrixByEuler(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, const S_FLOAT_VECTOR4* angles) {
    S_FLOAT_MATRIX44 r;
    MatrixFromEuler(&r, angles);
    const S_FLOAT_MATRIX44 in = *m;
    for (int i = 0; i < 4; ++i) out->r[i] = RowTimes3x3(in.r[i], r);
    return out;
}

S_FLOAT_MATRIX44* RotateMatrixByTwoAngles(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m,
                                          const S_FLOAT_VECTOR4* angles) {
    const S_FLOAT_VECTOR4 twoAngles{angles->x, angles->y, 0.0f, 0.0f};
    return RotateMatrixByEuler(out, m, &twoAngles);
}

S_FLOAT_MATRIX44* TranslateMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, const S_FLOAT_VECTOR4* t) {
    const S_FLOAT_VECTOR4 d = *t;
    for (int i = 0; i < 4; ++i) {
        const S_FLOAT_VECTOR4 r = m->r[i];
        out->r[i] = {r.x + r.w * d.x, r.y + r.w * d.y, r.z + r.w * d.z, r.w};
    }
    return out;
}

S_FLOAT_MATRIX44* ScaleMatrixAxes(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m, const S_FLOAT_VECTOR4* s) {
    const S_FLOAT_VECTOR4 k = *s;
    for (int i = 0; i < 4; ++i) {
        const S_FLOAT_VECTOR4 r = m->r[i];
        out->r[i] = {r.x * k.x, r.y * k.y, r.z * k.z, r.w};
    }
    return out;
}

S_FLOAT_MATRIX44 MultiplyMatrix4x4(S_FLOAT_MATRIX44 a, const S_FLOAT_MATRIX44& b) {
    S_FLOAT_MATRIX44 out;
    for (int i = 0; i < 4; ++i) {
        const S_FLOAT_VECTOR4 r = a.r[i];
        out.r[i] = Sum(Sum(Scaled(b.r[0], r.x), Scaled(b.r[2], r.z)), Sum(Scaled(b.r[1], r.y), Scaled(b.r[3], r.w)));
    }
    return out;
}

S_FLOAT_MATRIX44* MultiplyRotationParts(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* a, const S_FLOAT_MATRIX44* b) {
    const S_FLOAT_MATRIX44 p = *a, q = *b;
    for (int i = 0; i < 3; ++i) out->r[i] = Xyz0(RowTimes3x3(q.r[i], p));
    out->r[3] = {0, 0, 0, 1};
    return out;
}

S_FLOAT_MATRIX44* TransposeMatrix44(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m) {
    const S_FLOAT_MATRIX44 in = *m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->at(i, j) = in.at(j, i);
    return out;
}

float Determinant3x3(const S_FLOAT_MATRIX44* m) {
    const auto& a = *m;
    return a.at(0, 0) * (a.at(1, 1) * a.at(2, 2) - a.at(1, 2) * a.at(2, 1)) +
           a.at(1, 0) * (a.at(0, 2) * a.at(2, 1) - a.at(0, 1) * a.at(2, 2)) +
           a.at(2, 0) * (a.at(0, 1) * a.at(1, 2) - a.at(0, 2) * a.at(1, 1));
}

namespace matrix_math_detail {
// The adjugate of the upper 3x3 times r into rows 0..2 of `out` (w 0).
inline void Inverse3x3Rows(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44& a, float r) {
    const float m00 = a.at(0, 0), m01 = a.at(0, 1), m02 = a.at(0, 2);
    const float m10 = a.at(1, 0), m11 = a.at(1, 1), m12 = a.at(1, 2);
    const float m20 = a.at(2, 0), m21 = a.at(2, 1), m22 = a.at(2, 2);
    out->r[0] = {(m11 * m22 - m12 * m21) * r, (m02 * m21 - m01 * m22) * r, (m01 * m12 - m02 * m11) * r, 0.0f};
    out->r[1] = {(m12 * m20 - m10 * m22) * r, (m00 * m22 - m02 * m20) * r, (m02 * m10 - m00 * m12) * r, 0.0f};
    out->r[2] = {(m10 * m21 - m11 * m20) * r, (m01 * m20 - m00 * m21) * r, (m00 * m11 - m01 * m10) * r, 0.0f};
}
}  // namespace matrix_math_detail

bool InvertAffineMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m) {
    const float det = Determinant3x3(m);
    if (det == 0.0f) return false;
    const S_FLOAT_MATRIX44 in = *m;
    S_FLOAT_MATRIX44 result;
    Inverse3x3Rows(&result, in, 1.0f / det);
    const S_FLOAT_VECTOR4 t = RowTimes3x3(in.r[3], result);
    result.r[3] = {-t.x, -t.y, -t.z, 1.0f};
    *out = result;
    return true;
}

bool InvertRotationScalePart(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m) {
    const float det = Determinant3x3(m);
    if (det == 0.0f) return false;
    const S_FLOAT_MATRIX44 in = *m;
    Inverse3x3Rows(out, in, 1.0f / det);
    out->r[3] = {0, 0, 0, 1};
    return true;
}

S_FLOAT_MATRIX44* InvertMatrix4x4Simd(S_FLOAT_MATRIX44* out, S_FLOAT_VECTOR4* determinant, const S_FLOAT_MATRIX44* m) {
    float a[16];
    std::memcpy(a, m, sizeof(a));
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (determinant != nullptr) *determinant = {det, det, det, det};
    const float r = 1.0f / det;
    for (float& v : inv) v *= r;
    std::memcpy(out, inv, sizeof(inv));
    return out;
}

S_FLOAT_MATRIX44* InvertMatrix4x4(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m) {
    S_FLOAT_VECTOR4 determinant;
    return InvertMatrix4x4Simd(out, &determinant, m);
}

S_FLOAT_MATRIX44* InvertRigidTransform(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m) {
    const S_FLOAT_MATRIX44 in = *m;
    const S_FLOAT_VECTOR4 t = in.r[3];
    for (int i = 0; i < 3; ++i) out->r[i] = {in.at(0, i), in.at(1, i), in.at(2, i), 0.0f};
    const auto dot = [&](int k) { return t.x * in.r[k].x + t.y * in.r[k].y + t.z * in.r[k].z; };
    out->r[3] = {-dot(0), -dot(1), -dot(2), 1.0f};
    return out;
}

S_FLOAT_VECTOR4* EulerFromMatrix(S_FLOAT_VECTOR4* outAngles, const S_FLOAT_MATRIX44* m) {
    const S_FLOAT_MATRIX44 a = *m;
    const auto angleOrQuarter = [](float y, float x) {
        if (x >= -kNearZero && x <= kNearZero) return y >= 0.0f ? kHalfPi : -kHalfPi;
        return std::atan2(y, x);
    };
    float s = -a.at(0, 2);
    s = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
    const float magnitude = std::fabs(s);
    float x, y, z;
    if (magnitude >= 0.99998808f && magnitude <= 1.0000119f) {
        y = s >= 0.0f ? kHalfPi : -kHalfPi;
        z = 0.0f;
        x = angleOrQuarter(-a.at(2, 1), a.at(1, 1));
    } else {
        y = std::asin(s);
        z = angleOrQuarter(a.at(0, 1), a.at(0, 0));
        float l = a.at(1, 2), h = a.at(2, 2);
        if (h >= -kNearZero && h <= kNearZero) {
            x = l >= 0.0f ? kHalfPi : -kHalfPi;
        } else {
            if (l * l + h * h <= kNearZeroSquared) {
                // A nearly degenerate axis: take x from the first column and z instead.
                float sz, cz;
                SinCosApprox(z, &sz, &cz);
                l = a.at(1, 0) * cz * s + a.at(2, 0) * sz;
                h = a.at(2, 0) * cz * s - a.at(1, 0) * sz;
            }
            x = std::atan2(l, h);
        }
    }
    *outAngles = {x, y, z, 0.0f};
    return outAngles;
}

bool CopyMatrixPalette3x4(const SMatrixPaletteCopier* copier) {
    if (copier == nullptr || copier->header == nullptr) return false;
    int16_t count = 0;
    std::memcpy(&count, copier->header + 4, sizeof(count));
    if (count < 0 || uint64_t(count) * 48u > copier->destinationBytes) return false;
    if (count == 0) return true;
    if (copier->entries == nullptr || copier->destination == nullptr) return false;
    std::memcpy(copier->destination, copier->entries, size_t(count) * 48u);
    return true;
}

} // namespace jxgl

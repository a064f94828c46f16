// Kernels of the script math library shared with engine code (see math_kernels.h).

#include "engine/core/math/math_kernels.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/math/trigonometry.h"
#include "engine/core/math/vector_math.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace jxgl {

namespace math_kernels_detail {

inline float Dot3(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Dot4(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline S_FLOAT_VECTOR4 Cross3(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
inline S_FLOAT_VECTOR4 Lerp4(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, float f) {
    const float u = 1.0f - f;
    return {u * a.x + f * b.x, u * a.y + f * b.y, u * a.z + f * b.z, u * a.w + f * b.w};
}
inline uint32_t KernelMagnitudeBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits & 0x7FFFFFFFu;
}
inline bool IsInfiniteBits(float f) { return KernelMagnitudeBits(f) == 0x7F800000u; }
inline bool IsNaNBits(float f) { return KernelMagnitudeBits(f) > 0x7F800000u; }
inline bool IsFiniteBits(float f) { return KernelMagnitudeBits(f) < 0x7F800000u; }

}  // namespace math_kernels_detail

using namespace math_kernels_detail;

int GetMaxAbsComponentIndex(const S_FLOAT_VECTOR4* v) {
    const float ax = std::fabs(v->x), ay = std::fabs(v->y), az = std::fabs(v->z);
    const int candidate = ax > ay ? 0 : 1;
    const float value = candidate == 0 ? ax : ay;
    return az < value ? candidate : 2;
}

int GetMinAbsComponentIndex(const S_FLOAT_VECTOR4* v) {
    const float ax = std::fabs(v->x), ay = std::fabs(v->y), az = std::fabs(v->z);
    const int candidate = ax < ay ? 0 : 1;
    const float value = candidate == 0 ? ax : ay;
    return az > value ? candidate : 2;
}

float PointLineDistance(float* t, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b, const S_FLOAT_VECTOR4* c) {
    const S_FLOAT_VECTOR4 u{b->x - a->x, b->y - a->y, b->z - a->z, 0.0f};
    const S_FLOAT_VECTOR4 ac{c->x - a->x, c->y - a->y, c->z - a->z, 0.0f};
    const float param = Dot3(ac, u) / Dot3(u, u);
    *t = param;
    const S_FLOAT_VECTOR4 d{ac.x - param * u.x, ac.y - param * u.y, ac.z - param * u.z, 0.0f};
    return std::sqrt(Dot3(d, d));
}

S_FLOAT_MATRIX44* InvertOrthogonalMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m) {
    const S_FLOAT_MATRIX44 in = *m;
    float inverseSquares[3];
    for (int j = 0; j < 3; ++j) inverseSquares[j] = 1.0f / Dot3(in.r[j], in.r[j]);
    for (int i = 0; i < 3; ++i) {
        out->r[i] = {in.at(0, i) * inverseSquares[0], in.at(1, i) * inverseSquares[1], in.at(2, i) * inverseSquares[2],
                     0.0f};
    }
    out->r[3] = {-Dot3(in.r[3], in.r[0]) * inverseSquares[0], -Dot3(in.r[3], in.r[1]) * inverseSquares[1],
                 -Dot3(in.r[3], in.r[2]) * inverseSquares[2], 1.0f};
    return out;
}

bool IsOrthonormalMatrix(const S_FLOAT_MATRIX44* m) {
    const auto unit = [](float v) { return v >= 0.9988079f && v <= 1.0011921f; };
    const auto zero = [](float v) { return v >= -kNearZeroSquared && v <= kNearZeroSquared; };
    const S_FLOAT_VECTOR4* r = m->r;
    return unit(Dot3(r[0], r[0])) && unit(Dot3(r[1], r[1])) && unit(Dot3(r[2], r[2])) && zero(Dot3(r[0], r[1])) &&
           zero(Dot3(r[1], r[2])) && zero(Dot3(r[2], r[0]));
}

S_FLOAT_MATRIX44* BuildOrthoMatrixRH(S_FLOAT_MATRIX44* out, float width, float height, float zn, float zf,
                                     uint32_t type, float wScale) {
    *out = {};
    out->at(0, 0) = 2.0f / width;
    out->at(1, 1) = 2.0f / height;
    out->at(3, 3) = wScale == 1.0f ? 1.0f : 1.0f / wScale;
    if ((type & 2u) != 0) {
        out->at(2, 2) = 1.0f / (zn - zf);
        out->at(3, 2) = zn / (zn - zf);
    } else {
        // Depth -1 at the near plane and 1 at the far plane, as the perspective builder maps it.
        out->at(2, 2) = 2.0f / (zn - zf);
        out->at(3, 2) = (zn + zf) / (zn - zf);
    }
    return out;
}

S_FLOAT_MATRIX44* BuildPerspectiveFovMatrixRH(S_FLOAT_MATRIX44* out, float fovY, float aspect, float zn, float zf,
                                              uint32_t type, float focalFactor) {
    *out = {};
    const float yScale = 1.0f / (std::tan(fovY / 2.0f) * focalFactor);
    out->at(1, 1) = yScale;
    out->at(0, 0) = yScale / aspect;
    out->at(2, 3) = -1.0f;
    if ((type & 2u) != 0) {
        out->at(2, 2) = zf / (zn - zf);
        out->at(3, 2) = zn * zf / (zn - zf);
    } else {
        out->at(2, 2) = (zn + zf) / (zn - zf);
        out->at(3, 2) = 2.0f * zn * zf / (zn - zf);
    }
    return out;
}

S_FLOAT_MATRIX44* BuildAxisRotationMatrixSinCos(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* axis, float s, float c) {
    S_FLOAT_VECTOR4 a{axis->x, axis->y, axis->z, 0.0f};
    const float lengthSquared = Dot3(a, a);
    if (!(lengthSquared > 0.0f) || !std::isfinite(lengthSquared)) {
        // No direction to turn about: the rotation is left out rather than filled with NaN.
        *out = IdentityMatrix44();
        return out;
    }
    if (!(lengthSquared >= 0.9999881f && lengthSquared <= 1.0000119f)) NormalizeVector3KeepW(&a, &a);
    const float x = a.x, y = a.y, z = a.z, k = 1.0f - c;
    *out = {{{x * x * k + c, x * y * k + z * s, x * z * k - y * s, 0},
             {x * y * k - z * s, y * y * k + c, y * z * k + x * s, 0},
             {x * z * k + y * s, y * z * k - x * s, z * z * k + c, 0},
             {0, 0, 0, 1}}};
    return out;
}

S_FLOAT_MATRIX44* BuildLieVectorMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* v) {
    const float x = v->x, y = v->y, z = v->z;
    const float lengthSquared = x * x + y * y + z * z;
    if (!(lengthSquared > 0.0f)) {
        *out = IdentityMatrix44();
        return out;
    }
    const float d = 2.0f / lengthSquared;
    *out = {{{1.0f - (y * y + z * z) * d, 2.0f * z + x * y * d, x * z * d - 2.0f * y, 0},
             {x * y * d - 2.0f * z, 1.0f - (z * z + x * x) * d, 2.0f * x + y * z * d, 0},
             {2.0f * y + x * z * d, y * z * d - 2.0f * x, 1.0f - (x * x + y * y) * d, 0},
             {0, 0, 0, 1}}};
    return out;
}

S_FLOAT_MATRIX44* BuildRotationMatrixYX(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* angles) {
    float sx, cx, sy, cy;
    SinCosApprox(angles->x, &sx, &cx);
    SinCosApprox(angles->y, &sy, &cy);
    *out = {{{cy, 0, -sy, 0}, {sy * sx, cx, cy * sx, 0}, {sy * cx, -sx, cy * cx, 0}, {0, 0, 0, 1}}};
    return out;
}

S_FLOAT_MATRIX44* BuildTransQuaternionLerpMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* q1,
                                                 const S_FLOAT_VECTOR4* q2, const S_FLOAT_VECTOR4* t1,
                                                 const S_FLOAT_VECTOR4* t2, float f) {
    const S_FLOAT_VECTOR4 one{1.0f, 1.0f, 1.0f, 0.0f};
    return BuildTransQuaternionScaleLerpMatrix(out, &one, &one, q1, q2, t1, t2, f);
}

S_FLOAT_MATRIX44* BuildTransQuaternionScaleLerpMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* s1,
                                                      const S_FLOAT_VECTOR4* s2, const S_FLOAT_VECTOR4* q1,
                                                      const S_FLOAT_VECTOR4* q2, const S_FLOAT_VECTOR4* t1,
                                                      const S_FLOAT_VECTOR4* t2, float f) {
    S_FLOAT_VECTOR4 q;
    SlerpQuaternion(&q, q1, q2, f);
    const S_FLOAT_VECTOR4 s = Lerp4(*s1, *s2, f);
    const S_FLOAT_VECTOR4 t = Lerp4(*t1, *t2, f);
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out->r[0] = {(1.0f - 2.0f * y * y - 2.0f * z * z) * s.x, (2.0f * x * y + 2.0f * w * z) * s.x,
                 (2.0f * x * z - 2.0f * w * y) * s.x, 0.0f};
    out->r[1] = {(2.0f * x * y - 2.0f * w * z) * s.y, (1.0f - 2.0f * z * z - 2.0f * x * x) * s.y,
                 (2.0f * y * z + 2.0f * w * x) * s.y, 0.0f};
    out->r[2] = {(2.0f * x * z + 2.0f * w * y) * s.z, (2.0f * y * z - 2.0f * w * x) * s.z,
                 (1.0f - 2.0f * x * x - 2.0f * y * y) * s.z, 0.0f};
    out->r[3] = {t.x, t.y, t.z, 1.0f};
    return out;
}

S_FLOAT_MATRIX44* BuildTransRotZYXScaleLerpMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* s1,
                                                  const S_FLOAT_VECTOR4* s2, const S_FLOAT_VECTOR4* a1,
                                                  const S_FLOAT_VECTOR4* a2, const S_FLOAT_VECTOR4* t1,
                                                  const S_FLOAT_VECTOR4* t2, float f) {
    const S_FLOAT_VECTOR4 a = Lerp4(*a1, *a2, f);
    const S_FLOAT_VECTOR4 s = Lerp4(*s1, *s2, f);
    const S_FLOAT_VECTOR4 t = Lerp4(*t1, *t2, f);
    float sx, cx, sy, cy, sz, cz;
    SinCosApprox(a.x, &sx, &cx);
    SinCosApprox(a.y, &sy, &cy);
    SinCosApprox(a.z, &sz, &cz);
    out->r[0] = {s.x * (cy * cz), s.x * (cy * sz), s.x * -sy, 0.0f};
    out->r[1] = {s.y * (sx * sy * cz - cx * sz), s.y * (sx * sy * sz + cx * cz), s.y * (sx * cy), 0.0f};
    out->r[2] = {s.z * (cx * sy * cz + sx * sz), s.z * (cx * sy * sz - sx * cz), s.z * (cx * cy), 0.0f};
    out->r[3] = {t.x, t.y, t.z, 1.0f};
    return out;
}

uint32_t RoundUpToPowerOfTwo(uint32_t n) {
    const uint32_t v = 2u * n - 1u;
    return v == 0 ? 0u : 1u << (31 - std::countl_zero(v));
}

S_FLOAT_VECTOR4* CatmullRomVector(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* p0, const S_FLOAT_VECTOR4* p1,
                                  const S_FLOAT_VECTOR4* p2, const S_FLOAT_VECTOR4* p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    const float k0 = -0.5f * t3 + t2 - 0.5f * t;
    const float k1 = 1.5f * t3 - 2.5f * t2 + 1.0f;
    const float k2 = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
    const float k3 = 0.5f * t3 - 0.5f * t2;
    const S_FLOAT_VECTOR4 a = *p0, b = *p1, c = *p2, d = *p3;
    *out = {k0 * a.x + k1 * b.x + k2 * c.x + k3 * d.x, k0 * a.y + k1 * b.y + k2 * c.y + k3 * d.y,
            k0 * a.z + k1 * b.z + k2 * c.z + k3 * d.z, k0 * a.w + k1 * b.w + k2 * c.w + k3 * d.w};
    return out;
}

S_FLOAT_VECTOR4* HermiteVector(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* p0, const S_FLOAT_VECTOR4* m0,
                               const S_FLOAT_VECTOR4* p1, const S_FLOAT_VECTOR4* m1, float t) {
    const float t2 = t * t, t3 = t2 * t;
    const float k0 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    const float k1 = t3 - 2.0f * t2 + t;
    const float k2 = 3.0f * t2 - 2.0f * t3;
    const float k3 = t3 - t2;
    const S_FLOAT_VECTOR4 a = *p0, b = *m0, c = *p1, d = *m1;
    *out = {k0 * a.x + k1 * b.x + k2 * c.x + k3 * d.x, k0 * a.y + k1 * b.y + k2 * c.y + k3 * d.y,
            k0 * a.z + k1 * b.z + k2 * c.z + k3 * d.z, k0 * a.w + k1 * b.w + k2 * c.w + k3 * d.w};
    return out;
}

S_FLOAT_VECTOR4* SlerpVectorViaMidpoint(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b,
                                        float t) {
    const S_FLOAT_VECTOR4 p = *a, q = *b;
    const float g = Dot4(p, q);
    if (!(g > -1.0f) || !(g < 0.9f)) {
        const S_FLOAT_VECTOR4 blend = Lerp4(p, q, t);
        const float length = std::sqrt(1.0f - 2.0f * (1.0f - t) * t * (1.0f - g));
        // Opposite vectors meet at the origin half way: the blend stays unscaled (zero).
        const float inverse = length > 0.0f ? 1.0f / length : 1.0f;
        *out = {blend.x * inverse, blend.y * inverse, blend.z * inverse, blend.w * inverse};
        return out;
    }
    const float g2 = g * g;
    const float theta = 1.5707964f - ((((g2 * 0.041791946f + 0.04464286f) * g2 + 0.075f) * g2 + 0.16666667f) * g2 + 1.0f) * g;
    const float T = theta * theta;
    const float midScale = 1.0f / std::sqrt(2.0f * g + 2.0f);
    const S_FLOAT_VECTOR4 mid{(p.x + q.x) * midScale, (p.y + q.y) * midScale, (p.z + q.z) * midScale,
                              (p.w + q.w) * midScale};
    const auto S = [T](float u) { return (u * u * T * (u * u * T - 20.0f) + 120.0f) * u; };
    const float k = 2.0f / ((T / 4.0f) * (T / 4.0f - 20.0f) + 120.0f);
    float we, wm;
    const S_FLOAT_VECTOR4* end;
    if (t < 0.5f) {
        we = S(0.5f - t) * k;
        wm = S(t) * k;
        end = &p;
    } else {
        we = S(t - 0.5f) * k;
        wm = S(1.0f - t) * k;
        end = &q;
    }
    *out = {we * end->x + wm * mid.x, we * end->y + wm * mid.y, we * end->z + wm * mid.z, we * end->w + wm * mid.w};
    return out;
}

bool IntersectPlaneLine(S_FLOAT_VECTOR4* point, float* t, const S_FLOAT_VECTOR4* plane, const S_FLOAT_VECTOR4* p1,
                        const S_FLOAT_VECTOR4* p2) {
    const S_FLOAT_VECTOR4 n = *plane, a = *p1;
    const S_FLOAT_VECTOR4 u{p2->x - a.x, p2->y - a.y, p2->z - a.z, 0.0f};
    const float c = Dot3(n, u);
    *t = c;
    if (std::fabs(c) <= kNearZero) return false;
    const float param = -(Dot3(n, a) + n.w) / c;
    *t = param;
    *point = {a.x + param * u.x, a.y + param * u.y, a.z + param * u.z, 1.0f};
    return true;
}

bool IsAllInfiniteVector(const S_FLOAT_VECTOR4* v) {
    return IsInfiniteBits(v->x) && IsInfiniteBits(v->y) && IsInfiniteBits(v->z) && IsInfiniteBits(v->w);
}
bool IsAllNaNVector(const S_FLOAT_VECTOR4* v) {
    return IsNaNBits(v->x) && IsNaNBits(v->y) && IsNaNBits(v->z) && IsNaNBits(v->w);
}
bool IsAnyInfiniteVector(const S_FLOAT_VECTOR4* v) {
    return IsInfiniteBits(v->x) || IsInfiniteBits(v->y) || IsInfiniteBits(v->z) || IsInfiniteBits(v->w);
}
bool IsAnyFiniteVector(const S_FLOAT_VECTOR4* v) {
    return IsFiniteBits(v->x) || IsFiniteBits(v->y) || IsFiniteBits(v->z) || IsFiniteBits(v->w);
}

S_FLOAT_VECTOR4* MakePerpendicularBasis(S_FLOAT_VECTOR4* first, S_FLOAT_VECTOR4* second, const S_FLOAT_VECTOR4* v) {
    const float x = v->x, y = v->y, z = v->z;
    const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    const float all = x * x + y * y + z * z;
    S_FLOAT_VECTOR4 f, g;
    float plane;
    if (ax < ay && ax <= az) {
        plane = y * y + z * z;
        f = {0.0f, z, -y, 0.0f};
        g = {-plane, x * y, x * z, 0.0f};
    } else if (ax >= ay && ay < az) {
        plane = x * x + z * z;
        f = {-z, 0.0f, x, 0.0f};
        g = {x * y, -plane, y * z, 0.0f};
    } else {
        plane = x * x + y * y;
        f = {y, -x, 0.0f, 0.0f};
        g = {x * z, y * z, -plane, 0.0f};
    }
    if (!(plane > 0.0f)) {
        // A zero direction has no perpendicular: zeros rather than NaN.
        *first = {0, 0, 0, 0};
        if (second != nullptr) *second = {0, 0, 0, 0};
        return first;
    }
    const float fScale = 1.0f / std::sqrt(plane);
    const float gScale = 1.0f / std::sqrt(all * plane);
    if (second != nullptr) *second = {g.x * gScale, g.y * gScale, g.z * gScale, 0.0f};
    *first = {f.x * fScale, f.y * fScale, f.z * fScale, 0.0f};
    return first;
}

S_FLOAT_VECTOR4* MakePerpendicularVector(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v) {
    return MakePerpendicularBasis(out, nullptr, v);
}

S_FLOAT_VECTOR4* RotateVectorAroundAxis(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v, const S_FLOAT_VECTOR4* k,
                                        float s, float c) {
    const S_FLOAT_VECTOR4 in = *v, a = *k;
    const float kv = Dot3(a, in) * (1.0f - c);
    const S_FLOAT_VECTOR4 cross = Cross3(a, in);
    *out = {a.x * kv + in.x * c + cross.x * s, a.y * kv + in.y * c + cross.y * s, a.z * kv + in.z * c + cross.z * s,
            in.w};
    return out;
}

S_FLOAT_VECTOR4* NormalizeOrZero3(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v) {
    const S_FLOAT_VECTOR4 in = *v;
    const float lengthSquared = Dot3(in, in);
    if (lengthSquared == 0.0f) {
        *out = {0.0f, 0.0f, 0.0f, in.w};
        return out;
    }
    const float inverse = 1.0f / std::sqrt(lengthSquared);  // infinite: 0 times infinity, NaN
    *out = {in.x * inverse, in.y * inverse, in.z * inverse, in.w};
    return out;
}

S_FLOAT_MATRIX44* BuildLookAtViewMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* eye,
                                        const S_FLOAT_VECTOR4* direction, const S_FLOAT_VECTOR4* up) {
    const S_FLOAT_VECTOR4 e = *eye;
    S_FLOAT_VECTOR4 z{direction->x, direction->y, direction->z, 0.0f};
    NormalizeOrZero3(&z, &z);
    S_FLOAT_VECTOR4 x = Cross3(*up, z);
    NormalizeOrZero3(&x, &x);
    const S_FLOAT_VECTOR4 y = Cross3(z, x);
    *out = {{{x.x, y.x, z.x, 0.0f},
             {x.y, y.y, z.y, 0.0f},
             {x.z, y.z, z.z, 0.0f},
             {-Dot3(x, e), -Dot3(y, e), -Dot3(z, e), 1.0f}}};
    return out;
}

S_FLOAT_MATRIX44* BuildShadowMatrix(S_FLOAT_MATRIX44* out, const S_FLOAT_VECTOR4* plane, const S_FLOAT_VECTOR4* light) {
    const S_FLOAT_VECTOR4 n = *plane, l = *light;
    const float length = std::sqrt(Dot3(n, n));
    // An infinite normal gives 1/inf = 0; a zero one has no plane and gives 0 as well.
    const float inverse = length > 0.0f ? 1.0f / length : 0.0f;
    const S_FLOAT_VECTOR4 p{n.x * inverse, n.y * inverse, n.z * inverse, n.w * inverse};
    const float d = Dot4(p, l);
    const float q[4] = {-p.x, -p.y, -p.z, -p.w};
    for (int i = 0; i < 4; ++i) {
        out->r[i] = {q[i] * l.x, q[i] * l.y, q[i] * l.z, q[i] * l.w};
        out->at(i, i) += d;
    }
    return out;
}

S_FLOAT_VECTOR4* PlaneFromThreePoints(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* p0, const S_FLOAT_VECTOR4* p1,
                                      const S_FLOAT_VECTOR4* p2) {
    const S_FLOAT_VECTOR4 a = *p0;
    const S_FLOAT_VECTOR4 u{a.x - p1->x, a.y - p1->y, a.z - p1->z, 0.0f};
    const S_FLOAT_VECTOR4 v{a.x - p2->x, a.y - p2->y, a.z - p2->z, 0.0f};
    S_FLOAT_VECTOR4 n = Cross3(u, v);
    NormalizeOrZero3(&n, &n);
    *out = {n.x, n.y, n.z, -Dot3(n, a)};
    return out;
}

} // namespace jxgl

// Vector routines of the engine math (see vector_math.h).

#include "engine/core/math/vector_math.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/trigonometry.h"

#include <cmath>
#include <cstring>

namespace jxgl {

S_FLOAT_VECTOR4* TransformVector4(S_FLOAT_VECTOR4* out, const S_FLOAT_MATRIX44* m, const S_FLOAT_VECTOR4* v) {
    const S_FLOAT_VECTOR4 in = *v;
    const S_FLOAT_VECTOR4* r = m->r;
    *out = {in.x * r[0].x + in.y * r[1].x + in.z * r[2].x + in.w * r[3].x,
            in.x * r[0].y + in.y * r[1].y + in.z * r[2].y + in.w * r[3].y,
            in.x * r[0].z + in.y * r[1].z + in.z * r[2].z + in.w * r[3].z,
            in.x * r[0].w + in.y * r[1].w + in.z * r[2].w + in.w * r[3].w};
    return out;
}

S_FLOAT_VECTOR4* TransformVector3KeepW(S_FLOAT_VECTOR4* out, const S_FLOAT_MATRIX44* m, const S_FLOAT_VECTOR4* v) {
    const S_FLOAT_VECTOR4 in = *v;
    const S_FLOAT_VECTOR4* r = m->r;
    *out = {in.x * r[0].x + in.y * r[1].x + in.z * r[2].x, in.x * r[0].y + in.y * r[1].y + in.z * r[2].y,
            in.x * r[0].z + in.y * r[1].z + in.z * r[2].z, in.w};
    return out;
}

S_FLOAT_VECTOR4* RotateVectorAboutX(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v, float angle) {
    float s, c;
    SinCosApprox(angle, &s, &c);
    const S_FLOAT_VECTOR4 in = *v;
    *out = {in.x, in.y * c - in.z * s, in.y * s + in.z * c, in.w};
    return out;
}

S_FLOAT_VECTOR4* RotateVectorAboutY(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v, float angle) {
    float s, c;
    SinCosApprox(angle, &s, &c);
    const S_FLOAT_VECTOR4 in = *v;
    *out = {in.z * s + in.x * c, in.y, in.z * c - in.x * s, in.w};
    return out;
}

S_FLOAT_VECTOR4* RotateVectorAboutZ(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v, float angle) {
    float s, c;
    SinCosApprox(angle, &s, &c);
    const S_FLOAT_VECTOR4 in = *v;
    *out = {in.x * c - in.y * s, in.x * s + in.y * c, in.z, in.w};
    return out;
}

S_FLOAT_VECTOR4* RotateVectorAboutAxis(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v, const S_FLOAT_VECTOR4* k,
                                       float angle) {
    float s, c;
    SinCosApprox(angle, &s, &c);
    const S_FLOAT_VECTOR4 in = *v, a = *k;
    const float kv = (a.x * in.x + a.y * in.y + a.z * in.z) * (1.0f - c);
    *out = {in.x * c + a.x * kv + (a.y * in.z - a.z * in.y) * s, in.y * c + a.y * kv + (a.z * in.x - a.x * in.z) * s,
            in.z * c + a.z * kv + (a.x * in.y - a.y * in.x) * s, in.w};
    return out;
}

S_FLOAT_VECTOR4* CrossProduct3(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b) {
    const S_FLOAT_VECTOR4 p = *a, q = *b;
    *out = {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x, 0.0f};
    return out;
}

S_FLOAT_VECTOR4* NormalizeVector3KeepW(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v) {
    const S_FLOAT_VECTOR4 in = *v;
    const float inverse = 1.0f / std::sqrt(in.x * in.x + in.y * in.y + in.z * in.z);
    *out = {in.x * inverse, in.y * inverse, in.z * inverse, in.w};
    return out;
}

S_FLOAT_VECTOR4* AddVector4(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b) {
    *out = {a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w};
    return out;
}

S_FLOAT_VECTOR4* SubtractVector3KeepW(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b) {
    *out = {a->x - b->x, a->y - b->y, a->z - b->z, a->w};
    return out;
}

S_FLOAT_VECTOR4* NegateVector3KeepW(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* v) {
    *out = {-v->x, -v->y, -v->z, v->w};
    return out;
}

S_FLOAT_VECTOR4* LerpVector4(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b, float t) {
    const float u = 1.0f - t;
    *out = {u * a->x + t * b->x, u * a->y + t * b->y, u * a->z + t * b->z, u * a->w + t * b->w};
    return out;
}

S_FLOAT_VECTOR4* LerpVector3KeepW(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* a, const S_FLOAT_VECTOR4* b, float t) {
    const float u = 1.0f - t;
    *out = {u * a->x + t * b->x, u * a->y + t * b->y, u * a->z + t * b->z, a->w};
    return out;
}

S_FLOAT_VECTOR4* SetVector4(S_FLOAT_VECTOR4* out, float x, float y, float z, uint32_t wBits) {
    out->x = x;
    out->y = y;
    out->z = z;
    std::memcpy(&out->w, &wBits, sizeof(wBits));
    return out;
}

namespace {
inline uint32_t MagnitudeBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits & 0x7FFFFFFFu;
}
}  // namespace

bool IsVector4NaN(const S_FLOAT_VECTOR4* v) {
    return MagnitudeBits(v->x) > 0x7F800000u || MagnitudeBits(v->y) > 0x7F800000u ||
           MagnitudeBits(v->z) > 0x7F800000u || MagnitudeBits(v->w) > 0x7F800000u;
}

bool IsVector4Finite(const S_FLOAT_VECTOR4* v) {
    return MagnitudeBits(v->x) <= 0x7F7FFFFFu && MagnitudeBits(v->y) <= 0x7F7FFFFFu &&
           MagnitudeBits(v->z) <= 0x7F7FFFFFu && MagnitudeBits(v->w) <= 0x7F7FFFFFu;
}

S_FLOAT_VECTOR4* DirectionFromAngles(S_FLOAT_VECTOR4* out, float yawDegrees, float pitchDegrees) {
    float sy, cy, sp, cp;
    SinCosApprox(yawDegrees * kDegreesToRadians, &sy, &cy);
    SinCosApprox(pitchDegrees * kDegreesToRadians, &sp, &cp);
    const S_FLOAT_VECTOR4 d{-(sy * cp), -sp, -(cy * cp), 0.0f};
    const float inverse = 1.0f / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    *out = {d.x * inverse, d.y * inverse, d.z * inverse, 0.0f};
    return out;
}

bool IsPointInBoxLoose(const S_FLOAT_VECTOR4 box[2], const S_FLOAT_VECTOR4* point) {
    constexpr float kTolerance = 0.0011920929f;  // bits 0x3A9C4000
    const float* p = &point->x;
    const float* high = &box[0].x;
    const float* low = &box[1].x;
    for (int axis = 0; axis < 3; ++axis) {
        if (!(p[axis] > low[axis] - kTolerance && p[axis] < high[axis] + kTolerance)) return false;
    }
    return true;
}

} // namespace jxgl

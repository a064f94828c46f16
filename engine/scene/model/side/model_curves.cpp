// Compact curve decoding, the spot cone record and the 2x2 pose blend.

#include "engine/scene/model/side/model_curves.h"

#include "engine/core/base/float_vector4.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/math/trigonometry.h"

#include <cmath>
#include <cstring>

namespace jxgl {

namespace model_curves {

// floor(v) kept within 0..n; NaN counts as 0.
uint32_t Bounded(float v, uint32_t n) {
    if (!(v > 0.0f)) return 0;
    const float f = std::floor(v);
    return f >= float(n) ? n : uint32_t(f);
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

void BlendPair(const BlendPoseRecord& p, const BlendPoseRecord& q, float t, bool withScale, BlendPoseRecord* out) {
    S_FLOAT_VECTOR4 a{p.rotation[0], p.rotation[1], p.rotation[2], p.rotation[3]};
    S_FLOAT_VECTOR4 b{q.rotation[0], q.rotation[1], q.rotation[2], q.rotation[3]};
    S_FLOAT_VECTOR4 r;
    SlerpQuaternion(&r, &a, &b, t);
    NormalizeQuaternion(&r, &r);
    std::memcpy(out->rotation, &r, 16);
    for (int i = 0; i < 3; ++i) out->translation[i] = Lerp(p.translation[i], q.translation[i], t);
    if (withScale) {
        for (int i = 0; i < 3; ++i) out->scale[i] = Lerp(p.scale[i], q.scale[i], t);
    }
}

} // namespace model_curves

CosineSplit SplitCosineCurve(uint32_t n, float quality) {
    using model_curves::Bounded;
    // Single precision throughout, so boundaries land where stored curves expect them.
    const float q = quality, dn = float(n);
    CosineSplit s;
    if (q <= 0.45f) {
        s.count32 = n - Bounded(2.0f * q * dn, n);
        s.f16End = n;
        s.f8End = n;
    } else if (q <= 0.65f) {
        s.count32 = Bounded(0.1f * dn, n);
        s.f16End = n - Bounded((q - 0.45f) * 4.0f * dn, n);
        s.f8End = n;
    } else if (q <= 0.8f) {
        s.count32 = Bounded(0.1f * dn, n);
        s.f16End = 2 * Bounded(0.1f * dn, n);
        s.f8End = n - Bounded((q - 0.65f) * 4.0f * dn, n);
    } else if (q <= 0.921875f) {
        s.count32 = Bounded(0.05f * dn, n);
        s.f16End = s.count32;
        s.f8End = Bounded((1.0f - q - 0.05f) * 4.0f * dn, n);
    } else {
        s.f8End = Bounded((1.0f - q) * 4.0f * dn, n);
    }
    // Each boundary lies at or behind the one before it.
    if (s.f16End > n) s.f16End = n;
    if (s.f16End < s.count32) s.f16End = s.count32;
    if (s.f8End < s.f16End) s.f8End = s.f16End;
    return s;
}

bool DecodeCosineCurve(const void* data, uint64_t bytes, uint32_t n, float quality, float* out) {
    const CosineSplit s = SplitCosineCurve(n, quality);
    if (bytes < s.ByteSize()) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t i = 0;
    for (; i < s.count32; ++i, p += 4) std::memcpy(&out[i], p, 4);
    for (; i < s.f16End; ++i, p += 2) {
        uint16_t h = 0;
        std::memcpy(&h, p, 2);
        out[i] = HalfToFloat(h);
    }
    for (; i < s.f8End; ++i, ++p) out[i] = Float8ToFloat(*p);
    for (; i < n; ++i) out[i] = 0.0f;
    return true;
}

float EvaluateCosineCurve(const float* coefficients, uint32_t n, uint32_t sample, float offset) {
    if (n == 0) return offset;
    constexpr double kPi = 3.14159265358979323846;
    double sum = coefficients[0] * 0.5;
    for (uint32_t i = 1; i < n; ++i) {
        sum += coefficients[i] * std::cos(double(i) * (double(sample) + 0.5) * kPi / double(n));
    }
    return float(sum / (double(n) * 0.5)) + offset;
}

float EvaluateCubicCurve(const CubicCurve& curve, float x) {
    const uint32_t n = curve.knotCount;
    if (n == 0 || curve.knotTimes == nullptr || curve.coefficients == nullptr) return 0.0f;
    uint32_t lo = 0, hi = n;  // first knot with x < t[k]
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (x < curve.knotTimes[mid]) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    const uint32_t k = lo < n ? lo : n - 1;
    const float start = k == 0 ? 0.0f : curve.knotTimes[k - 1];
    const float span = curve.knotTimes[k] - start;
    // Equal knot times make an empty segment: it is evaluated at its start.
    const float t = span != 0.0f ? (x - start) / span : 0.0f;
    const float* c = curve.coefficients + 4u * k;
    return ((c[0] * t + c[1]) * t + c[2]) * t + c[3];
}

bool EvaluateCameraTrack(const CubicCurve* curves, uint32_t curveCount, uint32_t kind, float x, CameraTrackSample* out) {
    uint32_t values = 0;
    if (kind == kCameraTrackPositionAndValue) values = 1;
    else if (kind == kCameraTrackPositionAndTwoValues) values = 2;
    if (values == 0 || curves == nullptr || curveCount < 7u + values) return false;
    for (uint32_t i = 0; i < 3; ++i) out->position[i] = EvaluateCubicCurve(curves[i], x);
    for (uint32_t i = 0; i < 2; ++i) out->values[i] = i < values ? EvaluateCubicCurve(curves[7 + i], x) : 0.0f;
    out->valueCount = values;
    return true;
}

float BuildSpotCone(SpotCone* out, float inner, float outer) {
    const float ci = CosApprox(inner * 0.5f);
    const float co = CosApprox(outer * 0.5f);
    out->inner = inner;
    out->outer = outer;
    const float d = co - ci;
    out->scale = d != 0.0f ? 1.0f / d : 0.0f;
    out->offset = out->scale * co;
    return ci;
}

void BlendPoses2x2(const BlendPoseRecord* const poses[4], BlendPoseRecord* out, const int16_t* localIndices,
                   uint32_t indexCount, uint32_t recordCount, float a, float b, float c, bool withScale) {
    for (uint32_t i = 0; i < indexCount; ++i) {
        const int16_t j = localIndices[i];
        if (j < 0 || uint32_t(j) >= recordCount) continue;
        BlendPoseRecord first{}, second{};
        model_curves::BlendPair(poses[0][j], poses[1][j], a, withScale, &first);
        model_curves::BlendPair(poses[2][j], poses[3][j], b, withScale, &second);
        const float w = out[j].translation[3];
        model_curves::BlendPair(first, second, c, withScale, &out[j]);
        out[j].translation[3] = w;
    }
}

} // namespace jxgl

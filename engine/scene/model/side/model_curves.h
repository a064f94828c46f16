#pragma once
// Decoding of compact animation curves: 16- and 8-bit floats, compressed cosine curves with
// their precision split, cubic curve tables, the spot cone record and the 2x2 pose blend.
//
//   float v = jxgl::HalfToFloat(0x3C00);                 // 1.0
//   jxgl::CosineSplit split = jxgl::SplitCosineCurve(64, 0.7f);
//   float y = jxgl::EvaluateCosineCurve(coefficients, 64, 10, 0.0f);

#include <bit>
#include <cstdint>

namespace jxgl {

/// A 16-bit float (1 sign, 5 exponent, 10 mantissa bits) as f32: the sign to bit 31, 112 added
/// to a non-zero exponent, the mantissa to the top of the f32 mantissa. Inline: curve decoders
/// call it once per coefficient.
inline float HalfToFloat(uint16_t bits) {
    const uint32_t exponent = (bits >> 10) & 0x1Fu;
    const uint32_t word = (uint32_t(bits >> 15) << 31) | ((exponent != 0 ? exponent + 112u : 0u) << 23) |
                          (uint32_t(bits & 0x3FFu) << 13);
    return std::bit_cast<float>(word);
}
/// An 8-bit float (sign bit 7, exponent bits 2..6, mantissa bits 0..1) the same way.
inline float Float8ToFloat(uint8_t bits) {
    const uint32_t exponent = (bits >> 2) & 0x1Fu;
    const uint32_t word = (uint32_t(bits >> 7) << 31) | ((exponent != 0 ? exponent + 112u : 0u) << 23) |
                          (uint32_t(bits & 0x3u) << 21);
    return std::bit_cast<float>(word);
}

/// Where a compressed cosine curve of N coefficients changes precision: coefficients below
/// count32 are f32, below f16End f16, below f8End f8, the rest 0.
struct CosineSplit {
    uint32_t count32 = 0;
    uint32_t f16End = 0;
    uint32_t f8End = 0;
    /// Bytes the stored coefficients take.
    uint32_t ByteSize() const { return count32 * 4 + (f16End - count32) * 2 + (f8End - f16End); }
};

/// The split of N coefficients at quality q; every boundary is kept within 0..N and ordered.
CosineSplit SplitCosineCurve(uint32_t n, float quality);

/// Decodes the stored coefficients of a curve into `out` (N floats, zeros past f8End). False
/// when `bytes` is shorter than the split needs.
bool DecodeCosineCurve(const void* data, uint64_t bytes, uint32_t n, float quality, float* out);

/// c0 / 2 + sum of c_i cos(i (s + 0.5) pi / N) for i = 1..N-1, divided by N / 2, plus offset;
/// the offset alone for N = 0.
float EvaluateCosineCurve(const float* coefficients, uint32_t n, uint32_t sample, float offset);

/// One curve of a cubic curve table: knotCount knot times and a segment of four
/// coefficients per knot (c0..c3).
struct CubicCurve {
    uint32_t knotCount = 0;
    const float* knotTimes = nullptr;
    const float* coefficients = nullptr;  ///< 4 per segment
};

/// ((c0 t + c1) t + c2) t + c3 on the segment of the first knot k with x < t[k] (the last when
/// none), t = (x - t[k-1]) / (t[k] - t[k-1]) or x / t[0] on the first; an empty or
/// zero-length segment evaluates at t = 0. 0 for a curve without knots.
float EvaluateCubicCurve(const CubicCurve& curve, float x);

/// Camera track kinds of a cubic curve table.
enum E_CameraTrackKind : uint32_t {
    kCameraTrackPositionAndValue = 101,      ///< position and one value (curve 7)
    kCameraTrackPositionAndTwoValues = 102,  ///< position and two values (curves 7 and 8)
};

/// What a camera track gives at one time: the position (curves 0, 1, 2) and the kind's values.
struct CameraTrackSample {
    float position[3] = {};
    float values[2] = {};
    uint32_t valueCount = 0;
};

/// Evaluates a camera track of `kind` over its table of `curveCount` curves at x. False, with
/// nothing written, for another kind or a table without the curves the kind reads.
bool EvaluateCameraTrack(const CubicCurve* curves, uint32_t curveCount, uint32_t kind, float x, CameraTrackSample* out);

/// The spot cone of a light: both angles, scale 1 / (cos(b/2) - cos(a/2)) and offset
/// scale x cos(b/2) (0 and 0 when the angles are equal).
struct SpotCone {
    float inner = 0.0f;
    float outer = 0.0f;
    float scale = 0.0f;
    float offset = 0.0f;
};

/// Fills the record for inner angle a and outer angle b; answers cos(a / 2).
float BuildSpotCone(SpotCone* out, float inner, float outer);

/// A pose record of the blend: rotation (x, y, z, w), translation (x, y, z, w), and for the
/// 48-byte form a scale.
struct BlendPoseRecord {
    float rotation[4];
    float translation[4];
    float scale[4];
};

/// The 2x2 blend into `out` for every joint of a skeleton's first index table
/// (`localIndices`, negative entries skipped, entries past `recordCount` skipped): rotations
/// of poses 0 and 1 by weight a, of 2 and 3 by weight b (slerp, normalised), translations
/// lerped the same way, then both results by weight c; each joint keeps its fourth
/// translation float. `withScale` blends the scale like the translation.
void BlendPoses2x2(const BlendPoseRecord* const poses[4], BlendPoseRecord* out, const int16_t* localIndices,
                   uint32_t indexCount, uint32_t recordCount, float a, float b, float c, bool withScale);

} // namespace jxgl

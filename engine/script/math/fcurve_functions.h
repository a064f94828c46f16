#pragma once
// F-curve evaluation host functions of the script math library: a key-framed curve held in
// a quon::math::composition::FCurveStandard struct, evaluated at one time or at every time
// of a decimal array.

#include "engine/script/math/math_host_call.h"

#include <span>

namespace quon::script_math {

/// The bodies of this family with their full names.
std::span<const SMathHostFunction> FCurveHostFunctions();

/// Keys of an F-curve (the struct's KeyTimeData and Key01..Key16).
inline constexpr int32_t kFCurveKeyCapacity = 16;

/// One key as the evaluation uses it.
struct SFCurveKey {
    int32_t rightSegmentKind = 0;
    float rightSlopeValueOffset = 0.0f;
    float leftSlopeValueOffset = 0.0f;
    float rightValue = 0.0f;
};

/// An F-curve read from its script struct.
struct SFCurve {
    int32_t size = 0;   ///< keys, clamped to 0..16
    int32_t extrapolation = 0;
    float valueWhenNoKeys = 0.0f;
    float minClamp = 0.0f;
    float maxClamp = 0.0f;
    float keyTimes[kFCurveKeyCapacity] = {};
    SFCurveKey keys[kFCurveKeyCapacity];
};

/// The curve's value at `time`; false when the curve gives none (an extrapolation other than
/// CONSTANT outside its keys, or a segment kind outside 1..3).
bool EvaluateFCurve(const SFCurve& curve, float time, float* value);

} // namespace quon::script_math

// F-curve evaluation host functions (see fcurve_functions.h).

#include "engine/script/math/fcurve_functions.h"

#include "engine/core/base/debug_print.h"

namespace quon::script_math {

namespace fcurve_functions {

constexpr uint32_t kCurveMembers = 23;
constexpr uint32_t kKeyMembers = 8;

void ReadInteger(const zor::VariableHandle& h, int32_t* out) { h.ReadInteger(out); }
void ReadDecimal(const zor::VariableHandle& h, float* out) { h.ReadDecimal(out); }

// Reads the FCurveStandard struct at argument `arg`; false (logged) when it is not one.
bool ReadCurve(CMathCall& call, uint32_t arg, SFCurve* curve) {
    zor::VariableHandle reference, structure, times;
    zor::VariableHandle members[kCurveMembers];
    uint32_t count = 0;
    if (!call.Reference(arg, &reference) || !reference.AsStruct(&structure) ||
        !structure.GetFields(members, kCurveMembers, &count) || count != kCurveMembers || !members[6].AsArray(&times)) {
        call.LogRefusal("the curve argument is not an F-curve struct", arg);
        return false;
    }
    ReadInteger(members[0], &curve->size);
    if (curve->size > kFCurveKeyCapacity) {
        jxgl::DebugPrintf("%s: an F-curve Size of %d is cut to %d\n", call.Name(), curve->size, kFCurveKeyCapacity);
        curve->size = kFCurveKeyCapacity;
    }
    if (curve->size < 0) curve->size = 0;
    ReadInteger(members[1], &curve->extrapolation);
    ReadDecimal(members[2], &curve->valueWhenNoKeys);
    ReadDecimal(members[3], &curve->minClamp);
    ReadDecimal(members[4], &curve->maxClamp);
    float previousTime = 0.0f;
    for (int32_t k = 0; k < curve->size; ++k) {
        zor::VariableHandle element;
        if (times.GetElement(&element, uint32_t(k))) element.ReadDecimal(&previousTime);
        curve->keyTimes[k] = previousTime;
        zor::VariableHandle key, fields[kKeyMembers];
        uint32_t keyCount = 0;
        if (members[7 + k].AsStruct(&key) && key.GetFields(fields, kKeyMembers, &keyCount) && keyCount == kKeyMembers) {
            ReadInteger(fields[1], &curve->keys[k].rightSegmentKind);
            ReadDecimal(fields[3], &curve->keys[k].rightSlopeValueOffset);
            ReadDecimal(fields[5], &curve->keys[k].leftSlopeValueOffset);
            ReadDecimal(fields[6], &curve->keys[k].rightValue);
        }
    }
    return true;
}

uint16_t FloatFCurve(CMathCall& call) {
    SFCurve curve;
    float value = 0.0f;
    if (!ReadCurve(call, 0, &curve) || !EvaluateFCurve(curve, call.DecimalOr(1, 0.0f), &value)) return 0;
    call.PushDecimal(value);
    return call.Pushed();
}

uint16_t FloatFCurveArray(CMathCall& call) {
    const int32_t n = call.Count();
    SFCurve curve;
    float* out = call.Floats(1, n);
    const float* in = call.Floats(3, n);
    if (n <= 0 || out == nullptr || in == nullptr || !ReadCurve(call, 5, &curve)) return 0;
    for (int32_t i = 0; i < n; ++i) {
        float value = 0.0f;
        if (!EvaluateFCurve(curve, in[i], &value)) break;
        out[i] = value;
    }
    return 0;
}

const SMathHostFunction kFunctions[] = {
    QUON_MATH_HOST(FloatFCurve, FloatFCurve),
    QUON_MATH_HOST(FloatFCurveArray, FloatFCurveArray),
};

}  // namespace fcurve_functions

bool EvaluateFCurve(const SFCurve& curve, float time, float* value) {
    const auto clamp = [&curve](float v) { return v >= curve.maxClamp ? curve.maxClamp : (v > curve.minClamp ? v : curve.minClamp); };
    int32_t i = 0;
    while (i < curve.size && !(curve.keyTimes[i] >= time)) ++i;
    if (i > 0 && i < curve.size) {
        const SFCurveKey& left = curve.keys[i - 1];
        const SFCurveKey& right = curve.keys[i];
        const int32_t kind = right.rightSegmentKind != 0 ? right.rightSegmentKind : left.rightSegmentKind;
        const float t0 = curve.keyTimes[i - 1], t1 = curve.keyTimes[i];
        float u = (time - t0) / (t1 - t0);
        u = u >= 1.0f ? 1.0f : (u > 0.0f ? u : 0.0f);
        const float y0 = left.rightValue, y1 = right.rightValue;
        switch (kind) {
        case 1: *value = clamp(y0); return true;
        case 2: *value = clamp((1.0f - u) * y0 + u * y1); return true;
        case 3: {
            const float v = 1.0f - u;
            *value = clamp(v * v * v * y0 + 3.0f * u * v * v * (y0 + left.rightSlopeValueOffset) +
                           3.0f * u * u * v * (y1 + right.leftSlopeValueOffset) + u * u * u * y1);
            return true;
        }
        default: return false;
        }
    }
    if (curve.size == 0) {
        *value = clamp(curve.valueWhenNoKeys);
        return true;
    }
    if (curve.extrapolation != 1) return false;
    *value = clamp(curve.keys[i == 0 ? 0 : curve.size - 1].rightValue);
    return true;
}

std::span<const SMathHostFunction> FCurveHostFunctions() { return fcurve_functions::kFunctions; }

} // namespace quon::script_math

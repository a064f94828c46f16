// Decimal array functions and array making (see float_array_functions.h).

#include "engine/script/math/float_array_functions.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/math/trigonometry.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/script/host/host_function_args.h"
#include "engine/script/math/scalar_functions.h"
#include "engine/script/math/vector_arithmetic_functions.h"
#include "engine/script/math/vector_selection_functions.h"

#include <cmath>
#include <cstring>

namespace quon::script_math {

namespace float_array_functions {

using jxgl::S_FLOAT_VECTOR4;

constexpr int64_t kMaxArrayElements = 0xFFFFFF;

// A new array of `count` elements of `handleType`; its handle, or 0 (logged) when the count
// does not fit a type code or the arena is full.
int32_t NewArray(CMathCall& call, uint32_t handleType, int64_t count, void** data) {
    *data = nullptr;
    if (count < 0 || count > kMaxArrayElements) {
        call.LogRefusal("an array size outside 0..16777215", 0);
        return 0;
    }
    zor::ScriptHandleRecord* record =
        zor::CreateHandleArray(call.Run(), {nullptr, zor::MakeHandleTypeCode(handleType, uint32_t(count))}, false);
    if (record == nullptr) {
        call.LogRefusal("the run's arena has no room for the new array", 0);
        return 0;
    }
    *data = record->data;
    return zor::HandleOf(call.Run(), record);
}

uint16_t FloatArray(CMathCall& call) {
    const float value = call.DecimalOr(1, 0.0f);
    void* data = nullptr;
    const int64_t n = call.Count();
    const int32_t handle = NewArray(call, zor::HANDLE_Float, n, &data);
    for (int64_t i = 0; data != nullptr && i < n; ++i) static_cast<float*>(data)[i] = value;
    call.PushInteger(handle);
    return call.Pushed();
}

uint16_t Vector4Array(CMathCall& call) {
    float xyzw[4] = {0, 0, 0, 0};
    for (uint32_t k = 0; k < 4; ++k) {
        const zor::Value* v = call.Argument(1 + k);
        if (v == nullptr) break;
        if (v->tag == zor::VALUE_Integer) xyzw[k] = float(v->payload.i);
        else if (v->tag == zor::VALUE_Decimal) xyzw[k] = v->payload.f;
    }
    void* data = nullptr;
    const int64_t n = call.Count();
    const int32_t handle = NewArray(call, zor::HANDLE_Vector4, n, &data);
    for (int64_t i = 0; data != nullptr && i < n; ++i) std::memcpy(static_cast<S_FLOAT_VECTOR4*>(data) + i, xyzw, 16);
    call.PushInteger(handle);
    return call.Pushed();
}

// n copies of the `period` vectors in `pattern`, repeated.
uint16_t RefVectors(CMathCall& call, const S_FLOAT_VECTOR4* pattern, int64_t period, int64_t perElement) {
    const int64_t n = call.Count();
    void* data = nullptr;
    const int32_t handle = n >= 0 && n <= kMaxArrayElements / perElement
                               ? NewArray(call, zor::HANDLE_Vector4, n * perElement, &data)
                               : NewArray(call, zor::HANDLE_Vector4, -1, &data);
    for (int64_t i = 0; data != nullptr && i < n * perElement; ++i) {
        static_cast<S_FLOAT_VECTOR4*>(data)[i] = pattern[i % period];
    }
    call.PushInteger(handle);
    return call.Pushed();
}

const S_FLOAT_VECTOR4 kIdentityRows[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

S_FLOAT_VECTOR4 SrtScaleRow() {
    S_FLOAT_VECTOR4 v{1, 1, 1, 0};
    const uint32_t all = 0xFFFFFFFFu;
    std::memcpy(&v.w, &all, 4);
    return v;
}

uint16_t RefVectorUnitSRT(CMathCall& call) {
    const S_FLOAT_VECTOR4 pattern[3] = {SrtScaleRow(), {0, 0, 0, 1}, {0, 0, 0, 1}};
    return RefVectors(call, pattern, 3, 1);
}

uint16_t Vector4ArrayWithObjectParameter(CMathCall& call) {
    const int32_t arraySize = call.IntegerOr(0, 0);
    const int32_t handle = call.IntegerOr(1, 0), index = call.IntegerOr(2, -1);
    const uint32_t nameHash = static_cast<uint32_t>(call.IntegerOr(3, 0));
    const uint32_t start = static_cast<uint32_t>(call.IntegerOr(4, 0));
    bool asConst = false;
    call.Boolean(5, &asConst);
    quon::CObjectRecord* record = zor::ResolveObjectHandle(call.Run(), handle, index);
    const quon::PropertyDescriptor* parameter = record != nullptr ? record->FindPropertyByHash(nameHash) : nullptr;
    const uint32_t type = parameter != nullptr ? quon::TypeCodeElementType(parameter->typeCode) : 0;
    void* values = parameter != nullptr ? record->GetPropertyAddress(*parameter) : nullptr;
    if (values == nullptr || (type != 10 && type != 11) || reinterpret_cast<uintptr_t>(values) % 16 != 0) {
        call.LogRefusal("no vector or matrix parameter of that name on that object", 1);
        call.PushInteger(0);
        return call.Pushed();
    }
    const uint32_t perElement = type == 11 ? 4 : 1;
    const uint32_t elements = quon::TypeCodeCount(parameter->typeCode);
    const uint32_t first = start < elements ? start : elements;
    const uint64_t available = uint64_t{perElement} * (elements - first);
    const uint64_t count = uint64_t(uint32_t(arraySize)) < available ? uint32_t(arraySize) : available;
    zor::ScriptHandleRecord* wrapped = zor::CreateHandleArray(
        call.Run(),
        {static_cast<S_FLOAT_VECTOR4*>(values) + uint64_t{first} * perElement,
         zor::MakeHandleTypeCode(zor::HANDLE_Vector4, uint32_t(count)) | (asConst ? 0x80000000u : 0u)},
        false);
    call.PushInteger(zor::HandleOf(call.Run(), wrapped));
    return call.Pushed();
}

// out[i] = f(in[i]) over decimal arrays (out at 1, in at 3).
template <typename F>
uint16_t FloatUnary(CMathCall& call, F f) {
    const int32_t n = call.Count();
    float* out = call.Floats(1, n);
    const float* in = call.Floats(3, n);
    if (n <= 0 || out == nullptr || in == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) out[i] = f(in[i]);
    return 0;
}

uint16_t FloatCopy(CMathCall& call) {
    const int32_t n = call.Count();
    float* out = call.Floats(1, n);
    const float* in = call.Floats(3, n);
    if (n > 0 && out != nullptr && in != nullptr) std::memmove(out, in, size_t(n) * 4);
    return 0;
}

uint16_t FloatArrayFill(CMathCall& call) {
    const int32_t n = call.Count();
    float value = 0.0f;
    if (!call.Decimal(3, &value)) {
        // The row's letters declare an integer here; take its value rather than leave the
        // fill undefined.
        int32_t asInteger = 0;
        if (call.Integer(3, &asInteger)) value = float(asInteger);
    }
    float* out = call.Floats(1, n);
    for (int32_t i = 0; out != nullptr && i < n; ++i) out[i] = value;
    return 0;
}

uint16_t FloatBasicOperation(CMathCall& call) {
    const int32_t n = call.Count();
    const int32_t type = call.IntegerOr(7, -1);
    float* out = call.Floats(1, n);
    const float* a = call.Floats(3, n);
    const float* b = call.Floats(5, n);
    if (n <= 0 || out == nullptr || a == nullptr || b == nullptr || type < 0 || type > 3) return 0;
    for (int32_t i = 0; i < n; ++i) {
        const float x = a[i], y = b[i];
        out[i] = type == 0 ? x + y : type == 1 ? x - y : type == 2 ? x * y : (IsZeroDivisor(y) ? 0.0f : x / y);
    }
    return 0;
}

uint16_t FloatBasicOperationScalar(CMathCall& call) {
    const int32_t n = call.Count();
    const float s = call.DecimalOr(5, 0.0f);
    const int32_t type = call.IntegerOr(6, -1);
    float* out = call.Floats(1, n);
    const float* in = call.Floats(3, n);
    if (n <= 0 || out == nullptr || in == nullptr || type < 0 || type > 5) return 0;
    const bool zeroScalar = IsZeroDivisor(s);
    for (int32_t i = 0; i < n; ++i) {
        const float v = in[i];
        switch (type) {
        case 0: out[i] = s + v; break;
        case 1: out[i] = v - s; break;
        case 2: out[i] = s * v; break;
        case 3: out[i] = zeroScalar ? 0.0f : v / s; break;
        case 4: out[i] = s - v; break;
        default: out[i] = IsZeroDivisor(v) ? 0.0f : s / v; break;
        }
    }
    return 0;
}

uint16_t FloatClamp(CMathCall& call) {
    const float lo = call.DecimalOr(5, 0.0f), hi = call.DecimalOr(6, 0.0f);
    return FloatUnary(call, [lo, hi](float v) { return v >= hi ? hi : (lo > v ? lo : v); });
}

uint16_t FloatTrigonometry(CMathCall& call) {
    const int32_t type = call.IntegerOr(5, -1);
    const float scale = call.DecimalOr(6, 0.0f);
    switch (type) {
    case 0: return FloatUnary(call, [scale](float v) { return jxgl::SinApprox(v) * scale; });
    case 1: return FloatUnary(call, [scale](float v) { return jxgl::CosApprox(v) * scale; });
    case 2: return FloatUnary(call, [scale](float v) { return std::tan(v) * scale; });
    case 3: return FloatUnary(call, [scale](float v) { return std::asin(v) * scale; });
    case 4: return FloatUnary(call, [scale](float v) { return std::acos(v) * scale; });
    case 5: return FloatUnary(call, [scale](float v) { return std::atan(v) * scale; });
    default: return 0;
    }
}

float Rounded(int32_t type, float v) {
    return type == 0 ? std::ceil(v) : type == 1 ? std::floor(v) : std::floor(v + 0.5f);
}

uint16_t FloatRound(CMathCall& call) {
    const int32_t type = call.IntegerOr(5, -1);
    if (type < 0 || type > 2) return 0;
    return FloatUnary(call, [type](float v) { return Rounded(type, v); });
}

uint16_t FloatRoundWithIntegerArray(CMathCall& call) {
    const int32_t n = call.Count();
    const int32_t type = call.IntegerOr(6, -1);
    SCompositionArray integers;
    if (!OpenCompositionArray(call, 1, &integers)) return 0;
    float* out = call.Floats(2, n);
    const float* in = call.Floats(4, n);
    if (n <= 0 || out == nullptr || in == nullptr || type < 0 || type > 2) return 0;
    for (int32_t i = 0; i < n; ++i) {
        out[i] = Rounded(type, in[i]);
        zor::VariableHandle element;
        // Data has 32 entries; elements past them get the decimal result only.
        if (i < kCompositionCapacity && integers.data.GetElement(&element, uint32_t(i))) {
            element.WriteInteger(TruncateToInt32(out[i]));
        }
    }
    return 0;
}

uint16_t FloatGetElements(CMathCall& call) {
    const int32_t n = call.Count();
    const float* in = call.Floats(1, n);
    const bool ok = n > 0 && in != nullptr;
    for (int32_t i = 0; ok && i < n; ++i) call.PushDecimal(in[i]);
    return PerElementResults(call, n, ok || n == 0, zor::VALUE_Decimal);
}

uint16_t FloatSetElements(CMathCall& call) {
    const int32_t n = call.Count();
    float* out = call.Floats(1, n);
    if (n <= 0 || out == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        const zor::Value* v = call.Argument(3 + uint32_t(i));
        if (v == nullptr) break;  // only as many entries as values were passed
        if (v->tag == zor::VALUE_Integer) out[i] = float(v->payload.i);
        else if (v->tag == zor::VALUE_Decimal) out[i] = v->payload.f;
    }
    return 0;
}

uint16_t FloatXYZToVector(CMathCall& call) {
    const int32_t n = call.Count();
    auto* out = call.Vectors(1, n);
    const float* x = call.Floats(3, n);
    const float* y = call.Floats(5, n);
    const float* z = call.Floats(7, n);
    if (n <= 0 || out == nullptr || x == nullptr || y == nullptr || z == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        std::memcpy(&out[i].x, &x[i], 4);
        std::memcpy(&out[i].y, &y[i], 4);
        std::memcpy(&out[i].z, &z[i], 4);
    }
    return 0;
}

uint16_t VectorToFloatXYZ(CMathCall& call) {
    const int32_t n = call.Count();
    float* x = call.Floats(1, n);
    float* y = call.Floats(3, n);
    float* z = call.Floats(5, n);
    const auto* in = call.Vectors(7, n);
    if (n <= 0 || in == nullptr || x == nullptr || y == nullptr || z == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        std::memcpy(&x[i], &in[i].x, 4);
        std::memcpy(&y[i], &in[i].y, 4);
        std::memcpy(&z[i], &in[i].z, 4);
    }
    return 0;
}

uint16_t Vector4ArrayFill(CMathCall& call) {
    const int32_t r = call.Count();
    const int32_t k = call.IntegerOr(1, 0);
    if (r <= 0 || k <= 0) return 0;
    auto* out = call.Vectors(2, int64_t{r} * k);
    const auto* in = call.Vectors(4, k);
    if (out == nullptr || in == nullptr) return 0;
    for (int64_t i = 0; i < r; ++i) std::memmove(out + i * k, in, size_t(k) * 16);
    return 0;
}

uint16_t Vector4ArrayFillWithDecimal(CMathCall& call) {
    const int32_t r = call.Count();
    const int32_t k = call.IntegerOr(1, 0);
    if (r <= 0 || k <= 0 || k > 4) {
        if (k > 4) call.LogRefusal("more than four pattern vectors", 1);
        return 0;
    }
    float pattern[16] = {};
    for (uint32_t v = 0; v < 16; ++v) call.Decimal(4 + v, &pattern[v]);
    auto* out = call.Vectors(2, int64_t{r} * k);
    if (out == nullptr) return 0;
    for (int64_t i = 0; i < r; ++i) std::memcpy(out + i * k, pattern, size_t(k) * 16);
    return 0;
}

const S_FLOAT_VECTOR4 kZero{0, 0, 0, 0}, kOne{1, 1, 1, 1}, kX{1, 0, 0, 0}, kY{0, 1, 0, 0}, kZ{0, 0, 1, 0}, kW{0, 0, 0, 1};

const SMathHostFunction kFunctions[] = {
    QUON_MATH_HOST(FloatArray, FloatArray),
    QUON_MATH_HOST(Vector4Array, Vector4Array),
    QUON_MATH_HOST(Vector4ArrayWithObjectParameter, Vector4ArrayWithObjectParameter),
    QUON_MATH_HOST(RefVectorZero, [](CMathCall& c) { return RefVectors(c, &kZero, 1, 1); }),
    QUON_MATH_HOST(RefVectorOne, [](CMathCall& c) { return RefVectors(c, &kOne, 1, 1); }),
    QUON_MATH_HOST(RefVectorUnitX, [](CMathCall& c) { return RefVectors(c, &kX, 1, 1); }),
    QUON_MATH_HOST(RefVectorUnitY, [](CMathCall& c) { return RefVectors(c, &kY, 1, 1); }),
    QUON_MATH_HOST(RefVectorUnitZ, [](CMathCall& c) { return RefVectors(c, &kZ, 1, 1); }),
    QUON_MATH_HOST(RefVectorUnitW, [](CMathCall& c) { return RefVectors(c, &kW, 1, 1); }),
    QUON_MATH_HOST(RefVectorUnitSRT, RefVectorUnitSRT),
    QUON_MATH_HOST(RefMatrixIdentity, [](CMathCall& c) { return RefVectors(c, kIdentityRows, 4, 4); }),
    QUON_MATH_HOST(FloatArrayFill, FloatArrayFill),
    QUON_MATH_HOST(FloatCopy, FloatCopy),
    QUON_MATH_HOST(FloatPow, [](CMathCall& c) {
        const float e = c.DecimalOr(5, 0.0f);
        return FloatUnary(c, [e](float v) { return std::pow(v, e); });
    }),
    QUON_MATH_HOST(FloatClamp, FloatClamp),
    QUON_MATH_HOST(FloatBasicOperation, FloatBasicOperation),
    QUON_MATH_HOST(FloatBasicOperationScalar, FloatBasicOperationScalar),
    QUON_MATH_HOST(FloatTrigonometry, FloatTrigonometry),
    QUON_MATH_HOST(FloatRound, FloatRound),
    QUON_MATH_HOST(FloatRoundWithIntegerArray, FloatRoundWithIntegerArray),
    QUON_MATH_HOST(FloatGetElements, FloatGetElements),
    QUON_MATH_HOST(FloatSetElements, FloatSetElements),
    QUON_MATH_HOST(FloatXYZToVector, FloatXYZToVector),
    QUON_MATH_HOST(VectorToFloatXYZ, VectorToFloatXYZ),
    QUON_MATH_HOST(Vector4ArrayFill, Vector4ArrayFill),
    QUON_MATH_HOST(Vector4ArrayFillWithDecimal, Vector4ArrayFillWithDecimal),
};

}  // namespace float_array_functions

std::span<const SMathHostFunction> FloatArrayHostFunctions() { return float_array_functions::kFunctions; }

} // namespace quon::script_math

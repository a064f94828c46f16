// Vector array tests, selection and copying (see vector_selection_functions.h).

#include "engine/script/math/vector_selection_functions.h"

#include "engine/core/math/math_kernels.h"
#include "engine/core/math/vector_math.h"

#include <cstring>

namespace quon::script_math {

uint16_t PerElementResults(CMathCall& call, int32_t count, bool operandsOk, uint32_t valueTag) {
    if (count < 0) return static_cast<uint16_t>(count);
    if (!operandsOk) return call.PushDefaults(count, valueTag);
    return call.Pushed();
}

namespace vector_selection_functions {

using jxgl::S_FLOAT_VECTOR4;

template <bool All, typename F>
uint16_t CompareTwo(CMathCall& call, F f) {
    const int32_t n = call.Count();
    auto* l = call.Vectors(1, n);
    auto* r = call.Vectors(3, n);
    const bool ok = n > 0 && l != nullptr && r != nullptr;
    if (ok) {
        for (int32_t i = 0; i < n; ++i) {
            const float* a = &l[i].x;
            const float* b = &r[i].x;
            bool result = All;
            for (int k = 0; k < 4; ++k) result = All ? result && f(a[k], b[k]) : result || f(a[k], b[k]);
            call.PushBoolean(result);
        }
    }
    return PerElementResults(call, n, ok || n == 0, zor::VALUE_Boolean);
}

template <bool (*Test)(const S_FLOAT_VECTOR4*)>
uint16_t TestOne(CMathCall& call) {
    const int32_t n = call.Count();
    auto* v = call.Vectors(1, n);
    const bool ok = n > 0 && v != nullptr;
    if (ok) {
        for (int32_t i = 0; i < n; ++i) call.PushBoolean(Test(&v[i]));
    }
    return PerElementResults(call, n, ok || n == 0, zor::VALUE_Boolean);
}

bool AllFinite(const S_FLOAT_VECTOR4* v) { return jxgl::IsVector4Finite(v); }
bool AnyNaN(const S_FLOAT_VECTOR4* v) { return jxgl::IsVector4NaN(v); }

uint16_t Clamp(CMathCall& call) {
    const int32_t n = call.Count();
    const float lo = call.DecimalOr(5, 0.0f), hi = call.DecimalOr(6, 0.0f);
    auto* out = call.Vectors(1, n);
    auto* in = call.Vectors(3, n);
    if (n <= 0 || out == nullptr || in == nullptr) return 0;
    for (int64_t k = 0; k < int64_t{n} * 4; ++k) {
        const float v = (&in->x)[k];
        (&out->x)[k] = v >= hi ? hi : (lo > v ? lo : v);
    }
    return 0;
}

uint16_t Copy(CMathCall& call, bool xyzOnly) {
    const int32_t n = call.Count();
    const int32_t so = call.StrideOr(5, 1), si = call.StrideOr(6, 1);
    auto* out = call.Vectors(1, n, so);
    auto* in = call.Vectors(3, n, si);
    if (n <= 0 || out == nullptr || in == nullptr) return 0;
    if (so == 1 && si == 1 && !xyzOnly) {
        std::memmove(out, in, size_t(n) * 16);
        return 0;
    }
    for (int64_t i = 0; i < n; ++i) std::memcpy(&out[i * so], &in[i * si], xyzOnly ? 12 : 16);
    return 0;
}

uint16_t Swap(CMathCall& call) {
    const int32_t n = call.Count();
    auto* a = call.Vectors(1, n);
    auto* b = call.Vectors(3, n);
    if (n <= 0 || a == nullptr || b == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        const S_FLOAT_VECTOR4 t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
    return 0;
}

// The whole arrays behind two operands, so that gathers can check every index they read.
struct WholeArray {
    S_FLOAT_VECTOR4* at = nullptr;   // the operand's first element
    int64_t count = 0;               // elements from there to the array's end
};

WholeArray Remaining(CMathCall& call, uint32_t arg) {
    WholeArray w;
    int32_t handle = 0, index = 0;
    if (!call.Integer(arg, &handle) || !call.Integer(arg + 1, &index)) return w;
    const zor::ScriptHandleRecord* record = zor::FindHandleRecord(call.Run(), handle);
    if (record == nullptr || index < 0) return w;
    const uint64_t bytes =
        uint64_t{zor::HandleCountOf(record->typeCode)} * zor::HandleElementSize(zor::HandleTypeOf(record->typeCode));
    const int64_t elements = int64_t(bytes / 16) - index;
    if (elements <= 0) return w;
    w.at = static_cast<S_FLOAT_VECTOR4*>(call.SpanAt(handle, index, elements, 16, 16, 1, arg));
    w.count = w.at != nullptr ? elements : 0;
    return w;
}

// Copies k vectors from group `from` of `in` to group `to` of `out` when both lie inside.
bool CopyGroup(const WholeArray& out, int64_t to, const WholeArray& in, int64_t from, int64_t k) {
    if (to < 0 || from < 0 || (to + 1) * k > out.count || (from + 1) * k > in.count) return false;
    std::memmove(out.at + to * k, in.at + from * k, size_t(k) * 16);
    return true;
}

uint16_t CopyWithIndexArray(CMathCall& call, bool twoArrays) {
    const int32_t k = call.IntegerOr(0, 0);
    SCompositionArray first, second;
    if (!OpenCompositionArray(call, 5, &first) || (twoArrays && !OpenCompositionArray(call, 6, &second))) return 0;
    const WholeArray out = Remaining(call, 1), in = Remaining(call, 3);
    if (k <= 0 || out.at == nullptr || in.at == nullptr) return 0;
    for (int32_t i = 0; i < first.count; ++i) {
        const int32_t to = twoArrays ? CompositionInteger(first, i, -1) : i;
        const int32_t from = twoArrays ? CompositionInteger(second, i, -1) : CompositionInteger(first, i, -1);
        if (!CopyGroup(out, to, in, from, k)) {
            call.LogRefusal("an index array entry addresses outside its array", 5);
            break;
        }
    }
    return 0;
}

uint16_t SelectWithBooleanArray(CMathCall& call) {
    const int32_t k = call.IntegerOr(0, 0);
    SCompositionArray select;
    if (!OpenCompositionArray(call, 3, &select) || k <= 0) return 0;
    const int64_t trueStride = call.StrideOr(6, 1), falseStride = call.StrideOr(9, 1);
    const int64_t groups = select.count;
    auto* out = call.Vectors(1, groups * k);
    const WholeArray whenTrue = Remaining(call, 4), whenFalse = Remaining(call, 7);
    if (groups <= 0 || out == nullptr || trueStride < 0 || falseStride < 0) return 0;
    for (int64_t i = 0; i < groups; ++i) {
        // Only the array a group picks is read, so each group is checked against it alone.
        const bool pick = CompositionBoolean(select, int32_t(i));
        const WholeArray& from = pick ? whenTrue : whenFalse;
        const int64_t first = k * i * (pick ? trueStride : falseStride);
        if (from.at == nullptr || first + k > from.count) {
            call.LogRefusal("a selected group lies outside its array", pick ? 4 : 7);
            break;
        }
        std::memmove(out + k * i, from.at + first, size_t(k) * 16);
    }
    return 0;
}

uint16_t GetElements(CMathCall& call) {
    const int32_t n = call.Count();
    const uint32_t mask = static_cast<uint32_t>(call.IntegerOr(3, 0)) & 0xFu;
    auto* in = call.Vectors(1, n);
    if (n <= 0) return 0;
    const int32_t bits = __builtin_popcount(mask);
    if (in == nullptr) return call.PushDefaults(int64_t{n} * bits, zor::VALUE_Decimal);
    for (int k = 0; k < 4; ++k) {
        if ((mask & (1u << k)) == 0) continue;
        for (int32_t i = 0; i < n; ++i) call.PushDecimal((&in[i].x)[k]);
    }
    return call.Pushed();
}

uint16_t SetElements(CMathCall& call) {
    const int32_t n = call.Count();
    const uint32_t mask = static_cast<uint32_t>(call.IntegerOr(3, 0)) & 0xFu;
    auto* out = call.Vectors(1, n);
    if (n <= 0 || out == nullptr) return 0;
    uint32_t next = 4;
    for (int k = 0; k < 4; ++k) {
        if ((mask & (1u << k)) == 0) continue;
        for (int32_t i = 0; i < n; ++i, ++next) {
            // Only as many entries as values were passed; other kinds leave the component.
            call.Decimal(next, &(&out[i].x)[k]);
        }
    }
    return 0;
}

template <int (*Pick)(const S_FLOAT_VECTOR4*)>
uint16_t ComponentIndex(CMathCall& call) {
    const int32_t n = call.Count();
    auto* in = call.Vectors(1, n);
    const bool ok = n > 0 && in != nullptr;
    if (ok) {
        for (int32_t i = 0; i < n; ++i) call.PushInteger(Pick(&in[i]));
    }
    return PerElementResults(call, n, ok || n == 0, zor::VALUE_Integer);
}

const SMathHostFunction kFunctions[] = {
    QUON_MATH_HOST(VectorIsAllEqual, [](CMathCall& c) { return CompareTwo<true>(c, [](float a, float b) { return a == b; }); }),
    QUON_MATH_HOST(VectorIsAnyEqual, [](CMathCall& c) { return CompareTwo<false>(c, [](float a, float b) { return a == b; }); }),
    QUON_MATH_HOST(VectorIsAllLess, [](CMathCall& c) { return CompareTwo<true>(c, [](float a, float b) { return a < b; }); }),
    QUON_MATH_HOST(VectorIsAnyLess, [](CMathCall& c) { return CompareTwo<false>(c, [](float a, float b) { return a < b; }); }),
    QUON_MATH_HOST(VectorIsAllLessEqual,
                   [](CMathCall& c) { return CompareTwo<true>(c, [](float a, float b) { return a <= b; }); }),
    QUON_MATH_HOST(VectorIsAnyLessEqual,
                   [](CMathCall& c) { return CompareTwo<false>(c, [](float a, float b) { return a <= b; }); }),
    QUON_MATH_HOST(VectorIsAllInfinity, TestOne<jxgl::IsAllInfiniteVector>),
    QUON_MATH_HOST(VectorIsAnyInfinity, TestOne<jxgl::IsAnyInfiniteVector>),
    QUON_MATH_HOST(VectorIsAllNaN, TestOne<jxgl::IsAllNaNVector>),
    QUON_MATH_HOST(VectorIsAnyNaN, TestOne<AnyNaN>),
    QUON_MATH_HOST(VectorIsAllNumeric, TestOne<AllFinite>),
    QUON_MATH_HOST(VectorIsAnyNumeric, TestOne<jxgl::IsAnyFiniteVector>),
    QUON_MATH_HOST(VectorClamp, Clamp),
    QUON_MATH_HOST(VectorCopy, [](CMathCall& c) { return Copy(c, false); }),
    QUON_MATH_HOST(VectorCopyXYZ, [](CMathCall& c) { return Copy(c, true); }),
    QUON_MATH_HOST(VectorSwap, Swap),
    QUON_MATH_HOST(VectorCopyWithIndexArray, [](CMathCall& c) { return CopyWithIndexArray(c, false); }),
    QUON_MATH_HOST(VectorCopyWith2IndexArray, [](CMathCall& c) { return CopyWithIndexArray(c, true); }),
    QUON_MATH_HOST(VectorSelectWithBooleanArray, SelectWithBooleanArray),
    QUON_MATH_HOST(VectorGetElements, GetElements),
    QUON_MATH_HOST(VectorSetElements, SetElements),
    QUON_MATH_HOST(GetMaxElementIndex, ComponentIndex<jxgl::GetMaxAbsComponentIndex>),
    QUON_MATH_HOST(GetMinElementIndex, ComponentIndex<jxgl::GetMinAbsComponentIndex>),
};

}  // namespace vector_selection_functions

std::span<const SMathHostFunction> VectorSelectionHostFunctions() { return vector_selection_functions::kFunctions; }

} // namespace quon::script_math

// FCurve objects (see curve_object.h).

#include "engine/core/data/curve/curve_object.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/base/bit_lock.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_container_types.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace quon {

namespace curve_object {

constexpr SAllocTag kCurveTag{kObjectSystemRequester, 0, nullptr};
// Coefficients and discriminants this close to 0 count as 0: 100 times the float epsilon.
constexpr double kZeroTolerance = 0.000011920928955078125;
// Roots this far outside [0, 1] still count as inside (rounding of a root at an end).
constexpr double kRootSlack = 1e-9;
constexpr double kThirdTurn = 2.0943951023931953;
constexpr double kTwoThirdsTurn = 4.1887902047863905;
constexpr double kHandleOffset = 0.00001;
// The shortest key row: four cells of at least one byte each.
constexpr std::size_t kMinimumRowBytes = 4;

// Reads zero-terminated cells from a byte range; never past its end.
class CCellReader {
public:
    CCellReader(const std::uint8_t* data, std::size_t size) : m_position(data), m_end(data + size) {}

    // The next cell, or null when no terminated cell is left.
    const char* Next() {
        if (m_position >= m_end) return nullptr;
        const void* zero = std::memchr(m_position, 0, static_cast<std::size_t>(m_end - m_position));
        if (zero == nullptr) return nullptr;
        const char* cell = reinterpret_cast<const char*>(m_position);
        m_position = static_cast<const std::uint8_t*>(zero) + 1;
        return cell;
    }
    bool Skip(int cells) {
        for (int i = 0; i < cells; ++i) {
            if (Next() == nullptr) return false;
        }
        return true;
    }
    bool Real(double* out) {
        const char* cell = Next();
        if (cell == nullptr) return false;
        *out = std::strtod(cell, nullptr);
        return true;
    }
    bool Integer(long* out) {
        const char* cell = Next();
        if (cell == nullptr) return false;
        *out = std::strtol(cell, nullptr, 10);
        return true;
    }
    // The next cell must be exactly `text`.
    bool Expect(const char* text) {
        const char* cell = Next();
        return cell != nullptr && std::strcmp(cell, text) == 0;
    }
    std::size_t Remaining() const { return static_cast<std::size_t>(m_end - m_position); }

private:
    const std::uint8_t* m_position;
    const std::uint8_t* m_end;
};

// One key row into `key`; false for a missing or wrong cell or an unknown kind.
bool ReadKeyRow(CCellReader& cells, SFCurveKey& key, std::int32_t& interpolation) {
    long kind = 0;
    if (!cells.Integer(&kind)) return false;
    const auto readInterpolation = [&] {
        long code = 0;
        if (!cells.Skip(1) || !cells.Integer(&code)) return false;
        if (code != 0) interpolation = static_cast<std::int32_t>(code);
        return true;
    };
    switch (kind) {
    case 0: {
        double value = 0.0;
        if (!cells.Real(&key.time) || !cells.Real(&value) || !cells.Real(&key.rightDt) || !cells.Real(&key.rightDv) ||
            !cells.Real(&key.leftDt) || !cells.Real(&key.leftDv) || !readInterpolation() || !cells.Expect("\n")) {
            return false;
        }
        key.outgoing = key.incoming = value;
        break;
    }
    case 1: {
        double value = 0.0;
        if (!cells.Real(&key.time) || !cells.Real(&value) || !cells.Expect("")) return false;
        key.rightDt = kHandleOffset;
        key.leftDt = -kHandleOffset;
        key.rightDv = key.leftDv = 0.0;
        key.outgoing = key.incoming = value;
        break;
    }
    case 2:
        if (!cells.Real(&key.time) || !cells.Real(&key.outgoing) || !cells.Real(&key.incoming) ||
            !cells.Real(&key.rightDt) || !cells.Real(&key.rightDv) || !cells.Real(&key.leftDt) ||
            !cells.Real(&key.leftDv) || !readInterpolation() || !cells.Expect("")) {
            return false;
        }
        break;
    case 3:
        if (!cells.Real(&key.time) || !cells.Real(&key.outgoing) || !cells.Real(&key.incoming) || !cells.Expect("")) {
            return false;
        }
        key.rightDt = kHandleOffset;
        key.leftDt = -kHandleOffset;
        key.rightDv = key.leftDv = 0.0;
        break;
    default:
        // A key of an unknown kind would have no defined content: the curve is refused.
        return false;
    }
    key.interpolation = interpolation;
    return true;
}

bool InUnit(double t) { return t >= -kRootSlack && t <= 1.0 + kRootSlack; }

// The smallest of `roots` within [0, 1], or 1 when none is.
double SmallestUnitRoot(const double* roots, int count) {
    double best = 2.0;
    for (int i = 0; i < count; ++i) {
        if (InUnit(roots[i]) && roots[i] < best) best = roots[i];
    }
    return best <= 1.0 + kRootSlack ? best : 1.0;
}

// The closed-form parameter t at which the curve's time is x.
double SolveBezierTimeClosedForm(double p0, double p1, double p2, double p3, double x) {
    const double a3 = p3 - 3.0 * p2 + 3.0 * p1 - p0;
    const double a2 = 3.0 * p2 - 6.0 * p1 + 3.0 * p0;
    const double a1 = 3.0 * p1 - 3.0 * p0;
    const double a0 = p0 - x;
    const auto zero = [](double v) { return std::fabs(v) <= kZeroTolerance; };
    double roots[3];
    if (!zero(a3)) {
        // Cardano on the depressed cubic y^3 + p y + q with t = y - b / 3.
        const double b = a2 / a3;
        const double c = a1 / a3;
        const double d = a0 / a3;
        const double p = c - b * b / 3.0;
        const double q = 2.0 * b * b * b / 27.0 - b * c / 3.0 + d;
        const double discriminant = q * q / 4.0 + p * p * p / 27.0;
        const double shift = -b / 3.0;
        if (discriminant > kZeroTolerance) {
            const double root = std::sqrt(discriminant);
            roots[0] = std::cbrt(-q / 2.0 + root) + std::cbrt(-q / 2.0 - root) + shift;
            return SmallestUnitRoot(roots, 1);
        }
        if (discriminant >= -kZeroTolerance) {
            const double u = std::cbrt(-q / 2.0);
            roots[0] = 2.0 * u + shift;
            roots[1] = -u + shift;
            return SmallestUnitRoot(roots, 2);
        }
        const double radius = std::sqrt(-p / 3.0);
        const double cosine = std::clamp(-q / (2.0 * radius * radius * radius), -1.0, 1.0);
        const double angle = std::acos(cosine) / 3.0;
        roots[0] = 2.0 * radius * std::cos(angle) + shift;
        roots[1] = 2.0 * radius * std::cos(angle + kThirdTurn) + shift;
        roots[2] = 2.0 * radius * std::cos(angle + kTwoThirdsTurn) + shift;
        return SmallestUnitRoot(roots, 3);
    }
    if (!zero(a2)) {
        const double discriminant = a1 * a1 - 4.0 * a2 * a0;
        if (discriminant < 0.0) return 0.0;
        const double root = std::sqrt(discriminant);
        roots[0] = (-a1 + root) / (2.0 * a2);
        roots[1] = (-a1 - root) / (2.0 * a2);
        return SmallestUnitRoot(roots, 2);
    }
    if (!zero(a1)) {
        roots[0] = -a0 / a1;
        return SmallestUnitRoot(roots, 1);
    }
    return 0.0;
}

// The Bezier parameter t at which the curve's time is x (P0 < x < P3). The closed form treats
// near-zero coefficients and discriminants as zero, which can pick a point that is no root at
// all (a near-double root taken for an exact one); such an answer is replaced by bisection,
// which always finds a root because x(0) - x < 0 < x(1) - x.
double SolveBezierTime(double p0, double p1, double p2, double p3, double x) {
    const double a3 = p3 - 3.0 * p2 + 3.0 * p1 - p0;
    const double a2 = 3.0 * p2 - 6.0 * p1 + 3.0 * p0;
    const double a1 = 3.0 * p1 - 3.0 * p0;
    const double a0 = p0 - x;
    const auto residual = [&](double t) { return ((a3 * t + a2) * t + a1) * t + a0; };
    const double t = std::clamp(SolveBezierTimeClosedForm(p0, p1, p2, p3, x), 0.0, 1.0);
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(p3 - p0));
    if (std::fabs(residual(t)) <= tolerance) return t;
    double low = 0.0;
    double high = 1.0;
    if (!(residual(low) < 0.0 && residual(high) > 0.0)) return t;
    for (int i = 0; i < 64 && high - low > 1e-15; ++i) {
        const double mid = 0.5 * (low + high);
        (residual(mid) < 0.0 ? low : high) = mid;
    }
    return 0.5 * (low + high);
}

} // namespace curve_object

using namespace curve_object;

// --- reading -------------------------------------------------------------------------------

CFCurveObject* CreateFCurve(const std::uint8_t* byteCode, std::size_t size, jxgl::IMemoryAllocator* allocator) {
    if (allocator == nullptr || (byteCode == nullptr && size != 0)) return nullptr;
    CCellReader cells(byteCode, size);
    long keyCount = 0;
    double defaultValue = 0.0;
    double minimum = 0.0;
    double maximum = 1.0;
    const char* maximumCell = nullptr;
    if (!cells.Skip(1) || !cells.Integer(&keyCount) || !cells.Skip(2) || !cells.Real(&defaultValue) ||
        !cells.Real(&minimum) || (maximumCell = cells.Next()) == nullptr || !cells.Skip(2) || !cells.Expect("\n")) {
        jxgl::DebugPrintf("FCurve refused: malformed header row\n");
        return nullptr;
    }
    if (maximumCell[0] != 0) maximum = std::strtod(maximumCell, nullptr);
    if (keyCount < 0) keyCount = 0;
    // Every row takes bytes: a count the data cannot hold is refused before anything is sized by it.
    if (static_cast<std::size_t>(keyCount) > cells.Remaining() / kMinimumRowBytes) {
        jxgl::DebugPrintf("FCurve refused: %ld keys cannot fit %zu bytes\n", keyCount, cells.Remaining());
        return nullptr;
    }
    const auto count = static_cast<std::uint32_t>(keyCount);

    SFCurveKey* keys = nullptr;
    if (count != 0) {
        keys = static_cast<SFCurveKey*>(allocator->AllocateAligned(sizeof(SFCurveKey) * count, alignof(SFCurveKey), kCurveTag));
        if (keys == nullptr) return nullptr;
        std::int32_t interpolation = kFCurveHold;
        for (std::uint32_t i = 0; i < count; ++i) {
            new (&keys[i]) SFCurveKey;
            if (!ReadKeyRow(cells, keys[i], interpolation)) {
                jxgl::DebugPrintf("FCurve refused: malformed key row %u\n", i);
                allocator->Free(keys);
                return nullptr;
            }
        }
    }
    double* packed = nullptr;
    if (count >= kPackedKeyTimesMinimum) {
        packed = static_cast<double*>(allocator->AllocateAligned(sizeof(double) * count, 64, kCurveTag));
        if (packed != nullptr) {
            for (std::uint32_t i = 0; i < count; ++i) packed[i] = keys[i].time;
        }
    }
    void* memory = allocator->AllocateAligned(sizeof(CFCurveObject), alignof(CFCurveObject), kCurveTag);
    if (memory == nullptr) {
        if (packed != nullptr) allocator->Free(packed);
        if (keys != nullptr) allocator->Free(keys);
        return nullptr;
    }
    auto* curve = new (memory) CFCurveObject;
    curve->m_duration = count != 0 ? static_cast<float>(std::max(keys[count - 1].time, 0.0)) : 0.0f;
    curve->m_packedTimes = packed;
    curve->m_keys = keys;
    curve->m_keyCount = count;
    curve->m_default = defaultValue;
    curve->m_minimum = minimum;
    curve->m_maximum = maximum;
    return curve;
}

void DestroyFCurve(CFCurveObject* curve, jxgl::IMemoryAllocator* allocator) {
    if (curve == nullptr || allocator == nullptr) return;
    if (curve->m_packedTimes != nullptr) allocator->Free(curve->m_packedTimes);
    if (curve->m_keys != nullptr) allocator->Free(curve->m_keys);
    curve->~CFCurveObject();
    allocator->Free(curve);
}

// --- evaluation ----------------------------------------------------------------------------

bool EvaluateFCurveSegment(const SFCurveKey& a, const SFCurveKey& b, double x, double* value, double* t) {
    double parameter = 0.0;
    double result = 0.0;
    if (x <= a.time) {
        result = a.outgoing;
    } else if (x >= b.time) {
        result = b.incoming;
        parameter = 1.0;
    } else {
        switch (a.interpolation) {
        case kFCurveHold:
            result = a.outgoing;
            break;
        case kFCurveLinear:
            parameter = (x - a.time) / (b.time - a.time);
            result = (1.0 - parameter) * a.outgoing + parameter * b.incoming;
            break;
        case kFCurveBezier: {
            parameter = SolveBezierTime(a.time, a.time + a.rightDt, b.time + b.leftDt, b.time, x);
            parameter = std::clamp(parameter, 0.0, 1.0);
            const double v0 = a.outgoing;
            const double v1 = a.outgoing + a.rightDv;
            const double v2 = b.incoming + b.leftDv;
            const double v3 = b.incoming;
            const double s = 1.0 - parameter;
            result = s * s * s * v0 + 3.0 * s * s * parameter * v1 + 3.0 * s * parameter * parameter * v2 +
                     parameter * parameter * parameter * v3;
            break;
        }
        default:
            return false;
        }
    }
    if (value != nullptr) *value = result;
    if (t != nullptr) *t = parameter;
    return true;
}

double EvaluateFCurve(CFCurveObject* curve, double x) {
    AcquireBitLock(curve->m_lock, 1u);
    double result = 0.0;
    const std::uint32_t count = curve->m_keyCount;
    if (count == 0) {
        const double value = curve->m_default;
        result = value >= curve->m_maximum ? curve->m_maximum : (value <= curve->m_minimum ? curve->m_minimum : value);
    } else {
        // The first key later than x; the keys before it are all at or before x, so the
        // segment (a - 1, a) is well formed even when the table is not sorted.
        std::uint32_t a = 0;
        if (const double* times = curve->m_packedTimes) {
            while (a < count && !(times[a] > x)) ++a;
        } else {
            while (a < count && !(curve->m_keys[a].time > x)) ++a;
        }
        double b = 0.0;
        if (a == 0) {
            b = curve->m_keys[0].outgoing;
        } else if (a == count) {
            b = curve->m_keys[count - 1].incoming;
        } else if (!EvaluateFCurveSegment(curve->m_keys[a - 1], curve->m_keys[a], x, &b, nullptr)) {
            b = 0.0;
        }
        result = b >= curve->m_maximum ? curve->m_maximum : std::max(curve->m_minimum, b);
    }
    ReleaseBitLock(curve->m_lock, 1u);
    return result;
}

bool CFCurveObject::Sample(float time, float* out) {
    *out = static_cast<float>(EvaluateFCurve(this, static_cast<double>(time)));
    return true;
}

float EvaluateCurveObject(CQuonSystem* system, float x, CObjectRecord* record, float fallback) {
    if (record == nullptr || record->instance == nullptr) return fallback;
    if (!IsTypeOrDerivedFrom(record->typeInfo, system, kFCurveTypeHash)) return fallback;
    auto* curve = static_cast<ICurve*>(record->instance);
    const float duration = curve->GetDuration();
    if (x < 0.0f) x = 0.0f;
    if (x > duration) x = duration;
    float value = fallback;
    curve->Sample(x, &value);
    return value;
}

// --- type info -----------------------------------------------------------------------------

std::uint32_t CFCurveTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) {
    static const std::uint32_t kSharedZero[4] = {};
    if (out == nullptr || maxCount == 0 || first != 0) return 0;
    *out = {MakeTypeCode(E_PropertyUInt8, 0), kFCurveByteCodeHash, "ByteCode", reinterpret_cast<std::uintptr_t>(kSharedZero)};
    return 1;
}

const char** CFCurveTypeInfo::GetName(const char** out) {
    *out = "FCurve";
    return out;
}

bool CFCurveTypeInfo::Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record,
                             const PropertyValueList* values) {
    record->instance = nullptr;
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    const PropertyValue* byteCode = FindPropertyValue(values, kFCurveByteCodeHash, E_PropertyUInt8);
    if (allocator == nullptr || byteCode == nullptr || (byteCode->data == nullptr && TypeCodeCount(byteCode->typeCode) != 0)) {
        jxgl::DebugPrintf("FCurve refused: no ByteCode value\n");
        return false;
    }
    CFCurveObject* curve = CreateFCurve(static_cast<const std::uint8_t*>(byteCode->data),
                                        TypeCodeCount(byteCode->typeCode), allocator);
    if (curve == nullptr) return false;
    record->instance = static_cast<ICurve*>(curve);
    record->state.fetch_or(CObjectRecord::kStepMask, std::memory_order_acq_rel);
    return true;
}

void CFCurveTypeInfo::Destroy(CTaskContext*, CQuonSystem* system, CObjectRecord* record) {
    auto* curve = static_cast<CFCurveObject*>(static_cast<ICurve*>(record->instance));
    record->instance = nullptr;
    DestroyFCurve(curve, GetTypeAllocatorOfKind(this, system, record->memoryKind));
}

} // namespace quon

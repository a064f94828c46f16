#pragma once
// FCurve objects: one key-framed scalar curve read from the object's "ByteCode" property, and
// the curve interface (ICurve) that animation code samples any curve through.
//
//   quon::CFCurveObject* curve = quon::CreateFCurve(bytes, size, allocator);   // null: refused
//   double v = quon::EvaluateFCurve(curve, 1.5);              // clamped to [minimum, maximum]
//   quon::DestroyFCurve(curve, allocator);
//   float f = quon::EvaluateCurveObject(&system, 1.5f, record, 0.0f);  // any curve object record
//
// ByteCode: zero-terminated text cells; a line end is a cell holding one line feed.
//   header: ignored, key count, ignored, integer, default, minimum, maximum (empty: 1.0),
//           integer, ignored, "\n"
//   rows, first cell the kind (the interpolation carries from row to row, 1 before the first):
//     0: time, value, right dt, right dv, left dt, left dv, ignored, interpolation (0 keeps), "\n"
//     1: time, value, ""                          (handles +-0.00001 in time, 0 in value)
//     2: time, out, in, right dt, right dv, left dt, left dv, ignored, interpolation, ""
//     3: time, out, in, ""
// Reading never passes the property's bytes; a missing cell, a wrong closing cell, an unknown
// row kind or a key count the bytes cannot hold refuses the curve (nothing allocated stays).
//
// Evaluation is defined for every key table: none (the default, clamped), unsorted times (the
// segment is the one before the first key later than the time, so it never runs backwards),
// and interpolation codes other than 1 hold, 2 linear, 3 cubic Bezier (value 0). One curve
// evaluates under its own spin lock; different curves evaluate in parallel.

#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_info.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

/// TypeInfo::Object::Animation::Data::FCurve and its parent.
inline constexpr std::uint32_t kFCurveTypeHash = 0xC27BF870u;
inline constexpr std::uint32_t kAnimationDataTypeHash = 0xE102E299u;
/// "ByteCode".
inline constexpr std::uint32_t kFCurveByteCodeHash = 0x7AE38475u;
/// Curves with at least this many keys keep their key times packed.
inline constexpr std::uint32_t kPackedKeyTimesMinimum = 5;

/// The interface of curve instances: a record of a curve type holds an ICurve* as its instance.
class ICurve {
public:
    virtual ~ICurve() = default;
    virtual std::uint32_t GetFirstCount() const = 0;
    virtual std::uint32_t GetSecondCount() const = 0;
    virtual bool GetFirstFlag() const = 0;
    virtual bool GetSecondFlag() const = 0;
    /// Reserved: 0.
    virtual std::uint32_t ReservedQuery() const { return 0; }
    /// The curve's value at `time` into `*out`; answers true.
    virtual bool Sample(float time, float* out) = 0;
    /// Time of the last key (0 when none is positive); EvaluateCurveObject clamps to it.
    virtual float GetDuration() const = 0;
};

/// Interpolation codes of a key.
enum : std::int32_t { kFCurveHold = 1, kFCurveLinear = 2, kFCurveBezier = 3 };

/// One key.
struct SFCurveKey {
    std::int32_t interpolation = 0;
    double time = 0.0;
    double rightDt = 0.0, rightDv = 0.0;  ///< handle leaving the key
    double leftDt = 0.0, leftDv = 0.0;    ///< handle arriving at the key
    double outgoing = 0.0;                ///< value the segment after the key starts with
    double incoming = 0.0;                ///< value the segment before the key ends with
};

/// An FCurve instance.
class CFCurveObject final : public ICurve {
public:
    /// Interface word: bits 16..30 first count (1), bits 0..14 second count (0), bit 31 first
    /// flag, bit 15 second flag.
    static constexpr std::uint32_t kInterfaceWord = 0x80018000u;

    std::uint32_t GetFirstCount() const override { return (m_interfaceWord >> 16) & 0x7FFFu; }
    std::uint32_t GetSecondCount() const override { return m_interfaceWord & 0x7FFFu; }
    bool GetFirstFlag() const override { return (m_interfaceWord & 0x80000000u) != 0; }
    bool GetSecondFlag() const override { return (m_interfaceWord & 0x8000u) != 0; }
    bool Sample(float time, float* out) override;
    float GetDuration() const override { return m_duration; }

    std::uint32_t GetKeyCount() const { return m_keyCount; }
    const SFCurveKey* GetKeys() const { return m_keys; }
    /// The packed key times (64-byte aligned), or null for fewer than 5 keys.
    const double* GetPackedTimes() const { return m_packedTimes; }
    double GetDefault() const { return m_default; }
    double GetMinimum() const { return m_minimum; }
    double GetMaximum() const { return m_maximum; }

private:
    friend CFCurveObject* CreateFCurve(const std::uint8_t*, std::size_t, jxgl::IMemoryAllocator*);
    friend void DestroyFCurve(CFCurveObject*, jxgl::IMemoryAllocator*);
    friend double EvaluateFCurve(CFCurveObject*, double);
    CFCurveObject() = default;

    float m_duration = 0.0f;
    double* m_packedTimes = nullptr;
    SFCurveKey* m_keys = nullptr;
    std::uint32_t m_keyCount = 0;
    double m_default = 0.0;
    double m_minimum = 0.0;
    double m_maximum = 1.0;
    std::uint32_t m_interfaceWord = kInterfaceWord;
    std::atomic<std::uint32_t> m_lock{0};
};

/// Reads a curve from its ByteCode bytes; null (logged) when refused or memory is short.
CFCurveObject* CreateFCurve(const std::uint8_t* byteCode, std::size_t size, jxgl::IMemoryAllocator* allocator);
/// Frees a curve and its keys (null: nothing).
void DestroyFCurve(CFCurveObject* curve, jxgl::IMemoryAllocator* allocator);
/// The curve's value at `x`, clamped to [minimum, maximum].
double EvaluateFCurve(CFCurveObject* curve, double x);
/// One segment from key `a` to key `b` (b later) at `x`: false when a's interpolation gives no
/// value. `t` (may be null) receives the curve parameter.
bool EvaluateFCurveSegment(const SFCurveKey& a, const SFCurveKey& b, double x, double* value, double* t);
/// The sampled value of a curve object record at `x` clamped to [0, duration]; `fallback` for
/// a null record, a record without instance or a record that is not a curve (FCurve or derived).
float EvaluateCurveObject(CQuonSystem* system, float x, CObjectRecord* record, float fallback);

/// TypeInfo::Object::Animation::Data::FCurve.
class CFCurveTypeInfo final : public TObjectTypeInfoBase<kFCurveTypeHash, kAnimationDataTypeHash, true> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    bool ProceedSetup(CTaskContext*, CQuonSystem*, CObjectRecord*, std::uint32_t* step, std::uint8_t*) override {
        *step = 8;
        return true;
    }
};

} // namespace quon

#pragma once
// Key-framed animation curves of layouts.
//
// A curve is a list of keys in ascending frame order; the segment from one key to the next is
// a step, a straight line or a cubic Bezier whose frame and value control points come from the
// keys' tangent offsets. Evaluate is a pure function of the curve and the time: it scans the
// keys from the first, allocates nothing and clamps the result into [minimum, maximum] (the
// upper bound tested first).
//
//   CLayoutCurve* curve = CreateCurve(&memory, true);
//   curve->ReserveKeys(handle, 2);
//   curve->AddKey(first);
//   curve->AddKey(second);
//   curve->SetRange(second.frame, 0.0f, -1e30f, 1e30f);
//   double v = curve->Evaluate(12.5);
//   curve->Release();

#include "engine/core/services/resource_base.h"
#include "engine/scl/base/layout_array.h"
#include "engine/scl/base/layout_fixed_storage.h"
#include "engine/scl/base/layout_memory.h"

#include <cstdint>

namespace jxgl::scl {

/// Segment kinds of a key's interpolation byte.
enum E_CurveInterpolation : uint8_t {
    kCurveStep = 1,
    kCurveLinear = 2,
    kCurveBezier = 3,
};

/// One key of a curve; the interpolation names the segment from this key to the next.
struct SLayoutCurveKey {
    float frame = 0.0f;
    float outFrameOffset = 0.0f;  ///< outgoing tangent, frame part
    float outValueOffset = 0.0f;  ///< outgoing tangent, value part
    float inFrameOffset = 0.0f;   ///< incoming tangent, frame part
    float inValueOffset = 0.0f;   ///< incoming tangent, value part
    float leavingValue = 0.0f;    ///< value the segment starting here begins with
    float arrivingValue = 0.0f;   ///< value the segment ending here ends with
    uint8_t interpolation = kCurveLinear;
};

/// The value between `left` and `right` at time t, and the segment parameter in [0, 1].
/// False (outputs untouched) only for an interpolation byte other than 1, 2 and 3.
bool InterpolateCurveSegment(double t, const SLayoutCurveKey& left, const SLayoutCurveKey& right,
                             double* parameter, double* value);

/// The parameter s in [0, 1] at which the Bezier frame polynomial through X0..X3 reaches t.
double SolveBezierParameter(double t, double x0, double x1, double x2, double x3);

/// A counted curve carved from a layout's memory source.
class CLayoutCurve final : public jxgl::CResource {
public:
    ~CLayoutCurve() override;
    /// Runs the destructor and returns the object to its memory source.
    void OnFinalRelease() override;

    /// The value at `time` (see the file comment).
    double Evaluate(double time) const;

    /// Prepares room for `count` keys: growable curves reserve through their array; fixed
    /// ones take one block from `handle` or the layout fallback, whichever has room. Without
    /// room the curve keeps no key storage and later appends fail.
    void ReserveKeys(CAllocatorHandle* handle, uint32_t count);
    /// Empties the curve, gives the key storage back and makes the keys growable.
    void ReleaseKeys();
    /// Appends a key; false when the key storage is full or missing.
    bool AddKey(const SLayoutCurveKey& key) { return m_keys.Push(key); }
    /// The values the builder writes: end frame (raised to 0), default value and bounds.
    void SetRange(float endFrame, float defaultValue, float minimum, float maximum);

    const CLayoutArray<SLayoutCurveKey>& Keys() const { return m_keys; }
    float EndFrame() const { return m_endFrame; }
    float DefaultValue() const { return m_defaultValue; }
    float Minimum() const { return m_minimum; }
    float Maximum() const { return m_maximum; }
    bool GrowableKeys() const { return m_growableKeys != 0; }

private:
    friend CLayoutCurve* CreateCurve(SLayoutMemory*, bool);
    CLayoutCurve(SLayoutMemory* memory, int32_t mode, bool growable)
        : m_memory(memory), m_memoryMode(mode), m_growableKeys(growable ? 1 : 0) {}
    void FreeKeyBlock();

    CLayoutArray<SLayoutCurveKey> m_keys;
    float m_endFrame = 0.0f;
    float m_defaultValue = 0.0f;
    float m_minimum = 0.0f;
    float m_maximum = 0.0f;
    SLayoutMemory* m_memory = nullptr;
    int32_t m_memoryMode = 0;
    uint8_t m_growableKeys = 1;
    SLayoutFixedBlock m_keyBlock;  ///< a fixed key block and where it came from
};

/// A curve with one reference, carved from `memory`; null when it has no room.
CLayoutCurve* CreateCurve(SLayoutMemory* memory, bool growableKeys);

} // namespace jxgl::scl

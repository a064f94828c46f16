#pragma once
// The calling frame of the script math host functions: one CMathCall per call reads the
// arguments, answers typed reads of them, turns (handle, index) argument pairs into element
// spans, and pushes results.
//
//   uint16_t SqrtV(zor::CHostCallContext* context) {       // "nArraySize, hOut, iOut, hIn, iIn"
//       quon::script_math::CMathCall call(context, "quon::math::SqrtV");
//       if (!call.ArgumentsRead()) return call.Fail();
//       const int32_t n = call.Count();
//       auto* out = call.Vectors(1, n);
//       auto* in = call.Vectors(3, n);
//       if (n <= 0 || out == nullptr || in == nullptr) return 0;   // nothing written
//       ...
//   }
//
// Every handle, index, count and stride comes from a script, so a span is handed out only
// when the handle names a live array of the run and every element the body will touch (n
// elements, `stride` apart) lies inside that array, suitably aligned. Otherwise the span is
// null, the refusal is logged once per call, and the body changes nothing and pushes the
// defaults of its declared results. Bodies resolve every span before they write anything.

#include "engine/core/base/float_vector4.h"
#include "engine/core/math/float_matrix44.h"
#include "engine/script/vm/call_arena.h"
#include "engine/script/vm/script_value.h"

#include <cstdint>

namespace quon::script_math {

/// Values a body reads without taking room in the run's arena.
inline constexpr uint32_t kLocalArgumentCapacity = 20;

class CMathCall {
public:
    /// Reads the call's arguments (into a local buffer, or into arena room for long calls);
    /// `name` is the function's full name, used in log lines.
    CMathCall(zor::CHostCallContext* context, const char* name);
    ~CMathCall();
    CMathCall(const CMathCall&) = delete;
    CMathCall& operator=(const CMathCall&) = delete;

    /// False when the arguments could not be read (then nothing was popped).
    bool ArgumentsRead() const { return m_values != nullptr; }
    /// The answer of a call whose arguments could not be read: it faults the call.
    uint16_t Fail() const { return 0xFFFF; }

    uint32_t ArgumentCount() const { return m_count; }
    const zor::Value* Argument(uint32_t i) const { return i < m_count ? &m_values[i] : nullptr; }
    /// The Integer at `i`; false (output unchanged) when absent or of another kind.
    bool Integer(uint32_t i, int32_t* out) const;
    /// The Decimal at `i`; false (output unchanged) when absent or of another kind.
    bool Decimal(uint32_t i, float* out) const;
    /// The Boolean at `i`; false (output unchanged) when absent or of another kind.
    bool Boolean(uint32_t i, bool* out) const;
    int32_t IntegerOr(uint32_t i, int32_t fallback) const;
    float DecimalOr(uint32_t i, float fallback) const;
    /// The element count, argument 0 (0 when it is not an Integer).
    int32_t Count() const { return IntegerOr(0, 0); }
    /// A stride argument: `fallback` when absent; negative strides are refused (-1).
    int32_t StrideOr(uint32_t i, int32_t fallback) const;

    /// Span of `n` items of `itemBytes` bytes, `stride` items apart, starting at element
    /// `index` (counted in `unitBytes`) of the array whose handle is argument `arg` and
    /// index argument `arg` + 1. Null (logged) unless all of it lies in a live array.
    void* Span(uint32_t arg, int64_t n, uint32_t unitBytes, uint32_t itemBytes, int64_t stride);
    /// The same for a handle and index given directly.
    void* SpanAt(int64_t handle, int64_t index, int64_t n, uint32_t unitBytes, uint32_t itemBytes, int64_t stride,
                 uint32_t argForLog);
    /// n vectors (16 bytes), `stride` vectors apart.
    jxgl::S_FLOAT_VECTOR4* Vectors(uint32_t arg, int64_t n, int64_t stride = 1) {
        return static_cast<jxgl::S_FLOAT_VECTOR4*>(Span(arg, n, 16, 16, stride));
    }
    /// n matrices (64 bytes; the index counts 16-byte rows), `stride` matrices apart.
    jxgl::S_FLOAT_MATRIX44* Matrices(uint32_t arg, int64_t n, int64_t stride = 1) {
        return static_cast<jxgl::S_FLOAT_MATRIX44*>(Span(arg, n, 16, 64, stride));
    }
    /// n decimals, `stride` decimals apart.
    float* Floats(uint32_t arg, int64_t n, int64_t stride = 1) { return static_cast<float*>(Span(arg, n, 4, 4, stride)); }

    /// A struct argument passed by reference, as a variable handle; false when `i` is not one.
    bool Reference(uint32_t i, zor::VariableHandle* out) const;

    /// Result pushes; each counts towards Pushed().
    void PushInteger(int32_t v);
    void PushDecimal(float v);
    void PushBoolean(bool v);
    uint16_t Pushed() const { return m_pushed; }
    /// Pushes `count` copies of a default result (decimal 0, integer 0 or false) as far as the
    /// stack takes them; answers how many were pushed.
    uint16_t PushDefaults(int64_t count, uint32_t valueTag);

    /// Logs one refusal of this call (only the first is written).
    void LogRefusal(const char* what, uint32_t arg);

    zor::ScriptRunRecord* Run() const { return m_run; }
    zor::CHostCallContext* Context() const { return m_context; }
    const char* Name() const { return m_name; }

private:
    zor::CHostCallContext* m_context;
    const char* m_name;
    zor::ScriptRunRecord* m_run;
    zor::ScriptArenaScope m_scope;
    zor::Value m_local[kLocalArgumentCapacity];
    zor::Value* m_values = nullptr;
    uint32_t m_count = 0;
    uint16_t m_pushed = 0;
    bool m_logged = false;
};

/// The Size and Data members of a quon::math::composition::IntegerArray, BooleanArray or
/// DecimalArray struct passed by reference.
struct SCompositionArray {
    zor::VariableHandle size;   ///< the Size member
    zor::VariableHandle data;   ///< the Data member (an array)
    int32_t count = 0;          ///< Size, clamped to 0..kCompositionCapacity
};
/// Entries of a composition array's Data member.
inline constexpr int32_t kCompositionCapacity = 32;
/// Opens the composition struct at argument `arg`; false (logged) when it is not one. A Size
/// above the capacity is clamped to it (logged); a negative Size counts as 0.
bool OpenCompositionArray(CMathCall& call, uint32_t arg, SCompositionArray* out);
/// Data[i] as an integer, or `fallback` when it cannot be read.
int32_t CompositionInteger(const SCompositionArray& array, int32_t i, int32_t fallback);
/// Data[i] as a boolean (false when it cannot be read).
bool CompositionBoolean(const SCompositionArray& array, int32_t i);

/// One host function body with its full script name.
struct SMathHostFunction {
    const char* name;
    zor::HostFunction body;
};

} // namespace quon::script_math

/// A table entry {"quon::math::<Name>", body} whose body opens a CMathCall and runs the body
/// (anything callable as uint16_t(CMathCall&)) when the arguments were read. The body may
/// contain top-level commas (lambda captures).
#define QUON_MATH_HOST_NAMED(FullName, ...)                                            \
    ::quon::script_math::SMathHostFunction {                                            \
        FullName, [](::zor::CHostCallContext* context) -> uint16_t {                    \
            ::quon::script_math::CMathCall call(context, FullName);                     \
            return call.ArgumentsRead() ? static_cast<uint16_t>((__VA_ARGS__)(call)) : call.Fail(); \
        }                                                                               \
    }
#define QUON_MATH_HOST(Name, ...) QUON_MATH_HOST_NAMED("quon::math::" #Name, __VA_ARGS__)

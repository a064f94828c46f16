#pragma once
// Script values: the 8-byte slot of every evaluator stack and variable table, the 32-bit
// variable address, the 16-byte value record host functions exchange with scripts, the
// variable handle through which host functions reach script arrays and structs, and the
// calling convention of native host functions.
//
// A host function reads its inputs, computes and pushes its outputs:
//
//   uint16_t Twice(zor::CHostCallContext* ctx) {
//       zor::Value v[1];
//       if (ctx->GetArgumentCount() != 1 || !ctx->GetArguments(v)) return 0xFFFF;  // faults
//       int32_t i = 0;
//       if (!v[0].GetInteger(&i)) return 0xFFFF;
//       ctx->PushInteger(i * 2);
//       return 1;                                    // results pushed
//   }

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace jxgl {
class IMemoryAllocator;
}

namespace zor {

class CEvaluator;
struct StringEntry;

/// One 8-byte cell of a stack or variable table. `type` is a stack type on the stacks and a
/// variable type in variable tables; `extra` is carried along and never interpreted.
struct Slot {
    uint32_t payload = 0;
    uint16_t type = 0;
    uint16_t extra = 0;
};
static_assert(sizeof(Slot) == 8, "slots are 8 bytes");

/// Types of slots on the value and locals stacks.
enum E_StackType : uint16_t {
    ST_Integer = 1,
    ST_Decimal = 2,
    ST_Boolean = 3,
    ST_String = 4,            ///< {u16 space, u16 string index}
    ST_Reference = 5,         ///< variable address
    ST_ScriptFunction = 7,    ///< code offset
    ST_NativeFunction = 8,    ///< {u16 space, u16 callable index}
};

/// Types of slots in variable tables and in the initial slots of byte code.
enum E_VariableType : uint16_t {
    VT_Integer = 1,
    VT_Boolean = 2,
    VT_Decimal = 3,
    VT_String = 4,
    VT_ScriptFunction = 5,
    VT_NativeFunction = 6,            ///< {u16 unused, u16 callable index}
    VT_Array = 7,                     ///< element count in the low 16 bits; elements follow
    VT_ReferenceSlot = 8,             ///< unbound; the first store makes it a ProgramReference
    VT_Struct = 9,                    ///< body slot count in the low 16 bits; fields follow
    VT_ImportReference = 10,          ///< index into the program's import table
    VT_ProgramReference = 11,         ///< address counted from the owning program's spaces
    VT_EvaluatorReferenceSlot = 14,   ///< unbound; the first store makes it an EvaluatorReference
    VT_EvaluatorReference = 15,       ///< address counted from the evaluator's spaces
};

/// u16 space in the low half, u16 index in the high half. Space 0 is the evaluator's own
/// instance, space 1 the (never present) parent, space n >= 2 link-table entry n - 2.
struct VariableAddress {
    uint32_t raw = 0xFFFFFFFFu;

    static constexpr VariableAddress Make(uint32_t space, uint32_t index) {
        return VariableAddress{(space & 0xFFFFu) | (index << 16)};
    }
    constexpr uint16_t Space() const { return static_cast<uint16_t>(raw & 0xFFFFu); }
    constexpr uint16_t Index() const { return static_cast<uint16_t>(raw >> 16); }
};

/// Tags of the public value record.
enum E_ValueTag : uint32_t {
    VALUE_Integer = 1,
    VALUE_Decimal = 2,
    VALUE_Boolean = 3,
    VALUE_String = 4,
    VALUE_Reference = 5,
};

/// Kinds a variable handle reports.
enum E_VariableKind : uint32_t {
    KIND_None = 0,
    KIND_Integer = 1,
    KIND_Decimal = 2,
    KIND_Boolean = 3,
    KIND_String = 4,
    KIND_Struct = 5,
    KIND_Array = 6,
};

class CHostCallContext;

/// A handle to one script variable: an address read through an evaluator's address rules.
struct VariableHandle {
    uint32_t address = 0xFFFFFFFFu;
    CEvaluator* evaluator = nullptr;

    /// Address 0xFFFFFFFF, no evaluator.
    void Invalidate();
    /// Kind of the designated variable; 0 when it is of another type or cannot be read.
    E_VariableKind GetKind() const;
    /// Copies this handle to `out` when it designates an array.
    bool AsArray(VariableHandle* out) const;
    /// Copies this handle to `out` when it designates a struct.
    bool AsStruct(VariableHandle* out) const;
    /// Handle of element `i` of the designated array; false when out of range.
    bool GetElement(VariableHandle* out, uint32_t i) const;
    /// One handle per field of the designated struct into `out`, which holds `capacity`
    /// handles (a struct has at most as many fields as body slots); false, with nothing
    /// promised about `out`, when the fields do not fit. The number written goes to `count`.
    bool GetFields(VariableHandle* out, uint32_t capacity, uint32_t* count = nullptr) const;
    bool ReadInteger(int32_t* out) const;
    bool ReadDecimal(float* out) const;
    bool ReadBoolean(uint8_t* out) const;
    bool WriteInteger(int32_t v) const;
    bool WriteBoolean(uint8_t v) const;

private:
    Slot* Resolve() const;
};

/// The 16-byte record host functions exchange with scripts. Scalars arrive by value,
/// arrays and structs by reference (tag 5).
struct Value {
    uint32_t tag = 0;
    union {
        int32_t i;
        float f;
        uint8_t b;
        const StringEntry* s;
        uint32_t address;
        uint64_t bits;
    } payload{};

    static Value Integer(int32_t v) { Value r; r.tag = VALUE_Integer; r.payload.i = v; return r; }
    static Value Decimal(float v) { Value r; r.tag = VALUE_Decimal; r.payload.f = v; return r; }
    static Value Boolean(uint8_t v) { Value r; r.tag = VALUE_Boolean; r.payload.b = v; return r; }

    bool GetInteger(int32_t* out) const;
    bool GetDecimal(float* out) const;
    bool GetBoolean(uint8_t* out) const;
    /// The text of a string constant.
    bool GetString(const char** out) const;
    /// A handle {address, the context's evaluator} for a reference.
    bool GetVariable(const CHostCallContext* context, VariableHandle* out) const;
    bool IsInteger() const { return tag == VALUE_Integer; }
    bool IsDecimal() const { return tag == VALUE_Decimal; }
    bool IsBoolean() const { return tag == VALUE_Boolean; }
};
static_assert(sizeof(Value) == 16, "values are 16 bytes");

/// What every native host function receives. The evaluator builds one on its stack per call
/// (owned clear); an owned context destroys its evaluator when it ends.
class CHostCallContext {
public:
    CHostCallContext(jxgl::IMemoryAllocator* allocator, CEvaluator* evaluator, bool owned)
        : m_allocator(allocator), m_evaluator(evaluator), m_owned(owned) {}
    ~CHostCallContext();
    CHostCallContext(const CHostCallContext&) = delete;
    CHostCallContext& operator=(const CHostCallContext&) = delete;

    /// Number of arguments of the current native call.
    uint16_t GetArgumentCount() const;
    /// Converts the arguments, first first, into `out` and pops them; false (nothing popped)
    /// when fewer values are on the stack or one cannot be converted.
    bool GetArguments(Value* out) const;
    /// Pops the arguments; false when fewer values are on the stack.
    bool DiscardArguments() const;
    /// The pointer stored with CEvaluator::SetUserData.
    void* GetUserData() const;
    bool PushInteger(int32_t v) const;
    bool PushDecimal(float v) const;
    bool PushBoolean(uint8_t v) const;

    CEvaluator* GetEvaluator() const { return m_evaluator; }
    jxgl::IMemoryAllocator* GetAllocator() const { return m_allocator; }

private:
    jxgl::IMemoryAllocator* m_allocator;
    CEvaluator* m_evaluator;
    bool m_owned;
};

/// A native host function: answers the number of results it pushed (0xFFFF always faults).
using HostFunction = uint16_t (*)(CHostCallContext* context);

/// How CEvaluator::RegisterHostFunction finds the variable a callback binds to.
enum E_BindingMode : uint32_t {
    BIND_ByName = 1,          ///< by name; the hash is computed
    BIND_ByNameAndHash = 2,   ///< by name and the given hash
    BIND_ByIndex = 3,         ///< the global at `variableIndex`
};

/// One native callback to bind to a global NativeFunction variable.
struct HostFunctionBinding {
    HostFunction callback = nullptr;
    uint32_t mode = BIND_ByName;
    const char* name = nullptr;
    uint32_t nameHash = 0;
    uint16_t variableIndex = 0xFFFF;
};

/// The name hash the compiler stores beside every name: bytes sign-extended, mixed with the
/// golden-ratio constant. The empty text hashes to 0.
constexpr uint32_t HashScriptName(const char* text, std::size_t length) {
    uint32_t h = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
        h ^= c + 0x9E3779B9u + (h << 6) + (h >> 2);
    }
    return h;
}

/// HashScriptName of a NUL-terminated text.
uint32_t HashScriptName(const char* text);

/// Reads a slot from possibly unaligned bytes.
inline Slot LoadSlot(const uint8_t* bytes) {
    Slot s;
    std::memcpy(&s, bytes, sizeof(s));
    return s;
}

}  // namespace zor

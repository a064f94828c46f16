// The script evaluator: creation, binding, address rules, value conversion, calls and the
// instruction loop.

#include "engine/script/vm/evaluator.h"

#include "engine/script/vm/dispatch_table.h"
#include "engine/script/vm/environment.h"
#include "engine/script/vm/opcodes.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace zor {

namespace {

/// Longest chain of references FollowReference walks; a longer one is a cycle or abuse.
constexpr uint32_t kMaxReferenceChain = 256;
/// Deepest nesting of struct copies.
constexpr uint32_t kMaxCopyDepth = 64;

inline uint64_t Align16(uint64_t v) { return (v + 15) & ~uint64_t{15}; }

inline uint16_t ReadU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline int32_t ReadI32(const uint8_t* p) {
    // Low u16 first, then the high u16: little-endian either way.
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline float AsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

inline uint32_t AsBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

inline uint64_t RawOf(const Slot& s) {
    uint64_t r;
    std::memcpy(&r, &s, 8);
    return r;
}

inline void SetRaw(Slot* s, uint64_t r) { std::memcpy(static_cast<void*>(s), &r, 8); }

/// A stack slot with no extra bits as one 8-byte word. Stack slots are written whole so a
/// later 8-byte read of them (a store through a reference) is served from the store.
inline uint64_t MakeRaw(uint32_t payload, uint16_t type) { return (uint64_t{type} << 32) | payload; }

constexpr uint64_t kTypeMask = uint64_t{0xFFFF} << 32;

/// Stack type a variable of each type loads as (0: cannot be loaded).
constexpr uint16_t kLoadType[16] = {0, ST_Integer, ST_Boolean, ST_Decimal, ST_String, ST_ScriptFunction,
                                    ST_NativeFunction, ST_Reference, 0, ST_Reference, 0, 0, 0, 0, 0, 0};

/// Stack type a scalar store into a variable of each type accepts (0: not a plain copy).
constexpr uint16_t kPlainStoreType[16] = {0, ST_Integer, ST_Boolean, ST_Decimal, 0, ST_ScriptFunction,
                                          ST_NativeFunction, 0, 0, 0, 0, 0, 0, 0, 0, 0};

/// The stack type a plain store into a variable slot `variableRaw` takes (0: not a plain copy).
inline uint32_t PlainStoreTypeOf(uint64_t variableRaw) {
    const uint32_t type = static_cast<uint32_t>(variableRaw >> 32) & 0xFFFFu;
    return type < 16 ? kPlainStoreType[type] : 0u;
}

/// Whether a plain store of a value of stack type `stackType` into variable slot `variableRaw`
/// is taken: only an Integer variable takes an Integer, only a Decimal one a Decimal.
__attribute__((always_inline)) inline bool PlainStoreTakes(uint64_t variableRaw, uint32_t stackType) {
    const uint32_t type = static_cast<uint32_t>(variableRaw >> 32) & 0xFFFFu;
    if (stackType == ST_Integer) return type == VT_Integer;
    if (stackType == ST_Decimal) return type == VT_Decimal;
    return PlainStoreTypeOf(variableRaw) == stackType;
}

/// A variable slot `variableRaw` after a plain store of stack slot `sourceRaw`: the source's
/// payload and extra bits under the variable's own type.
inline uint64_t PlainStored(uint64_t variableRaw, uint64_t sourceRaw) {
    return (sourceRaw & ~kTypeMask) | (variableRaw & kTypeMask);
}

/// LoadValue on raw slots: the stack slot variable `v` at address `addressRaw` loads as.
/// False when the variable type cannot be loaded.
__attribute__((always_inline)) inline bool LoadRaw(uint64_t v, uint32_t addressRaw, uint64_t* out) {
    const uint32_t type = static_cast<uint32_t>(v >> 32) & 0xFFFFu;
    if (type == VT_Integer) {   // the common case: same number on both sides
        *out = v;
        return true;
    }
    const uint16_t loaded = type < 16 ? kLoadType[type] : 0;
    if (loaded == 0) return false;
    uint32_t payload = static_cast<uint32_t>(v);
    if (type == VT_NativeFunction) {
        payload = (payload & 0xFFFF0000u) | (addressRaw & 0xFFFFu);
    } else if (loaded == ST_Reference) {
        payload = addressRaw;
    }
    *out = (v & ~(kTypeMask | 0xFFFFFFFFull)) | (uint64_t{loaded} << 32) | payload;
    return true;
}

/// Integer `a op b` as the plain instructions compute it; false for a division by zero.
/// The one quotient that does not fit (INT_MIN / -1) wraps to the dividend and its
/// remainder is 0, instead of trapping.
template <E_FusedArith Op>
__attribute__((always_inline)) inline bool IntArith(uint32_t a, uint32_t b, uint32_t* out) {
    if constexpr (Op == FAR_Add) {
        *out = a + b;
    } else if constexpr (Op == FAR_Sub) {
        *out = a - b;
    } else if constexpr (Op == FAR_Mul) {
        *out = a * b;
    } else {
        const int32_t x = static_cast<int32_t>(a);
        const int32_t y = static_cast<int32_t>(b);
        if (y == 0) return false;
        if constexpr (Op == FAR_Div) {
            *out = y == -1 ? 0u - a : static_cast<uint32_t>(x / y);
        } else {
            *out = y == -1 ? 0u : static_cast<uint32_t>(x % y);
        }
    }
    return true;
}

/// Of scope `e`, the count of its indices that fall inside a variable table of `nvars` slots.
__attribute__((always_inline)) inline uint32_t ScopeLimit(const ScopeEntry& e, uint32_t nvars) {
    return e.base >= nvars ? 0u : (e.count < nvars - e.base ? e.count : nvars - e.base);
}

/// The scopes of depth 1 and 2 of `G` as bases and the counts of their indices that fall
/// inside a variable table of `nvars` slots (0 where there is no such scope). Every scope
/// above the bottom one (the instance's globals) was checked to fit when it was entered.
__attribute__((always_inline)) inline void InnerScopeLimits(const ScopeEntry* G, uint32_t gcount, uint32_t nvars, uint32_t* bases,
                             uint32_t* limits) {
    static constexpr ScopeEntry kNone{0, 0, 0};
    const ScopeEntry& first = gcount >= 1 ? G[gcount - 1] : kNone;
    const ScopeEntry& second = gcount >= 2 ? G[gcount - 2] : kNone;
    bases[1] = first.base;
    limits[1] = gcount >= 2 ? first.count : ScopeLimit(first, nvars);
    bases[2] = second.base;
    limits[2] = gcount >= 3 ? second.count : ScopeLimit(second, nvars);
}

/// A scoped depth read from the code, clamped to 3 (whose limit is always 0).
inline uint32_t ClampDepth(uint32_t d) { return d < 3 ? d : 3; }

/// `a op b` on the payloads of two stack values of stack type `Type` (Integer or Decimal), as
/// the plain instructions compute it; false where the plain instruction faults.
template <E_FusedArith Op, uint32_t Type>
__attribute__((always_inline)) inline bool TypedArith(uint32_t a, uint32_t b, uint32_t* out) {
    if constexpr (Type == ST_Integer) {
        return IntArith<Op>(a, b, out);
    } else {
        const float x = AsFloat(a);
        const float y = AsFloat(b);
        if constexpr (Op == FAR_Add) {
            *out = AsBits(x + y);
        } else if constexpr (Op == FAR_Sub) {
            *out = AsBits(x - y);
        } else if constexpr (Op == FAR_Mul) {
            *out = AsBits(x * y);
        } else if constexpr (Op == FAR_Div) {
            if (std::fabs(y) < 1e-7f) return false;
            *out = AsBits(x / y);
        } else {
            return false;   // no decimal remainder
        }
        return true;
    }
}

/// TypedArith of the arithmetic instruction `opcode` (Add, Sub, Mul, Div or Mod); false for
/// any other opcode as for a faulting operation.
template <uint32_t Type>
__attribute__((always_inline)) inline bool OpcodeArith(uint16_t opcode, uint32_t a, uint32_t b, uint32_t* out) {
    switch (opcode) {
        case OP_Add: return TypedArith<FAR_Add, Type>(a, b, out);
        case OP_Sub: return TypedArith<FAR_Sub, Type>(a, b, out);
        case OP_Mul: return TypedArith<FAR_Mul, Type>(a, b, out);
        case OP_Div: return TypedArith<FAR_Div, Type>(a, b, out);
        case OP_Mod: return TypedArith<FAR_Mod, Type>(a, b, out);
        default: return false;
    }
}

/// TypedArith of Add, Sub or Mul named by `arith` (an E_FusedArith); false for any other.
template <uint32_t Type>
__attribute__((always_inline)) inline bool SecondArith(uint32_t arith, uint32_t a, uint32_t b, uint32_t* out) {
    switch (arith) {
        case FAR_Add: return TypedArith<FAR_Add, Type>(a, b, out);
        case FAR_Sub: return TypedArith<FAR_Sub, Type>(a, b, out);
        case FAR_Mul: return TypedArith<FAR_Mul, Type>(a, b, out);
        default: return false;
    }
}

inline bool IsReferenceKind(uint16_t type) {
    return type == VT_ImportReference || type == VT_ProgramReference || type == VT_EvaluatorReference;
}

/// Slots a variable occupies: its header plus the body of an array or struct.
inline uint32_t VariableWidth(const Slot& s) {
    return (s.type == VT_Array || s.type == VT_Struct) ? (s.payload & 0xFFFFu) + 1 : 1;
}

/// Decimal to Integer with NaN giving 0 and values outside the 32-bit range saturating.
inline int32_t SaturateToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

struct StackSizes {
    uint32_t s, g, r, f, b, m, l;
};

StackSizes SizesOf(const EvaluatorCreateInfo& info) {
    StackSizes z;
    z.s = info.valueCapacity;
    z.g = info.scopeCapacity == 0 ? 1u : info.scopeCapacity;
    z.r = info.callDepth;
    z.f = uint32_t{info.callDepth} + 1;
    if (z.f > 0xFFFFu) z.f = 0xFFFFu;
    z.b = info.blockCapacity;
    z.m = info.markCapacity;
    z.l = info.localsCapacity;
    return z;
}

template <class T>
uint8_t* Carve(ScriptArray<T>& array, uint8_t* at, uint32_t capacity) {
    array.data = reinterpret_cast<T*>(at);
    array.capacity = capacity;
    array.count = 0;
    array.growable = false;
    array.owned = false;
    return at + Align16(uint64_t{capacity} * sizeof(T));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Creation

uint64_t CEvaluator::GetStorageSize(const EvaluatorCreateInfo& info) {
    const StackSizes z = SizesOf(info);
    return Align16(sizeof(CEvaluator)) + Align16(uint64_t{z.s} * sizeof(Slot)) +
           Align16(uint64_t{z.g} * sizeof(ScopeEntry)) + Align16(uint64_t{z.r} * sizeof(ReturnRecord)) +
           Align16(uint64_t{z.f} * sizeof(FrameRecord)) + Align16(uint64_t{z.b} * sizeof(BlockRecord)) +
           Align16(uint64_t{z.m} * sizeof(uint16_t)) + Align16(uint64_t{z.l} * sizeof(Slot));
}

CEvaluator* CEvaluator::Create(const EvaluatorCreateInfo& info) {
    if (info.environment == nullptr || (info.allocator == nullptr && info.storage == nullptr)) return nullptr;
    const StackSizes z = SizesOf(info);
    const bool growable = info.storage == nullptr && (info.storageMode & 1) != 0;
    if (growable) {
        void* memory = ScriptAllocate(info.allocator, sizeof(CEvaluator));
        if (memory == nullptr) return nullptr;
        auto* ev = new (memory) CEvaluator();
        ev->m_allocator = info.allocator;
        ev->m_environment = info.environment;
        ev->m_S.growable = ev->m_G.growable = ev->m_R.growable = ev->m_F.growable = true;
        ev->m_B.growable = ev->m_M.growable = ev->m_L.growable = true;
        const bool ok = ev->m_S.Reserve(info.allocator, z.s) && ev->m_G.Reserve(info.allocator, z.g) &&
                        ev->m_R.Reserve(info.allocator, z.r) && ev->m_F.Reserve(info.allocator, z.f) &&
                        ev->m_B.Reserve(info.allocator, z.b) && ev->m_M.Reserve(info.allocator, z.m) &&
                        ev->m_L.Reserve(info.allocator, z.l);
        if (!ok) {
            ev->Destroy();
            return nullptr;
        }
        return ev;
    }
    // Fixed: the evaluator and every stack share one block, so running allocates nothing.
    void* block = info.storage;
    if (block == nullptr) block = ScriptAllocate(info.allocator, GetStorageSize(info));
    if (block == nullptr) return nullptr;
    auto* ev = new (block) CEvaluator();
    ev->m_allocator = info.allocator;
    ev->m_environment = info.environment;
    ev->m_callerStorage = info.storage != nullptr;
    ev->m_ownsBlock = true;
    uint8_t* at = static_cast<uint8_t*>(block) + Align16(sizeof(CEvaluator));
    at = Carve(ev->m_S, at, z.s);
    at = Carve(ev->m_G, at, z.g);
    at = Carve(ev->m_R, at, z.r);
    at = Carve(ev->m_F, at, z.f);
    at = Carve(ev->m_B, at, z.b);
    at = Carve(ev->m_M, at, z.m);
    Carve(ev->m_L, at, z.l);
    return ev;
}

void CEvaluator::Destroy() {
    jxgl::IMemoryAllocator* a = m_allocator;
    if (m_ownsBlock) {
        const bool callerStorage = m_callerStorage;
        this->~CEvaluator();
        if (!callerStorage) ScriptFree(a, this);
        return;
    }
    m_L.Release(a);
    m_M.Release(a);
    m_B.Release(a);
    m_F.Release(a);
    m_R.Release(a);
    m_G.Release(a);
    m_S.Release(a);
    this->~CEvaluator();
    ScriptFree(a, this);
}

bool CEvaluator::Bind(CProgram* program, CInstance* instance) {
    if (program == nullptr || instance == nullptr || !program->IsLoaded()) return false;
    m_program = program;
    m_instance = instance;
    m_slots = instance->GetSlots();
    m_slotCount = instance->GetSlotCount();
    m_G.count = 0;
    m_G.Push(m_allocator, instance->GetGlobalsScope());
    return Reset();
}

bool CEvaluator::Reset() {
    m_bits &= ~kFaultBit;
    if (m_G.count == 0 || m_program == nullptr) {
        m_bits |= kFaultBit;
        return false;
    }
    m_status = 0;
    m_bits &= ~kStopBit;
    m_S.count = m_R.count = m_F.count = m_B.count = m_M.count = m_L.count = 0;
    m_G.count = 1;
    m_localsBase = 0;
    m_scopeBase = static_cast<uint16_t>(m_G.data[0].base + m_G.data[0].count);
    m_window = m_program->GetCodeWindow();
    m_window.cursor = m_window.begin;
    m_curSpace = 0;
    if (!m_F.Push(m_allocator, FrameRecord{0, 0xFFFF, m_G.data[0].base, 0, 0})) {
        m_bits |= kFaultBit;
        return false;
    }
    return true;
}

bool CEvaluator::PushSlot(const Slot& slot) {
    if (m_S.count >= m_S.capacity && !m_S.Grow(m_allocator)) return false;
    SetRaw(&m_S.data[m_S.count++], RawOf(slot));   // whole, like every stack slot
    return true;
}

bool CEvaluator::PushDecimal(float v) { return PushSlot(Slot{AsBits(v), ST_Decimal, 0}); }

void CEvaluator::RequestStop(uint32_t status) {
    m_status = status;
    m_bits |= kStopBit;
}

// ---------------------------------------------------------------------------------------
// Address rules

CInstance* CEvaluator::InstanceOfSpace(uint16_t space) const {
    if (space == 0) return m_instance;
    if (space == 1 || m_program == nullptr) return nullptr;
    const LinkEntry* link = m_program->GetLink(space - 2u);
    return link != nullptr ? link->instance : nullptr;
}

const CProgram* CEvaluator::ProgramOfSpace(uint16_t space) const {
    if (space == 0) return m_program;
    if (space == 1 || m_program == nullptr) return nullptr;
    const LinkEntry* link = m_program->GetLink(space - 2u);
    return link != nullptr ? link->program : nullptr;
}

Slot* CEvaluator::SlotAt(VariableAddress address) const {
    const uint16_t space = address.Space();
    if (space == 0) return address.Index() < m_slotCount ? m_slots + address.Index() : nullptr;
    const CInstance* instance = InstanceOfSpace(space);
    return instance != nullptr ? instance->SlotAt(address.Index()) : nullptr;
}

bool CEvaluator::TranslateSpace(uint16_t holderSpace, uint32_t address, VariableAddress* out) const {
    const VariableAddress a{address};
    if (holderSpace == 0) {
        *out = a;
        return true;
    }
    if (holderSpace == 1 || m_program == nullptr) return false;
    const LinkEntry* link = m_program->GetLink(holderSpace - 2u);
    if (link == nullptr) return false;
    const uint16_t k = a.Space();
    if (k == 0) {
        *out = VariableAddress::Make(holderSpace, a.Index());
        return true;
    }
    if (k == 1) return false;
    const uint16_t space = m_program->GetRemap(uint32_t{link->remapBase} + k - 2u);
    if (space == 0xFFFF) return false;
    *out = VariableAddress::Make(space, a.Index());
    return true;
}

bool CEvaluator::FollowReference(Slot** slot, VariableAddress* address) const {
    Slot* s = *slot;
    VariableAddress a = *address;
    for (uint32_t step = 0;; ++step) {
        VariableAddress next;
        if (s->type == VT_ImportReference) {
            const CProgram* holder = ProgramOfSpace(a.Space());
            if (holder == nullptr) return false;
            const ScriptArray<ImportEntry>& imports = holder->GetImports();
            if (s->payload >= imports.count) return false;
            const uint32_t resolved = imports.data[s->payload].resolvedAddress;
            if (resolved == kUnresolvedAddress || !TranslateSpace(a.Space(), resolved, &next)) return false;
        } else if (s->type == VT_ProgramReference) {
            if (!TranslateSpace(a.Space(), s->payload, &next)) return false;
        } else if (s->type == VT_EvaluatorReference) {
            next = VariableAddress{s->payload};
        } else {
            *slot = s;
            *address = a;
            return true;
        }
        if (step >= kMaxReferenceChain) return false;
        s = SlotAt(next);
        if (s == nullptr) return false;
        a = next;
    }
}

const StringEntry* CEvaluator::StringAt(uint32_t reference) const {
    const CProgram* program = ProgramOfSpace(static_cast<uint16_t>(reference & 0xFFFFu));
    if (program == nullptr) return nullptr;
    const ScriptArray<StringEntry>& strings = program->GetStrings();
    const uint32_t index = reference >> 16;
    return index < strings.count ? &strings.data[index] : nullptr;
}

bool CEvaluator::VariableToValue(const Slot& slot, VariableAddress address, Value* out) const {
    Value v;
    switch (slot.type) {
    case VT_Integer: v.tag = VALUE_Integer; v.payload.i = static_cast<int32_t>(slot.payload); break;
    case VT_Boolean: v.tag = VALUE_Boolean; v.payload.b = static_cast<uint8_t>(slot.payload); break;
    case VT_Decimal: v.tag = VALUE_Decimal; v.payload.f = AsFloat(slot.payload); break;
    case VT_String:
        v.tag = VALUE_String;
        v.payload.s = StringAt(slot.payload);
        if (v.payload.s == nullptr) return false;
        break;
    case VT_Array:
    case VT_Struct: v.tag = VALUE_Reference; v.payload.address = address.raw; break;
    default: return false;
    }
    *out = v;
    return true;
}

bool CEvaluator::StackToValue(const Slot& slot, Value* out) const {
    Value v;
    switch (slot.type) {
    case ST_Integer: v.tag = VALUE_Integer; v.payload.i = static_cast<int32_t>(slot.payload); break;
    case ST_Decimal: v.tag = VALUE_Decimal; v.payload.f = AsFloat(slot.payload); break;
    case ST_Boolean: v.tag = VALUE_Boolean; v.payload.b = static_cast<uint8_t>(slot.payload); break;
    case ST_String:
        v.tag = VALUE_String;
        v.payload.s = StringAt(slot.payload);
        if (v.payload.s == nullptr) return false;
        break;
    case ST_Reference: {
        VariableAddress a{slot.payload};
        Slot* s = SlotAt(a);
        if (s == nullptr) return false;
        if (s->type == VT_ImportReference) {
            if (!FollowReference(&s, &a)) return false;
            return VariableToValue(*s, a, out);
        }
        if (s->type == VT_ProgramReference || s->type == VT_EvaluatorReference) {
            if (!FollowReference(&s, &a)) return false;
            v.tag = VALUE_Reference;
            v.payload.address = a.raw;
            break;
        }
        return VariableToValue(*s, a, out);
    }
    default: return false;
    }
    *out = v;
    return true;
}

bool CEvaluator::LoadValue(const Slot& slot, VariableAddress address, Slot* out) const {
    uint64_t raw = 0;
    if (!LoadRaw(RawOf(slot), address.raw, &raw)) return false;
    SetRaw(out, raw);
    return true;
}

bool CEvaluator::StoreValue(VariableAddress destination, const Slot& source, uint16_t storingSpace, uint32_t depth) {
    Slot* d = SlotAt(destination);
    if (d == nullptr) return false;
    switch (d->type) {
    case VT_Integer:
        if (source.type != ST_Integer) return false;
        break;
    case VT_Boolean:
        if (source.type != ST_Boolean) return false;
        break;
    case VT_Decimal:
        if (source.type != ST_Decimal) return false;
        break;
    case VT_String:
        if (source.type != ST_String) return false;
        d->payload = (source.payload & 0xFFFF0000u) | storingSpace;
        d->extra = source.extra;
        return true;
    case VT_ScriptFunction:
        if (source.type != ST_ScriptFunction) return false;
        break;
    case VT_NativeFunction:
        if (source.type != ST_NativeFunction) return false;
        break;
    case VT_ReferenceSlot:
        if (source.type != ST_Reference) return false;
        *d = Slot{source.payload, VT_ProgramReference, source.extra};
        return true;
    case VT_EvaluatorReferenceSlot:
        if (source.type != ST_Reference) return false;
        *d = Slot{source.payload, VT_EvaluatorReference, source.extra};
        return true;
    case VT_Struct:
        if (source.type != ST_Reference) return false;
        return CopyStruct(destination, VariableAddress{source.payload}, depth);
    default: return false;
    }
    SetRaw(d, PlainStored(RawOf(*d), RawOf(source)));
    return true;
}

bool CEvaluator::CopyStruct(VariableAddress destination, VariableAddress source, uint32_t depth) {
    if (depth >= kMaxCopyDepth) return false;
    const Slot* d = SlotAt(destination);
    const Slot* s = SlotAt(source);
    if (d == nullptr || s == nullptr || d->type != VT_Struct || s->type != VT_Struct) return false;
    const uint32_t dCount = d->payload & 0xFFFFu;
    const uint32_t sCount = s->payload & 0xFFFFu;
    uint32_t dOffset = 0;
    uint32_t sOffset = 0;
    while (dOffset < dCount && sOffset < sCount) {
        const uint32_t dIndex = uint32_t{destination.Index()} + 1 + dOffset;
        const uint32_t sIndex = uint32_t{source.Index()} + 1 + sOffset;
        if (dIndex > 0xFFFEu || sIndex > 0xFFFEu) return false;
        VariableAddress dField = VariableAddress::Make(destination.Space(), dIndex);
        const VariableAddress sField = VariableAddress::Make(source.Space(), sIndex);
        Slot* df = SlotAt(dField);
        const Slot* sf = SlotAt(sField);
        if (df == nullptr || sf == nullptr) return false;
        const uint32_t dWidth = VariableWidth(*df);
        const uint32_t sWidth = VariableWidth(*sf);
        if (IsReferenceKind(df->type) && !FollowReference(&df, &dField)) return false;
        Slot loaded;
        if (!LoadValue(*sf, sField, &loaded)) return false;
        if (!StoreValue(dField, loaded, source.Space(), depth + 1)) return false;
        dOffset += dWidth;
        sOffset += sWidth;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Frames and calls

bool CEvaluator::SelectWindow(uint16_t space, CodeWindow* out) const {
    if (space == 0) {
        *out = m_program->GetCodeWindow();
    } else {
        if (space == 1) return false;
        const LinkEntry* link = m_program->GetLink(space - 2u);
        if (link == nullptr) return false;
        *out = link->window;
    }
    out->cursor = out->begin;
    return true;
}

bool CEvaluator::PushFrame(VariableAddress address) {
    CodeWindow window = m_window;
    if (address.Space() != m_curSpace || m_F.count == 0) {
        if (!SelectWindow(address.Space(), &window)) return false;
    }
    window.cursor = window.begin;
    if (!m_F.Push(m_allocator, FrameRecord{address.Space(), address.Index(), m_scopeBase,
                                           static_cast<uint16_t>(m_S.count), static_cast<uint16_t>(m_L.count)})) {
        return false;
    }
    m_window = window;
    m_curSpace = address.Space();
    m_localsBase = static_cast<uint16_t>(m_L.count);
    return true;
}

bool CEvaluator::PopFrame() {
    if (m_F.count < 2) return false;
    --m_F.count;
    const FrameRecord& top = m_F.data[m_F.count - 1];
    if (top.space != m_curSpace) {
        CodeWindow window;
        if (!SelectWindow(top.space, &window)) return false;
        m_window = window;
    } else {
        m_window.cursor = m_window.begin;
    }
    m_curSpace = top.space;
    m_L.count = m_localsBase;
    m_localsBase = top.localsBase;
    return true;
}

bool CEvaluator::CallScript(const Slot& function, VariableAddress address, uint32_t returnOffset) {
    if (function.type != VT_ScriptFunction || m_M.count == 0) return false;
    // Everything that can refuse the call is checked before the first push, so a refused
    // call leaves the stacks as they were, whichever instruction made it.
    CodeWindow window = m_window;
    if ((address.Space() != m_curSpace || m_F.count == 0) && !SelectWindow(address.Space(), &window)) return false;
    const uint32_t target = function.payload;
    if (target < window.begin || target > window.end) return false;
    if (!m_R.Grow(m_allocator) || !m_M.Grow(m_allocator) || !m_F.Grow(m_allocator)) return false;
    m_R.Push(m_allocator, ReturnRecord{returnOffset, static_cast<uint16_t>(m_G.count),
                                       static_cast<uint16_t>(m_B.count), 0});
    const uint16_t mark = m_M.data[m_M.count - 1];
    m_M.Push(m_allocator, mark);
    if (!PushFrame(address)) return false;
    m_window.cursor = target;
    return true;
}

bool CEvaluator::CallNative(uint16_t space, uint16_t callable) {
    const CInstance* instance = InstanceOfSpace(space);
    HostFunction callback = nullptr;
    if (instance == nullptr || !instance->FindCallable(callable, &callback) || callback == nullptr) return false;
    if (m_M.count == 0) return false;
    const uint32_t mark = m_M.data[--m_M.count];
    if (m_S.count < mark) return false;
    m_argumentCount = static_cast<uint16_t>(m_S.count - mark);
    CHostCallContext context(m_allocator, this, false);
    const uint16_t results = callback(&context);
    if (IsFaulted() || results == 0xFFFF) return false;
    return m_S.count == mark + uint32_t{results};
}

bool CEvaluator::CallVariable(VariableAddress address, uint32_t returnOffset) {
    Slot* slot = SlotAt(address);
    if (slot == nullptr || !FollowReference(&slot, &address)) return false;
    if (slot->type == VT_NativeFunction) {
        m_window.cursor = returnOffset;
        return CallNative(address.Space(), static_cast<uint16_t>(slot->payload >> 16));
    }
    return CallScript(*slot, address, returnOffset);
}

bool CEvaluator::ReturnFromCall(bool unwind) {
    if (m_M.count == 0) return false;
    const uint16_t mark = m_M.data[--m_M.count];
    if (m_S.count < mark || m_R.count == 0) return false;
    const ReturnRecord r = m_R.data[--m_R.count];
    if (m_B.count < r.blockDepth) return false;
    m_B.count = r.blockDepth;
    if (unwind) {
        if (r.scopeDepth >= m_G.count) return false;
        m_scopeBase = m_G.data[r.scopeDepth].base;
        m_G.count = r.scopeDepth;
    }
    if (!PopFrame()) return false;
    if (r.returnOffset < m_window.begin || r.returnOffset > m_window.end) return false;
    m_window.cursor = r.returnOffset;
    if (r.toHost != 0) m_bits |= kStopBit;
    return true;
}

bool CEvaluator::Start(const EntryPoint& entry, uint32_t argumentCount) {
    if (IsFaulted() || m_S.count < argumentCount || entry.valid == 0 || m_program == nullptr) return false;
    const uint32_t mark = m_S.count - argumentCount;
    uint32_t returnOffset = m_window.cursor;
    if (m_R.count == 0) {
        if (mark != 0) return false;
        returnOffset = m_window.end;
    }
    // A refused start leaves the stacks as they were, so the caller can try again.
    const uint32_t marks = m_M.count;
    const uint32_t returns = m_R.count;
    const uint32_t frames = m_F.count;
    const CodeWindow window = m_window;
    const uint16_t space = m_curSpace;
    const uint16_t localsBase = m_localsBase;
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) ok = m_M.Push(m_allocator, static_cast<uint16_t>(mark));
    ok = ok && m_R.Push(m_allocator, ReturnRecord{returnOffset, static_cast<uint16_t>(m_G.count),
                                                  static_cast<uint16_t>(m_B.count), 1});
    VariableAddress address = entry.address;
    Slot* slot = ok ? SlotAt(address) : nullptr;
    ok = ok && slot != nullptr && FollowReference(&slot, &address) && slot->type == VT_ScriptFunction;
    const uint32_t target = ok ? slot->payload : 0;
    ok = ok && PushFrame(address) && target >= m_window.begin && target <= m_window.end;
    if (!ok) {
        m_M.count = marks;
        m_R.count = returns;
        m_F.count = frames;
        m_window = window;
        m_curSpace = space;
        m_localsBase = localsBase;
        return false;
    }
    m_window.cursor = target;
    return true;
}

uint32_t CEvaluator::GetResultCount() const {
    if (IsFaulted() || m_M.count == 0) return 0;
    const uint32_t mark = m_M.data[m_M.count - 1];
    return m_S.count > mark ? m_S.count - mark : 0;
}

bool CEvaluator::GetResults(Value* out) {
    if (IsFaulted() || m_M.count == 0) return false;
    const uint32_t mark = m_M.data[m_M.count - 1];
    if (m_S.count < mark) return false;
    for (uint32_t i = mark; i < m_S.count; ++i) {
        if (!StackToValue(m_S.data[i], &out[i - mark])) return false;
    }
    --m_M.count;
    m_S.count = mark;
    return true;
}

bool CEvaluator::GetArguments(Value* out) {
    const uint32_t n = m_argumentCount;
    if (m_S.count < n) return false;
    const uint32_t first = m_S.count - n;
    for (uint32_t i = 0; i < n; ++i) {
        const Slot& slot = m_S.data[first + i];
        if (slot.type == ST_Integer) {   // the common argument, without the general conversion
            out[i] = Value::Integer(static_cast<int32_t>(slot.payload));
        } else if (!StackToValue(slot, &out[i])) {
            return false;
        }
    }
    m_S.count = first;
    return true;
}

bool CEvaluator::DiscardArguments() {
    if (m_S.count < m_argumentCount) return false;
    m_S.count -= m_argumentCount;
    return true;
}

bool CEvaluator::RegisterHostFunction(const HostFunctionBinding& binding) {
    if (m_program == nullptr || m_instance == nullptr || binding.callback == nullptr) return false;
    uint32_t index = 0;
    if (binding.mode == BIND_ByName || binding.mode == BIND_ByNameAndHash) {
        if (binding.name == nullptr) return false;
        const std::size_t length = std::strlen(binding.name);
        const uint32_t hash = binding.mode == BIND_ByName ? HashScriptName(binding.name, length) : binding.nameHash;
        const SymbolEntry* symbol = m_program->FindSymbol(binding.name, length, hash);
        if (symbol == nullptr) return false;
        index = symbol->variableIndex;
    } else if (binding.mode == BIND_ByIndex) {
        index = binding.variableIndex;
    } else {
        return false;
    }
    Slot* slot = SlotAt(VariableAddress::Make(0, index));
    if (slot == nullptr || slot->type != VT_NativeFunction) return false;
    const uint16_t callable = m_instance->AddCallback(binding.callback);
    if (callable == 0xFFFF) return false;
    *slot = Slot{uint32_t{callable} << 16, VT_NativeFunction, slot->extra};
    return true;
}

// ---------------------------------------------------------------------------------------
// The instruction loop

bool CEvaluator::Run() {
    if (IsFaulted()) return false;
    if (IsFinished()) return true;
    m_status = 0;
    m_bits &= ~kStopBit;
    if (m_program == nullptr) {
        m_bits |= kFaultBit;
        return false;
    }
    return Execute();
}

void CEvaluator::SelectSteps(const int32_t* handlers, const dispatch::DecodedStep** steps, uint32_t* entries) const {
    *steps = nullptr;
    *entries = 0;
    const CProgram* program = ProgramOfSpace(m_curSpace);
    if (program == nullptr) return;
    // The steps describe the program's own code window; any other window decodes in place.
    const CodeWindow& w = program->GetCodeWindow();
    if (w.base != m_window.base || w.begin != m_window.begin || w.end != m_window.end) return;
    *steps = program->GetDecodedSteps(handlers);
    if (*steps != nullptr) *entries = w.end - w.begin + 1;
}

namespace evaluator {

/// The handlers of the step entries as offsets from an origin, and the one step that every
/// offset of a window without steps dispatches to (its handler decodes the code in place).
struct StepHandlers {
    int32_t offset[dispatch::kStepEnd];
    dispatch::DecodedStep decodeInPlace;
};

int32_t LabelOffset(const void* label, const void* origin) {
    return static_cast<int32_t>(static_cast<const char*>(label) - static_cast<const char*>(origin));
}

StepHandlers MakeStepHandlers(void* const* labels, const void* decodeLabel, const void* origin) {
    StepHandlers h{};
    for (uint32_t i = 0; i < dispatch::kStepEnd; ++i) h.offset[i] = LabelOffset(labels[i], origin);
    h.decodeInPlace = dispatch::DecodedStep{LabelOffset(decodeLabel, origin), 0, 0, 0};
    return h;
}

}  // namespace evaluator

bool CEvaluator::Execute() {
    // Hot state lives in locals; every path that calls out or leaves writes it back.
    const uint8_t* base = m_window.base;
    uint32_t pc = m_window.cursor;
    uint32_t end = m_window.end;
    uint32_t begin = m_window.begin;
    Slot* S = m_S.data;
    uint32_t sp = m_S.count;
    uint32_t scap = m_S.capacity;
    // The variable table, read by every scoped access. Every instruction that changes the
    // scope stack goes through the members and refreshes the innermost scope (GLOAD).
    Slot* vars = m_slots;
    uint32_t nvars = m_slotCount;
    // The decoded steps of the window, one per offset from `begin` to `end`, made on the
    // first run of the window (below, once the handlers are known): the step of `pc` lies
    // at stepBase + pc * stepStride. A window without steps has stride 0 and every `pc` names
    // the one step that decodes in place. Every change of `pc` keeps it inside the window.
    uintptr_t stepBase = 0;
    uintptr_t stepStride = 0;

#define SYNC() (m_window.cursor = pc, m_S.count = sp)
#define GLOAD() InnerScopeLimits(m_G.data, m_G.count, nvars, m_scopedBase, m_scopedLimit)
// After a scope `e` was pushed: the innermost scope becomes the second. Every scope is
// checked to fit in the variable table before it is pushed.
#define GPUSHED(e)                                                                     \
    (m_scopedBase[2] = m_scopedBase[1], m_scopedLimit[2] = m_scopedLimit[1],           \
     m_scopedBase[1] = (e).base, m_scopedLimit[1] = (e).count)
// A call out that comes back to the same code window (a native call, a call within the own
// program) keeps the steps it had.
#define RELOAD()                                                                                   \
    do {                                                                                           \
        const bool sameWindow_ = m_window.base == base && m_window.begin == begin && m_window.end == end; \
        base = m_window.base, pc = m_window.cursor, end = m_window.end, begin = m_window.begin;    \
        S = m_S.data, sp = m_S.count, scap = m_S.capacity, vars = m_slots, nvars = m_slotCount;    \
        GLOAD();                                                                                   \
        if (!sameWindow_) STEPS_SELECT();                                                          \
        if (pc - begin > end - begin) FAIL();                                                      \
    } while (0)
// Faults are the rare way out: the checks fall through on the hot path.
#define FAIL() [[unlikely]] goto fault
#define NEED(n) \
    if (end - pc < static_cast<uint32_t>(n)) FAIL()
#define NEED_VALUES(n) \
    if (sp < static_cast<uint32_t>(n)) FAIL()
#define ENSURE_ROOM(n)                                                                     \
    if (scap - sp < static_cast<uint32_t>(n)) {                                            \
        m_S.count = sp;                                                                    \
        while (m_S.capacity - m_S.count < static_cast<uint32_t>(n)) {                      \
            if (!m_S.growable || m_S.capacity >= 0xFFFFu || !m_S.Reserve(m_allocator,      \
                  m_S.capacity * 2 + 2 > 0xFFFFu ? 0xFFFFu : m_S.capacity * 2 + 2)) FAIL(); \
        }                                                                                  \
        S = m_S.data;                                                                      \
        scap = m_S.capacity;                                                               \
    }
#define PUSH(payloadValue, typeValue)                                  \
    do {                                                               \
        ENSURE_ROOM(1);                                                \
        SetRaw(&S[sp++], MakeRaw(static_cast<uint32_t>(payloadValue), (typeValue))); \
    } while (0)
#define JUMP_TO(targetValue)                                         \
    do {                                                             \
        const int64_t t_ = (targetValue);                            \
        if (t_ < static_cast<int64_t>(begin) || t_ > static_cast<int64_t>(end)) FAIL(); \
        if (t_ <= static_cast<int64_t>(pc) && --m_stepBudget == 0) FAIL(); \
        pc = static_cast<uint32_t>(t_);                              \
    } while (0)
#define LOCAL_INDEX(k) (uint32_t{m_localsBase} + (k))

    GLOAD();

// The fused runs of dispatch_table.h, in entry order.
#define FUSED_COMPARE_LABELS(name, op) \
    &&fused_cmp_##name##_Local, &&fused_cmp_##name##_Int, &&fused_cmp_##name##_One, &&fused_cmp_##name##_Zero,
#define FUSED_ARITH_LABELS(kind, name) \
    &&fused_##kind##_##name##_Int, &&fused_##kind##_##name##_One, &&fused_##kind##_##name##_Dec,
#define FUSED_TOP_LOCAL_ARITH_LABELS(name, arith) &&fused_ltarith_##name,
#define FUSED_LOCAL_LOCAL_ARITH_LABELS(name, arith) &&fused_llarith_##name,
#define FUSED_TOP_ARITH_ASSIGN_LABELS(name, arith) FUSED_ARITH_LABELS(tassign, name)
#define FUSED_TOP_LOCAL_ARITH_ASSIGN_LABELS(name, arith) &&fused_ltassign_##name,
#define FUSED_LOCAL_ARITH_LABELS(name, arith) FUSED_ARITH_LABELS(larith, name)
#define FUSED_LOCAL_ARITH_TOP_LABELS(name, arith) FUSED_ARITH_LABELS(ltop, name)
#define FUSED_LOCAL_LOCAL_ARITH_TOP_LABELS(name, arith) &&fused_lltop_##name,
#define FUSED_TOP_ARITH_LABELS(name, arith) FUSED_ARITH_LABELS(tarith, name)
#define FUSED_ASSIGN_ARITH_LABELS(name, arith) FUSED_ARITH_LABELS(aarith, name)
#define FUSED_MARK_ARITH_LABELS(name, arith) FUSED_ARITH_LABELS(marith, name)
#define FUSED_ASSIGN_JUMP_LABELS(name, arith) FUSED_ARITH_LABELS(ajump, name)
#define FUSED_CHAIN_LABELS(form) \
    &&fused_chain_##form##_Int, &&fused_chain_##form##_One, &&fused_chain_##form##_Dec, &&fused_chain_##form##_Local,
#define FUSED_COMPARES(X) X(Equal, ==) X(NotEqual, !=) X(Less, <) X(LessEqual, <=) X(Greater, >) X(GreaterEqual, >=)
#define FUSED_ARITHS(X) X(Add, FAR_Add) X(Sub, FAR_Sub) X(Mul, FAR_Mul) X(Div, FAR_Div) X(Mod, FAR_Mod)

#define PLAIN_LABELS                                                                                           \
    &&op_bad, &&op_AssignMany, &&op_Assign, &&op_Mark, &&op_Add, &&op_AndJump, &&op_BitAnd, &&op_BitOr,        \
        &&op_BitXor, &&op_Div, &&op_Equal, &&op_Greater, &&op_GreaterEqual, &&op_Less, &&op_LessEqual,          \
        &&op_Mul, &&op_NotEqual, &&op_OrJump, &&op_Sub, &&op_Mod, &&op_bad, &&op_PushFalse, &&op_PushTrue,      \
        &&op_bad, &&op_bad, &&op_Call, &&op_bad, &&op_CallNativeVar, &&op_CallNativeVarCached, &&op_CallLocal, \
        &&op_bad, &&op_CallScriptVar, &&op_bad, &&op_bad, &&op_Jump, &&op_JumpBack, &&op_JumpIfFalse,          \
        &&op_BreakBlock, &&op_BreakBlockUnwind, &&op_Return, &&op_ReturnUnwind, &&op_PushIntConstant,           \
        &&op_PushZero, &&op_PushOne, &&op_PushIntConstants, &&op_PushDecimalConstant,                           \
        &&op_PushDecimalConstants, &&op_PushString, &&op_PushBlock, &&op_JumpIfFalsePopBlock, &&op_Negate,      \
        &&op_Not, &&op_LeaveScope, &&op_EnterScope, &&op_IntToDecimal, &&op_Ceil, &&op_Floor, &&op_Round,       \
        &&op_PushVarRef, &&op_PushVar, &&op_PushVarCached, &&op_PushScopedRef, &&op_PushScoped,                 \
        &&op_PushScopedCached, &&op_PushVarTargetRef, &&op_PushVarTarget, &&op_bad, &&op_PushScopedTargetRef,   \
        &&op_PushScopedTarget, &&op_bad, &&op_bad, &&op_bad, &&op_bad, &&op_PushElementRef, &&op_PushElement,   \
        &&op_bad, &&op_ExpandArray, &&op_PushFieldRef, &&op_PushField, &&op_bad, &&op_PushLocal,                \
        &&op_ReserveLocals, &&op_Yield

    // The plain handlers by opcode, for code decoded in place.
    static void* const kDispatch[OP_Count] = {PLAIN_LABELS};
    // The handlers of the step entries (dispatch_table.h), as the decoded steps name them.
    static void* const kStepLabels[dispatch::kStepEnd] = {
        PLAIN_LABELS,
        &&table_end,   // dispatch::kDispatchEnd: fewer than two bytes left
        // kWholeOperandOpcodes in order, their operands decoded.
        &&step_Jump, &&step_JumpBack, &&step_JumpIfFalse, &&step_PushIntConstant, &&step_PushScopedRef,
        &&step_PushScoped,
        // Fused runs, dispatch::kFusedFirst on.
        FUSED_COMPARES(FUSED_COMPARE_LABELS)
        FUSED_ARITHS(FUSED_LOCAL_ARITH_LABELS)
        FUSED_ARITHS(FUSED_TOP_ARITH_LABELS)
        FUSED_ARITHS(FUSED_ASSIGN_ARITH_LABELS)
        FUSED_ARITHS(FUSED_MARK_ARITH_LABELS)
        &&fused_MarkLocal, &&fused_AssignLocal,
        FUSED_ARITHS(FUSED_LOCAL_LOCAL_ARITH_LABELS)
        &&fused_PushLocals, &&fused_LocalReturn,
        FUSED_ARITHS(FUSED_TOP_LOCAL_ARITH_LABELS)
        FUSED_ARITHS(FUSED_TOP_ARITH_ASSIGN_LABELS)
        FUSED_ARITHS(FUSED_TOP_LOCAL_ARITH_ASSIGN_LABELS)
        &&fused_LocalElement, &&fused_StoreElement,
        &&fused_Prologue1, &&fused_Prologue, &&fused_Prologue, &&fused_Prologue,   // k = 1 .. 4
        FUSED_CHAIN_LABELS(Int) FUSED_CHAIN_LABELS(One) FUSED_CHAIN_LABELS(Dec)
        FUSED_ARITHS(FUSED_LOCAL_ARITH_TOP_LABELS)
        FUSED_ARITHS(FUSED_LOCAL_LOCAL_ARITH_TOP_LABELS)
        // Step-only entries, dispatch::kFusedEnd on.
        &&fused_PrologueSingle,
        FUSED_ARITHS(FUSED_ASSIGN_JUMP_LABELS)
    };
#undef PLAIN_LABELS
    static_assert(kWholeOperandCount == 6, "one label per whole-operand opcode");
    static_assert(dispatch::kWholeFirst == OP_Count + 1 && dispatch::kFusedFirst == OP_Count + 7,
                  "the labels above follow the entry layout");
    static_assert(dispatch::kFusedEnd == dispatch::kFusedFirst + 24 + 4 * 15 + 4 + 5 + 5 + 15 + 5 + 2 + 4 + 12 + 15 + 5,
                  "one label per fused entry");
    static_assert(dispatch::kDispatchEnd == OP_Count, "the end mark follows the last opcode");
    // Steps name their handlers by offset from this label.
    static_assert(dispatch::kStepEnd == dispatch::kFusedEnd + 1 + 15, "one label per step-only entry");
    static const evaluator::StepHandlers kStepHandlers =
        evaluator::MakeStepHandlers(kStepLabels, &&decode_next, &&op_bad);
#define STEPS_SELECT()                                                                              \
    do {                                                                                            \
        const dispatch::DecodedStep* steps_ = nullptr;                                              \
        uint32_t entries_ = 0;                                                                      \
        SelectSteps(kStepHandlers.offset, &steps_, &entries_);                                      \
        if (steps_ != nullptr) {                                                                    \
            stepBase = reinterpret_cast<uintptr_t>(steps_) - uintptr_t{begin} * sizeof(*steps_);   \
            stepStride = sizeof(*steps_);                                                           \
        } else {                                                                                    \
            stepBase = reinterpret_cast<uintptr_t>(&kStepHandlers.decodeInPlace);                   \
            stepStride = 0;                                                                         \
        }                                                                                           \
    } while (0)
    STEPS_SELECT();

    // The step being run; handlers shared by several opcodes read theirs as OPCODE.
    const dispatch::DecodedStep* step = nullptr;
    dispatch::DecodedStep decoded{};   // the step of an instruction decoded in place
    uint32_t u0, u1;
    int32_t i0;
    bool unwind;
    uint64_t loaded;
    VariableAddress address;
    Slot* slot;

// The step of `pc` names a known opcode (0 for an unknown one), the window end or a decoded
// run, so neither the window nor the opcode range needs a check here.
#define DISPATCH()                                                                          \
    do {                                                                                    \
        step = reinterpret_cast<const dispatch::DecodedStep*>(stepBase + uintptr_t{pc} * stepStride); \
        pc += 2;                                                                            \
        goto* static_cast<void*>(static_cast<char*>(&&op_bad) + step->handler);             \
    } while (0)
#define OPCODE (step->a)

// Resolves scoped (d, i) into `address`/`slot` or fails.
#define SCOPED(d, i)                                                            \
    do {                                                                        \
        uint32_t x_;                                                            \
        if ((d) - 1u < 2u) [[likely]] {                                         \
            if ((i) >= m_scopedLimit[d]) FAIL();                                \
            x_ = m_scopedBase[d] + (i);                                         \
        } else {                                                                \
            if ((d) - 1u >= m_G.count) FAIL();                                  \
            const ScopeEntry& e_ = m_G.data[m_G.count - (d)];                   \
            if ((i) >= e_.count) FAIL();                                        \
            x_ = uint32_t{e_.base} + (i);                                       \
            if (x_ >= nvars) FAIL();                                            \
        }                                                                       \
        address = VariableAddress::Make(0, x_);                                 \
        slot = vars + x_;                                                       \
    } while (0)

// Operand readers: check that the code holds the operand, read it and step past it.
#define READ_U16(x)                \
    do {                           \
        NEED(2);                   \
        (x) = ReadU16(base + pc);  \
        pc += 2;                   \
    } while (0)
#define READ_I32(x)                \
    do {                           \
        NEED(4);                   \
        (x) = ReadI32(base + pc);  \
        pc += 4;                   \
    } while (0)
// The same where the window is known to hold the 4 operand bytes.
#define READ_WHOLE_I32(x)          \
    do {                           \
        (x) = ReadI32(base + pc);  \
        pc += 4;                   \
    } while (0)
// A scoped (depth, index) operand pair, resolved by SCOPED.
#define READ_WHOLE_SCOPED()            \
    do {                               \
        u0 = ReadU16(base + pc);       \
        u1 = ReadU16(base + pc + 2);   \
        pc += 4;                       \
        SCOPED(u0, u1);                \
    } while (0)
#define READ_SCOPED()                  \
    do {                               \
        NEED(4);                       \
        READ_WHOLE_SCOPED();           \
    } while (0)
// Pops the top value into bool `x`; fails unless it is a Boolean.
#define POP_BOOLEAN(x)                               \
    do {                                             \
        NEED_VALUES(1);                              \
        const Slot top_ = S[sp - 1];                 \
        if (top_.type != ST_Boolean) FAIL();         \
        --sp;                                        \
        (x) = (top_.payload & 0xFFu) != 0;           \
    } while (0)
// The two top values: `l`, the left one and the result's place, and `r`.
#define BINARY_OPERANDS()      \
    NEED_VALUES(2);            \
    Slot& l = S[sp - 2];       \
    const Slot& r = S[sp - 1]
// Stores `value` through stack reference `ref`. A scalar into a variable of the own
// instance whose type takes it is one 8-byte store of payload and extra, so the next load
// of the variable reads it whole; anything else goes through StoreValue.
#define STORE_THROUGH(ref, value)                                                                    \
    do {                                                                                             \
        const Slot& ref_ = (ref);                                                                    \
        if (ref_.type != ST_Reference) FAIL();                                                       \
        const uint32_t x_ = ref_.payload >> 16;                                                      \
        Slot* d_ = (ref_.payload & 0xFFFFu) == 0 && x_ < nvars ? vars + x_ : nullptr;                \
        const uint64_t dRaw_ = d_ != nullptr ? RawOf(*d_) : 0;                                       \
        const uint32_t plain_ = PlainStoreTypeOf(dRaw_);                                             \
        if (d_ != nullptr && plain_ != 0) {                                                          \
            const uint64_t src_ = RawOf(value);                                                      \
            if (plain_ != (static_cast<uint32_t>(src_ >> 32) & 0xFFFFu)) FAIL();                     \
            SetRaw(d_, PlainStored(dRaw_, src_));                                                    \
        } else if (!StoreValue(VariableAddress{ref_.payload}, (value), m_curSpace, 0)) {             \
            FAIL();                                                                                  \
        }                                                                                            \
    } while (0)
// The cached forms end with a local index: keeps the raw slot `raw` in that local.
#define CACHE_IN_LAST_OPERAND(raw)                                 \
    do {                                                           \
        const uint32_t k_ = LOCAL_INDEX(ReadU16(base + pc - 2));   \
        if (k_ >= m_L.count) FAIL();                               \
        SetRaw(&m_L.data[k_], (raw));                              \
    } while (0)
#define PUSH_RAW(raw)              \
    do {                           \
        ENSURE_ROOM(1);            \
        SetRaw(&S[sp++], (raw));   \
    } while (0)
// Member `offset` of the array or struct at `container` into `address`; `loaded` becomes a
// reference to it (`asReference`) or its value.
#define LOAD_MEMBER(container, offset, asReference)                                           \
    do {                                                                                      \
        const uint32_t x_ = uint32_t{(container).Index()} + 1 + (offset);                     \
        if (x_ > 0xFFFEu) FAIL();                                                             \
        address = VariableAddress::Make((container).Space(), x_);                             \
        if (asReference) {                                                                    \
            loaded = (uint64_t{ST_Reference} << 32) | address.raw;                           \
        } else {                                                                              \
            slot = SlotAt(address);                                                           \
            if (slot == nullptr || !LoadRaw(RawOf(*slot), address.raw, &loaded)) FAIL();      \
        }                                                                                     \
    } while (0)
// Leaves the loop for a call out (or a return through the members), then carries on where
// it left the evaluator, or stops if a host function asked to.
#define CALL_OUT(call)                           \
    do {                                         \
        SYNC();                                  \
        if (!(call)) goto fault_synced;          \
        RELOAD();                                \
        if (m_bits & kStopBit) goto stopped;     \
        DISPATCH();                              \
    } while (0)

    if (pc - begin > end - begin) FAIL();
    DISPATCH();

decode_next:   // no steps for this window: decode the opcode from the code
    pc -= 2;
    if (end - pc < 2) goto code_end;
    decoded.a = ReadU16(base + pc);
    pc += 2;
    if (decoded.a >= OP_Count) FAIL();
    step = &decoded;
    goto* kDispatch[decoded.a];
table_end:
    pc -= 2;
    goto code_end;

// Whole-operand instructions with their operands decoded; a decoded jump target lies inside
// the window, so only the step budget is checked.
#define STEP_JUMP(targetValue)                                           \
    do {                                                                 \
        const uint32_t t_ = (targetValue);                               \
        if (t_ <= pc && --m_stepBudget == 0) FAIL();                     \
        pc = t_;                                                         \
    } while (0)
step_Jump:
step_JumpBack:
    pc += 4;
    STEP_JUMP(step->a);
    DISPATCH();
step_JumpIfFalse: {
    pc += 4;
    bool value;
    POP_BOOLEAN(value);
    if (!value) STEP_JUMP(step->a);
    DISPATCH();
}
step_PushIntConstant:
    pc += 4;
    PUSH(step->a, ST_Integer);
    DISPATCH();
step_PushScopedRef:
    u0 = step->a;
    u1 = step->b;
    pc += 4;
    SCOPED(u0, u1);
    PUSH(address.raw, ST_Reference);
    DISPATCH();
step_PushScoped:
    u0 = step->a;
    u1 = step->b;
    pc += 4;
    SCOPED(u0, u1);
    if (!LoadRaw(RawOf(*slot), address.raw, &loaded)) FAIL();
    PUSH_RAW(loaded);
    DISPATCH();

op_bad:
    FAIL();

op_AssignMany: {
    NEED(2);
    const uint32_t n = ReadU16(base + pc);
    pc += 2;
    if (m_M.count == 0) FAIL();
    const uint32_t m = m_M.data[--m_M.count];
    if (sp < m + n) FAIL();
    const uint32_t d = sp - m - n;
    const uint32_t stores = n < d ? n : d;
    for (uint32_t i = 0; i < stores; ++i) {
        STORE_THROUGH(S[m + d + i], S[m + i]);
    }
    sp = m;
    DISPATCH();
}
op_Assign: {
    if (m_M.count == 0) FAIL();
    const uint32_t m = m_M.data[--m_M.count];
    if (sp < m + 1) FAIL();
    if (sp >= m + 2) {
        STORE_THROUGH(S[sp - 1], S[m]);
    }
    sp = m;
    DISPATCH();
}
op_Mark:
    if (!m_M.Push(m_allocator, static_cast<uint16_t>(sp))) FAIL();
    DISPATCH();

#define ARITH(intExpr, floatExpr)                                                   \
    {                                                                               \
        BINARY_OPERANDS();                                                          \
        if (l.type != r.type) FAIL();                                               \
        if (l.type == ST_Integer) {                                                 \
            const uint32_t a = l.payload, b = r.payload;                            \
            SetRaw(&l, MakeRaw(static_cast<uint32_t>(intExpr), ST_Integer));        \
        } else if (l.type == ST_Decimal) {                                          \
            const float a = AsFloat(l.payload), b = AsFloat(r.payload);             \
            SetRaw(&l, MakeRaw(AsBits(floatExpr), ST_Decimal));                     \
        } else {                                                                    \
            FAIL();                                                                 \
        }                                                                           \
        --sp;                                                                       \
        DISPATCH();                                                                 \
    }
#define COMPARE(op)                                                                 \
    {                                                                               \
        BINARY_OPERANDS();                                                          \
        if (l.type != r.type) FAIL();                                               \
        bool result;                                                                \
        if (l.type == ST_Integer) {                                                 \
            result = static_cast<int32_t>(l.payload) op static_cast<int32_t>(r.payload); \
        } else if (l.type == ST_Decimal) {                                          \
            result = AsFloat(l.payload) op AsFloat(r.payload);                      \
        } else {                                                                    \
            FAIL();                                                                 \
        }                                                                           \
        SetRaw(&l, MakeRaw(result ? 1u : 0u, ST_Boolean));                          \
        --sp;                                                                       \
        DISPATCH();                                                                 \
    }
#define BITWISE(op)                                                                 \
    {                                                                               \
        BINARY_OPERANDS();                                                          \
        if (l.type != ST_Integer || r.type != ST_Integer) FAIL();                   \
        SetRaw(&l, MakeRaw(l.payload op r.payload, ST_Integer));                    \
        --sp;                                                                       \
        DISPATCH();                                                                 \
    }

op_Add: ARITH(a + b, a + b)
op_Sub: ARITH(a - b, a - b)
op_Mul: ARITH(a * b, a * b)
op_BitAnd: BITWISE(&)
op_BitOr: BITWISE(|)
op_BitXor: BITWISE(^)
op_Greater: COMPARE(>)
op_GreaterEqual: COMPARE(>=)
op_Less: COMPARE(<)
op_LessEqual: COMPARE(<=)

op_Div: {
    BINARY_OPERANDS();
    if (l.type != r.type) FAIL();
    if (l.type == ST_Integer) {
        uint32_t q;
        if (!IntArith<FAR_Div>(l.payload, r.payload, &q)) FAIL();
        SetRaw(&l, MakeRaw(q, ST_Integer));
    } else if (l.type == ST_Decimal) {
        const float b = AsFloat(r.payload);
        if (std::fabs(b) < 1e-7f) FAIL();
        SetRaw(&l, MakeRaw(AsBits(AsFloat(l.payload) / b), ST_Decimal));
    } else {
        FAIL();
    }
    --sp;
    DISPATCH();
}
op_Mod: {
    BINARY_OPERANDS();
    if (l.type != ST_Integer || r.type != ST_Integer) FAIL();
    uint32_t remainder;
    if (!IntArith<FAR_Mod>(l.payload, r.payload, &remainder)) FAIL();
    SetRaw(&l, MakeRaw(remainder, ST_Integer));
    --sp;
    DISPATCH();
}
op_Equal:
op_NotEqual: {
    BINARY_OPERANDS();
    if (l.type != r.type) FAIL();
    bool equal;
    if (l.type == ST_Integer) {
        equal = l.payload == r.payload;
    } else if (l.type == ST_Decimal) {
        equal = AsFloat(l.payload) == AsFloat(r.payload);
    } else if (l.type == ST_Boolean) {
        equal = (l.payload & 0xFFu) == (r.payload & 0xFFu);
    } else {
        FAIL();
    }
    if (OPCODE == OP_NotEqual) equal = !equal;
    SetRaw(&l, MakeRaw(equal ? 1u : 0u, ST_Boolean));
    --sp;
    DISPATCH();
}
op_AndJump:
op_OrJump: {
    READ_I32(i0);
    bool value;
    POP_BOOLEAN(value);
    if (value == (OPCODE == OP_OrJump)) {
        JUMP_TO(int64_t{pc} + i0);
        S[sp++] = Slot{value ? 1u : 0u, ST_Boolean, 0};
    }
    DISPATCH();
}
op_PushFalse:
    PUSH(0, ST_Boolean);
    DISPATCH();
op_PushTrue:
    PUSH(1, ST_Boolean);
    DISPATCH();

op_Call:
    READ_U16(u0);
    if (m_curSpace == 0 && u0 < nvars && vars[u0].type == VT_ScriptFunction && m_M.count != 0 &&
        m_M.count < m_M.capacity && m_R.count < m_R.capacity && m_F.count < m_F.capacity) {
        // A script function of the own program: same code window, no reference to follow.
        const uint32_t target = vars[u0].payload;
        if (target < begin || target > end || --m_stepBudget == 0) FAIL();
        m_R.data[m_R.count++] =
            ReturnRecord{pc, static_cast<uint16_t>(m_G.count), static_cast<uint16_t>(m_B.count), 0};
        m_M.data[m_M.count] = m_M.data[m_M.count - 1];
        ++m_M.count;
        m_F.data[m_F.count++] = FrameRecord{0, static_cast<uint16_t>(u0), m_scopeBase, static_cast<uint16_t>(sp),
                                            static_cast<uint16_t>(m_L.count)};
        m_localsBase = static_cast<uint16_t>(m_L.count);
        pc = target;
        DISPATCH();
    }
    CALL_OUT(--m_stepBudget != 0 && CallVariable(VariableAddress::Make(m_curSpace, u0), pc));
op_CallNativeVar:
op_CallNativeVarCached: {
    const uint32_t width = OPCODE == OP_CallNativeVar ? 2 : 4;
    NEED(width);
    u0 = ReadU16(base + pc);
    pc += width;
    slot = SlotAt(VariableAddress::Make(m_curSpace, u0));
    if (slot == nullptr || slot->type != VT_NativeFunction) FAIL();
    const uint16_t callable = static_cast<uint16_t>(slot->payload >> 16);
    if (OPCODE == OP_CallNativeVarCached) {
        CACHE_IN_LAST_OPERAND(RawOf(Slot{(uint32_t{callable} << 16) | m_curSpace, ST_NativeFunction, 0}));
    }
    CALL_OUT(CallNative(m_curSpace, callable));
}
op_CallLocal: {
    READ_U16(u0);
    if (LOCAL_INDEX(u0) >= m_L.count) FAIL();
    const Slot local = m_L.data[LOCAL_INDEX(u0)];
    if (local.type != ST_NativeFunction) FAIL();
    CALL_OUT(CallNative(static_cast<uint16_t>(local.payload & 0xFFFFu), static_cast<uint16_t>(local.payload >> 16)));
}
op_CallScriptVar:
    READ_U16(u0);
    address = VariableAddress::Make(m_curSpace, u0);
    slot = SlotAt(address);
    if (slot == nullptr) FAIL();
    CALL_OUT(--m_stepBudget != 0 && CallScript(*slot, address, pc));

op_Jump:
    NEED(4);
    READ_WHOLE_I32(i0);
    JUMP_TO(int64_t{pc} + i0);
    DISPATCH();
op_JumpBack:
    NEED(4);
    READ_WHOLE_I32(i0);
    JUMP_TO(int64_t{pc} - i0);
    DISPATCH();
op_JumpIfFalse: {
    NEED(4);
    READ_WHOLE_I32(i0);
    bool value;
    POP_BOOLEAN(value);
    if (!value) JUMP_TO(int64_t{pc} + i0);
    DISPATCH();
}
op_JumpIfFalsePopBlock: {
    READ_I32(i0);
    bool value;
    POP_BOOLEAN(value);
    if (!value) {
        if (m_B.count != 0) --m_B.count;
        JUMP_TO(int64_t{pc} + i0);
    }
    DISPATCH();
}
op_BreakBlock:
op_BreakBlockUnwind: {
    if (m_B.count == 0) FAIL();
    const BlockRecord block = m_B.data[--m_B.count];
    if (OPCODE == OP_BreakBlockUnwind) {
        if (block.scopeDepth >= m_G.count) FAIL();
        m_scopeBase = m_G.data[block.scopeDepth].base;
        m_G.count = block.scopeDepth;
        GLOAD();
    }
    JUMP_TO(block.target);
    DISPATCH();
}
op_Return:
    unwind = false;
    goto return_from_call;
op_ReturnUnwind:
    unwind = true;
return_from_call:
    if (m_M.count != 0 && m_R.count != 0 && m_F.count >= 2) {
        // Back into a frame of the same space: the code window stays.
        const ReturnRecord& r = m_R.data[m_R.count - 1];
        const FrameRecord& below = m_F.data[m_F.count - 2];
        if (below.space == m_curSpace && r.toHost == 0 && sp >= m_M.data[m_M.count - 1] &&
            m_B.count >= r.blockDepth && (!unwind || r.scopeDepth < m_G.count) && r.returnOffset >= begin &&
            r.returnOffset <= end) {
            --m_M.count;
            m_B.count = r.blockDepth;
            if (unwind) {
                m_scopeBase = m_G.data[r.scopeDepth].base;
                m_G.count = r.scopeDepth;
                GLOAD();
            }
            pc = r.returnOffset;
            --m_R.count;
            --m_F.count;
            m_L.count = m_localsBase;
            m_localsBase = below.localsBase;
            DISPATCH();
        }
    }
    CALL_OUT(ReturnFromCall(unwind));

op_PushIntConstant:
    NEED(4);
whole_PushIntConstant:
    READ_WHOLE_I32(i0);
    PUSH(i0, ST_Integer);
    DISPATCH();
op_PushZero:
    PUSH(0, ST_Integer);
    DISPATCH();
op_PushOne:
    PUSH(1, ST_Integer);
    DISPATCH();
op_PushIntConstants:
op_PushDecimalConstants: {
    NEED(2);
    const uint32_t n = ReadU16(base + pc);
    NEED(2 + uint64_t{n} * 4);
    ENSURE_ROOM(n);
    pc += 2;
    const uint16_t type = OPCODE == OP_PushIntConstants ? ST_Integer : ST_Decimal;
    for (uint32_t i = 0; i < n; ++i) {
        SetRaw(&S[sp++], MakeRaw(static_cast<uint32_t>(ReadI32(base + pc)), type));
        pc += 4;
    }
    DISPATCH();
}
op_PushDecimalConstant:
    READ_I32(i0);
    PUSH(i0, ST_Decimal);
    DISPATCH();
op_PushString:
    READ_U16(u0);
    if (m_curSpace == 0xFFFF) FAIL();
    PUSH((u0 << 16) | m_curSpace, ST_String);
    DISPATCH();
op_PushBlock:
    READ_I32(i0);
    {
        const int64_t target = int64_t{pc} + i0;
        if (target < INT32_MIN || target > INT32_MAX) FAIL();
        if (!m_B.Push(m_allocator, BlockRecord{static_cast<uint16_t>(m_G.count), static_cast<int32_t>(target)})) FAIL();
    }
    DISPATCH();
op_Negate: {
    NEED_VALUES(1);
    Slot& t = S[sp - 1];
    if (t.type == ST_Integer) {
        SetRaw(&t, MakeRaw(0u - t.payload, ST_Integer));
    } else if (t.type == ST_Decimal) {
        SetRaw(&t, MakeRaw(AsBits(-AsFloat(t.payload)), ST_Decimal));
    } else {
        FAIL();
    }
    DISPATCH();
}
op_Not: {
    NEED_VALUES(1);
    Slot& t = S[sp - 1];
    if (t.type != ST_Boolean) FAIL();
    SetRaw(&t, MakeRaw((t.payload & 0xFFu) == 0 ? 1u : 0u, ST_Boolean));
    DISPATCH();
}
op_LeaveScope:
    if (m_G.count == 0) FAIL();
    m_scopeBase = m_G.data[--m_G.count].base;
    GLOAD();
    DISPATCH();
op_EnterScope: {
    NEED(2);
    const uint32_t n = ReadU16(base + pc);
    NEED(2 + uint64_t{n} * 8);
    if (uint32_t{m_scopeBase} + n > m_slotCount) FAIL();
    const uint32_t after = pc + 2 + n * 8;
    const ScopeEntry scope{m_scopeBase, static_cast<uint16_t>(n), after};
    if (!m_G.Push(m_allocator, scope)) FAIL();
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t raw;
        std::memcpy(&raw, base + pc + 2 + i * 8, 8);
        SetRaw(vars + m_scopeBase + i, raw);
    }
    m_scopeBase = static_cast<uint16_t>(m_scopeBase + n);
    GPUSHED(scope);
    pc = after;
    DISPATCH();
}
op_IntToDecimal: {
    NEED_VALUES(1);
    Slot& t = S[sp - 1];
    if (t.type != ST_Integer) FAIL();
    SetRaw(&t, MakeRaw(AsBits(static_cast<float>(static_cast<int32_t>(t.payload))), ST_Decimal));
    DISPATCH();
}
op_Ceil:
op_Floor:
op_Round: {
    NEED_VALUES(1);
    Slot& t = S[sp - 1];
    if (t.type != ST_Decimal) FAIL();
    const double v = AsFloat(t.payload);
    const double r = OPCODE == OP_Ceil ? std::ceil(v) : OPCODE == OP_Floor ? std::floor(v) : std::floor(v + 0.5);
    SetRaw(&t, MakeRaw(static_cast<uint32_t>(SaturateToInt(r)), ST_Integer));
    DISPATCH();
}
op_PushVarRef:
    READ_U16(u0);
    PUSH(VariableAddress::Make(m_curSpace, u0).raw, ST_Reference);
    DISPATCH();
op_PushVar:
op_PushVarCached: {
    const uint32_t width = OPCODE == OP_PushVar ? 2 : 4;
    NEED(width);
    u0 = ReadU16(base + pc);
    pc += width;
    address = VariableAddress::Make(m_curSpace, u0);
    slot = SlotAt(address);
    if (slot == nullptr || !LoadRaw(RawOf(*slot), address.raw, &loaded)) FAIL();
    if (OPCODE == OP_PushVarCached) {
        CACHE_IN_LAST_OPERAND(loaded);
    }
    PUSH_RAW(loaded);
    DISPATCH();
}
op_PushScopedRef:
    NEED(4);
whole_PushScopedRef:
    READ_WHOLE_SCOPED();
    PUSH(address.raw, ST_Reference);
    DISPATCH();
op_PushScoped:
    NEED(4);
whole_PushScoped:
    READ_WHOLE_SCOPED();
    if (!LoadRaw(RawOf(*slot), address.raw, &loaded)) FAIL();
    PUSH_RAW(loaded);
    DISPATCH();
op_PushScopedCached:
    NEED(6);
    u0 = ReadU16(base + pc);
    u1 = ReadU16(base + pc + 2);
    pc += 6;
    SCOPED(u0, u1);
    if (!LoadRaw(RawOf(*slot), address.raw, &loaded)) FAIL();
    CACHE_IN_LAST_OPERAND(loaded);
    PUSH_RAW(loaded);
    DISPATCH();
op_PushVarTargetRef:
op_PushVarTarget:
    READ_U16(u0);
    address = VariableAddress::Make(m_curSpace, u0);
    slot = SlotAt(address);
    goto push_target;
op_PushScopedTargetRef:
op_PushScopedTarget:
    READ_SCOPED();
push_target: {
    Slot* target = slot;
    VariableAddress final = address;
    if (target == nullptr || !FollowReference(&target, &final)) FAIL();
    if (OPCODE == OP_PushVarTargetRef || OPCODE == OP_PushScopedTargetRef) {
        loaded = (uint64_t{ST_Reference} << 32) | final.raw;
    } else if (!LoadRaw(RawOf(*target), final.raw, &loaded)) {
        FAIL();
    }
    PUSH_RAW(loaded);
    DISPATCH();
}

op_PushElementRef:
op_PushElement: {
    NEED_VALUES(2);
    const Slot index = S[sp - 1];
    const Slot ref = S[sp - 2];
    if (index.type != ST_Integer || ref.type != ST_Reference) FAIL();
    sp -= 2;
    const VariableAddress array{ref.payload};
    const Slot* header = SlotAt(array);
    if (header == nullptr || header->type != VT_Array || array.Index() == 0xFFFF) FAIL();
    if (index.payload >= (header->payload & 0xFFFFu)) FAIL();
    LOAD_MEMBER(array, index.payload, OPCODE == OP_PushElementRef);
    SetRaw(&S[sp++], loaded);
    DISPATCH();
}
op_ExpandArray: {
    NEED_VALUES(1);
    const Slot ref = S[sp - 1];
    if (ref.type != ST_Reference) FAIL();
    const VariableAddress array{ref.payload};
    const Slot* header = SlotAt(array);
    if (header == nullptr || header->type != VT_Array) FAIL();
    const uint32_t n = header->payload & 0xFFFFu;
    if (uint32_t{array.Index()} + n > 0xFFFEu) FAIL();
    --sp;
    ENSURE_ROOM(n);
    for (uint32_t i = 0; i < n; ++i) {
        S[sp++] = Slot{VariableAddress::Make(array.Space(), uint32_t{array.Index()} + 1 + i).raw, ST_Reference, 0};
    }
    DISPATCH();
}
op_PushFieldRef:
op_PushField: {
    READ_U16(u0);
    NEED_VALUES(1);
    const Slot ref = S[sp - 1];
    if (ref.type != ST_Reference) FAIL();
    const VariableAddress object{ref.payload};
    const Slot* header = SlotAt(object);
    if (header == nullptr || header->type != VT_Struct || u0 >= (header->payload & 0xFFFFu)) FAIL();
    LOAD_MEMBER(object, u0, OPCODE == OP_PushFieldRef);
    SetRaw(&S[sp - 1], loaded);
    DISPATCH();
}
op_PushLocal:
    READ_U16(u0);
    if (LOCAL_INDEX(u0) >= m_L.count) FAIL();
    ENSURE_ROOM(1);
    S[sp++] = m_L.data[LOCAL_INDEX(u0)];
    DISPATCH();
op_ReserveLocals: {
    NEED(2);
    const uint32_t n = ReadU16(base + pc);
    pc += 2;
    if (m_F.count == 0) FAIL();
    while (m_L.capacity - m_L.count < n) {
        if (!m_L.growable || m_L.capacity >= 0xFFFFu ||
            !m_L.Reserve(m_allocator, m_L.capacity * 2 + 2 > 0xFFFFu ? 0xFFFFu : m_L.capacity * 2 + 2)) {
            FAIL();
        }
    }
    // Reserved locals start zeroed, never with what an earlier frame left behind.
    std::memset(static_cast<void*>(m_L.data + m_L.count), 0, uint64_t{n} * sizeof(Slot));
    m_L.count += n;
    DISPATCH();
}
op_Yield:
    SYNC();
    goto stopped;

// ---------------------------------------------------------------------------------------
// Fused runs: their handlers are in their own file.
#include "engine/script/vm/evaluator_fused.inc"

code_end:
    SYNC();
    if (pc == end) return true;   // the top-level code ran to the window end
    m_bits |= kFaultBit;          // a single byte left: no whole opcode to fetch
    return false;

stopped:
    m_bits &= ~kStopBit;
    return true;

fault:
    SYNC();
fault_synced:
    m_bits |= kFaultBit;
    return false;

#undef SYNC
#undef RELOAD
#undef GLOAD
#undef GPUSHED
#undef FAIL
#undef NEED
#undef NEED_VALUES
#undef ENSURE_ROOM
#undef PUSH
#undef JUMP_TO
#undef STEP_JUMP
#undef STEPS_SELECT
#undef OPCODE
#undef LOCAL_INDEX
#undef DISPATCH
#undef SCOPED
#undef READ_U16
#undef READ_I32
#undef READ_SCOPED
#undef READ_WHOLE_SCOPED
#undef READ_WHOLE_I32
#undef POP_BOOLEAN
#undef BINARY_OPERANDS
#undef STORE_THROUGH
#undef CACHE_IN_LAST_OPERAND
#undef PUSH_RAW
#undef LOAD_MEMBER
#undef CALL_OUT
#undef ARITH
#undef COMPARE
#undef BITWISE
#undef RUN_START
#undef FUSED_COMPARE_LABELS
#undef FUSED_ARITH_LABELS
#undef FUSED_TOP_LOCAL_ARITH_LABELS
#undef FUSED_LOCAL_LOCAL_ARITH_LABELS
#undef FUSED_LOCAL_LOCAL_ARITH
#undef FUSED_LOCAL_LOCAL_ARITH_TOP
#undef FUSED_ASSIGN_JUMP_FORM
#undef FUSED_ASSIGN_JUMP
#undef FUSED_ASSIGN_JUMP_LABELS
#undef FUSED_LOCAL_ARITH_TOP_FORM
#undef FUSED_LOCAL_ARITH_TOP
#undef FUSED_LOCAL_ARITH_TOP_LABELS
#undef FUSED_LOCAL_LOCAL_ARITH_TOP_LABELS
#undef LOCALS_ARITH
#undef FUSED_TOP_ARITH_ASSIGN_LABELS
#undef FUSED_TOP_LOCAL_ARITH_ASSIGN_LABELS
#undef FUSED_TOP_ARITH_ASSIGN_FORM
#undef FUSED_TOP_ARITH_ASSIGN
#undef FUSED_TOP_LOCAL_ARITH_ASSIGN
#undef STORE_SOLE_RESULT
#undef SOLE_VALUE_MARK
#undef FUSED_TOP_LOCAL_ARITH
#undef LOCAL_INDEX_AT
#undef STEP_LOCAL
#undef STEP_LOCAL_OF
#undef STEP_LOCAL_RAW
#undef STEP_CONST_Int
#undef STEP_CONST_One
#undef STEP_CONST_Dec
#undef LOCAL_OF
#undef ARRAY_ELEMENT
#undef CONST_Dec
#undef LENGTH_Dec
#undef PLAIN_Dec
#undef TYPE_Int
#undef TYPE_One
#undef TYPE_Dec
#undef VTYPE_Int
#undef VTYPE_One
#undef VTYPE_Dec
#undef FUSED_LOCAL_ARITH_LABELS
#undef FUSED_TOP_ARITH_LABELS
#undef FUSED_ASSIGN_ARITH_LABELS
#undef FUSED_MARK_ARITH_LABELS
#undef FUSED_COMPARES
#undef FUSED_ARITHS
#undef FUSED_COMPARE_FORM
#undef FUSED_COMPARE
#undef FUSED_LOCAL_ARITH_FORM
#undef FUSED_LOCAL_ARITH
#undef FUSED_TOP_ARITH_FORM
#undef FUSED_TOP_ARITH
#undef FUSED_ASSIGN_ARITH_FORM
#undef FUSED_ASSIGN_ARITH
#undef FUSED_MARK_ARITH_FORM
#undef FUSED_MARK_ARITH
#undef MARKED_LOCAL_ARITH
#undef FUSED_CHAIN_LABELS
#undef FUSED_PROLOGUE
#undef FUSED_CHAIN_FORM
#undef FUSED_CHAIN
#undef CHAIN_SECOND_Int
#undef CHAIN_SECOND_One
#undef CHAIN_SECOND_Dec
#undef CHAIN_SECOND_Local
#undef BOTH_CONSTANTS
#undef CONST_Int
#undef CONST_One
#undef CONST_Zero
#undef LENGTH_Int
#undef LENGTH_One
#undef LENGTH_Zero
#undef LENGTH_Local
#undef PLAIN_Int
#undef PLAIN_One
#undef FUSED_COMPARE_RIGHT_Local
#undef FUSED_COMPARE_RIGHT_Int
#undef FUSED_COMPARE_RIGHT_One
#undef FUSED_COMPARE_RIGHT_Zero
}

}  // namespace zor

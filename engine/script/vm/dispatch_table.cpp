// The pre-decoded opcode table and the recognition of fused instruction runs.

#include "engine/script/vm/dispatch_table.h"

#include <cstring>

namespace zor::dispatch {

namespace {

/// Reads instructions forward from one offset; any mismatch or overrun clears `ok`.
class RunReader {
public:
    RunReader(const uint8_t* code, uint32_t size, uint32_t at) : m_code(code), m_size(size), m_at(at) {}

    bool Ok() const { return m_ok; }
    uint32_t At() const { return m_at; }

    /// The opcode at the cursor without moving, or 0 past the end.
    uint16_t Peek() const { return m_size - m_at >= 2 ? U16(m_at) : 0; }

    /// Takes `opcode` with `operandBytes` operand bytes.
    bool Take(uint16_t opcode, uint32_t operandBytes) {
        if (!m_ok || m_size - m_at < 2 + operandBytes || U16(m_at) != opcode) return m_ok = false;
        m_at += 2 + operandBytes;
        return true;
    }
    /// Takes a scoped access (`PushScoped` or `PushScopedRef`) of depth 1 up to `maxDepth`;
    /// its index into `index`.
    bool TakeLocal(uint16_t opcode, uint32_t* index = nullptr, uint32_t maxDepth = 2) {
        const uint32_t at = m_at;
        if (!Take(opcode, 4)) return false;
        if (U16(at + 2) < 1 || U16(at + 2) > maxDepth) return m_ok = false;
        if (index != nullptr) *index = U16(at + 4);
        return true;
    }
    /// Takes an integer constant push; its form into `constant`.
    bool TakeConstant(E_FusedConstant* constant) {
        switch (Peek()) {
            case OP_PushIntConstant: *constant = FCON_Int; return Take(OP_PushIntConstant, 4);
            case OP_PushOne: *constant = FCON_One; return Take(OP_PushOne, 0);
            case OP_PushDecimalConstant: *constant = FCON_Dec; return Take(OP_PushDecimalConstant, 4);
            default: return m_ok = false;
        }
    }
    bool TakeArith(E_FusedArith* arith) {
        static constexpr uint16_t kOps[FAR_Count] = {OP_Add, OP_Sub, OP_Mul, OP_Div, OP_Mod};
        for (uint32_t i = 0; i < FAR_Count; ++i) {
            if (Peek() == kOps[i]) {
                *arith = static_cast<E_FusedArith>(i);
                return Take(kOps[i], 0);
            }
        }
        return m_ok = false;
    }
    bool TakeCompare(E_FusedCompare* compare) {
        static constexpr uint16_t kOps[FCMP_Count] = {OP_Equal, OP_NotEqual, OP_Less, OP_LessEqual, OP_Greater,
                                                      OP_GreaterEqual};
        for (uint32_t i = 0; i < FCMP_Count; ++i) {
            if (Peek() == kOps[i]) {
                *compare = static_cast<E_FusedCompare>(i);
                return Take(kOps[i], 0);
            }
        }
        return m_ok = false;
    }
    bool TakeOperand(E_FusedOperand* operand) {
        switch (Peek()) {
            case OP_PushScoped: *operand = FOPD_Local; return TakeLocal(OP_PushScoped);
            case OP_PushIntConstant: *operand = FOPD_Int; return Take(OP_PushIntConstant, 4);
            case OP_PushOne: *operand = FOPD_One; return Take(OP_PushOne, 0);
            case OP_PushZero: *operand = FOPD_Zero; return Take(OP_PushZero, 0);
            default: return m_ok = false;
        }
    }
    uint16_t U16(uint32_t at) const {
        uint16_t v;
        std::memcpy(&v, m_code + at, 2);
        return v;
    }

private:
    const uint8_t* m_code;
    uint32_t m_size;
    uint32_t m_at;
    bool m_ok = true;
};

uint8_t ArithEntry(uint8_t first, E_FusedArith arith, E_FusedConstant constant) {
    return static_cast<uint8_t>(first + uint32_t{arith} * FCON_Count + constant);
}

/// Whether an Add, Sub or Mul follows where `run` stands (it does not move); its operation into
/// `arith`.
bool TopArithFollows(RunReader run, E_FusedArith* arith = nullptr) {
    E_FusedArith second{};
    if (!run.TakeArith(&second) || second > FAR_Mul) return false;
    if (arith != nullptr) *arith = second;
    return true;
}

/// Whether `R Assign` follows where `run` stands (it does not move).
bool IsStore(RunReader run) { return run.TakeLocal(OP_PushScopedRef) && run.Take(OP_Assign, 0); }

/// The chained entry when `(K|L) arith R Assign` follows where `run` stands, after a first
/// `Mark L K arith` with constant form `first`; 0 when none follows or the second constant's
/// type differs from the first's.
uint8_t ChainEntry(RunReader run, E_FusedConstant first) {
    E_ChainOperand second{};
    switch (run.Peek()) {
        case OP_PushIntConstant: second = FCHAIN_Int; run.Take(OP_PushIntConstant, 4); break;
        case OP_PushOne: second = FCHAIN_One; run.Take(OP_PushOne, 0); break;
        case OP_PushDecimalConstant: second = FCHAIN_Dec; run.Take(OP_PushDecimalConstant, 4); break;
        case OP_PushScoped: second = FCHAIN_Local; run.TakeLocal(OP_PushScoped); break;
        default: return 0;
    }
    E_FusedArith arith{};
    if (!run.Ok() || !run.TakeArith(&arith) || !IsStore(run)) return 0;
    if (second != FCHAIN_Local && (second == FCHAIN_Dec) != (first == FCON_Dec)) return 0;
    return static_cast<uint8_t>(kChainArith + uint32_t{first} * FCHAIN_Count + second);
}

/// k of `EnterScope n; R x k; AssignMany k` with every R inside the new scope, else 0.
uint32_t PrologueArguments(const uint8_t* code, uint32_t size, uint32_t at) {
    RunReader run(code, size, at);
    const uint32_t n = run.Peek() == OP_EnterScope && size - at >= 4 ? run.U16(at + 2) : 0;
    if (n == 0 || !run.Take(OP_EnterScope, 2 + n * 8)) return 0;
    uint32_t k = 0;
    while (run.Peek() == OP_PushScopedRef && k < kMaxPrologueArguments) {
        uint32_t index = 0;
        if (!run.TakeLocal(OP_PushScopedRef, &index, 1) || index >= n) return 0;
        ++k;
    }
    const uint32_t assignAt = run.At();
    return k != 0 && run.Take(OP_AssignMany, 2) && run.U16(assignAt + 2) == k ? k : 0;
}

/// The fused entry for the run starting at `at`, or 0 when none starts there.
uint8_t FusedEntry(const uint8_t* code, uint32_t size, uint32_t at) {
    E_FusedArith arith{};
    E_FusedConstant constant{};
    switch (RunReader(code, size, at).Peek()) {
        case OP_PushScoped: {
            RunReader run(code, size, at);
            E_FusedCompare compare{};
            E_FusedOperand operand{};
            if (run.TakeLocal(OP_PushScoped) && run.TakeOperand(&operand) && run.TakeCompare(&compare) &&
                run.Take(OP_JumpIfFalse, 4)) {
                return static_cast<uint8_t>(kCompareBranch + uint32_t{compare} * FOPD_Count + operand);
            }
            run = RunReader(code, size, at);
            if (run.TakeLocal(OP_PushScoped) && run.TakeConstant(&constant) && run.TakeArith(&arith)) {
                return ArithEntry(TopArithFollows(run) ? kLocalArithTop : kLocalArith, arith, constant);
            }
            run = RunReader(code, size, at);
            if (run.TakeLocal(OP_PushScoped) && run.TakeLocal(OP_PushScoped)) {
                if (!run.TakeArith(&arith)) return kPushLocals;
                return static_cast<uint8_t>((TopArithFollows(run) ? kLocalLocalArithTop : kLocalLocalArith) + arith);
            }
            run = RunReader(code, size, at);
            if (run.TakeLocal(OP_PushScoped) && run.Take(OP_ReturnUnwind, 0)) return kLocalReturn;
            run = RunReader(code, size, at);
            if (run.TakeLocal(OP_PushScoped) && run.TakeArith(&arith)) {
                const uint8_t first = IsStore(run) ? kTopLocalArithAssign : kTopLocalArith;
                return static_cast<uint8_t>(first + arith);
            }
            return 0;
        }
        case OP_PushIntConstant:
        case OP_PushOne:
        case OP_PushDecimalConstant: {
            RunReader run(code, size, at);
            if (run.TakeConstant(&constant) && run.TakeArith(&arith)) {
                return ArithEntry(IsStore(run) ? kTopArithAssign : kTopArith, arith, constant);
            }
            return 0;
        }
        case OP_Mark: {
            RunReader run(code, size, at);
            if (run.Take(OP_Mark, 0) && run.TakeLocal(OP_PushScoped) && run.TakeConstant(&constant) &&
                run.TakeArith(&arith)) {
                const uint8_t chain = ChainEntry(run, constant);
                if (chain != 0) return chain;
                return ArithEntry(IsStore(run) ? kAssignArith : kMarkArith, arith, constant);
            }
            run = RunReader(code, size, at);
            if (run.Take(OP_Mark, 0) && run.TakeLocal(OP_PushScoped)) return kMarkLocal;
            return 0;
        }
        case OP_PushScopedRef: {
            RunReader run(code, size, at);
            if (run.TakeLocal(OP_PushScopedRef) && run.Take(OP_Assign, 0)) return kAssignLocal;
            run = RunReader(code, size, at);
            if (!run.TakeLocal(OP_PushScopedRef) || !run.TakeLocal(OP_PushScoped)) return 0;
            if (run.Peek() == OP_PushElement) return run.Take(OP_PushElement, 0) ? kLocalElement : 0;
            return run.Take(OP_PushElementRef, 0) && run.Take(OP_Assign, 0) ? kStoreElement : 0;
        }
        case OP_EnterScope: {
            const uint32_t k = PrologueArguments(code, size, at);
            return k != 0 ? static_cast<uint8_t>(kPrologue + k - 1) : 0;
        }
        default:
            return 0;
    }
}

/// The entry of the instruction at `at` alone (no run), with `left` bytes from `at` on.
uint8_t PlainEntry(const uint8_t* code, uint32_t at, uint32_t left) {
    if (left < 2) return kDispatchEnd;
    uint16_t opcode = 0;
    std::memcpy(&opcode, code + at, 2);
    uint8_t entry = opcode < OP_Count ? static_cast<uint8_t>(opcode) : 0;
    if (left >= 6) {
        for (uint32_t k = 0; k < kWholeOperandCount; ++k) {
            if (kWholeOperandOpcodes[k] == opcode) entry = static_cast<uint8_t>(kWholeFirst + k);
        }
    }
    return entry;
}

uint32_t U32At(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

/// The scoped operand of the PushScoped(Ref) at `p` as a step word.
uint32_t LocalWord(const uint8_t* p) {
    uint16_t d;
    uint16_t i;
    std::memcpy(&d, p + 2, 2);
    std::memcpy(&i, p + 4, 2);
    return uint32_t{d} | (uint32_t{i} << 16);
}

/// Length of a constant push of form `constant` (PushOne is the short one).
uint32_t ConstantLength(uint32_t constant) { return constant == FCON_One ? 2u : 6u; }

/// The value of the constant push at `p` of form `constant`.
uint32_t ConstantAt(const uint8_t* p, uint32_t constant) { return constant == FCON_One ? 1u : U32At(p + 2); }

/// The operands of the step with entry `entry` at `p` (offset `offset` of a window whose
/// offsets run from `begin` to `end`); false when they fail a check and the run must not be
/// fused.
bool DecodeOperands(const uint8_t* p, uint8_t entry, uint32_t offset, uint32_t begin, uint32_t end,
                    DecodedStep* step) {
    // A jump whose 4-byte operand starts at `p + at` and counts from `p + at + 4`.
    const auto target = [&](uint32_t at, bool back, uint32_t* out) {
        const int32_t delta = static_cast<int32_t>(U32At(p + at));
        const int64_t from = int64_t{offset} + at + 4;
        const int64_t t = back ? from - delta : from + delta;
        if (t < int64_t{begin} || t > int64_t{end}) return false;
        *out = static_cast<uint32_t>(t);
        return true;
    };
    step->a = step->b = step->c = 0;
    if (entry < kWholeFirst) {   // a plain opcode (handlers shared by several read it) or the end
        step->a = entry;
        return true;
    }
    if (entry < kFusedFirst) {
        switch (kWholeOperandOpcodes[entry - kWholeFirst]) {
            case OP_Jump:
            case OP_JumpIfFalse: return target(2, false, &step->a);
            case OP_JumpBack: return target(2, true, &step->a);
            case OP_PushIntConstant: step->a = U32At(p + 2); return true;
            default:   // PushScoped, PushScopedRef
                step->a = LocalWord(p) & 0xFFFFu;
                step->b = LocalWord(p) >> 16;
                return true;
        }
    }
    if (entry < kLocalArith) {   // L (L|K) compare JumpIfFalse
        const uint32_t operand = (entry - kCompareBranch) % FOPD_Count;
        const uint32_t length = operand == FOPD_One || operand == FOPD_Zero ? 2u : 6u;
        step->a = LocalWord(p);
        step->b = operand == FOPD_Local ? LocalWord(p + 6)
                  : operand == FOPD_Int ? U32At(p + 8)
                  : operand == FOPD_One ? 1u
                                        : 0u;
        return target(6 + length + 2 + 2, false, &step->c);
    }
    const uint32_t constant = (entry - kLocalArith) % FCON_Count;
    if (entry < kTopArith) {   // L K arith
        step->a = LocalWord(p);
        step->b = ConstantAt(p + 6, constant);
        return true;
    }
    if (entry < kAssignArith) {   // K arith
        step->a = ConstantAt(p, constant);
        return true;
    }
    if (entry < kMarkArith) {   // Mark L K arith R Assign
        step->a = LocalWord(p + 2);
        step->b = ConstantAt(p + 8, constant);
        step->c = LocalWord(p + 8 + ConstantLength(constant) + 2);
        return true;
    }
    if (entry < kMarkLocal) {   // Mark L K arith
        step->a = LocalWord(p + 2);
        step->b = ConstantAt(p + 8, constant);
        return true;
    }
    if (entry == kMarkLocal) {
        step->a = LocalWord(p + 2);
        return true;
    }
    if (entry == kAssignLocal || entry == kLocalReturn || (entry >= kTopLocalArith && entry < kTopArithAssign)) {
        step->a = LocalWord(p);
        return true;
    }
    if ((entry >= kLocalLocalArith && entry <= kPushLocals) || entry == kLocalElement || entry == kStoreElement) {
        step->a = LocalWord(p);
        step->b = LocalWord(p + 6);
        return true;
    }
    if (entry >= kTopArithAssign && entry < kTopLocalArithAssign) {   // K arith R Assign
        const uint32_t form = (entry - kTopArithAssign) % FCON_Count;
        step->a = ConstantAt(p, form);
        step->b = LocalWord(p + ConstantLength(form) + 2);
        return true;
    }
    if (entry >= kTopLocalArithAssign && entry < kLocalElement) {   // L arith R Assign
        step->a = LocalWord(p);
        step->b = LocalWord(p + 8);
        return true;
    }
    if (entry >= kLocalArithTop) {   // L (K|L) arith arith2
        const bool constantForm = entry < kLocalLocalArithTop;
        const uint32_t form = (entry - kLocalArithTop) % FCON_Count;
        step->a = LocalWord(p);
        step->b = constantForm ? ConstantAt(p + 6, form) : LocalWord(p + 6);
        const uint32_t secondAt = 6 + (constantForm ? ConstantLength(form) : 6u) + 2;
        E_FusedArith second{};
        TopArithFollows(RunReader(p, secondAt + 2, secondAt), &second);
        step->c = second;
        return true;
    }
    if (entry >= kPrologue && entry < kChainArith) {   // (kPrologueSingle is chosen after)
        uint16_t n;
        std::memcpy(&n, p + 2, 2);
        step->a = n | ((uint32_t{entry} - kPrologue + 1) << 16);
        const uint8_t* const refs = p + 4 + uint32_t{n} * 8;
        uint32_t index[kMaxPrologueArguments] = {};
        for (uint32_t i = 0; i < uint32_t{entry} - kPrologue + 1; ++i) index[i] = LocalWord(refs + 6 * i) >> 16;
        step->b = index[0] | (index[1] << 16);
        step->c = index[2] | (index[3] << 16);
        return true;
    }
    return true;   // chained runs read their code as they run
}

}  // namespace

void DecodeSteps(const uint8_t* code, uint32_t entries, uint32_t begin, const int32_t* handlers,
                 DecodedStep* steps) {
    const uint32_t size = entries - 1;
    const uint32_t end = begin + size;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t plain = PlainEntry(code, i, size - i);
        const uint8_t fused = plain == kDispatchEnd ? 0 : FusedEntry(code, size, i);
        DecodedStep& step = steps[i];
        DecodedStep jump{};
        uint8_t entry = fused != 0 ? fused : plain;
        if (!DecodeOperands(code + i, entry, begin + i, begin, end, &step)) {
            // A jump out of the window: the run is left unfused and the jump to its plain
            // handler, which meets the fault when it runs.
            entry = plain;
            if (!DecodeOperands(code + i, entry, begin + i, begin, end, &step)) {
                entry = static_cast<uint8_t>(kWholeOperandOpcodes[entry - kWholeFirst]);
                step.a = entry;
                step.b = step.c = 0;
            }
        }
        uint32_t stepEntry = entry;
        if (entry == kPrologue && (step.a & 0xFFFFu) == 1) stepEntry = kPrologueSingle;
        if (entry >= kAssignArith && entry < kMarkArith && step.a == step.c) {
            // A local stepped in place; when a backward jump inside the window follows, it
            // comes along.
            const uint32_t jumpAt = i + 2 + 6 + ConstantLength((entry - kAssignArith) % FCON_Count) + 2 + 6 + 2;
            uint16_t next = 0;
            if (jumpAt <= size && size - jumpAt >= 6) std::memcpy(&next, code + jumpAt, 2);
            if (next == OP_JumpBack && DecodeOperands(code + jumpAt, kWholeFirst + 1, begin + jumpAt, begin, end, &jump)) {
                step.c = jump.a;
                stepEntry = kAssignArithJumpBack + (entry - kAssignArith);
            }
        }
        step.handler = handlers[stepEntry];
    }
}

void BuildTable(const uint8_t* code, uint32_t entries, bool fuse, uint8_t* table) {
    const uint32_t size = entries - 1;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t left = size - i;
        if (left < 2) {
            table[i] = kDispatchEnd;
            continue;
        }
        uint16_t opcode = 0;
        std::memcpy(&opcode, code + i, 2);
        uint8_t entry = opcode < OP_Count ? static_cast<uint8_t>(opcode) : 0;
        if (left >= 6) {
            for (uint32_t k = 0; k < kWholeOperandCount; ++k) {
                if (kWholeOperandOpcodes[k] == opcode) entry = static_cast<uint8_t>(kWholeFirst + k);
            }
        }
        if (fuse) {
            const uint8_t fused = FusedEntry(code, size, i);
            if (fused != 0) entry = fused;
        }
        table[i] = entry;
    }
}

}  // namespace zor::dispatch

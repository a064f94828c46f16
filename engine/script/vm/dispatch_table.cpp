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
                return ArithEntry(kLocalArith, arith, constant);
            }
            run = RunReader(code, size, at);
            if (run.TakeLocal(OP_PushScoped) && run.TakeLocal(OP_PushScoped)) {
                return run.TakeArith(&arith) ? static_cast<uint8_t>(kLocalLocalArith + arith) : kPushLocals;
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

}  // namespace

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

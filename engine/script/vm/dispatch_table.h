#pragma once
// The pre-decoded opcode table of a program's code window, the fused instruction runs it
// marks, and the decoded steps the evaluator runs (one per offset, each with its handler and
// its operands already read; see DecodedStep).
//
// The table holds one byte per code offset from the window begin to its end. An entry names
// what the evaluator runs when its program counter stands at that offset:
//   - 0 .. OP_Count - 1: the opcode starting there (0 when it is not a known one);
//   - kDispatchEnd: fewer than two bytes remain, no opcode can be fetched;
//   - kWholeFirst + k: kWholeOperandOpcodes[k] with its operand inside the window;
//   - kFusedFirst and up: a run of instructions, all inside the window, that the evaluator
//     runs as one step (below).
// Every offset has its own entry, so a jump into the middle of a run finds the instruction
// that starts there. A fused step does exactly what its instructions do one after the other;
// when a check of its fast path fails (a type, a stack bound, a scope index) it changes
// nothing and runs its first instruction alone instead, so faults and slow paths are those of
// the plain instructions.
//
// Notation of the runs: L is PushScoped of depth 1 or 2, R is PushScopedRef of depth 1 or 2
// (depth 1 only in a prologue), K a constant push (PushIntConstant or PushOne in arithmetic,
// also PushDecimalConstant; PushIntConstant, PushOne or PushZero in a comparison).

#include "engine/script/vm/opcodes.h"

#include <cstdint>

namespace zor {

/// The comparisons a compare-and-branch run can end in, in entry order.
enum E_FusedCompare : uint8_t {
    FCMP_Equal, FCMP_NotEqual, FCMP_Less, FCMP_LessEqual, FCMP_Greater, FCMP_GreaterEqual, FCMP_Count
};
/// The right operand of a compare-and-branch run, in entry order.
enum E_FusedOperand : uint8_t { FOPD_Local, FOPD_Int, FOPD_One, FOPD_Zero, FOPD_Count };
/// The operations an arithmetic run ends in, in entry order.
enum E_FusedArith : uint8_t { FAR_Add, FAR_Sub, FAR_Mul, FAR_Div, FAR_Mod, FAR_Count };
/// The constant of an arithmetic run, in entry order; it decides the type the run works on
/// (Integer for the first two, Decimal for the last).
enum E_FusedConstant : uint8_t { FCON_Int, FCON_One, FCON_Dec, FCON_Count };
/// The second right operand of a chained arithmetic run, in entry order: a constant of one of
/// the three forms, or a local.
enum E_ChainOperand : uint8_t { FCHAIN_Int, FCHAIN_One, FCHAIN_Dec, FCHAIN_Local, FCHAIN_Count };

namespace dispatch {

inline constexpr uint8_t kDispatchEnd = OP_Count;
inline constexpr uint8_t kWholeFirst = kDispatchEnd + 1;
inline constexpr uint8_t kFusedFirst = kWholeFirst + kWholeOperandCount;

/// `L (L|K) compare JumpIfFalse`: + compare * FOPD_Count + operand.
inline constexpr uint8_t kCompareBranch = kFusedFirst;
/// `L K arith`: pushes local op constant. + arith * FCON_Count + constant.
inline constexpr uint8_t kLocalArith = kCompareBranch + uint32_t{FCMP_Count} * FOPD_Count;
/// `K arith`: the top value op constant. Same indexing.
inline constexpr uint8_t kTopArith = kLocalArith + uint32_t{FAR_Count} * FCON_Count;
/// `Mark L K arith R Assign`: a local set to a local op constant. Same indexing.
inline constexpr uint8_t kAssignArith = kTopArith + uint32_t{FAR_Count} * FCON_Count;
/// `Mark L K arith`: a mark, then local op constant (the argument of a call). Same indexing.
inline constexpr uint8_t kMarkArith = kAssignArith + uint32_t{FAR_Count} * FCON_Count;
/// `Mark L`.
inline constexpr uint8_t kMarkLocal = kMarkArith + uint32_t{FAR_Count} * FCON_Count;
/// `R Assign`: the top value stored in a local.
inline constexpr uint8_t kAssignLocal = kMarkLocal + 1;
/// `L L arith`: pushes local op local, Integers or Decimals. + arith.
inline constexpr uint8_t kLocalLocalArith = kAssignLocal + 1;
/// `L L`.
inline constexpr uint8_t kPushLocals = kLocalLocalArith + FAR_Count;
/// `L ReturnUnwind`.
inline constexpr uint8_t kLocalReturn = kPushLocals + 1;
/// `L arith`: the top value op a local, Integers or Decimals. + arith.
inline constexpr uint8_t kTopLocalArith = kLocalReturn + 1;
/// `K arith R Assign`: the top value op constant stored in a local, the value being the only
/// one above the top mark, mark popped. + arith * FCON_Count + constant.
inline constexpr uint8_t kTopArithAssign = kTopLocalArith + FAR_Count;
/// `L arith R Assign`: the same with a local as the right operand. + arith.
inline constexpr uint8_t kTopLocalArithAssign = kTopArithAssign + uint32_t{FAR_Count} * FCON_Count;
/// `R L PushElement`: element (a local) of the array a local holds.
inline constexpr uint8_t kLocalElement = kTopLocalArithAssign + FAR_Count;
/// `R L PushElementRef Assign`: the value above the top mark stored into element (a local) of
/// the array a local holds, mark popped.
inline constexpr uint8_t kStoreElement = kLocalElement + 1;
inline constexpr uint32_t kMaxPrologueArguments = 4;
/// `EnterScope n; R x k; AssignMany k` with k in 1..kMaxPrologueArguments and every R (of
/// depth 1) naming one of the n new variables: a function's prologue. + k - 1.
inline constexpr uint8_t kPrologue = kStoreElement + 1;
/// `Mark L K arith (K|L) arith R Assign`: a local set to (local op constant) op a second
/// constant or local of the same type, as in `x = x * a + b`. + constant * FCHAIN_Count +
/// second operand; the two operations are read from the code when the run executes.
inline constexpr uint8_t kChainArith = kPrologue + kMaxPrologueArguments;
/// `L K arith arith2`: the top value op2 (local op constant), op2 being Add, Sub or Mul, as in
/// `acc + i * 3`. + arith * FCON_Count + constant.
inline constexpr uint8_t kLocalArithTop = kChainArith + uint32_t{FCON_Count} * FCHAIN_Count;
/// `L L arith arith2`: the top value op2 (local op local), Integers or Decimals. + arith.
inline constexpr uint8_t kLocalLocalArithTop = kLocalArithTop + uint32_t{FAR_Count} * FCON_Count;
inline constexpr uint8_t kFusedEnd = kLocalLocalArithTop + FAR_Count;

static_assert(kFusedEnd <= 255, "entries are bytes");

/// Steps only (never in the opcode table): the prologue of one argument into a scope of one
/// variable, `EnterScope 1; R 1 0; AssignMany 1`. Operands as kPrologue.
inline constexpr uint32_t kPrologueSingle = kFusedEnd;
/// Steps only: `Mark L K arith R Assign JumpBack` with R naming the local L, as in a loop's
/// `i = i + 1`. Indexed as kAssignArith; a = the local, b = the constant, c = the jump target.
inline constexpr uint32_t kAssignArithJumpBack = kPrologueSingle + 1;
/// First entry number past those a step can have.
inline constexpr uint32_t kStepEnd = kAssignArithJumpBack + uint32_t{FAR_Count} * FCON_Count;

/// Fills `table` (`entries` bytes) for the `entries - 1` code bytes at `code`; `fuse` false
/// leaves out the fused runs.
void BuildTable(const uint8_t* code, uint32_t entries, bool fuse, uint8_t* table);

/// A decoded step: what the evaluator runs when its program counter stands at one code
/// offset, with the operands it needs already read and checked against the code.
///   - `handler`: the handler of the step's entry, as the evaluator gave it (an offset of its
///     own);
///   - a scoped operand is a word `depth | index << 16`, its depth 1 or 2;
///   - a jump target is a code offset inside the window.
/// Operands by entry:
///   - plain opcodes and kDispatchEnd: a = the entry (the opcode);
///   - the whole-operand jumps: a = the target; PushIntConstant: a = the constant;
///     PushScoped(Ref): a = the depth, b = the index (any depth);
///   - kCompareBranch: a = the left local, b = the right local or constant, c = the target;
///   - kLocalArith, kMarkArith, kLocalLocalArith, kPushLocals, kLocalElement, kStoreElement:
///     a = the first local, b = the constant or second local;
///   - kAssignArith: a = the local, b = the constant, c = the stored local;
///   - kTopArith: a = the constant; kTopArithAssign: a = the constant, b = the stored local;
///   - kMarkLocal, kAssignLocal, kLocalReturn, kTopLocalArith: a = the local;
///     kTopLocalArithAssign: a = the local, b = the stored local;
///   - kPrologue: a = the scope's variable count n | k << 16, b and c = the k store indices
///     as u16 pairs (each below n);
///   - kChainArith: none (the run is read from the code when it executes);
///   - kLocalArithTop: a = the local, b = the constant, c = arith2 (an E_FusedArith);
///     kLocalLocalArithTop: a and b = the locals, c = arith2.
/// A run whose operands fail a check here (a jump target outside the window) is left
/// unfused, so the plain instructions meet the fault.
struct DecodedStep {
    int32_t handler;
    uint32_t a;
    uint32_t b;
    uint32_t c;
};
static_assert(sizeof(DecodedStep) == 16, "one step is a quarter of a cache line");

/// Fills `steps` (`entries` of them) for the `entries - 1` code bytes at `code`, the window
/// starting at offset `begin`; `handlers` gives the handler of each entry number below
/// kStepEnd.
void DecodeSteps(const uint8_t* code, uint32_t entries, uint32_t begin, const int32_t* handlers,
                 DecodedStep* steps);

}  // namespace dispatch
}  // namespace zor

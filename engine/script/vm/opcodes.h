#pragma once
// The instruction set of the script evaluator: one table of {opcode, name, operand layout}.
// The evaluator dispatches on the numbers; the byte-code assembler in tools/ reads the names
// and layouts from the same table so listings and the evaluator never drift apart.
//
// Operand layout letters: 'h' u16, 'w' i32 (low u16 then high u16), 'f' f32 bits,
// 'I' u16 count then that many i32, 'F' u16 count then that many f32,
// 'S' u16 count then that many 8-byte variable slots. An empty layout has no operands.

#include <cstdint>
#include <string_view>

namespace zor {

/// Opcode numbers. Numbers not listed are unassigned and fault when executed.
enum E_Opcode : uint16_t {
    OP_AssignMany = 1,
    OP_Assign = 2,
    OP_Mark = 3,
    OP_Add = 4,
    OP_AndJump = 5,
    OP_BitAnd = 6,
    OP_BitOr = 7,
    OP_BitXor = 8,
    OP_Div = 9,
    OP_Equal = 10,
    OP_Greater = 11,
    OP_GreaterEqual = 12,
    OP_Less = 13,
    OP_LessEqual = 14,
    OP_Mul = 15,
    OP_NotEqual = 16,
    OP_OrJump = 17,
    OP_Sub = 18,
    OP_Mod = 19,
    OP_PushFalse = 21,
    OP_PushTrue = 22,
    OP_Call = 25,
    OP_CallNativeVar = 27,
    OP_CallNativeVarCached = 28,
    OP_CallLocal = 29,
    OP_CallScriptVar = 31,
    OP_Jump = 34,
    OP_JumpBack = 35,
    OP_JumpIfFalse = 36,
    OP_BreakBlock = 37,
    OP_BreakBlockUnwind = 38,
    OP_Return = 39,
    OP_ReturnUnwind = 40,
    OP_PushIntConstant = 41,
    OP_PushZero = 42,
    OP_PushOne = 43,
    OP_PushIntConstants = 44,
    OP_PushDecimalConstant = 45,
    OP_PushDecimalConstants = 46,
    OP_PushString = 47,
    OP_PushBlock = 48,
    OP_JumpIfFalsePopBlock = 49,
    OP_Negate = 50,
    OP_Not = 51,
    OP_LeaveScope = 52,
    OP_EnterScope = 53,
    OP_IntToDecimal = 54,
    OP_Ceil = 55,
    OP_Floor = 56,
    OP_Round = 57,
    OP_PushVarRef = 58,
    OP_PushVar = 59,
    OP_PushVarCached = 60,
    OP_PushScopedRef = 61,
    OP_PushScoped = 62,
    OP_PushScopedCached = 63,
    OP_PushVarTargetRef = 64,
    OP_PushVarTarget = 65,
    OP_PushScopedTargetRef = 67,
    OP_PushScopedTarget = 68,
    OP_PushElementRef = 73,
    OP_PushElement = 74,
    OP_ExpandArray = 76,
    OP_PushFieldRef = 77,
    OP_PushField = 78,
    OP_PushLocal = 80,
    OP_ReserveLocals = 81,
    OP_Yield = 82,
    OP_Count = 83,  ///< first number past the table
};

/// Opcodes followed by one 4-byte operand that the pre-decoded opcode table of a program marks
/// apart where the operand lies whole inside the code window: entry OP_Count + 1 + position.
inline constexpr uint16_t kWholeOperandOpcodes[] = {OP_Jump, OP_JumpBack, OP_JumpIfFalse, OP_PushIntConstant,
                                                    OP_PushScopedRef, OP_PushScoped};
inline constexpr uint32_t kWholeOperandCount = sizeof(kWholeOperandOpcodes) / sizeof(kWholeOperandOpcodes[0]);

/// One assigned opcode: its number, its listing name and its operand layout (letters above).
struct OpcodeInfo {
    uint16_t code;
    std::string_view name;
    std::string_view operands;
};

/// Every assigned opcode in number order.
inline constexpr OpcodeInfo kOpcodeTable[] = {
    {OP_AssignMany, "AssignMany", "h"},
    {OP_Assign, "Assign", ""},
    {OP_Mark, "Mark", ""},
    {OP_Add, "Add", ""},
    {OP_AndJump, "AndJump", "w"},
    {OP_BitAnd, "BitAnd", ""},
    {OP_BitOr, "BitOr", ""},
    {OP_BitXor, "BitXor", ""},
    {OP_Div, "Div", ""},
    {OP_Equal, "Equal", ""},
    {OP_Greater, "Greater", ""},
    {OP_GreaterEqual, "GreaterEqual", ""},
    {OP_Less, "Less", ""},
    {OP_LessEqual, "LessEqual", ""},
    {OP_Mul, "Mul", ""},
    {OP_NotEqual, "NotEqual", ""},
    {OP_OrJump, "OrJump", "w"},
    {OP_Sub, "Sub", ""},
    {OP_Mod, "Mod", ""},
    {OP_PushFalse, "PushFalse", ""},
    {OP_PushTrue, "PushTrue", ""},
    {OP_Call, "Call", "h"},
    {OP_CallNativeVar, "CallNativeVar", "h"},
    {OP_CallNativeVarCached, "CallNativeVarCached", "hh"},
    {OP_CallLocal, "CallLocal", "h"},
    {OP_CallScriptVar, "CallScriptVar", "h"},
    {OP_Jump, "Jump", "w"},
    {OP_JumpBack, "JumpBack", "w"},
    {OP_JumpIfFalse, "JumpIfFalse", "w"},
    {OP_BreakBlock, "BreakBlock", ""},
    {OP_BreakBlockUnwind, "BreakBlockUnwind", ""},
    {OP_Return, "Return", ""},
    {OP_ReturnUnwind, "ReturnUnwind", ""},
    {OP_PushIntConstant, "PushIntConstant", "w"},
    {OP_PushZero, "PushZero", ""},
    {OP_PushOne, "PushOne", ""},
    {OP_PushIntConstants, "PushIntConstants", "I"},
    {OP_PushDecimalConstant, "PushDecimalConstant", "f"},
    {OP_PushDecimalConstants, "PushDecimalConstants", "F"},
    {OP_PushString, "PushString", "h"},
    {OP_PushBlock, "PushBlock", "w"},
    {OP_JumpIfFalsePopBlock, "JumpIfFalsePopBlock", "w"},
    {OP_Negate, "Negate", ""},
    {OP_Not, "Not", ""},
    {OP_LeaveScope, "LeaveScope", ""},
    {OP_EnterScope, "EnterScope", "S"},
    {OP_IntToDecimal, "IntToDecimal", ""},
    {OP_Ceil, "Ceil", ""},
    {OP_Floor, "Floor", ""},
    {OP_Round, "Round", ""},
    {OP_PushVarRef, "PushVarRef", "h"},
    {OP_PushVar, "PushVar", "h"},
    {OP_PushVarCached, "PushVarCached", "hh"},
    {OP_PushScopedRef, "PushScopedRef", "hh"},
    {OP_PushScoped, "PushScoped", "hh"},
    {OP_PushScopedCached, "PushScopedCached", "hhh"},
    {OP_PushVarTargetRef, "PushVarTargetRef", "h"},
    {OP_PushVarTarget, "PushVarTarget", "h"},
    {OP_PushScopedTargetRef, "PushScopedTargetRef", "hh"},
    {OP_PushScopedTarget, "PushScopedTarget", "hh"},
    {OP_PushElementRef, "PushElementRef", ""},
    {OP_PushElement, "PushElement", ""},
    {OP_ExpandArray, "ExpandArray", ""},
    {OP_PushFieldRef, "PushFieldRef", "h"},
    {OP_PushField, "PushField", "h"},
    {OP_PushLocal, "PushLocal", "h"},
    {OP_ReserveLocals, "ReserveLocals", "h"},
    {OP_Yield, "Yield", ""},
};

/// The table row of `code`, or null when the number is unassigned.
constexpr const OpcodeInfo* FindOpcode(uint16_t code) {
    for (const OpcodeInfo& info : kOpcodeTable) {
        if (info.code == code) return &info;
    }
    return nullptr;
}

/// The table row named `name`, or null.
constexpr const OpcodeInfo* FindOpcode(std::string_view name) {
    for (const OpcodeInfo& info : kOpcodeTable) {
        if (info.name == name) return &info;
    }
    return nullptr;
}

}  // namespace zor

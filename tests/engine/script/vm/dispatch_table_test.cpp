// The pre-decoded opcode table and its fused runs. Every fused run must behave exactly as its
// instructions one by one: each case runs a listing twice, once with the table and once
// decoding in place (nothing fused), and compares everything the evaluator shows afterwards.

#include "engine/script/vm/dispatch_table.h"

#include "tests/engine/script/script_fixture.h"
#include "tools/script/script_samples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dispatch_table_test {

namespace {

using namespace zor;
using namespace zor::dispatch;

/// Everything a run leaves that a caller or a later instruction can see.
struct Outcome {
    bool ran = false;
    bool faulted = false;
    bool finished = false;
    uint32_t pc = 0;
    uint32_t marks = 0, scopes = 0, frames = 0, returns = 0, blocks = 0;
    std::vector<uint64_t> values;
    std::vector<uint64_t> variables;

    bool operator==(const Outcome&) const = default;
};

uint64_t Raw(const zor::Slot& s) {
    uint64_t r;
    std::memcpy(&r, &s, 8);
    return r;
}

struct Case {
    const char* name;
    const char* listing;
    const char* entry;               // "" runs the top-level code
    std::vector<int32_t> arguments;  // integers pushed before the entry starts
    test::RigOptions options;
    uint64_t stepLimit = ~uint64_t{0};
    /// Changes the image bytes after the load (the program runs them in place).
    std::function<void(test::ScriptRig&)> afterLoad = nullptr;
};

Outcome RunCase(const Case& c, bool decodeInPlace) {
    test::RigOptions options = c.options;
    options.decodeInPlace = decodeInPlace;
    test::ScriptRig rig;
    Outcome out;
    if (!rig.Load(c.listing, options)) return out;
    EXPECT_EQ(rig.program->GetDispatchTable() == nullptr, decodeInPlace);
    if (c.afterLoad) c.afterLoad(rig);
    zor::CEvaluator* ev = rig.evaluator;
    ev->SetStepLimit(c.stepLimit);
    out.ran = ev->Run();
    if (out.ran && c.entry[0] != '\0') {
        for (int32_t a : c.arguments) ev->PushInteger(a);
        zor::EntryPoint entry;
        EXPECT_TRUE(rig.program->FindEntryPoint(c.entry, &entry));
        out.ran = ev->Start(entry, static_cast<uint32_t>(c.arguments.size())) && ev->Run();
    }
    out.faulted = ev->IsFaulted();
    out.finished = ev->IsFinished();
    out.pc = ev->GetProgramCounter();
    out.marks = ev->GetMarkDepth();
    out.scopes = ev->GetScopeDepth();
    out.frames = ev->GetFrameDepth();
    out.returns = ev->GetReturnDepth();
    out.blocks = ev->GetBlockDepth();
    for (uint32_t i = 0; i < ev->GetValueDepth(); ++i) out.values.push_back(Raw(*ev->GetValue(i)));
    const zor::Slot* vars = rig.instance->GetSlots();
    for (uint32_t i = 0; i < rig.instance->GetSlotCount(); ++i) out.variables.push_back(Raw(vars[i]));
    return out;
}

test::RigOptions WithValues(uint16_t values, uint8_t mode = 0) {
    test::RigOptions o;
    o.values = values;
    o.evaluatorMode = mode;
    return o;
}

test::RigOptions WithMarks(uint16_t marks) {
    test::RigOptions o;
    o.marks = marks;
    return o;
}

/// Room for deep recursion (scopes, marks and calls) but only `slots` variables past the
/// globals.
test::RigOptions WithSlots(uint16_t slots) {
    test::RigOptions o;
    o.extraSlots = slots;
    o.scopes = o.marks = o.calls = 128;
    return o;
}

test::RigOptions WithScopes(uint16_t scopes) {
    test::RigOptions o;
    o.scopes = scopes;
    return o;
}

constexpr const char* kTwoParameters = R"(
    .global pair func:pair
    .export pair
    Jump end
pair:
    EnterScope int:0 int:0 dec:0
    PushScopedRef 1 0
    PushScopedRef 1 1
    AssignMany 2
    PushScoped 1 0
    PushIntConstant 10
    Mul
    PushScoped 1 1
    Add
    ReturnUnwind
end:
)";

constexpr const char* kDecimalParameter = R"(
    .global half func:half
    .export half
    Jump end
half:
    EnterScope dec:0
    PushScopedRef 1 0
    AssignMany 1
    PushScoped 1 0
    ReturnUnwind
end:
)";

uint16_t HostStep(zor::CHostCallContext* ctx) {
    zor::Value v;
    if (ctx->GetArgumentCount() != 1 || !ctx->GetArguments(&v) || !v.IsInteger()) return 0xFFFF;
    ctx->PushInteger(v.payload.i * 3);
    return 1;
}

// The body of a recursion as deep as its argument; its locals are a fresh scope per call.
constexpr const char* kDeep = R"(
    .global deep func:deep
    .export deep
    Jump end
deep:
    EnterScope int:0
    PushScopedRef 1 0
    AssignMany 1
    PushScoped 1 0
    PushZero
    Equal
    JumpIfFalse more
    PushZero
    ReturnUnwind
more:
    Mark
    PushScoped 1 0
    PushOne
    Sub
    Call deep
    ReturnUnwind
end:
)";

// A recursion of two parameters: its prologue is the multi-argument fused form.
constexpr const char* kDeepPair = R"(
    .global deeppair func:deeppair
    .export deeppair
    Jump end
deeppair:
    EnterScope int:0 int:0
    PushScopedRef 1 0
    PushScopedRef 1 1
    AssignMany 2
    PushScoped 1 0
    PushZero
    Equal
    JumpIfFalse more
    PushScoped 1 1
    ReturnUnwind
more:
    Mark
    PushScoped 1 0
    PushOne
    Sub
    PushScoped 1 1
    Call deeppair
    ReturnUnwind
end:
)";

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"loop sample", tools::kScriptLoopListing, "loop", {1000}, {}},
        {"fib sample", tools::kScriptFibListing, "fib", {12}, {}},
        {"nested loops sample", tools::kScriptNestedListing, "nested", {12}, {}},
        {"decimal sample", tools::kScriptDecimalListing, "decimal", {40}, {}},
        {"host call sample", tools::kScriptHostCallListing, "hostloop", {40}, {}, ~uint64_t{0},
         [](test::ScriptRig& rig) { ASSERT_TRUE(rig.Bind("h", &HostStep)); }},
        {"array elements sample", tools::kScriptArrayListing, "arrays", {40}, {}},
        {"compare and branch over every right operand",
         "EnterScope int:3 int:7\n"
         "PushScoped 1 0\nPushScoped 1 1\nLess\nJumpIfFalse a\nPushOne\na:\n"
         "PushScoped 1 1\nPushIntConstant 7\nEqual\nJumpIfFalse b\nPushIntConstant 100\nb:\n"
         "PushScoped 1 0\nPushOne\nGreaterEqual\nJumpIfFalse c\nPushIntConstant 200\nc:\n"
         "PushScoped 1 0\nPushZero\nNotEqual\nJumpIfFalse d\nPushIntConstant 300\nd:\n"
         "PushScoped 1 0\nPushScoped 1 1\nGreater\nJumpIfFalse e\nPushIntConstant 400\ne:\n"
         "PushScoped 1 1\nPushIntConstant -8\nLessEqual\nJumpIfFalse f\nPushIntConstant 500\nf:\n",
         "", {}, {}},
        {"compare of two decimals takes the plain path",
         "EnterScope dec:1.5 dec:2.5\nPushScoped 1 0\nPushScoped 1 1\nLess\nJumpIfFalse x\nPushOne\nx:\n", "", {}, {}},
        {"compare of booleans takes the plain path",
         "EnterScope bool:1 bool:1\nPushScoped 1 0\nPushScoped 1 1\nEqual\nJumpIfFalse x\nPushOne\nx:\n", "", {}, {}},
        {"compare of a decimal with an integer faults",
         "EnterScope dec:1.5\nPushScoped 1 0\nPushIntConstant 2\nLess\nJumpIfFalse x\nx:\n", "", {}, {}},
        {"local outside the scope faults",
         "EnterScope int:1\nPushScoped 1 3\nPushOne\nLess\nJumpIfFalse x\nx:\n", "", {}, {}},
        {"scoped depth 2 is never fused",
         "EnterScope int:4\nEnterScope int:1\nPushScoped 2 0\nPushOne\nAdd\n", "", {}, {}},
        {"full fixed value stack faults on the same instruction",
         "EnterScope int:1 int:2\nPushOne\nPushScoped 1 0\nPushScoped 1 1\nLess\nJumpIfFalse x\nx:\n", "", {},
         WithValues(2)},
        {"growing value stack grows under a fused run",
         "EnterScope int:1 int:2\nPushOne\nPushScoped 1 0\nPushScoped 1 1\nLess\nJumpIfFalse x\nx:\n", "", {},
         WithValues(1, 1)},
        {"local op constant, every operation",
         "EnterScope int:-2147483648 int:17\n"
         "PushScoped 1 0\nPushIntConstant -1\nDiv\nPushScoped 1 0\nPushIntConstant -1\nMod\n"
         "PushScoped 1 1\nPushIntConstant 5\nMod\nPushScoped 1 1\nPushOne\nSub\n"
         "PushScoped 1 1\nPushIntConstant 3\nMul\nPushScoped 1 1\nPushIntConstant -4\nDiv\n"
         "PushScoped 1 0\nPushOne\nSub\nPushScoped 1 1\nPushOne\nDiv\nPushScoped 1 1\nPushOne\nMod\n",
         "", {}, {}},
        {"local divided by constant zero faults",
         "EnterScope int:4\nPushScoped 1 0\nPushIntConstant 0\nDiv\n", "", {}, {}},
        {"local modulo constant zero faults", "EnterScope int:4\nPushScoped 1 0\nPushIntConstant 0\nMod\n", "", {}, {}},
        {"local op constant over a decimal local faults",
         "EnterScope dec:4\nPushScoped 1 0\nPushOne\nAdd\n", "", {}, {}},
        {"top op constant", "PushIntConstant 10\nPushIntConstant 3\nMod\nPushOne\nAdd\nPushIntConstant 7\nMul\n"
                            "PushIntConstant -2\nDiv\nPushOne\nSub\n", "", {}, {}},
        {"top op constant over a decimal faults", "PushDecimalConstant 1.5\nPushOne\nAdd\n", "", {}, {}},
        {"top op constant over an empty stack faults", "PushOne\nSub\n", "", {}, {}},
        {"top op constant with the stack full faults", "PushOne\nPushOne\nAdd\n", "", {}, WithValues(1)},
        {"local op constant with one value of room faults on the constant",
         "EnterScope int:5\nPushOne\nPushScoped 1 0\nPushOne\nAdd\n", "", {}, WithValues(2)},
        {"local set to local op constant",
         "EnterScope int:5 int:0\n"
         "Mark\nPushScoped 1 0\nPushOne\nAdd\nPushScopedRef 1 1\nAssign\n"
         "Mark\nPushScoped 1 1\nPushIntConstant 10\nMul\nPushScopedRef 1 1\nAssign\n"
         "Mark\nPushScoped 1 1\nPushIntConstant 7\nMod\nPushScopedRef 1 1\nAssign\nPushScoped 1 1\n",
         "", {}, {}},
        {"local op constant into a decimal local faults",
         "EnterScope int:5 dec:0\nMark\nPushScoped 1 0\nPushOne\nAdd\nPushScopedRef 1 1\nAssign\n", "", {}, {}},
        {"local op constant into a string local takes the plain path and faults",
         "EnterScope int:5 str:0\nMark\nPushScoped 1 0\nPushOne\nAdd\nPushScopedRef 1 1\nAssign\n", "", {}, {}},
        {"local op constant into a local outside the scope faults",
         "EnterScope int:5\nMark\nPushScoped 1 0\nPushOne\nAdd\nPushScopedRef 1 4\nAssign\n", "", {}, {}},
        {"a full mark stack faults on the same instruction",
         "EnterScope int:5 int:0\nMark\nMark\nPushScoped 1 0\nPushOne\nAdd\nPushScopedRef 1 1\nAssign\n", "", {},
         WithMarks(1)},
        {"mark then local op constant with a full mark stack faults",
         "EnterScope int:5\nMark\nMark\nPushScoped 1 0\nPushOne\nAdd\n", "", {}, WithMarks(1)},
        {"mark then local op constant with one value of room faults",
         "EnterScope int:5\nPushOne\nMark\nPushScoped 1 0\nPushOne\nAdd\n", "", {}, WithValues(2)},
        {"mark then local with a full mark stack faults",
         "EnterScope int:5\nMark\nMark\nPushScoped 1 0\n", "", {}, WithMarks(1)},
        {"mark then local, any type",
         "EnterScope dec:2.5 bool:1\nMark\nPushScoped 1 0\nMark\nPushScoped 1 1\n", "", {}, {}},
        {"store into a local, with and without a value",
         // The store without a value must leave local 0 alone, whatever lies above the stack.
         "EnterScope int:0 int:0 dec:0\nMark\nPushDecimalConstant 2.5\nPushScopedRef 1 2\nAssign\n"
         "Mark\nPushOne\nPushOne\nPushScopedRef 1 1\nAssign\n"
         "Mark\nPushIntConstant 4\nPushScopedRef 1 0\nAssign\n"
         "Mark\nPushIntConstant 6\nPushScopedRef 1 1\nAssign\nMark\nPushScopedRef 1 0\nAssign\n",
         "", {}, {}},
        {"store of an integer into a decimal local faults",
         "EnterScope dec:0\nMark\nPushOne\nPushScopedRef 1 0\nAssign\n", "", {}, {}},
        {"store without a mark faults", "EnterScope int:0\nPushOne\nPushScopedRef 1 0\nAssign\n", "", {}, {}},
        {"store into a local with the value stack full faults on the reference",
         "EnterScope int:0\nMark\nPushOne\nPushScopedRef 1 0\nAssign\n", "", {}, WithValues(1)},
        {"two locals of any type", "EnterScope int:2 dec:1.5\nPushScoped 1 0\nPushScoped 1 1\n", "", {}, {}},
        {"jump into the middle of a run",
         "EnterScope int:1 int:2\nJump mid\nPushScoped 1 0\nmid:\nPushScoped 1 1\nPushOne\nAdd\n", "", {}, {}},
        {"a run cut by the window end is not fused and faults", "EnterScope int:1\nPushScoped 1 0\n.u16 41\n.u16 5\n", "", {}, {}},
        {"backward branch spends the step budget until it faults",
         "EnterScope int:0\ntop:\nMark\nPushScoped 1 0\nPushOne\nAdd\nPushScopedRef 1 0\nAssign\n"
         "PushScoped 1 0\nPushIntConstant 1000\nGreaterEqual\nJumpIfFalse top\n",
         "", {}, {}, 10},
        // Locals one scope out.
        {"runs over locals one scope out",
         "EnterScope int:7 int:0 dec:2.5\nEnterScope int:3\n"
         "PushScoped 2 0\nPushScoped 1 0\nGreater\nJumpIfFalse a\nPushOne\na:\n"
         "Mark\nPushScoped 2 0\nPushIntConstant 5\nMul\nPushScopedRef 2 1\nAssign\n"
         "Mark\nPushScoped 2 1\nPushScoped 1 0\nSub\nPushScopedRef 1 0\nAssign\n"
         "Mark\nPushScoped 2 2\nPushScopedRef 2 2\nAssign\nPushScoped 2 0\nPushScoped 2 1\n",
         "", {}, {}},
        {"a local one scope out past its scope faults",
         "EnterScope int:7\nEnterScope int:3\nMark\nPushScoped 2 1\nPushOne\nAdd\nPushScopedRef 1 0\nAssign\n",
         "", {}, {}},
        {"a local one scope out with no such scope faults",
         "EnterScope int:7\nPushScoped 2 0\nPushOne\nAdd\n", "", {}, {}},
        {"a store one scope out with no such scope faults",
         "EnterScope int:7\nMark\nPushScoped 1 0\nPushOne\nAdd\nPushScopedRef 2 0\nAssign\n", "", {}, {}},
        {"scoped depth 3 is never fused and faults past the scopes",
         "EnterScope int:4\nEnterScope int:1\nPushScoped 3 0\nPushOne\nAdd\n", "", {}, {}},
        // Chained arithmetic: a local set to (local op constant) op a constant or a local.
        {"chained runs over every second operand and operation",
         "EnterScope int:7 int:3 dec:2 dec:0.5\n"
         "Mark\nPushScoped 1 0\nPushIntConstant 3\nMul\nPushIntConstant 5\nAdd\nPushScopedRef 1 0\nAssign\n"
         "Mark\nPushScoped 1 0\nPushOne\nSub\nPushOne\nDiv\nPushScopedRef 1 1\nAssign\n"
         "Mark\nPushScoped 1 1\nPushIntConstant 100\nAdd\nPushScoped 1 0\nMod\nPushScopedRef 1 1\nAssign\n"
         "Mark\nPushScoped 1 0\nPushOne\nAdd\nPushIntConstant 4\nSub\nPushScopedRef 1 0\nAssign\n"
         "Mark\nPushScoped 1 2\nPushDecimalConstant 0.75\nMul\nPushDecimalConstant 1.5\nAdd\nPushScopedRef 1 2\nAssign\n"
         "Mark\nPushScoped 1 3\nPushDecimalConstant 0.5\nDiv\nPushScoped 1 2\nSub\nPushScopedRef 1 3\nAssign\n"
         "PushScoped 1 0\nPushScoped 1 1\nPushScoped 1 2\nPushScoped 1 3\n",
         "", {}, {}},
        {"chained run into a local of another scope and one scope out",
         "EnterScope int:7 int:0\nEnterScope int:2\n"
         "Mark\nPushScoped 2 0\nPushIntConstant 3\nMul\nPushScoped 1 0\nAdd\nPushScopedRef 2 1\nAssign\n"
         "PushScoped 2 1\n",
         "", {}, {}},
        {"chained run whose second operation divides by zero faults",
         "EnterScope int:7\nMark\nPushScoped 1 0\nPushOne\nAdd\nPushIntConstant 0\nDiv\nPushScopedRef 1 0\nAssign\n",
         "", {}, {}},
        {"chained run whose first operation divides by zero faults",
         "EnterScope int:7 int:0\nMark\nPushScoped 1 0\nPushIntConstant 0\nMod\nPushScoped 1 1\nAdd\nPushScopedRef 1 0\nAssign\n",
         "", {}, {}},
        {"chained run with a decimal second local over integers faults",
         "EnterScope int:7 dec:1\nMark\nPushScoped 1 0\nPushOne\nAdd\nPushScoped 1 1\nAdd\nPushScopedRef 1 0\nAssign\n",
         "", {}, {}},
        {"chained run into a decimal local from integers faults",
         "EnterScope int:7 dec:1\nMark\nPushScoped 1 0\nPushOne\nAdd\nPushOne\nAdd\nPushScopedRef 1 1\nAssign\n",
         "", {}, {}},
        {"chained run into a local outside the scope faults",
         "EnterScope int:7\nMark\nPushScoped 1 0\nPushOne\nAdd\nPushOne\nAdd\nPushScopedRef 1 5\nAssign\n",
         "", {}, {}},
        {"chained run with a second local outside the scope faults",
         "EnterScope int:7\nMark\nPushScoped 1 0\nPushOne\nAdd\nPushScoped 1 5\nAdd\nPushScopedRef 1 0\nAssign\n",
         "", {}, {}},
        {"chained run with a full mark stack faults on the same instruction",
         "EnterScope int:7\nMark\nMark\nPushScoped 1 0\nPushOne\nAdd\nPushOne\nAdd\nPushScopedRef 1 0\nAssign\n",
         "", {}, WithMarks(1)},
        {"chained run with one value of room faults",
         "EnterScope int:7\nPushOne\nMark\nPushScoped 1 0\nPushOne\nAdd\nPushOne\nAdd\nPushScopedRef 1 0\nAssign\n",
         "", {}, WithValues(2)},
        {"chained run into a string local takes the plain path and faults",
         "EnterScope int:7 str:0\nMark\nPushScoped 1 0\nPushOne\nAdd\nPushOne\nAdd\nPushScopedRef 1 1\nAssign\n",
         "", {}, {}},
        // Decimal constants and locals as the right operand.
        {"decimal local op decimal constant, every operation",
         "EnterScope dec:6 dec:0\n"
         "PushScoped 1 0\nPushDecimalConstant 0.5\nAdd\nPushScoped 1 0\nPushDecimalConstant 0.5\nSub\n"
         "PushScoped 1 0\nPushDecimalConstant 0.75\nMul\nPushScoped 1 0\nPushDecimalConstant 4\nDiv\n"
         "Mark\nPushScoped 1 0\nPushDecimalConstant 1.5\nMul\nPushScopedRef 1 1\nAssign\n"
         "Mark\nPushScoped 1 1\nPushDecimalConstant 2\nDiv\nPushScoped 1 1\n",
         "", {}, {}},
        {"decimal local divided by a tiny constant faults",
         "EnterScope dec:6\nPushScoped 1 0\nPushDecimalConstant 0.00000001\nDiv\n", "", {}, {}},
        {"decimal local modulo a constant faults",
         "EnterScope dec:6\nPushScoped 1 0\nPushDecimalConstant 2\nMod\n", "", {}, {}},
        {"integer local op decimal constant faults",
         "EnterScope int:6\nPushScoped 1 0\nPushDecimalConstant 2\nAdd\n", "", {}, {}},
        {"decimal top op decimal constant", "PushDecimalConstant 3\nPushDecimalConstant 0.25\nMul\n"
                                            "PushDecimalConstant 1\nSub\n", "", {}, {}},
        {"top op local, integers and decimals",
         "EnterScope int:7 dec:0.5\nPushIntConstant 30\nPushScoped 1 0\nMod\nPushDecimalConstant 3\n"
         "PushScoped 1 1\nDiv\nPushOne\nPushScoped 1 0\nSub\n",
         "", {}, {}},
        {"local op local, integers and decimals",
         "EnterScope int:7 int:3 dec:1.5 dec:0.5\nEnterScope int:2\nPushScoped 2 0\nPushScoped 2 1\nMod\n"
         "PushScoped 2 2\nPushScoped 2 3\nDiv\nPushScoped 2 0\nPushScoped 1 0\nMul\n",
         "", {}, {}},
        {"local op local of two types faults",
         "EnterScope int:7 dec:0.5\nPushScoped 1 0\nPushScoped 1 1\nSub\n", "", {}, {}},
        {"local op a zero local faults", "EnterScope int:7 int:0\nPushScoped 1 0\nPushScoped 1 1\nMod\n", "", {}, {}},
        {"local op local with one value of room faults",
         "EnterScope int:7 int:1\nPushOne\nPushScoped 1 0\nPushScoped 1 1\nAdd\n", "", {}, WithValues(2)},
        {"top op local of another type faults",
         "EnterScope dec:0.5\nPushIntConstant 30\nPushScoped 1 0\nAdd\n", "", {}, {}},
        {"top op local of booleans faults",
         "EnterScope bool:1\nPushTrue\nPushScoped 1 0\nAdd\n", "", {}, {}},
        {"top op local over an empty stack faults", "EnterScope int:1\nPushScoped 1 0\nAdd\n", "", {}, {}},
        {"top op local with the stack full faults",
         "EnterScope int:1\nPushOne\nPushScoped 1 0\nAdd\n", "", {}, WithValues(1)},
        {"top op local divided by a zero local faults",
         "EnterScope int:0\nPushOne\nPushScoped 1 0\nDiv\n", "", {}, {}},
        // Statement ends: the one value above the mark stored in a local.
        {"statements ending in a store",
         "EnterScope int:7 int:0 dec:1.5 dec:0\n"
         "Mark\nPushScoped 1 0\nPushScoped 1 0\nMul\nPushIntConstant 1000\nMod\nPushScopedRef 1 1\nAssign\n"
         "Mark\nPushScoped 1 2\nPushDecimalConstant 2\nMul\nPushDecimalConstant 0.5\nAdd\nPushScopedRef 1 3\nAssign\n"
         "Mark\nPushIntConstant 5\nPushScoped 1 1\nSub\nPushScopedRef 1 0\nAssign\n"
         "Mark\nPushDecimalConstant 5\nPushScoped 1 3\nMul\nPushScopedRef 1 2\nAssign\n",
         "", {}, {}},
        {"a store with two values above the mark stores the deeper one",
         "EnterScope int:7 int:0\nMark\nPushIntConstant 9\nPushIntConstant 4\nPushOne\nAdd\nPushScopedRef 1 1\n"
         "Assign\nMark\nPushOne\nPushIntConstant 4\nPushScoped 1 0\nSub\nPushScopedRef 1 0\nAssign\n",
         "", {}, {}},
        {"a store with no mark faults",
         "EnterScope int:7 int:0\nPushIntConstant 9\nPushOne\nAdd\nPushScopedRef 1 1\nAssign\n", "", {}, {}},
        {"a store of an integer into a decimal local faults",
         "EnterScope int:7 dec:0\nMark\nPushIntConstant 9\nPushScoped 1 0\nAdd\nPushScopedRef 1 1\nAssign\n",
         "", {}, {}},
        {"a store of a constant result into a decimal local faults",
         "EnterScope dec:0\nMark\nPushIntConstant 9\nPushOne\nAdd\nPushScopedRef 1 0\nAssign\n", "", {}, {}},
        {"a store with one value of room faults on the reference",
         "EnterScope int:7\nMark\nPushIntConstant 9\nPushOne\nAdd\nPushScopedRef 1 0\nAssign\n", "", {},
         WithValues(1)},
        {"a store after a local with one value of room faults on the reference",
         "EnterScope int:7\nPushOne\nMark\nPushIntConstant 9\nPushScoped 1 0\nAdd\nPushScopedRef 1 0\nAssign\n",
         "", {}, WithValues(2)},
        {"a store into a local outside the scope faults",
         "EnterScope int:7\nMark\nPushIntConstant 9\nPushScoped 1 0\nAdd\nPushScopedRef 1 5\nAssign\n", "", {},
         {}},
        // Array elements through element references.
        {"element reads and stores",
         "EnterScope int:2 array:3 int:10 int:20 int:30 dec:0\n"
         "Mark\nPushScopedRef 1 1\nPushScoped 1 0\nPushElement\nPushOne\nAdd\nPushScopedRef 1 1\nPushScoped 1 0\n"
         "PushElementRef\nAssign\nPushScopedRef 1 1\nPushScoped 1 0\nPushElement\n"
         "Mark\nPushIntConstant 7\nPushIntConstant 8\nPushScopedRef 1 1\nPushScoped 1 0\nPushElementRef\nAssign\n"
         "Mark\nPushScopedRef 1 1\nPushScoped 1 0\nPushElementRef\nAssign\n",
         "", {}, {}},
        {"element index past the array onto the next local faults",
         "EnterScope int:3 array:3 int:10 int:20 int:30 int:99\nPushScopedRef 1 1\nPushScoped 1 0\nPushElement\n", "",
         {}, {}},
        {"negative element index on a read faults",
         "EnterScope int:-1 array:3 int:10 int:20 int:30\nPushScopedRef 1 1\nPushScoped 1 0\nPushElement\n", "", {},
         {}},
        {"element index past the array faults",
         "EnterScope int:3 array:3 int:10 int:20 int:30\nPushScopedRef 1 1\nPushScoped 1 0\nPushElement\n", "", {},
         {}},
        {"negative element index faults",
         "EnterScope int:-1 array:3 int:10 int:20 int:30\nMark\nPushOne\nPushScopedRef 1 1\nPushScoped 1 0\n"
         "PushElementRef\nAssign\n",
         "", {}, {}},
        {"element of a local that is no array faults",
         "EnterScope int:0 int:5\nPushScopedRef 1 1\nPushScoped 1 0\nPushElement\n", "", {}, {}},
        {"element index of a decimal faults",
         "EnterScope dec:0 array:1 int:5\nPushScopedRef 1 1\nPushScoped 1 0\nPushElement\n", "", {}, {}},
        {"element slot past what the scope set faults",
         "EnterScope int:4 array:9 int:1\nPushScopedRef 1 1\nPushScoped 1 0\nPushElement\n", "", {}, {}},
        {"element store of a decimal into an integer element faults",
         "EnterScope int:0 array:1 int:5\nMark\nPushDecimalConstant 1\nPushScopedRef 1 1\nPushScoped 1 0\n"
         "PushElementRef\nAssign\n",
         "", {}, {}},
        {"element read with one value of room faults",
         "EnterScope int:0 array:1 int:5\nPushOne\nPushScopedRef 1 1\nPushScoped 1 0\nPushElement\n", "", {},
         WithValues(2)},
        {"element store with one value of room faults",
         "EnterScope int:0 array:1 int:5\nMark\nPushOne\nPushScopedRef 1 1\nPushScoped 1 0\nPushElementRef\n"
         "Assign\n",
         "", {}, WithValues(2)},
        {"element store without a mark faults",
         "EnterScope int:0 array:1 int:5\nPushOne\nPushScopedRef 1 1\nPushScoped 1 0\nPushElementRef\nAssign\n",
         "", {}, {}},
        // A local op an operand, then the value below op that (as in acc + i * 3).
        {"local op constant then the value below op it",
         "EnterScope int:5 dec:1.5\n"
         "PushIntConstant 7\nPushScoped 1 0\nPushIntConstant 3\nMul\nAdd\n"
         "PushDecimalConstant 2\nPushScoped 1 1\nPushDecimalConstant 0.5\nMul\nSub\n"
         "PushIntConstant 4\nPushScoped 1 0\nPushOne\nSub\nMul\n"
         "PushIntConstant 9\nPushScoped 1 0\nPushOne\nAdd\nMod\n",
         "", {}, {}},
        {"local op local then the value below op it",
         "EnterScope int:5 int:6 dec:1.5 dec:2\n"
         "PushOne\nPushScoped 1 0\nPushScoped 1 1\nMul\nAdd\n"
         "PushDecimalConstant 1\nPushScoped 1 2\nPushScoped 1 3\nDiv\nSub\n"
         "PushIntConstant 3\nPushScoped 1 1\nPushScoped 1 0\nMod\nMul\n",
         "", {}, {}},
        {"a value below of another type faults",
         "EnterScope int:5\nPushDecimalConstant 1\nPushScoped 1 0\nPushOne\nMul\nAdd\n", "", {}, {}},
        {"two locals over a value of another type faults",
         "EnterScope int:5 int:6\nPushDecimalConstant 1\nPushScoped 1 0\nPushScoped 1 1\nMul\nAdd\n", "", {}, {}},
        {"two locals of different types under the value below faults",
         "EnterScope int:5 dec:1\nPushOne\nPushScoped 1 0\nPushScoped 1 1\nMul\nAdd\n", "", {}, {}},
        {"two boolean locals under the value below faults",
         "EnterScope bool:1 bool:1\nPushOne\nPushScoped 1 0\nPushScoped 1 1\nAdd\nAdd\n", "", {}, {}},
        {"nothing below the local's operation faults",
         "EnterScope int:5\nPushScoped 1 0\nPushOne\nMul\nAdd\n", "", {}, {}},
        {"nothing below the locals' operation faults",
         "EnterScope int:5\nPushScoped 1 0\nPushScoped 1 0\nMul\nAdd\n", "", {}, {}},
        {"a division by zero under the value below faults",
         "EnterScope int:5 int:0\nPushOne\nPushScoped 1 0\nPushScoped 1 1\nDiv\nAdd\n", "", {}, {}},
        {"a local outside the scope under the value below faults",
         "EnterScope int:5\nPushOne\nPushScoped 1 4\nPushOne\nMul\nAdd\n", "", {}, {}},
        {"a local op constant over the value below with one value of room faults",
         "EnterScope int:5\nPushOne\nPushScoped 1 0\nPushOne\nMul\nAdd\n", "", {}, WithValues(2)},
        // A local stepped in place right before a backward jump.
        {"a counting loop", "EnterScope int:0 dec:0\ntop:\nPushScoped 1 0\nPushIntConstant 5\nLess\nJumpIfFalse done\n"
         "Mark\nPushScoped 1 1\nPushDecimalConstant 0.5\nAdd\nPushScopedRef 1 1\nAssign\n"
         "Mark\nPushScoped 1 0\nPushOne\nAdd\nPushScopedRef 1 0\nAssign\nJumpBack top\ndone:\n",
         "", {}, {}},
        {"a counting loop past its step limit faults",
         "EnterScope int:0\ntop:\nPushScoped 1 0\nPushIntConstant 5\nLess\nJumpIfFalse done\n"
         "Mark\nPushScoped 1 0\nPushOne\nAdd\nPushScopedRef 1 0\nAssign\nJumpBack top\ndone:\n",
         "", {}, {}, 3},
        {"a local stepped before a jump back out of the code faults",
         "EnterScope int:0\nMark\nPushScoped 1 0\nPushOne\nAdd\nPushScopedRef 1 0\nAssign\nJumpBack 400\n", "", {}, {}},
        {"a local stepped in place of another type faults",
         "EnterScope dec:0\ntop:\nMark\nPushScoped 1 0\nPushOne\nAdd\nPushScopedRef 1 0\nAssign\nJumpBack top\n", "",
         {}, {}},
        {"prologue with every argument", kTwoParameters, "pair", {4, 2}, {}},
        {"prologue with fewer arguments than parameters", kTwoParameters, "pair", {4}, {}},
        {"prologue with more arguments than parameters", kTwoParameters, "pair", {4, 2, 9}, {}},
        {"prologue with an argument of the wrong type faults", kDecimalParameter, "half", {3}, {}},
        {"prologue past the scope stack faults", kDeep, "deep", {40}, WithScopes(8)},
        {"prologue past the variables faults", kDeep, "deep", {40}, WithSlots(8)},
        {"two-parameter prologue past the variables faults", kDeepPair, "deeppair", {40, 7}, WithSlots(8)},
        {"two-parameter recursion within the stacks", kDeepPair, "deeppair", {20, 7}, {}},
        {"one-argument prologue without an argument", kDeep, "deep", {}, {}},
        {"recursion within the stacks", kDeep, "deep", {20}, {}},
    };
    return cases;
}

TEST(DispatchTable, FusedRunsBehaveAsTheirInstructions) {
    // A case whose name says it "faults" must fault; every other must run clean, so a case
    // meant to reach a guard cannot quietly miss it.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Outcome plain = RunCase(c, true);
        const Outcome fused = RunCase(c, false);
        EXPECT_EQ(plain.faulted, std::string_view(c.name).find("faults") != std::string_view::npos);
        EXPECT_EQ(fused.ran, plain.ran);
        EXPECT_EQ(fused.faulted, plain.faulted);
        EXPECT_EQ(fused.pc, plain.pc);
        EXPECT_EQ(fused.values, plain.values);
        EXPECT_EQ(fused.variables, plain.variables);
        EXPECT_TRUE(fused == plain);
    }
}

/// Sets the u16 at `offset` bytes past `label` in the rig's image.
void PatchU16(test::ScriptRig& rig, const char* label, int64_t offset, uint16_t value) {
    const int64_t at = rig.assembler.LabelOffset(label) + offset;
    ASSERT_GE(at, 0);
    std::memcpy(&rig.image[static_cast<size_t>(at)], &value, 2);
}

TEST(DispatchTable, PrologueChecksItsRunAgainWhenTheCodeChangesAfterTheLoad) {
    // The image stays the caller's: a prologue that passed the load check can be rewritten
    // before it runs. The fused run must then do what the rewritten instructions do.
    // kTwoParameters: "pair:" EnterScope (4 + 3 x 8 bytes), then R 1 0 at +28, R 1 1 at +34,
    // AssignMany 2 at +40.
    const std::vector<Case> cases = {
        {"a store index past the scope and past the variables faults", kTwoParameters, "pair", {4, 2},
         {}, ~uint64_t{0}, [](test::ScriptRig& rig) { PatchU16(rig, "pair", 28 + 4, 600); }},
        {"a store index past the scope faults", kTwoParameters, "pair", {4, 2}, {}, ~uint64_t{0},
         [](test::ScriptRig& rig) { PatchU16(rig, "pair", 34 + 4, 3); }},
        {"a reference of depth 2 faults", kTwoParameters, "pair", {4, 2}, {}, ~uint64_t{0},
         [](test::ScriptRig& rig) { PatchU16(rig, "pair", 34 + 2, 2); }},
        {"an assignment count of 1 stores one argument", kTwoParameters, "pair", {4, 2}, {}, ~uint64_t{0},
         [](test::ScriptRig& rig) { PatchU16(rig, "pair", 40 + 2, 1); }},
        {"a scope of 300 slots faults", kTwoParameters, "pair", {4, 2}, {}, ~uint64_t{0},
         [](test::ScriptRig& rig) { PatchU16(rig, "pair", 2, 300); }},
        // The one-argument form has a handler of its own. "fib:" EnterScope (4 + 8 bytes), then
        // R 1 0 at +12, AssignMany 1 at +18.
        {"a one-argument store index past the scope faults", tools::kScriptFibListing, "fib", {5}, {},
         ~uint64_t{0}, [](test::ScriptRig& rig) { PatchU16(rig, "fib", 12 + 4, 1); }},
        {"a one-argument assignment count of 0 stores nothing", tools::kScriptFibListing, "fib", {5}, {},
         ~uint64_t{0}, [](test::ScriptRig& rig) { PatchU16(rig, "fib", 18 + 2, 0); }},
        {"a one-argument scope of 300 slots faults", tools::kScriptFibListing, "fib", {5}, {}, ~uint64_t{0},
         [](test::ScriptRig& rig) { PatchU16(rig, "fib", 2, 300); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome plain = RunCase(c, true);
        const Outcome fused = RunCase(c, false);
        EXPECT_EQ(plain.faulted, std::string_view(c.name).find("faults") != std::string_view::npos);
        EXPECT_TRUE(fused == plain);
    }
}

uint8_t EntryAt(const test::ScriptRig& rig, const char* label) {
    const int64_t offset = rig.assembler.LabelOffset(label);
    EXPECT_GE(offset, 0) << label;
    return rig.program->GetDispatchTable()[offset - rig.program->GetCodeWindow().begin];
}

TEST(DispatchTable, SamplesAreFused) {
    test::ScriptRig rig;
    ASSERT_TRUE(rig.Load(tools::kScriptLoopListing));
    EXPECT_EQ(EntryAt(rig, "top"), kCompareBranch + FCMP_Less * uint32_t{FOPD_Count} + FOPD_Local);
    EXPECT_EQ(EntryAt(rig, "loop"), kPrologue);
    EXPECT_EQ(EntryAt(rig, "done"), kLocalReturn);

    ASSERT_TRUE(rig.Load(tools::kScriptDecimalListing));
    EXPECT_EQ(EntryAt(rig, "scale"), kChainArith + FCON_Dec * uint32_t{FCHAIN_Count} + FCHAIN_Dec);
    EXPECT_EQ(EntryAt(rig, "blend"), kChainArith + FCON_Dec * uint32_t{FCHAIN_Count} + FCHAIN_Local);

    ASSERT_TRUE(rig.Load(tools::kScriptFibListing));
    EXPECT_EQ(EntryAt(rig, "fib"), kPrologue);
    EXPECT_EQ(EntryAt(rig, "recurse"), kMarkArith + FAR_Sub * uint32_t{FCON_Count} + FCON_One);
}

TEST(DispatchTable, EntriesOfPlainCode) {
    // PushIntConstant 200 (operand whole), Add, then a lone byte.
    const uint8_t code[] = {41, 0, 200, 0, 0, 0, 4, 0, 0};
    uint8_t table[sizeof(code) + 1];
    BuildTable(code, sizeof(table), false, table);
    EXPECT_EQ(table[0], kWholeFirst + 3);
    EXPECT_EQ(table[2], 0);   // operand bytes read as an unknown opcode
    EXPECT_EQ(table[6], zor::OP_Add);
    EXPECT_EQ(table[8], kDispatchEnd);
    EXPECT_EQ(table[9], kDispatchEnd);
    // With fusion the pair is one step, and the second instruction keeps its own entry.
    BuildTable(code, sizeof(table), true, table);
    EXPECT_EQ(table[0], kTopArith + FAR_Add * uint32_t{FCON_Count} + FCON_Int);
    EXPECT_EQ(table[6], zor::OP_Add);
}

}  // namespace

}  // namespace dispatch_table_test

// The evaluator: arithmetic, comparison and rounding edge cases, control flow, calls,
// yields, host-call result checks and fixed-storage limits.

#include "engine/script/vm/evaluator.h"

#include "engine/script/vm/environment.h"
#include "tests/engine/script/script_fixture.h"
#include "tools/script/script_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace evaluator_test {

namespace {

using test::FloatBits;
using test::ScriptRig;

struct ExprCase {
    const char* name;
    std::string code;
    bool faults;
    uint16_t type;      // expected stack type of the top value
    uint32_t payload;   // expected payload
};

std::string Ints(int32_t a, int32_t b, const char* op) {
    return "PushIntConstant " + std::to_string(a) + "\nPushIntConstant " + std::to_string(b) + "\n" + op + "\n";
}

std::string Bits(float f) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08x", FloatBits(f));
    return text;
}

std::string Decs(float a, float b, const char* op) {
    return "PushDecimalConstants " + Bits(a) + " " + Bits(b) + "\n" + op + "\n";
}

std::string Dec(float a, const char* op) { return "PushDecimalConstant " + Bits(a) + "\n" + op + "\n"; }

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }

TEST(Evaluator, ArithmeticComparisonAndRoundingFollowTheTable) {
    const ExprCase cases[] = {
        {"add wraps", Ints(kMax, 1, "Add"), false, zor::ST_Integer, U(kMin)},
        {"sub wraps", Ints(kMin, 1, "Sub"), false, zor::ST_Integer, U(kMax)},
        {"mul wraps", Ints(0x10000, 0x10000, "Mul"), false, zor::ST_Integer, 0},
        {"div truncates toward zero", Ints(7, -2, "Div"), false, zor::ST_Integer, U(-3)},
        {"mod takes the sign of the left", Ints(-7, 2, "Mod"), false, zor::ST_Integer, U(-1)},
        {"int min div -1 wraps", Ints(kMin, -1, "Div"), false, zor::ST_Integer, U(kMin)},
        {"int min mod -1 is 0", Ints(kMin, -1, "Mod"), false, zor::ST_Integer, 0},
        {"div by zero faults", Ints(1, 0, "Div"), true, 0, 0},
        {"mod by zero faults", Ints(1, 0, "Mod"), true, 0, 0},
        {"decimal div", Decs(1.0f, 4.0f, "Div"), false, zor::ST_Decimal, FloatBits(0.25f)},
        {"decimal div by 1e-8 faults", Decs(1.0f, 1e-8f, "Div"), true, 0, 0},
        {"decimal mod faults", Decs(1.0f, 2.0f, "Mod"), true, 0, 0},
        {"mixed types fault", "PushOne\nPushTrue\nAdd\n", true, 0, 0},
        {"booleans do not add", "PushTrue\nPushTrue\nAdd\n", true, 0, 0},
        {"bit and", Ints(0b1100, 0b1010, "BitAnd"), false, zor::ST_Integer, 0b1000},
        {"bit or", Ints(0b1100, 0b1010, "BitOr"), false, zor::ST_Integer, 0b1110},
        {"bit xor", Ints(0b1100, 0b1010, "BitXor"), false, zor::ST_Integer, 0b0110},
        {"bit and of decimals faults", Decs(1, 1, "BitAnd"), true, 0, 0},
        {"nan equals nothing", Decs(kNaN, kNaN, "Equal"), false, zor::ST_Boolean, 0},
        {"nan unequal to itself", Decs(kNaN, kNaN, "NotEqual"), false, zor::ST_Boolean, 1},
        {"nan not less", Decs(kNaN, 1, "Less"), false, zor::ST_Boolean, 0},
        {"booleans compare equal", "PushTrue\nPushTrue\nEqual\n", false, zor::ST_Boolean, 1},
        {"booleans do not order", "PushTrue\nPushFalse\nLess\n", true, 0, 0},
        {"signed less", Ints(-1, 1, "Less"), false, zor::ST_Boolean, 1},
        {"greater equal", Ints(2, 2, "GreaterEqual"), false, zor::ST_Boolean, 1},
        {"greater", Decs(2.5f, 2.0f, "Greater"), false, zor::ST_Boolean, 1},
        {"less equal", Ints(3, 2, "LessEqual"), false, zor::ST_Boolean, 0},
        {"round -2.5", Dec(-2.5f, "Round"), false, zor::ST_Integer, U(-2)},
        {"round 2.5", Dec(2.5f, "Round"), false, zor::ST_Integer, 3},
        {"round just below a half", Dec(0.49999997f, "Round"), false, zor::ST_Integer, 0},
        {"ceil -1.5", Dec(-1.5f, "Ceil"), false, zor::ST_Integer, U(-1)},
        {"floor -1.5", Dec(-1.5f, "Floor"), false, zor::ST_Integer, U(-2)},
        {"round nan is 0", Dec(kNaN, "Round"), false, zor::ST_Integer, 0},
        {"floor nan is 0", Dec(kNaN, "Floor"), false, zor::ST_Integer, 0},
        {"ceil huge saturates", Dec(1e10f, "Ceil"), false, zor::ST_Integer, U(kMax)},
        {"floor tiny saturates", Dec(-1e10f, "Floor"), false, zor::ST_Integer, U(kMin)},
        {"round infinity saturates", Dec(std::numeric_limits<float>::infinity(), "Round"), false, zor::ST_Integer, U(kMax)},
        {"round of an integer faults", "PushOne\nRound\n", true, 0, 0},
        {"negate int min wraps", "PushIntConstant -2147483648\nNegate\n", false, zor::ST_Integer, U(kMin)},
        {"negate decimal", Dec(1.5f, "Negate"), false, zor::ST_Decimal, FloatBits(-1.5f)},
        {"not", "PushFalse\nNot\n", false, zor::ST_Boolean, 1},
        {"not of an integer faults", "PushZero\nNot\n", true, 0, 0},
        {"int to decimal", "PushIntConstant -3\nIntToDecimal\n", false, zor::ST_Decimal, FloatBits(-3.0f)},
        {"underflow faults", "PushOne\nAdd\n", true, 0, 0},
        {"int constants push in order", "PushIntConstants 7 8 9\n", false, zor::ST_Integer, 9},
    };
    for (const ExprCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRig rig;
        ASSERT_TRUE(rig.Load(c.code));
        const bool ran = rig.Run();
        EXPECT_EQ(ran, !c.faults);
        EXPECT_EQ(rig.evaluator->IsFaulted(), c.faults);
        if (!c.faults) {
            EXPECT_EQ(rig.Top().type, c.type);
            EXPECT_EQ(rig.Top().payload, c.payload);
            EXPECT_TRUE(rig.evaluator->IsFinished());
        }
    }
}

TEST(Evaluator, ControlFlowJumpsAndShortCircuits) {
    struct Flow {
        const char* name;
        const char* code;
        bool faults;
        uint32_t depth;       // value-stack depth at the end
        uint32_t top;         // payload of the top value when depth > 0
    };
    const Flow cases[] = {
        {"and-jump on true pops and continues", "PushTrue\nAndJump skip\nPushOne\nskip:\n", false, 1, 1},
        {"and-jump on false leaves false after the jump", "PushFalse\nAndJump skip\nPushOne\nskip:\n", false, 1, 0},
        {"or-jump on true leaves true after the jump", "PushTrue\nOrJump skip\nPushZero\nskip:\n", false, 1, 1},
        {"or-jump on false pops and continues", "PushFalse\nOrJump skip\nPushZero\nskip:\n", false, 1, 0},
        {"jump-if-false jumps", "PushFalse\nJumpIfFalse skip\nPushOne\nskip:\n", false, 0, 0},
        {"jump-if-false on an integer faults", "PushZero\nJumpIfFalse skip\nskip:\n", true, 0, 0},
        {"jump past the window end faults", "Jump 2\n", true, 0, 0},
        {"jump before the window begin faults", "Jump -100\n", true, 0, 0},
        {"one byte left faults on the fetch", "PushOne\n.u8 43\n", true, 0, 0},
        {"cut operand faults", "PushOne\n.u16 41\n", true, 0, 0},
        // Every offset decodes on its own, whether or not an instruction starts there.
        {"half an int operand faults", "PushOne\n.u16 41\n.u16 7\n", true, 0, 0},
        {"half a jump operand faults", ".u16 34\n.u16 0\n", true, 0, 0},
        {"half a jump-back operand faults", ".u16 35\n.u16 0\n", true, 0, 0},
        {"half a jump-if-false operand faults", "PushFalse\n.u16 36\n.u16 0\n", true, 0, 0},
        {"half a scoped ref operand faults", "EnterScope int:5\n.u16 61\n.u16 1\n", true, 0, 0},
        {"half a scoped operand faults", "EnterScope int:5\n.u16 62\n.u16 1\n", true, 0, 0},
        {"an operand that ends the window is whole", "EnterScope int:5\nPushScoped 1 0\n", false, 1, 5},
        {"a jump into an operand runs the opcodes found there", "Jump 2\nPushIntConstant 2752555\n", false, 2, 0},
        {"a jump to an odd offset decodes from there", "Jump 1\n.u8 0\n.u16 43\n", false, 1, 1},
        {"a jump to the last byte faults on the fetch", "Jump 1\n.u16 0\n", true, 0, 0},
        {"break block unwinds scopes", "EnterScope int:1\nPushBlock out\nEnterScope int:2\nBreakBlockUnwind\nout:\n", false, 0, 0},
        {"break block with no block faults", "BreakBlock\n", true, 0, 0},
        {"break block unwind with no scope to drop faults", "PushBlock out\nBreakBlockUnwind\nout:\nPushOne\n", true, 0, 0},
        {"jump-if-false with no block to pop jumps and leaves the block stack empty",
         "PushFalse\nJumpIfFalsePopBlock out\nout:\nPushBlock end\nBreakBlock\nPushZero\nend:\nPushOne\n", false, 1, 1},
        {"jump-if-false pops the block", "PushBlock out\nPushFalse\nJumpIfFalsePopBlock out\nout:\nBreakBlock\n", true, 0, 0},
        {"jump-if-false on true keeps the block", "PushBlock out\nPushTrue\nJumpIfFalsePopBlock out\nBreakBlock\nPushOne\nout:\n", false, 0, 0},
        {"scoped cached pushes and keeps the value", "EnterScope int:5\nReserveLocals 1\nPushScopedCached 1 0 0\nPushLocal 0\nAdd\n", false, 1, 10},
        {"scoped cached into a missing local faults", "EnterScope int:5\nPushScopedCached 1 0 0\n", true, 0, 0},
        {"scoped cached with a cut operand faults", "EnterScope int:5\nReserveLocals 1\n.u16 63\n.u16 1\n.u16 0\n", true, 0, 0},
        {"return with one frame faults", "Mark\nReturn\n", true, 0, 0},
        {"leave scope restores the scope base", "EnterScope int:1 int:2\nLeaveScope\n", false, 0, 0},
        {"enter scope past the variable table faults", "EnterScope int:1 int:2 int:3\n", true, 0, 0},
        {"push string in range", ".string \"hi\"\nPushString 0\n", false, 1, 0},
        {"pushing a missing variable faults", "PushVar 7\n", true, 0, 0},
        {"scoped depth 0 faults", "EnterScope int:1\nPushScoped 0 0\n", true, 0, 0},
        {"scoped index past the scope faults", "EnterScope int:1\nPushScoped 1 1\n", true, 0, 0},
    };
    for (const Flow& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string code = c.code;
        test::RigOptions options;
        options.extraSlots = 2;   // room for two scoped locals only
        ScriptRig rig;
        ASSERT_TRUE(rig.Load(code, options));
        EXPECT_EQ(rig.Run(), !c.faults);
        EXPECT_EQ(rig.evaluator->IsFaulted(), c.faults);
        if (!c.faults) {
            EXPECT_EQ(rig.evaluator->GetValueDepth(), c.depth);
            if (c.depth > 0) {
                EXPECT_EQ(rig.Top().payload, c.top);
            }
        }
    }
}

TEST(Evaluator, LoopCountsWithJumpBackAndScopeBaseRestores) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(R"(
        .global i int:0
    top:
        Mark
        PushVar i
        PushOne
        Add
        PushVarRef i
        Assign
        PushVar i
        PushIntConstant 10
        Less
        JumpIfFalse done
        JumpBack top
    done:
        EnterScope int:5 int:6
        LeaveScope
    )"));
    EXPECT_TRUE(rig.Run());
    EXPECT_EQ(static_cast<int32_t>(rig.Global("i").payload), 10);
    EXPECT_EQ(rig.evaluator->GetScopeBase(), 1);
    EXPECT_EQ(rig.evaluator->GetValueDepth(), 0u);
}

TEST(Evaluator, UnassignedOpcodesFault) {
    for (uint32_t code : {0u, 20u, 23u, 24u, 26u, 30u, 32u, 33u, 66u, 69u, 70u, 71u, 72u, 75u, 79u, 83u, 84u, 0xFFFFu}) {
        SCOPED_TRACE(code);
        ScriptRig rig;
        ASSERT_TRUE(rig.Load("PushOne\n.u16 " + std::to_string(code) + "\n"));
        EXPECT_FALSE(rig.Run());
        EXPECT_TRUE(rig.evaluator->IsFaulted());
        EXPECT_FALSE(rig.Run()) << "a faulted evaluator stays faulted";
        EXPECT_EQ(rig.evaluator->GetResultCount(), 0u);
        EXPECT_STREQ(rig.evaluator->GetErrorText(), "");
    }
}

TEST(Evaluator, FinishedEvaluatorRunsTrueAtOnce) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load("PushOne\n"));
    EXPECT_TRUE(rig.Run());
    EXPECT_TRUE(rig.evaluator->IsFinished());
    EXPECT_TRUE(rig.Run());
    EXPECT_EQ(rig.evaluator->GetValueDepth(), 1u);
}

TEST(Evaluator, StartedFunctionReturnsItsResultsToTheHost) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(tools::kScriptFibListing));
    ASSERT_TRUE(rig.Call("fib", {20}));
    EXPECT_TRUE(rig.evaluator->IsFinished());
    ASSERT_EQ(rig.evaluator->GetResultCount(), 1u);
    zor::Value results[1];
    ASSERT_TRUE(rig.evaluator->GetResults(results));
    int32_t v = 0;
    ASSERT_TRUE(results[0].GetInteger(&v));
    EXPECT_EQ(v, 6765);
    EXPECT_EQ(rig.evaluator->GetValueDepth(), 0u);
    EXPECT_EQ(rig.evaluator->GetMarkDepth(), 0u);
    EXPECT_EQ(rig.evaluator->GetScopeDepth(), 1u);

    // The state survives: a second evaluation of the same evaluator.
    ASSERT_TRUE(rig.Call("fib", {10}));
    ASSERT_TRUE(rig.evaluator->GetResults(results));
    EXPECT_EQ(results[0].payload.i, 55);
}

TEST(Evaluator, StartRefusesAValueBelowTheArgumentsAndBadEntries) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(tools::kScriptFibListing));
    zor::EntryPoint entry;
    ASSERT_TRUE(rig.program->FindEntryPoint("fib", &entry));
    rig.evaluator->PushInteger(1);
    rig.evaluator->PushInteger(2);
    EXPECT_FALSE(rig.evaluator->Start(entry, 1));
    EXPECT_FALSE(rig.evaluator->Start(entry, 3)) << "more arguments than values";
    zor::EntryPoint invalid;
    EXPECT_FALSE(rig.evaluator->Start(invalid, 2));

    // An entry whose variable is no script function is refused and leaves no marks behind.
    ASSERT_TRUE(rig.Load(".global n int:0\n.export n\n"));
    ASSERT_TRUE(rig.program->FindEntryPoint("n", &entry));
    EXPECT_FALSE(rig.evaluator->Start(entry, 0));
    EXPECT_EQ(rig.evaluator->GetMarkDepth(), 0u);
    EXPECT_EQ(rig.evaluator->GetReturnDepth(), 0u);
    EXPECT_FALSE(rig.evaluator->IsFaulted());
}

TEST(Evaluator, FullFixedStackFaults) {
    test::RigOptions options;
    options.values = 2;
    ScriptRig rig;
    ASSERT_TRUE(rig.Load("PushOne\nPushOne\nPushOne\n", options));
    EXPECT_FALSE(rig.Run());
    EXPECT_TRUE(rig.evaluator->IsFaulted());
    EXPECT_EQ(rig.evaluator->GetValueDepth(), 2u) << "values pushed before the fault stay";

    // The same program on growable stacks runs.
    options.evaluatorMode = 1;
    ASSERT_TRUE(rig.Load("PushOne\nPushOne\nPushOne\nPushIntConstants 1 2 3\n", options));
    EXPECT_TRUE(rig.Run());
    EXPECT_EQ(rig.evaluator->GetValueDepth(), 6u);
}

TEST(Evaluator, RefusedScriptCallsFaultBeforePushingAnything) {
    // Call and CallScriptVar refuse a bad target or a full stack alike: the fault comes before
    // the first push, so the stacks read as they did before the instruction.
    struct Refusal {
        const char* name;
        const char* global;
        uint16_t calls;
    };
    const Refusal refusals[] = {
        {"a code offset past the window", ".global f t5:60000\n", 8},
        {"a code offset before the window", ".global f t5:0\n", 8},
        {"no room for a return record", ".global f func:body\n", 0},
        {"an integer", ".global f int:3\n", 8},
    };
    for (const Refusal& r : refusals) {
        for (const char* call : {"Call", "CallScriptVar"}) {
            SCOPED_TRACE(std::string(r.name) + " through " + call);
            test::RigOptions options;
            options.calls = r.calls;
            ScriptRig rig;
            ASSERT_TRUE(rig.Load(std::string(r.global) + "PushOne\nMark\nPushOne\n" + call + " f\nbody:\n", options));
            EXPECT_FALSE(rig.Run());
            EXPECT_EQ(rig.evaluator->GetValueDepth(), 2u);
            EXPECT_EQ(rig.evaluator->GetMarkDepth(), 1u);
            EXPECT_EQ(rig.evaluator->GetReturnDepth(), 0u);
            EXPECT_EQ(rig.evaluator->GetFrameDepth(), 1u);
            EXPECT_EQ(rig.evaluator->GetProgramCounter(), rig.image.size());
        }
    }
}

uint16_t SampleHostStep(zor::CHostCallContext* ctx) {
    zor::Value v;
    if (ctx->GetArgumentCount() != 1 || !ctx->GetArguments(&v) || !v.IsInteger()) return 0xFFFF;
    ctx->PushInteger((v.payload.i * 7) & 1023);
    return 1;
}

TEST(Evaluator, SampleProgramsComputeWhatTheyDescribe) {
    // The benchmark's programs, checked against the same computation written here.
    auto nested = [](int32_t n) {
        int32_t acc = 0;
        for (int32_t i = 0; i < n; ++i) {
            for (int32_t j = 0; j < 100; ++j) acc = (acc + i * j) % 1000003;
        }
        return acc;
    };
    auto decimal = [](int32_t n) {
        float x = 0, y = 0;
        for (int32_t i = 0; i < n; ++i) {
            x = x * 0.75f + 1.5f;
            y = y * 0.5f + x;
        }
        return static_cast<int32_t>(std::floor(static_cast<double>(x + y) + 0.5));
    };
    auto hostloop = [](int32_t n) {
        int32_t acc = 0;
        for (int32_t i = 0; i < n; ++i) acc = (acc + ((i * 7) & 1023)) % 1000003;
        return acc;
    };
    auto arrays = [](int32_t n) {
        int32_t t[8] = {};
        for (int32_t i = 0; i < n; ++i) t[i % 8] = (t[i % 8] + i) % 1000003;
        return t[0] + t[7];
    };
    struct Sample {
        const char* listing;
        const char* entry;
        int32_t argument;
        int32_t expected;
    };
    const Sample samples[] = {
        {tools::kScriptNestedListing, "nested", 37, nested(37)},
        {tools::kScriptDecimalListing, "decimal", 3, decimal(3)},
        {tools::kScriptDecimalListing, "decimal", 200, 18},
        {tools::kScriptHostCallListing, "hostloop", 3000, hostloop(3000)},
        {tools::kScriptArrayListing, "arrays", 2000, arrays(2000)},
    };
    for (const Sample& sample : samples) {
        SCOPED_TRACE(std::string(sample.entry) + " " + std::to_string(sample.argument));
        ScriptRig rig;
        ASSERT_TRUE(rig.Load(sample.listing));
        if (rig.program->FindSymbol("h") != nullptr) {
            ASSERT_TRUE(rig.Bind("h", &SampleHostStep));
        }
        ASSERT_TRUE(rig.Run());
        ASSERT_TRUE(rig.Call(sample.entry, {sample.argument}));
        EXPECT_EQ(rig.TopInt(), sample.expected);
    }
}

TEST(Evaluator, DeepRecursionFaultsOnAFullCallStack) {
    test::RigOptions options;
    options.calls = 8;
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(tools::kScriptFibListing, options));
    EXPECT_FALSE(rig.Call("fib", {20}));
    EXPECT_TRUE(rig.evaluator->IsFaulted());
    ASSERT_TRUE(rig.evaluator->Reset());
    EXPECT_TRUE(rig.Call("fib", {6}));
}

TEST(Evaluator, StepLimitEndsAnEndlessLoop) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load("top:\nJump top\n"));
    rig.evaluator->SetStepLimit(1000);
    EXPECT_FALSE(rig.Run());
    EXPECT_TRUE(rig.evaluator->IsFaulted());
}

TEST(Evaluator, YieldStopsAndTheNextRunContinues) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load("PushOne\nYield\nPushIntConstant 2\nYield\nAdd\n"));
    EXPECT_TRUE(rig.Run());
    EXPECT_FALSE(rig.evaluator->IsFinished());
    EXPECT_EQ(rig.evaluator->GetValueDepth(), 1u);
    EXPECT_EQ(rig.evaluator->GetStatus(), 0u) << "the instruction leaves no status";
    EXPECT_TRUE(rig.Run());
    EXPECT_EQ(rig.evaluator->GetValueDepth(), 2u);
    EXPECT_TRUE(rig.Run());
    EXPECT_TRUE(rig.evaluator->IsFinished());
    EXPECT_EQ(rig.TopInt(), 3);
}

TEST(Evaluator, BuiltinYieldAndCheckSetTheStatusWord) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(R"(
        .global yield native:0
        .global check native:0
        .builtin 1 0
        .builtin 8 1
        Mark
        PushOne
        Call yield
        Mark
        PushTrue
        Call check
        Mark
        PushFalse
        Call check
        PushIntConstant 7
    )"));
    EXPECT_TRUE(rig.Run());
    EXPECT_EQ(rig.evaluator->GetStatus(), zor::EVAL_StatusYield);
    EXPECT_TRUE(rig.evaluator->HasStatus());
    EXPECT_EQ(rig.evaluator->GetValueDepth(), 0u) << "the yield discards its arguments";
    EXPECT_TRUE(rig.Run());
    EXPECT_EQ(rig.evaluator->GetStatus(), zor::EVAL_StatusCheckFailed) << "a true check does not stop";
    EXPECT_TRUE(rig.Run());
    EXPECT_EQ(rig.evaluator->GetStatus(), 0u);
    EXPECT_TRUE(rig.evaluator->IsFinished());
    EXPECT_EQ(rig.TopInt(), 7);
}

TEST(Evaluator, BuiltinCheckFaultsOnAWrongArgumentList) {
    for (const char* args : {"", "PushTrue\nPushTrue\n", "PushOne\n"}) {
        SCOPED_TRACE(args);
        ScriptRig rig;
        ASSERT_TRUE(rig.Load(std::string(".global check native:0\n.builtin 14 0\nMark\n") + args + "Call check\n"));
        EXPECT_FALSE(rig.Run());
        EXPECT_TRUE(rig.evaluator->IsFaulted());
    }
}

int g_pushCount = 0;
uint16_t PushesOneReturns(zor::CHostCallContext* ctx) {
    ctx->DiscardArguments();
    for (int i = 0; i < g_pushCount; ++i) ctx->PushInteger(i);
    return 1;
}
uint16_t ReturnsAllOnes(zor::CHostCallContext* ctx) {
    ctx->DiscardArguments();
    return 0xFFFF;
}

TEST(Evaluator, HostCallReturningTheWrongCountFaults) {
    struct Case {
        int pushes;
        zor::HostFunction fn;
        bool faults;
    };
    for (const Case& c : {Case{1, &PushesOneReturns, false}, Case{0, &PushesOneReturns, true},
                          Case{2, &PushesOneReturns, true}, Case{0, &ReturnsAllOnes, true}}) {
        SCOPED_TRACE(c.pushes);
        g_pushCount = c.pushes;
        ScriptRig rig;
        ASSERT_TRUE(rig.Load(".global host native:0\n.export host 2\nMark\nPushOne\nCall host\n"));
        ASSERT_TRUE(rig.Bind("host", c.fn));
        EXPECT_EQ(rig.Run(), !c.faults);
        EXPECT_EQ(rig.evaluator->IsFaulted(), c.faults);
    }
}

TEST(Evaluator, NativeCallsThroughEveryInstruction) {
    g_pushCount = 1;
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(R"(
        .global host native:0
        .export host 2
        ReserveLocals 1
        Mark
        CallNativeVarCached host 0
        Mark
        CallLocal 0
        Mark
        CallNativeVar host
    )"));
    ASSERT_TRUE(rig.Bind("host", &PushesOneReturns));
    EXPECT_TRUE(rig.Run());
    EXPECT_EQ(rig.evaluator->GetValueDepth(), 3u);
    EXPECT_EQ(rig.evaluator->GetLocal(0)->type, zor::ST_NativeFunction);
}

TEST(Evaluator, CallingAnEmptyBuiltinSlotOrAMissingCallbackFaults) {
    for (const char* code : {".global f native:0\nMark\nCall f\n", ".global f native:15\nMark\nCall f\n",
                             ".global f int:0\nMark\nCallNativeVar f\n", ".global f int:0\nMark\nCallScriptVar f\n"}) {
        SCOPED_TRACE(code);
        ScriptRig rig;
        ASSERT_TRUE(rig.Load(code));
        EXPECT_FALSE(rig.Run());
    }
}

// A host function that starts a script function of its own evaluator and reads its result.
uint16_t NestedStart(zor::CHostCallContext* ctx) {
    zor::CEvaluator* ev = ctx->GetEvaluator();
    zor::Value arg;
    if (!ctx->GetArguments(&arg)) return 0xFFFF;
    zor::EntryPoint entry;
    if (!ev->GetProgram()->FindEntryPoint("fib", &entry)) return 0xFFFF;
    ev->PushInteger(arg.payload.i);
    if (!ev->Start(entry, 1) || !ev->Run()) return 0xFFFF;
    zor::Value result;
    if (ev->GetResultCount() != 1 || !ev->GetResults(&result)) return 0xFFFF;
    ctx->PushInteger(result.payload.i + 1000);
    return 1;
}

TEST(Evaluator, NestedStartDuringANativeCallReturnsToTheCaller) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(std::string(tools::kScriptFibListing) + R"(
        .global host native:0
        .global outer func:outer
        .export host 2
        .export outer
        Jump skip
    outer:
        EnterScope int:0
        PushScopedRef 1 0
        AssignMany 1
        Mark
        PushScoped 1 0
        Call host
        PushIntConstant 5
        Add
        ReturnUnwind
    skip:
    )"));
    ASSERT_TRUE(rig.Bind("host", &NestedStart));
    ASSERT_TRUE(rig.Call("outer", {10}));
    zor::Value result;
    ASSERT_EQ(rig.evaluator->GetResultCount(), 1u);
    ASSERT_TRUE(rig.evaluator->GetResults(&result));
    EXPECT_EQ(result.payload.i, 55 + 1000 + 5);
}

TEST(Evaluator, AssignManyStoresWhatIsThereAndPopsEverything) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(R"(
        .global a int:0
        .global b int:0
        Mark
        PushIntConstant 9
        PushVarRef a
        PushVarRef b
        AssignMany 2
    )"));
    EXPECT_TRUE(rig.Run());
    EXPECT_EQ(rig.Global("a").payload, 9u);
    EXPECT_EQ(rig.Global("b").payload, 0u);
    EXPECT_EQ(rig.evaluator->GetValueDepth(), 0u);
}

TEST(Evaluator, StoresCheckTheDestinationType) {
    struct Case {
        const char* name;
        const char* code;
        bool faults;
    };
    const Case cases[] = {
        {"integer into a decimal", ".global d dec:0\nMark\nPushOne\nPushVarRef d\nAssign\n", true},
        {"decimal into a decimal", ".global d dec:0\nMark\n.u16 45\n.i32 1065353216\nPushVarRef d\nAssign\n", false},
        {"anything into an array", ".global a array:1\n.global - int:0\nMark\nPushOne\nPushVarRef a\nAssign\n", true},
        {"reference binds a reference slot", ".global r refslot:0\n.global x int:4\nMark\nPushVarRef x\nPushVarRef r\nAssign\nPushVarTarget r\n", false},
        {"a bound reference slot refuses a second store", ".global r refslot:0\n.global x int:4\nMark\nPushVarRef x\nPushVarRef r\nAssign\nMark\nPushVarRef x\nPushVarRef r\nAssign\n", true},
        {"assign to a non-reference faults", "Mark\nPushOne\nPushOne\nAssign\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRig rig;
        ASSERT_TRUE(rig.Load(c.code));
        EXPECT_EQ(rig.Run(), !c.faults);
    }
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(cases[3].code));
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.Global("r").type, zor::VT_ProgramReference);
    EXPECT_EQ(rig.TopInt(), 4) << "the target of the bound reference";
}

TEST(Evaluator, ArrayElementsAndStructFieldsAreBoundsChecked) {
    constexpr const char* kData = R"(
        .global arr array:2
        .global - int:10
        .global - int:20
        .global st struct:3
        .global - dec:1.5
        .global - array:1
        .global - int:30
    )";
    struct Case {
        const char* name;
        const char* code;
        bool faults;
        uint32_t top;
    };
    const Case cases[] = {
        {"element 1", "PushVar arr\nPushOne\nPushElement\n", false, 20},
        {"element equal to the count faults", "PushVar arr\nPushIntConstant 2\nPushElement\n", true, 0},
        {"negative element faults", "PushVar arr\nPushIntConstant -1\nPushElement\n", true, 0},
        {"element of a struct faults", "PushVar st\nPushZero\nPushElement\n", true, 0},
        {"element ref", "PushVar arr\nPushZero\nPushElementRef\n", false, (1u << 16)},
        {"expand array", "PushVar arr\nExpandArray\n", false, (2u << 16)},
        {"field 0", "PushVar st\nPushField 0\n", false, test::FloatBits(1.5f)},
        {"field past the body faults", "PushVar st\nPushField 3\n", true, 0},
        {"nested array element", "PushVar st\nPushField 1\nPushZero\nPushElement\n", false, 30},
        {"field of an array faults", "PushVar arr\nPushField 0\n", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRig rig;
        ASSERT_TRUE(rig.Load(std::string(kData) + c.code));
        EXPECT_EQ(rig.Run(), !c.faults);
        if (!c.faults) {
            EXPECT_EQ(rig.Top().payload, c.top);
        }
    }
}

TEST(Evaluator, StructStoreCopiesFieldByField) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(R"(
        .global a struct:3
        .global - int:1
        .global - struct:1
        .global - bool:1
        .global b struct:3
        .global - int:0
        .global - struct:1
        .global - bool:0
        .global c struct:2
        .global - array:1
        .global - int:5
        .global d struct:2
        .global - array:1
        .global - int:0
        Mark
        PushVar a
        PushVarRef b
        Assign
    )"));
    EXPECT_TRUE(rig.Run());
    const zor::Slot* slots = rig.instance->GetSlots();
    EXPECT_EQ(slots[5].payload, 1u);
    EXPECT_EQ(slots[7].payload, 1u);

    // A struct holding an array cannot be copied.
    ASSERT_TRUE(rig.Load(std::string(".global c struct:2\n.global - array:1\n.global - int:5\n") +
                         ".global d struct:2\n.global - array:1\n.global - int:0\nMark\nPushVar c\nPushVarRef d\nAssign\n"));
    EXPECT_FALSE(rig.Run());
}

TEST(Evaluator, ReservedLocalsStartZeroed) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(R"(
        .global f func:f
        .global x int:77
        .export f
        Jump end
    f:
        AssignMany 0
        ReserveLocals 2
        PushLocal 1
        PushVarCached x 1
        Return
    end:
    )"));
    zor::Value results[2];
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        ASSERT_TRUE(rig.Call("f", {}));
        ASSERT_EQ(rig.evaluator->GetResultCount(), 2u);
        // The first result is a reserved local: it starts zeroed (no type), so it cannot be
        // converted, and the 77 the previous call cached there is gone.
        EXPECT_EQ(rig.evaluator->GetValue(0)->type, 0u);
        EXPECT_EQ(rig.evaluator->GetValue(0)->payload, 0u);
        EXPECT_EQ(rig.evaluator->GetValue(1)->payload, 77u);
        EXPECT_FALSE(rig.evaluator->GetResults(results));
        EXPECT_EQ(rig.evaluator->GetLocalsDepth(), 0u) << "the frame's locals are cut on return";
        ASSERT_TRUE(rig.evaluator->Reset());
    }
}

TEST(Evaluator, LocalsOutOfRangeFault) {
    for (const char* code : {"PushLocal 0\n", "ReserveLocals 1\nPushLocal 1\n", "ReserveLocals 141\n",
                             ".global x int:1\nPushVarCached x 0\n"}) {
        SCOPED_TRACE(code);
        ScriptRig rig;
        ASSERT_TRUE(rig.Load(code));
        EXPECT_FALSE(rig.Run());
    }
}

}  // namespace

namespace {

TEST(Evaluator, TargetsFollowReferencesFromScopedAndGlobalVariables) {
    struct Case {
        const char* name;
        const char* code;
        bool faults;
        uint16_t type;
        uint32_t payload;
    };
    const Case cases[] = {
        {"scoped target loads the final variable", "EnterScope evref:0x10000\nPushScopedTarget 1 0\n", false,
         zor::ST_Integer, 8},
        {"scoped target ref names the final address", "EnterScope evref:0x10000\nPushScopedTargetRef 1 0\n", false,
         zor::ST_Reference, 0x10000},
        {"a reference chain into space 1 faults", ".global p progref:1\nPushVarTarget p\n", true, 0, 0},
        {"a reference cycle faults", ".global p progref:0x20000\n.global q progref:0x20000\nPushVarTarget p\n", true, 0, 0},
        {"an import index past the table faults", ".global p import:3\nPushVarTarget p\n", true, 0, 0},
        {"a target that cannot load faults", ".global p progref:0x30000\nPushVarTarget p\n", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRig rig;
        ASSERT_TRUE(rig.Load(std::string(".global zero int:0\n.global eight int:8\n") + c.code));
        EXPECT_EQ(rig.Run(), !c.faults);
        if (!c.faults) {
            EXPECT_EQ(rig.Top().type, c.type);
            EXPECT_EQ(rig.Top().payload, c.payload);
        }
    }
}

TEST(Evaluator, EvaluatorReferenceSlotBindsOnFirstStore) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(".global r evrefslot:0\n.global x int:4\nMark\nPushVarRef x\nPushVarRef r\nAssign\nPushVarTarget r\n"));
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.Global("r").type, zor::VT_EvaluatorReference);
    EXPECT_EQ(rig.TopInt(), 4);
}

TEST(Evaluator, CallScriptVarAndGrowableStacksRunTheSameProgram) {
    test::RigOptions options;
    options.evaluatorMode = 1;
    options.values = 1;
    options.marks = 1;
    options.calls = 1;
    options.scopes = 1;
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(std::string(tools::kScriptFibListing) + ".global direct func:direct\n.export direct\nJump skip\ndirect:\n"
                                             "AssignMany 0\nMark\nPushIntConstant 15\nCallScriptVar fib\nReturn\nskip:\n",
                         options));
    ASSERT_TRUE(rig.Call("direct", {}));
    zor::Value v;
    ASSERT_TRUE(rig.evaluator->GetResults(&v));
    EXPECT_EQ(v.payload.i, 610);
}

TEST(Evaluator, BindNeedsALoadedProgramAndAnInstance) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load("PushOne\n"));
    EXPECT_FALSE(rig.evaluator->Bind(rig.program, nullptr));
    EXPECT_FALSE(rig.evaluator->Bind(nullptr, rig.instance));
    zor::EvaluatorCreateInfo info;
    info.allocator = rig.Heap();
    EXPECT_EQ(zor::CEvaluator::Create(info), nullptr) << "no environment";
}

}  // namespace

}  // namespace evaluator_test

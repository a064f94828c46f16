// Script values, variable handles, the host-call context and host-function binding.

#include "engine/script/vm/script_value.h"

#include "tests/engine/script/script_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace script_value_test {

namespace {

using test::ScriptRig;

TEST(ScriptValue, NameHashMatchesTheCompiler) {
    EXPECT_EQ(zor::HashScriptName(""), 0u);
    EXPECT_EQ(zor::HashScriptName("abc"), 0xFB515711u);
    // Bytes of 0x80 and above enter sign-extended: 0xFFFFFF80 + 0x9E3779B9.
    EXPECT_EQ(zor::HashScriptName("\x80"), 0x9E377939u);
    static_assert(zor::HashScriptName("abc", 3) == 0xFB515711u);
}

TEST(ScriptValue, GettersCheckTheTag) {
    int32_t i = 7;
    float f = 0;
    uint8_t b = 0;
    const char* s = nullptr;
    const zor::Value dec = zor::Value::Decimal(1.5f);
    EXPECT_FALSE(dec.GetInteger(&i));
    EXPECT_EQ(i, 7) << "untouched on failure";
    EXPECT_TRUE(dec.GetDecimal(&f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(dec.IsDecimal());
    EXPECT_TRUE(zor::Value::Boolean(1).GetBoolean(&b));
    zor::Value str;
    str.tag = zor::VALUE_String;
    EXPECT_FALSE(str.GetString(&s)) << "a null entry is no string";
    zor::VariableHandle h;
    EXPECT_FALSE(zor::Value::Integer(1).GetVariable(nullptr, &h));
}

// Captures the arguments of the last call.
std::vector<zor::Value> g_args;
bool g_argsOk = false;
uint16_t Capture(zor::CHostCallContext* ctx) {
    g_args.assign(ctx->GetArgumentCount(), zor::Value());
    g_argsOk = ctx->GetArguments(g_args.data());
    if (!g_argsOk) ctx->DiscardArguments();
    return 0;
}

TEST(ScriptValue, ArgumentsArriveByValueOrByReference) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(R"(
        .global host native:0
        .global n int:5
        .global arr array:1
        .global - int:3
        .global ref progref:0x10000    ; {space 0, index 1}: n
        .global flag bool:0x101        ; upper payload bytes set, low byte 1
        .string "text"
        .export host 2
        Mark
        PushVarRef n
        PushVarRef arr
        PushVarRef ref
        PushVar flag
        PushString 0
        Call host
    )"));
    ASSERT_TRUE(rig.Bind("host", &Capture));
    ASSERT_TRUE(rig.Run());
    ASSERT_TRUE(g_argsOk);
    ASSERT_EQ(g_args.size(), 5u);
    EXPECT_EQ(g_args[0].tag, zor::VALUE_Integer);
    EXPECT_EQ(g_args[0].payload.i, 5);
    EXPECT_EQ(g_args[1].tag, zor::VALUE_Reference);
    EXPECT_EQ(g_args[1].payload.address, zor::VariableAddress::Make(0, 2).raw);
    EXPECT_EQ(g_args[2].tag, zor::VALUE_Reference) << "a program reference arrives as its final address";
    EXPECT_EQ(g_args[2].payload.address, zor::VariableAddress::Make(0, 1).raw);
    uint8_t flag = 0;
    ASSERT_TRUE(g_args[3].GetBoolean(&flag));
    EXPECT_EQ(flag, 1u);
    const char* text = nullptr;
    ASSERT_TRUE(g_args[4].GetString(&text));
    EXPECT_STREQ(text, "text");
    EXPECT_EQ(rig.evaluator->GetValueDepth(), 0u);
}

TEST(ScriptValue, UnconvertibleArgumentsPopNothing) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(".global host native:0\n.global f func:0\n.export host\nMark\nPushOne\nPushVar f\nCall host\n"));
    ASSERT_TRUE(rig.Bind("host", &Capture));
    ASSERT_TRUE(rig.Run());
    EXPECT_FALSE(g_argsOk);
}

uint16_t DiscardThenRead(zor::CHostCallContext* ctx) {
    ctx->DiscardArguments();
    zor::Value v[2];
    g_argsOk = ctx->GetArguments(v);
    return 0;
}

TEST(ScriptValue, GetArgumentsWithTooFewValuesFails) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(".global host native:0\n.export host\nMark\nPushOne\nPushOne\nCall host\n"));
    ASSERT_TRUE(rig.Bind("host", &DiscardThenRead));
    ASSERT_TRUE(rig.Run());
    EXPECT_FALSE(g_argsOk);
}

TEST(ScriptValue, FalseBooleanWithUpperBytesReadsAsFalse) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(".global flag bool:0x100\nPushVar flag\nJumpIfFalse out\nPushOne\nout:\n"));
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.evaluator->GetValueDepth(), 0u) << "the jump was taken";
    zor::VariableHandle h{zor::VariableAddress::Make(0, 0).raw, rig.evaluator};
    uint8_t b = 9;
    EXPECT_TRUE(h.ReadBoolean(&b));
    EXPECT_EQ(b, 0u);
}

TEST(ScriptValue, HandlesWalkArraysAndStructs) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(R"(
        .global arr array:2
        .global - int:10
        .global - int:20
        .global st struct:4
        .global - dec:1.5
        .global - array:1
        .global - int:3
        .global - bool:1
    )"));
    zor::VariableHandle arr{zor::VariableAddress::Make(0, 0).raw, rig.evaluator};
    zor::VariableHandle st{zor::VariableAddress::Make(0, 3).raw, rig.evaluator};
    zor::VariableHandle out;
    EXPECT_EQ(arr.GetKind(), zor::KIND_Array);
    EXPECT_EQ(st.GetKind(), zor::KIND_Struct);
    EXPECT_TRUE(arr.AsArray(&out));
    EXPECT_FALSE(arr.AsStruct(&out));

    ASSERT_TRUE(arr.GetElement(&out, 0));
    EXPECT_EQ(zor::VariableAddress{out.address}.Index(), 1u);
    EXPECT_FALSE(arr.GetElement(&out, 2)) << "index equal to the count";
    EXPECT_FALSE(st.GetElement(&out, 0));
    ASSERT_TRUE(arr.GetElement(&out, 1));
    int32_t i = 0;
    EXPECT_TRUE(out.ReadInteger(&i));
    EXPECT_EQ(i, 20);
    EXPECT_TRUE(out.WriteInteger(21));
    EXPECT_FALSE(out.WriteBoolean(1));
    EXPECT_EQ(rig.instance->GetSlots()[2].payload, 21u);

    zor::VariableHandle fields[4];
    uint32_t count = 0;
    EXPECT_FALSE(st.GetFields(fields, 2)) << "three fields do not fit in two handles";
    ASSERT_TRUE(st.GetFields(fields, 4, &count));
    ASSERT_EQ(count, 3u) << "the array field spans two slots";
    EXPECT_EQ(fields[1].GetKind(), zor::KIND_Array);
    float f = 0;
    EXPECT_TRUE(fields[0].ReadDecimal(&f));
    EXPECT_EQ(f, 1.5f);
    uint8_t b = 0;
    EXPECT_TRUE(fields[2].ReadBoolean(&b));
    EXPECT_EQ(b, 1u);

    zor::VariableHandle bad{zor::VariableAddress::Make(0, 900).raw, rig.evaluator};
    EXPECT_EQ(bad.GetKind(), zor::KIND_None);
    EXPECT_FALSE(bad.ReadInteger(&i));
    zor::VariableHandle parent{zor::VariableAddress::Make(1, 0).raw, rig.evaluator};
    EXPECT_EQ(parent.GetKind(), zor::KIND_None) << "space 1 never resolves";
    bad.Invalidate();
    EXPECT_EQ(bad.address, 0xFFFFFFFFu);
    EXPECT_FALSE(bad.GetElement(&out, 0));
}

uint16_t Unused(zor::CHostCallContext*) { return 0; }

TEST(ScriptValue, RegisterHostFunctionBindsOnlyNativeVariables) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(".global host native:0\n.global n int:0\n.export host\n.export n\n"));
    zor::HostFunctionBinding b;
    b.callback = &Unused;
    b.name = "n";
    EXPECT_FALSE(rig.evaluator->RegisterHostFunction(b));
    EXPECT_EQ(rig.instance->GetCallbackCount(), 0u) << "nothing appended";

    b.name = "host";
    b.mode = zor::BIND_ByNameAndHash;
    b.nameHash = zor::HashScriptName("host") + 1;
    EXPECT_FALSE(rig.evaluator->RegisterHostFunction(b)) << "a wrong hash finds no symbol";
    b.nameHash = zor::HashScriptName("host");
    EXPECT_TRUE(rig.evaluator->RegisterHostFunction(b));
    EXPECT_EQ(rig.instance->GetSlots()[0].payload, 15u << 16);

    b.mode = zor::BIND_ByIndex;
    b.variableIndex = 0;
    EXPECT_TRUE(rig.evaluator->RegisterHostFunction(b));
    EXPECT_EQ(rig.instance->GetSlots()[0].payload, 16u << 16);
    b.mode = 4;
    EXPECT_FALSE(rig.evaluator->RegisterHostFunction(b));
}

}  // namespace

}  // namespace script_value_test

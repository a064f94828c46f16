// The runner of script call-ins: argument checks against the signature letters, results
// read back only when they match, and the entry points the engine calls by name.

#include "engine/script/code/script_call_in.h"

#include "engine/script/host/host_function_registry.h"
#include "tests/engine/script/script_code_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace script_call_in_test {

namespace {

using quon::CCodeObject;
using quon::CObjectRecord;
using quon::GetCodeObject;
using quon::ScriptCallArgument;
using test::CodeFixture;
using test::CodeSpec;

TEST(ScriptCallIns, EntryPointTableNamesAndLettersAreWellFormed) {
    const struct {
        const char* name;
        const char* letters;
    } expected[] = {
        {"zor::from_quonhost::UpdateTimelineList", "iAbd_id"},  {"zor::from_quonhost::UpdateBehaviorAd", "Ad_"},
        {"zor::from_quonhost::UpdateBehaviorAAd", "AAd_"},      {"zor::from_quonhost::EvaluateScript", "AA_"},
        {"zor::from_quonhost::UpdateObjectWithScript", "AA_"},  {"zor::from_quonhost::UpdateWithScript", "A_"},
        {"zor::from_quonhost::RenderScript", "Ai_i"},           {"zor::from_quonhost::ApplyMotionWithScript", "dAA_"},
        {"zor::from_quonhost::UpdatePoseOperatorWithScript", "AAA_"},
    };
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(expected[i].name);
        const quon::ScriptCallSignature& s = *quon::kScriptCallIns[i];
        EXPECT_STREQ(s.fullName, expected[i].name);
        EXPECT_STREQ(s.letters, expected[i].letters);
        EXPECT_EQ(s.nameHash, zor::HashScriptName(expected[i].name));
        EXPECT_EQ(quon::CheckSignatureCode(s.letters, true), nullptr);
    }
}

// "zor::from_quonhost::UpdateWithScript" ("A_") recording its handle, and an "Ai_i" entry
// under a name of the caller's choosing whose results are set per test.
std::string Listing(const char* renderName, const char* renderResults) {
    return std::string(R"(
        .global zor::from_quonhost::UpdateWithScript func:u
        .export zor::from_quonhost::UpdateWithScript
        .global quon::test::Record native:0
        .export quon::test::Record 2
        .global yield native:0
        .builtin 1 )") + "2" + R"(
        .global h int:0
        .global i int:0
        .global )" + renderName + R"( func:r
        .export )" + renderName + R"(
        Jump end
    u:
        PushVarRef h
        AssignMany 1
        Mark
        PushVar h
        Call quon::test::Record
        Return
    r:
        PushVarRef h
        PushVarRef i
        AssignMany 2
        )" + renderResults + R"(
        Return
    end:
    )";
}

class ScriptCallInTest : public ::testing::Test {
protected:
    CCodeObject* Make(const char* renderName, const char* renderResults) {
        CodeSpec spec;
        spec.listing = Listing(renderName, renderResults);
        spec.hostFunctions = {test::kRecordHash};
        return GetCodeObject(fx.CreateCode(++name, spec));
    }
    bool Render(CCodeObject* code, int32_t* out) {
        const ScriptCallArgument args[] = {ScriptCallArgument::Objects(objects, zor::MakeHandleTypeCode(zor::HANDLE_Object, 1)),
                                           ScriptCallArgument::Integer(4), ScriptCallArgument::IntegerOut(out)};
        return quon::CallScriptFunctionV(code, nullptr, fx.System(), quon::kCallInRenderScript, args, 3);
    }

    CodeFixture fx;
    uint32_t name = 0x500;
    CObjectRecord* objects[1] = {nullptr};
};

TEST_F(ScriptCallInTest, ArgumentsThatDoNotMatchTheLettersRunNothing) {
    CCodeObject* code = Make("zor::from_quonhost::RenderScript", "PushVar i");
    ASSERT_NE(code, nullptr);
    int32_t out = 0;
    float decimal = 0;
    const ScriptCallArgument objectsArg = ScriptCallArgument::Objects(objects, zor::MakeHandleTypeCode(zor::HANDLE_Object, 1));
    const quon::ScriptCallSignature updateWithBadLetters{"zor::from_quonhost::UpdateWithScript", "A",
                                                         zor::HashScriptName("zor::from_quonhost::UpdateWithScript")};
    const quon::ScriptCallSignature updateWithString{"zor::from_quonhost::UpdateWithScript", "s_",
                                                     zor::HashScriptName("zor::from_quonhost::UpdateWithScript")};
    struct Case {
        const char* name;
        const quon::ScriptCallSignature* signature;
        std::vector<ScriptCallArgument> args;
    };
    const Case cases[] = {
        {"too few", &quon::kCallInUpdateWithScript, {}},
        {"too many", &quon::kCallInUpdateWithScript, {objectsArg, ScriptCallArgument::Integer(1)}},
        {"an integer for an object array", &quon::kCallInUpdateWithScript, {ScriptCallArgument::Integer(1)}},
        {"an input where an output goes", &quon::kCallInRenderScript,
         {objectsArg, ScriptCallArgument::Integer(1), ScriptCallArgument::Integer(1)}},
        {"a decimal output for an integer", &quon::kCallInRenderScript,
         {objectsArg, ScriptCallArgument::Integer(1), ScriptCallArgument::DecimalOut(&decimal)}},
        {"an output without a destination", &quon::kCallInRenderScript,
         {objectsArg, ScriptCallArgument::Integer(1), ScriptCallArgument::IntegerOut(nullptr)}},
        {"letters without the underscore", &updateWithBadLetters, {objectsArg}},
        {"a string cannot cross", &updateWithString, {ScriptCallArgument::Integer(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(quon::CallScriptFunctionV(code, nullptr, fx.System(), *c.signature, c.args.data(),
                                               static_cast<uint32_t>(c.args.size())));
    }
    EXPECT_EQ(test::g_recorded.calls, 0);
    EXPECT_EQ(out, 0);
    EXPECT_FALSE(quon::CallScriptFunctionV(nullptr, nullptr, fx.System(), quon::kCallInUpdateWithScript, &objectsArg, 1));

    const ScriptCallArgument good[] = {objectsArg};
    ASSERT_TRUE(quon::CallScriptFunctionV(code, nullptr, fx.System(), quon::kCallInUpdateWithScript, good, 1));
    EXPECT_EQ(test::g_recorded.calls, 1);
    EXPECT_EQ(test::g_recorded.handleCount, 1u);
}

TEST_F(ScriptCallInTest, OutputsAreWrittenOnlyWhenTheRunEndsWithMatchingResults) {
    struct Case {
        const char* name;
        const char* results;
        bool ok;
        int32_t out;
    };
    const Case cases[] = {
        {"one integer", "PushVar i\nPushIntConstant 3\nMul", true, 12},
        {"two results for one output", "PushVar i\nPushVar i", false, -7},
        {"no result", "", false, -7},
        {"a decimal for an integer output", "PushDecimalConstant 1.5", false, -7},
        {"a fault", ".u16 0", false, -7},
        {"a yield stops the run before its end", "Mark\nCall yield\nPushVar i", false, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCodeObject* code = Make("zor::from_quonhost::RenderScript", c.results);
        ASSERT_NE(code, nullptr);
        int32_t out = -7;
        const uint64_t before = fx.Used();
        EXPECT_EQ(Render(code, &out), c.ok);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(fx.Used(), before);
    }
}

TEST_F(ScriptCallInTest, RenderCallsRenderScriptNotTheDocumentedRender2DScript) {
    CCodeObject* code = Make("zor::from_quonhost::Render2DScript", "PushVar i");
    ASSERT_NE(code, nullptr);
    int32_t out = -7;
    EXPECT_FALSE(Render(code, &out));
    EXPECT_EQ(out, -7);
}

TEST_F(ScriptCallInTest, BehaviorUpdateWithTwoArraysCallsTheTwoArrayEntryPoint) {
    CodeSpec spec;
    spec.hostFunctions = {test::kRecordHash};
    spec.listing = R"(
        .global zor::from_quonhost::UpdateBehaviorAAd func:u
        .export zor::from_quonhost::UpdateBehaviorAAd
        .global quon::test::Record native:0
        .export quon::test::Record 2
        .global a int:0
        .global b int:0
        .global d dec:0
        Jump end
    u:
        PushVarRef a
        PushVarRef b
        PushVarRef d
        AssignMany 3
        Mark
        PushVar b
        PushVar a
        PushVar d
        Call quon::test::Record
        Return
    end:
    )";
    CObjectRecord* record = fx.CreateCode(0xAA, spec);
    CCodeObject* code = GetCodeObject(record);
    ASSERT_NE(code, nullptr);
    CObjectRecord* first[1] = {nullptr};
    CObjectRecord* second[3] = {record, nullptr, nullptr};
    EXPECT_FALSE(code->Update(nullptr, fx.System(), first, 1, nullptr, 0, 2.0)) << "no one-array entry point";
    ASSERT_TRUE(code->Update(nullptr, fx.System(), first, 1, second, 3, 2.0));
    EXPECT_EQ(test::g_recorded.firstObject, record);
    EXPECT_EQ(test::g_recorded.handleCount, 3u);
}

}  // namespace

}  // namespace script_call_in_test

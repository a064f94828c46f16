// Code objects: the type's identity, creation from property values (defaults, referred
// code and objects, host functions, refusals), and runs through their call-ins.

#include "engine/script/code/script_code.h"

#include "engine/script/vm/debug_info.h"
#include "engine/script/vm/evaluator.h"
#include "engine/script/vm/instance.h"
#include "engine/script/vm/program.h"
#include "engine/script/code/script_call_in.h"
#include "tests/engine/script/script_code_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace script_code_test {

namespace {

using quon::CCodeObject;
using quon::CObjectRecord;
using quon::GetCodeObject;
using quon::ScriptCallArgument;
using test::CodeFixture;
using test::CodeSpec;

// A behavior entry point that hands its two arguments to quon::test::Record.
constexpr const char* kBehavior = R"(
    .global zor::from_quonhost::UpdateBehaviorAd func:upd
    .export zor::from_quonhost::UpdateBehaviorAd
    .global quon::test::Record native:0
    .export quon::test::Record 2
    .global h int:0
    .global d dec:0
    Jump end
upd:
    PushVarRef h
    PushVarRef d
    AssignMany 2
    Mark
    PushVar h
    PushVar d
    Call quon::test::Record
    Return
end:
)";

// The render call-in ("Ai_i"): answers 3 x i.
constexpr const char* kTripleRender = R"(
    .global zor::from_quonhost::RenderScript func:r
    .export zor::from_quonhost::RenderScript
    .global h int:0
    .global i int:0
    Jump end
r:
    PushVarRef h
    PushVarRef i
    AssignMany 2
    PushVar i
    PushVar i
    PushVar i
    Add
    Add
    Return
end:
)";

// Runs the render call-in; answers its result or -1000 when the call fails.
int32_t Render(CCodeObject* code, CodeFixture& fx, int32_t i) {
    CObjectRecord* objects[1] = {nullptr};
    int32_t out = -1000;
    const ScriptCallArgument args[] = {
        ScriptCallArgument::Objects(objects, zor::MakeHandleTypeCode(zor::HANDLE_Object, 1)),
        ScriptCallArgument::Integer(i), ScriptCallArgument::IntegerOut(&out)};
    return quon::CallScriptFunctionV(code, nullptr, fx.System(), quon::kCallInRenderScript, args, 3) ? out : -1000;
}

TEST(CodeObjectType, AnswersItsIdentityAndPropertyTable) {
    quon::CCodeObjectTypeInfo& type = *quon::GetCodeObjectTypeInfo();
    const char* name = nullptr;
    EXPECT_STREQ(*type.GetName(&name), "Code");
    EXPECT_EQ(type.GetHash(), 0xE0D88E3Fu);
    EXPECT_EQ(type.GetParentCount(), 2u);
    EXPECT_EQ(type.GetParentHash(0), 0x059ADFF2u);
    EXPECT_EQ(type.GetParentHash(1), 0xB79204F9u);
    EXPECT_EQ(type.GetParentHash(2), 0u);
    EXPECT_FALSE(type.IsNullType());

    quon::PropertyDescriptor all[8];
    ASSERT_EQ(type.GetDescriptors(all, 8, 0), 6u);
    const struct {
        const char* name;
        uint32_t typeCode;
    } expected[] = {{"ByteCode", 0x01000000u},           {"DebugInfo", 0x01000000u},
                    {"ReferredScriptCode", 0x05000000u}, {"ReferredHostFunction", 0x05000000u},
                    {"EvaluatorParameters", 0x01000008u}, {"ReferredObjectHashArray", 0x05000000u}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(all[i].name, expected[i].name);
        EXPECT_EQ(all[i].typeCode, expected[i].typeCode);
        EXPECT_EQ(all[i].nameHash, quon::TypePathHash(expected[i].name));
        ASSERT_NE(all[i].annotation, 0u);
        EXPECT_EQ(*reinterpret_cast<const uint64_t*>(all[i].annotation), 0u) << "defaults point to zero";
    }
    quon::PropertyDescriptor tail[5];
    EXPECT_EQ(type.GetDescriptors(tail, 5, 4), 2u) << "stops at index 6";
    EXPECT_STREQ(tail[1].name, "ReferredObjectHashArray");
    EXPECT_EQ(type.GetDescriptors(tail, 5, 6), 0u);
    EXPECT_EQ(type.GetLayoutDescriptors(tail, 5, 0), 0u);
    EXPECT_FALSE(type.ReadPropertyValue(nullptr, 0, nullptr));
}

TEST(CodeObject, BehaviorUpdateRunsWithTheDefaultParametersInAHeapArena) {
    CodeFixture fx;
    CodeSpec spec;
    spec.listing = kBehavior;
    spec.hostFunctions = {test::kRecordHash};
    CObjectRecord* record = fx.CreateCode(0xC0DE, spec);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsReady());
    CCodeObject* code = GetCodeObject(record);
    ASSERT_NE(code, nullptr);
    const quon::SCodeEvaluatorParameters p = code->GetParameters();
    const uint8_t defaults[8] = {16, 16, 16, 4, 32, 4, 32, 0};
    EXPECT_EQ(std::memcmp(p.p, defaults, 8), 0);
    EXPECT_EQ(code->GetDebugInfo(), nullptr);
    EXPECT_EQ(code->GetReferredObjects(), nullptr);

    const uint64_t before = fx.Used();
    CObjectRecord* objects[2] = {record, nullptr};
    ASSERT_TRUE(code->Update(nullptr, fx.System(), objects, 2, nullptr, 0, 0.25));
    EXPECT_EQ(fx.Used(), before) << "the run gave its scratch block back";
    ASSERT_EQ(test::g_recorded.calls, 1);
    EXPECT_EQ(test::g_recorded.firstObject, record) << "the object array reached the script as a handle";
    EXPECT_EQ(test::g_recorded.handleCount, 2u);
    float d = 0;
    ASSERT_EQ(test::g_recorded.arguments.size(), 2u);
    ASSERT_TRUE(test::g_recorded.arguments[1].GetDecimal(&d));
    EXPECT_EQ(d, 0.25f);
    const uint64_t defaultCapacity = test::g_recorded.arenaCapacity;
    EXPECT_GT(defaultCapacity, 65536u);
    EXPECT_LT(defaultCapacity, 73728u);

    // p3 = p6 = 4: a 16384-byte block, the most that lives on the runner's stack.
    spec.parameters = std::array<uint8_t, 8>{16, 16, 16, 4, 32, 4, 4, 0};
    CCodeObject* small = GetCodeObject(fx.CreateCode(0xC0DF, spec));
    ASSERT_NE(small, nullptr);
    ASSERT_TRUE(small->Update(nullptr, fx.System(), objects, 1, nullptr, 0, 1.0));
    EXPECT_EQ(73728u - defaultCapacity, 16384u - test::g_recorded.arenaCapacity);
}

TEST(CodeObject, EvaluatorParametersSizeEveryRun) {
    struct Case {
        const char* name;
        std::optional<std::array<uint8_t, 8>> parameters;
        int32_t expected;
    };
    const Case cases[] = {
        {"defaults", std::nullopt, 21},
        // Two arguments and two references to store them through: four values at once.
        {"a value stack of 3 faults", std::array<uint8_t, 8>{3, 16, 16, 4, 32, 4, 32, 0}, -1000},
        {"a value stack of 4 holds the run", std::array<uint8_t, 8>{4, 16, 16, 4, 32, 4, 32, 0}, 21},
        {"no extra slots and a 2048-byte block cannot hold the run", std::array<uint8_t, 8>{16, 16, 16, 1, 32, 4, 0, 0},
         -1000},
    };
    CodeFixture fx;
    uint32_t name = 0x100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodeSpec spec;
        spec.listing = kTripleRender;
        spec.parameters = c.parameters;
        CCodeObject* code = GetCodeObject(fx.CreateCode(++name, spec));
        ASSERT_NE(code, nullptr);
        const uint64_t before = fx.Used();
        EXPECT_EQ(Render(code, fx, 7), c.expected);
        EXPECT_EQ(fx.Used(), before);
    }
}

TEST(CodeObject, CallEvaluatorIsNoneWhenTheArenaCannotHoldTheClone) {
    CodeFixture fx;
    CodeSpec spec;
    spec.listing = kTripleRender;
    CCodeObject* code = GetCodeObject(fx.CreateCode(0xC0DE, spec));
    ASSERT_NE(code, nullptr);
    zor::ScriptScratchBlock block;
    zor::ScriptRunRecord* run = block.Open(1, 0, fx.System(), nullptr, 16);
    ASSERT_NE(run, nullptr);
    void* out = &block;
    EXPECT_EQ(quon::CreateCallEvaluator(run->arena, fx.System(), code->GetTemplateInstance(), 16, 16, 16, 1, 32, 4,
                                        0, code->GetProgram(), nullptr, &out),
              nullptr);
    EXPECT_EQ(out, nullptr) << "the out pointer is cleared and never filled";
}

// b: fn answers 40. c: gn calls b's fn through an import and adds 1. a: the render call-in
// answers gn() + i through an import of c's gn.
constexpr const char* kLinkB = R"(
    .global fn func:fn
    .export fn
    Jump end
fn:
    AssignMany 0
    PushIntConstant 40
    Return
end:
)";
constexpr const char* kLinkC = R"(
    .global imp import:0
    .import fn 6
    .global gn func:gn
    .export gn
    Jump end
gn:
    AssignMany 0
    Mark
    Call imp
    PushOne
    Add
    Return
end:
)";
constexpr const char* kLinkA = R"(
    .global zor::from_quonhost::RenderScript func:r
    .export zor::from_quonhost::RenderScript
    .global g import:0
    .import gn 6
    .global h int:0
    .global i int:0
    Jump end
r:
    PushVarRef h
    PushVarRef i
    AssignMany 2
    Mark
    Call g
    PushVar i
    Add
    Return
end:
)";

TEST(CodeObject, ReferredCodeIsLinkedWithRoomForEverythingItLinks) {
    CodeFixture fx;
    CodeSpec b;
    b.listing = kLinkB;
    CObjectRecord* recordB = fx.CreateCode(0xB, b);
    CodeSpec c;
    c.listing = kLinkC;
    c.referredCode = {0xB};
    CObjectRecord* recordC = fx.CreateCode(0xC, c);
    CodeSpec a;
    a.listing = kLinkA;
    a.referredCode = {0xDEAD, 0xC};   // the first names no object: a null entry, skipped
    CObjectRecord* recordA = fx.CreateCode(0xA, a);
    ASSERT_NE(recordB, nullptr);
    ASSERT_NE(recordC, nullptr);
    ASSERT_NE(recordA, nullptr);
    CCodeObject* codeA = GetCodeObject(recordA);
    ASSERT_EQ(codeA->GetReferredCodeCount(), 2u);
    EXPECT_EQ(codeA->GetReferredCode()[0], nullptr);
    EXPECT_EQ(codeA->GetReferredCode()[1], recordC);
    EXPECT_EQ(GetCodeObject(recordC)->GetProgram()->GetLinkCount(), 1u);
    // c itself and the b that c links: both in a's table, so c's call of b resolves.
    EXPECT_EQ(codeA->GetProgram()->GetLinkCount(), 2u);
    EXPECT_EQ(codeA->GetProgram()->GetUnresolvedImports().count, 0u);
    EXPECT_EQ(Render(codeA, fx, 5), 46);
    EXPECT_EQ(Render(GetCodeObject(recordA), fx, -41), 0) << "a second run gets a fresh evaluator";
}

// Link level `level` of a chain: f<level> answers f<level + 1>() + 1 through an import; the
// last level answers 40.
std::string ChainLevel(int level, int last) {
    const std::string own = "f" + std::to_string(level);
    if (level == last) {
        return ".global " + own + " func:fn\n.export " + own + "\nJump end\nfn:\nAssignMany 0\n"
               "PushIntConstant 40\nReturn\nend:\n";
    }
    const std::string next = "f" + std::to_string(level + 1);
    return ".global imp import:0\n.import " + next + " 6\n.global " + own + " func:fn\n.export " + own +
           "\nJump end\nfn:\nAssignMany 0\nMark\nCall imp\nPushOne\nAdd\nReturn\nend:\n";
}

TEST(CodeObject, ChainsOfReferredCodeGetLinkAndRemapRoomAtEveryDepth) {
    // a refers to f1's object, which refers to f2's, and so on: a's tables must hold every
    // program below it and the remap of each, or a call reaching down the chain faults.
    for (const int levels : {2, 3, 4}) {
        SCOPED_TRACE(levels);
        CodeFixture fx;
        for (int level = levels; level >= 1; --level) {
            CodeSpec spec;
            spec.listing = ChainLevel(level, levels);
            if (level < levels) spec.referredCode = {static_cast<uint32_t>(0xF0 + level + 1)};
            ASSERT_NE(fx.CreateCode(static_cast<uint32_t>(0xF0 + level), spec), nullptr);
        }
        CodeSpec a;
        a.listing = std::string(kLinkA).replace(std::string(kLinkA).find(".import gn"), 10, ".import f1");
        a.referredCode = {0xF1};
        CObjectRecord* recordA = fx.CreateCode(0xA, a);
        ASSERT_NE(recordA, nullptr);
        CCodeObject* codeA = GetCodeObject(recordA);
        EXPECT_EQ(codeA->GetProgram()->GetLinkCount(), static_cast<uint32_t>(levels));
        EXPECT_EQ(Render(codeA, fx, 2), 40 + levels - 1 + 2);
    }
}

TEST(CodeObject, HoldsReferencesOnWhatItRefersToUntilItIsReleased) {
    CodeFixture fx;
    CodeSpec b;
    b.listing = kLinkB;
    CObjectRecord* recordB = fx.CreateCode(0xB, b);
    CObjectRecord* thing = fx.Create(&fx.fx.thing, {}, 0x7);
    ASSERT_NE(recordB, nullptr);
    ASSERT_NE(thing, nullptr);
    const uint32_t usersB = recordB->GetUserCount();
    const uint32_t usersThing = thing->GetUserCount();

    CodeSpec a;
    a.listing = kLinkB;
    a.referredCode = {0xB};
    a.referredObjects = {0x7, 0xB, 0xDEAD};
    CObjectRecord* recordA = fx.CreateCode(0xA, a);
    ASSERT_NE(recordA, nullptr);
    CCodeObject* codeA = GetCodeObject(recordA);
    ASSERT_EQ(codeA->GetReferredObjectCount(), 3u);
    EXPECT_EQ(codeA->GetReferredObjects()[0], thing);
    EXPECT_EQ(codeA->GetReferredObjects()[1], recordB);
    EXPECT_EQ(codeA->GetReferredObjects()[2], nullptr);
    EXPECT_EQ(recordB->GetUserCount(), usersB + 2);
    EXPECT_EQ(thing->GetUserCount(), usersThing + 1);

    fx.records.pop_back();
    EXPECT_EQ(recordA->Release(nullptr, fx.System()), 0u);
    EXPECT_EQ(recordB->GetUserCount(), usersB);
    EXPECT_EQ(thing->GetUserCount(), usersThing);
}

TEST(CodeObject, OnlyTheLowByteOfAListCountTakesEffect) {
    CodeFixture fx;
    CodeSpec b;
    b.listing = kLinkB;
    CObjectRecord* recordB = fx.CreateCode(0xB, b);
    ASSERT_NE(recordB, nullptr);
    const uint32_t users = recordB->GetUserCount();
    CodeSpec a;
    a.listing = kLinkB;
    a.referredCode.assign(256, 0xB);
    a.referredObjects.assign(257, 0xB);
    CCodeObject* code = GetCodeObject(fx.CreateCode(0xA, a));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->GetReferredCodeCount(), 0u);
    EXPECT_EQ(code->GetProgram()->GetLinkCount(), 0u);
    EXPECT_EQ(code->GetReferredObjectCount(), 1u);
    EXPECT_EQ(recordB->GetUserCount(), users + 1);
}

TEST(CodeObject, HostFunctionsBindInListOrderAndRepeatsBindAgain) {
    CodeFixture fx;
    CodeSpec spec;
    spec.listing = kBehavior;
    // Twice the same, one without a callback, one that is not registered.
    spec.hostFunctions = {test::kRecordHash, test::kRecordHash, test::kNoCallbackHash, 0x12345678u};
    CCodeObject* code = GetCodeObject(fx.CreateCode(0xC0DE, spec));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->GetTemplateInstance()->GetCallbackCapacity(), 4u);
    EXPECT_EQ(code->GetTemplateInstance()->GetCallbackCount(), 2u);
    CObjectRecord* objects[1] = {nullptr};
    EXPECT_TRUE(code->Update(nullptr, fx.System(), objects, 1, nullptr, 0, 0));
    EXPECT_EQ(test::g_recorded.calls, 1);

    // Without the host function listed the variable stays unbound and calling it faults.
    spec.hostFunctions.clear();
    CCodeObject* unbound = GetCodeObject(fx.CreateCode(0xC0DF, spec));
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(unbound->GetTemplateInstance()->GetCallbackCapacity(), 0u);
    EXPECT_FALSE(unbound->Update(nullptr, fx.System(), objects, 1, nullptr, 0, 0));
    EXPECT_EQ(test::g_recorded.calls, 1);
}

TEST(CodeObject, DebugInformationReachesTheOwnAndEveryCallEvaluator) {
    CodeFixture fx;
    CodeSpec spec;
    spec.listing = kBehavior;
    spec.hostFunctions = {test::kRecordHash};
    spec.debugInfo = tools::BuildScriptDebugInfo({{"behavior.src", 0}}, {{0, 1, 2}}, {{"upd", 0}});
    CCodeObject* code = GetCodeObject(fx.CreateCode(0xC0DE, spec));
    ASSERT_NE(code, nullptr);
    ASSERT_NE(code->GetDebugInfo(), nullptr);
    EXPECT_STREQ(code->GetDebugInfo()->GetSourceName(0), "behavior.src");
    EXPECT_EQ(code->GetOwnEvaluator()->GetDebugInformation(), code->GetDebugInfo());
    CObjectRecord* objects[1] = {nullptr};
    ASSERT_TRUE(code->Update(nullptr, fx.System(), objects, 1, nullptr, 0, 0));
    EXPECT_EQ(test::g_recorded.debugInfo, code->GetDebugInfo());
}

TEST(CodeObject, CreationRefusalsLeaveNothingBehind) {
    CodeFixture fx;
    CodeSpec b;
    b.listing = kLinkB;
    CObjectRecord* recordB = fx.CreateCode(0xB, b);
    CObjectRecord* thing = fx.Create(&fx.fx.thing, {}, 0x7);
    ASSERT_NE(recordB, nullptr);
    ASSERT_NE(thing, nullptr);
    tools::ScriptAssembler assembler;
    ASSERT_TRUE(assembler.Assemble(kLinkB));
    std::vector<uint8_t> cut = assembler.Image();
    cut.resize(cut.size() / 2);

    struct Case {
        const char* name;
        CodeSpec spec;
    };
    std::vector<Case> cases(6);
    cases[0].name = "no byte code";
    cases[0].spec.withByteCode = false;
    cases[1].name = "a foreign format stamp";
    cases[1].spec.listing = std::string(".stamp \"2001-01-01T00:00:00+0000\"\n") + kLinkB;
    cases[2].name = "a cut image";
    cases[2].spec.image = cut;
    cases[3].name = "debug information that does not load";
    cases[3].spec.listing = kLinkB;
    cases[3].spec.debugInfo = {1, 2, 3};
    cases[4].name = "referred code that is not a code object";
    cases[4].spec.listing = kLinkB;
    cases[4].spec.referredCode = {0xB, 0x7};
    cases[5].name = "an import of referred code that fails its type check";
    cases[5].spec.listing = ".global imp import:0\n.import fn 1\n";
    cases[5].spec.referredCode = {0xB};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spec.referredObjects = {0x7};
        const uint64_t before = fx.Used();
        const uint32_t usersB = recordB->GetUserCount();
        const uint32_t usersThing = thing->GetUserCount();
        EXPECT_EQ(fx.CreateCode(0, c.spec), nullptr);
        EXPECT_EQ(fx.Used(), before);
        EXPECT_EQ(recordB->GetUserCount(), usersB);
        EXPECT_EQ(thing->GetUserCount(), usersThing);
    }
}

TEST(CodeObject, CreationNeedsTheSystemsScriptEnvironment) {
    CodeFixture fx;
    quon::SetScriptEnvironment(fx.System(), nullptr);
    CodeSpec spec;
    spec.listing = kLinkB;
    EXPECT_EQ(fx.CreateCode(0xB, spec), nullptr);
    EXPECT_TRUE(quon::SetScriptEnvironment(fx.System(), fx.environment));
    EXPECT_NE(fx.CreateCode(0xB, spec), nullptr);
}

TEST(CodeObjectConcurrency, RunsOfOneCodeObjectProceedSideBySide) {
    CodeFixture fx;
    CodeSpec spec;
    spec.listing = kTripleRender;
    spec.parameters = std::array<uint8_t, 8>{16, 16, 16, 4, 32, 4, 4, 0};   // arenas on the stack
    CCodeObject* code = GetCodeObject(fx.CreateCode(0xC0DE, spec));
    ASSERT_NE(code, nullptr);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                if (Render(code, fx, t * 1000 + i) != 3 * (t * 1000 + i)) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace

}  // namespace script_code_test

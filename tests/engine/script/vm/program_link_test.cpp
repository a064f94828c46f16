// Program linking: space numbers, import resolution and type checks, reading and calling
// through links, and the remap of a referred program's own links.

#include "engine/script/vm/program.h"

#include "tests/engine/script/script_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace program_link_test {

namespace {

using test::ScriptHeap;
using test::ScriptRig;

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override { env = zor::CEnvironment::Create(heap.Get()); }
    void TearDown() override {
        a.reset();
        b.reset();
        c.reset();
        env->Destroy();
        EXPECT_EQ(heap.Used(), 0u);
    }
    std::unique_ptr<ScriptRig> Rig(const std::string& listing) {
        auto rig = std::make_unique<ScriptRig>(&heap, env);
        EXPECT_TRUE(rig->Load(listing));
        return rig;
    }

    ScriptHeap heap;
    zor::CEnvironment* env = nullptr;
    std::unique_ptr<ScriptRig> a, b, c;
};

TEST_F(LinkTest, LinkingTwiceReusesTheSpaceNumber) {
    b = Rig(".global shared int:42\n.export shared 3\n");
    a = Rig(".global imp import:0\n.import shared 1\nPushVarTarget imp\n");
    ASSERT_TRUE(a->program->Link(b->evaluator));
    EXPECT_EQ(a->program->GetLinkCount(), 1u);
    const uint32_t resolved = a->program->GetImports().data[0].resolvedAddress;
    EXPECT_EQ(zor::VariableAddress{resolved}.Space(), 2u);
    EXPECT_EQ(zor::VariableAddress{resolved}.Index(), 0u);
    const uint32_t remap = a->program->GetRemapCount();

    ASSERT_TRUE(a->program->Link(b->evaluator));
    EXPECT_EQ(a->program->AddLink(b->evaluator), 2u);
    EXPECT_EQ(a->program->GetLinkCount(), 1u) << "nothing appended";
    EXPECT_EQ(a->program->GetRemapCount(), remap);
    EXPECT_EQ(a->program->GetUnresolvedImports().count, 0u);

    ASSERT_TRUE(a->Run());
    EXPECT_EQ(a->TopInt(), 42);
}

TEST_F(LinkTest, StoresReachTheLinkedVariable) {
    b = Rig(".global shared int:1\n.export shared\n");
    a = Rig(".global imp import:0\n.import shared 1\nMark\nPushIntConstant 7\nPushVarTargetRef imp\nAssign\n");
    ASSERT_TRUE(a->program->Link(b->evaluator));
    ASSERT_TRUE(a->Run());
    EXPECT_EQ(b->Global("shared").payload, 7u);
}

TEST_F(LinkTest, ExpectedTypesDecideTheLink) {
    struct Case {
        const char* name;
        const char* import;
        bool links;
        uint32_t unresolved;
    };
    const Case cases[] = {
        {"type 0 found fails", ".import shared 0\n", false, 0},
        {"type 0 not found is only unresolved", ".import missing 0\n", true, 1},
        {"type 6 accepts a script function", ".import fn 6\n", true, 0},
        {"type 6 accepts a native function", ".import host 6\n", true, 0},
        {"integer against a script function fails", ".import fn 1\n", false, 0},
        {"struct expects exactly a struct", ".import st 9\n", true, 0},
        {"array against a struct fails", ".import st 7\n", false, 0},
        {"type 5 always fails", ".import fn 5\n", false, 0},
        {"an import read through a reference", ".import alias 1\n", true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        b = Rig(".global shared int:1\n.global fn func:0\n.global host native:0\n.global st struct:1\n.global - int:0\n"
                ".global alias evref:0\n.export shared\n.export fn\n.export host\n.export st\n.export alias\n");
        a = Rig(std::string(k.import));
        EXPECT_EQ(a->program->Link(b->evaluator), k.links);
        if (k.links) {
            EXPECT_EQ(a->program->GetUnresolvedImports().count, k.unresolved);
        }
        a.reset();
        b.reset();
    }
}

TEST_F(LinkTest, UnresolvedImportFaultsWhenRead) {
    b = Rig(".global other int:1\n.export other\n");
    a = Rig(".global imp import:0\n.import shared 1\nPushVarTarget imp\n");
    ASSERT_TRUE(a->program->Link(b->evaluator));
    EXPECT_EQ(a->program->GetUnresolvedImports().count, 1u);
    EXPECT_FALSE(a->Run());
}

TEST_F(LinkTest, CallsRunInTheLinkedProgram) {
    b = Rig(R"(
        .global fn func:fn
        .global x int:5
        .export fn
        Jump end
    fn:
        AssignMany 0
        .string "from b"
        PushString 0
        PushVar x
        Return
    end:
    )");
    a = Rig(".global imp import:0\n.import fn 6\nMark\nCall imp\nPushIntConstant 1\nAdd\n");
    ASSERT_TRUE(a->program->Link(b->evaluator));
    ASSERT_TRUE(a->Run());
    EXPECT_TRUE(a->evaluator->IsFinished());
    EXPECT_EQ(a->Top(1).type, zor::ST_String);
    EXPECT_EQ(a->Top(1).payload, 2u) << "string 0 of space 2";
    zor::Value v;
    ASSERT_TRUE(a->evaluator->StackToValue(a->Top(1), &v));
    const char* text = nullptr;
    ASSERT_TRUE(v.GetString(&text));
    EXPECT_STREQ(text, "from b");
    EXPECT_EQ(a->TopInt(), 6);
}

TEST_F(LinkTest, ReferencesInALinkedProgramAreRemapped) {
    c = Rig(".global z int:99\n.export z\n");
    b = Rig(".global bref import:0\n.import z 1\n.export bref\n");
    ASSERT_TRUE(b->program->Link(c->evaluator));
    a = Rig(".global other int:0\n.global imp import:0\n.import bref 1\nPushVarTarget imp\n");
    // Link a to c first so c's space in a differs from its space in b.
    ASSERT_TRUE(a->program->Link(c->evaluator));
    ASSERT_TRUE(a->program->Link(b->evaluator));
    EXPECT_EQ(a->program->GetLinkCount(), 2u) << "c was already linked; the merge reuses its entry";
    ASSERT_TRUE(a->Run());
    EXPECT_EQ(a->TopInt(), 99);
}

TEST_F(LinkTest, MergedLinksAppendEntriesWithTheirOwnRemap) {
    c = Rig(".global z int:99\n.export z\n");
    b = Rig(".global bref import:0\n.import z 1\n.export bref\n");
    ASSERT_TRUE(b->program->Link(c->evaluator));
    a = Rig(".global imp import:0\n.import bref 1\nPushVarTarget imp\n");
    ASSERT_TRUE(a->program->Link(b->evaluator));
    ASSERT_EQ(a->program->GetLinkCount(), 2u) << "b's link to c was merged in";
    EXPECT_EQ(a->program->GetLink(1)->evaluator, c->evaluator);
    EXPECT_EQ(a->program->GetRemap(a->program->GetLink(0)->remapBase), 3u);
    ASSERT_TRUE(a->Run());
    EXPECT_EQ(a->TopInt(), 99);
}

TEST_F(LinkTest, FullFixedLinkTableHandsOutASpaceThatFaults) {
    b = Rig(".global shared int:42\n.export shared\n");
    a = std::make_unique<ScriptRig>(&heap, env);
    ASSERT_TRUE(a->Load(".global imp import:0\n.import shared 1\nPushVarTarget imp\n"));
    // Replace the program by one without link room, and rebind.
    a->evaluator->Destroy();
    a->instance->Destroy();
    a->program->Destroy();
    a->program = test::LoadProgram(heap.Get(), env, a->image, 0);
    ASSERT_NE(a->program, nullptr);
    zor::InstanceCreateInfo ii;
    ii.allocator = heap.Get();
    ii.program = a->program;
    a->instance = zor::CInstance::Create(ii);
    zor::EvaluatorCreateInfo ei;
    ei.allocator = heap.Get();
    ei.environment = env;
    ei.valueCapacity = 8;
    ei.markCapacity = 8;
    ei.callDepth = 4;
    a->evaluator = zor::CEvaluator::Create(ei);
    ASSERT_TRUE(a->evaluator->Bind(a->program, a->instance));

    EXPECT_TRUE(a->program->Link(b->evaluator));
    EXPECT_EQ(a->program->AddLink(b->evaluator), 2u);
    EXPECT_EQ(a->program->GetLinkCount(), 0u);
    EXPECT_FALSE(a->Run()) << "nothing lives at space 2";
}

TEST_F(LinkTest, LinkNeedsABoundEvaluator) {
    a = Rig(".import x 1\n");
    EXPECT_FALSE(a->program->Link(nullptr));
}

}  // namespace

}  // namespace program_link_test

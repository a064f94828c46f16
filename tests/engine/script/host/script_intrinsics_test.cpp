// Script intrinsics and the declaration registration: descriptions, the registered type
// tree, the typed value formatter and the debug intrinsics' native bodies.

#include "engine/script/host/script_intrinsics.h"

#include "engine/core/object/type_path_hash.h"
#include "engine/script/vm/program.h"
#include "engine/script/host/script_enum.h"
#include "engine/script/host/script_struct.h"
#include "platform/os/system/debug_output.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/script/script_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace script_intrinsics_test {

namespace {

TEST(ScriptIntrinsics, DescriptionsWrapOnlyTheSidesThatHaveParameters) {
    struct Case {
        const char* name;
        const char* description;
    };
    const Case cases[] = {
        {"zor::debug::dump_callstack", ""},
        {"zor::debug::print_integer",
         "<Inputs><Element Name=\"value\" Type=\"integer\" Description=\"value\" ></Element></Inputs>"},
        {"zor::debug::assert",
         "<Inputs><Element Name=\"bNotBreak\" Type=\"boolean\" Description=\"if false then assert break.\" ></Element>"
         "</Inputs>"},
        {"zor::from_quonhost::Render2DScript",
         "<Inputs><Element Name=\"hInArgObjArray\" Type=\"integer\" Description=\"handle of argument object header "
         "array.\" ></Element><Element Name=\"hRenderID\" Type=\"integer\" Description=\"handle of renderID.\" "
         "></Element></Inputs><Outputs><Element Name=\"hdrawCount\" Type=\"integer\" Description=\"handle of return "
         "value(draw count).\" ></Element></Outputs>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quon::ScriptIntrinsicDeclaration* d = quon::FindScriptIntrinsic(c.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(quon::BuildScriptIntrinsicDescription(*d), c.description);
    }
    std::size_t count = 0;
    quon::GetScriptIntrinsics(&count);
    EXPECT_EQ(count, 10u);
    EXPECT_STREQ(quon::FindScriptIntrinsic("zor::from_quonhost::Render2DScript")->className,
                 "quon::impl_jxgl::script::in_typeinfo::C2DRenderScript");
}

TEST(ScriptIntrinsics, DeclarationsRegisterBelowTheirFoldersInOrder) {
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
    ASSERT_TRUE(system->BeginTypeRegistration(64));
    ASSERT_TRUE(quon::RegisterTypeInfo(system, quon::kRootTypeHash, &fixture.root));
    ASSERT_TRUE(quon::RegisterTypeInfo(system, quon::kObjectTypeHash, &fixture.object));
    ASSERT_TRUE(quon::RegisterScriptFolderTypeInfos(system));
    const uint32_t before = system->GetTypeCount();
    ASSERT_TRUE(quon::RegisterScriptDeclarationTypeInfos(system));
    EXPECT_EQ(system->GetTypeCount(), before + 1 + 19 + 1 + 5 + 1 + 10);
    ASSERT_TRUE(quon::RegisterTimelineFolderTypeInfo(system));
    EXPECT_FALSE(quon::RegisterScriptDeclarationTypeInfos(system)) << "a second registration is refused";
    ASSERT_TRUE(system->CloseTypeRegistration());

    struct Case {
        const char* path;
        const char* name;
        uint32_t parent;
    };
    const Case cases[] = {
        {"TypeInfo::Object::Script::Enum", "Enum", 0x059ADFF2},
        {"TypeInfo::Object::Script::Struct", "Struct", 0x059ADFF2},
        {"TypeInfo::Object::Script::Intrinsic", "Intrinsic", 0x059ADFF2},
        {"TypeInfo::Object::Timeline", "Timeline", 0x6EDDB107},
        {"TypeInfo::Object::Script::Enum::quon::dbg::enum::TraceId", "quon::dbg::enum::TraceId", 0x4BE86013},
        {"TypeInfo::Object::Script::Enum::quon::placeable::enum::AnimationTextureCycle",
         "quon::placeable::enum::AnimationTextureCycle", 0x4BE86013},
        {"TypeInfo::Object::Script::Struct::quon::math::composition::FCurveStandard",
         "quon::math::composition::FCurveStandard", 0xC4E04527},
        {"TypeInfo::Object::Script::Intrinsic::zor::debug::dump_callstack", "zor::debug::dump_callstack", 0xFE2742ED},
        {"TypeInfo::Object::Script::Intrinsic::zor::from_quonhost::Render2DScript",
         "zor::from_quonhost::Render2DScript", 0xFE2742ED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        quon::ITypeInfo* type = system->GetTypeInfo(quon::TypePathHash(c.path));
        ASSERT_NE(type, nullptr);
        const char* text = nullptr;
        EXPECT_STREQ(*type->GetName(&text), c.name);
        EXPECT_EQ(type->GetHash(), quon::TypePathHash(c.path));
        EXPECT_EQ(type->GetParentCount(), 1u);
        EXPECT_EQ(type->GetParentHash(0), c.parent);
        EXPECT_EQ(type->GetParentHash(1), 0u);
        EXPECT_TRUE(type->IsNullType());
        EXPECT_EQ(type->GetDescriptors(nullptr, 0, 0), 0u);
        EXPECT_TRUE(type->Attach(system));
    }
    const char* text = nullptr;
    quon::ITypeInfo* trace = system->GetTypeInfo(quon::script::en_typeinfo::dbg::CTraceId("", "").GetHash());
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(std::string(*trace->GetDescription(&text)).rfind("<Constants><Element Name=\"Log\"", 0), 0u);
    quon::ITypeInfo* dump = system->GetTypeInfo(quon::ScriptIntrinsicTypeHash("zor::debug::dump_callstack"));
    ASSERT_NE(dump, nullptr);
    EXPECT_STREQ(*dump->GetDescription(&text), "");
    quon::ITypeInfo* ia = system->GetTypeInfo(quon::ScriptStructTypeHash("quon::math::composition::IntegerArray"));
    ASSERT_NE(ia, nullptr);
    EXPECT_EQ(std::string(*ia->GetDescription(&text)).rfind("<Struct>", 0), 0u);
}

TEST(ScriptIntrinsics, ValuesAreFormattedByTheirTagNeverByTheirText) {
    zor::StringEntry entry{"%s%n%x 100%", 11};
    zor::Value text;
    text.tag = zor::VALUE_String;
    text.payload.s = &entry;
    zor::Value reference;
    reference.tag = zor::VALUE_Reference;
    reference.payload.address = zor::VariableAddress::Make(2, 7).raw;
    zor::Value nothing;
    zor::Value wideBoolean = zor::Value::Boolean(1);
    wideBoolean.payload.bits = 0xFFFFFF00u;   // upper payload bytes set, low byte false
    struct Case {
        const char* what;
        zor::Value value;
        const char* expected;
    };
    const Case cases[] = {
        {"integer", zor::Value::Integer(-5), "-5"},
        {"smallest integer", zor::Value::Integer(std::numeric_limits<int32_t>::min()), "-2147483648"},
        {"decimal", zor::Value::Decimal(0.5f), "0.5"},
        {"decimal precision", zor::Value::Decimal(0.1f), "0.100000001"},
        {"infinity", zor::Value::Decimal(std::numeric_limits<float>::infinity()), "inf"},
        {"nan", zor::Value::Decimal(std::nanf("")), "nan"},
        {"true", zor::Value::Boolean(1), "true"},
        {"false", zor::Value::Boolean(0), "false"},
        {"boolean reads its low byte", wideBoolean, "false"},
        {"string with format characters", text, "%s%n%x 100%"},
        {"reference", reference, "reference 2:7"},
        {"no tag", nothing, "(no value)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char out[64];
        const std::size_t n = quon::FormatScriptValue(c.value, out, sizeof(out));
        EXPECT_STREQ(out, c.expected);
        EXPECT_EQ(n, std::string(c.expected).size());
    }
    char small[4];
    EXPECT_EQ(quon::FormatScriptValue(zor::Value::Integer(12345), small, sizeof(small)), 3u);
    EXPECT_STREQ(small, "123");
    EXPECT_EQ(quon::FormatScriptValue(zor::Value::Integer(1), small, 0), 0u);
}

// Captures the debug output for the life of the object.
struct DebugCapture {
    DebugCapture() {
        previous = platform::os::SetDebugOutputSink([this](std::string_view t) { text += t; });
    }
    ~DebugCapture() { platform::os::SetDebugOutputSink(previous); }
    std::string text;
    platform::os::DebugOutputSink previous;
};

TEST(ScriptIntrinsics, DebugIntrinsicsPrintTypedValuesAndRefuseOtherKinds) {
    struct Case {
        const char* what;
        zor::HostFunction body;
        const char* arguments;
        bool faults;
        const char* output;
    };
    const Case cases[] = {
        {"integer", &quon::IntrinsicPrintInteger, "PushIntConstant -12\n", false, "-12\n"},
        {"boolean", &quon::IntrinsicPrintBoolean, "PushTrue\n", false, "true\n"},
        {"decimal", &quon::IntrinsicPrintDecimal, "PushDecimalConstant 2.5\n", false, "2.5\n"},
        {"string", &quon::IntrinsicPrintString, "PushString \"%s%s%n\"\n", false, "%s%s%n\n"},
        {"integer given a decimal", &quon::IntrinsicPrintInteger, "PushDecimalConstant 2.5\n", true, ""},
        {"two arguments", &quon::IntrinsicPrintInteger, "PushOne\nPushOne\n", true, ""},
        {"no argument", &quon::IntrinsicPrintString, "", true, ""},
        {"assert holds", &quon::IntrinsicAssert, "PushTrue\n", false, ""},
        {"assert given an integer", &quon::IntrinsicAssert, "PushOne\n", true, ""},
        {"call stack", &quon::IntrinsicDumpCallstack, "", false, "script call stack: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DebugCapture capture;
        test::ScriptRig rig;
        ASSERT_TRUE(rig.Load(std::string(".global f native:0\n.export f 2\nMark\n") + c.arguments + "Call f\n"));
        ASSERT_TRUE(rig.Bind("f", c.body));
        EXPECT_EQ(rig.Run(), !c.faults);
        EXPECT_EQ(capture.text.rfind(c.output, 0), 0u) << capture.text;
        if (std::string(c.output).empty()) {
            EXPECT_EQ(capture.text, "");
        }
    }
}

TEST(ScriptIntrinsics, AFailedAssertStopsTheEvaluationAsACheckFailure) {
    DebugCapture capture;
    test::ScriptRig rig;
    ASSERT_TRUE(rig.Load(".global f native:0\n.export f 2\nMark\nPushFalse\nCall f\nPushIntConstant 7\n"));
    ASSERT_TRUE(rig.Bind("f", &quon::IntrinsicAssert));
    EXPECT_TRUE(rig.Run());
    EXPECT_EQ(rig.evaluator->GetStatus(), zor::EVAL_StatusCheckFailed);
    EXPECT_EQ(capture.text, "script assertion failed\n");
    EXPECT_TRUE(rig.Run());
    EXPECT_EQ(rig.TopInt(), 7) << "the evaluation resumes after the stop";
}

}  // namespace

}  // namespace script_intrinsics_test

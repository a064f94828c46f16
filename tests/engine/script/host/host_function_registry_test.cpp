// Host-function registration: signature codes, full names, the type info's answers,
// registration refusals with their reasons, and binding to an evaluator by type path hash.

#include "engine/script/host/host_function_registry.h"

#include "engine/core/object/type_path_hash.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/script/script_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace host_function_registry_test {

namespace {

using quon::HostFunctionDeclaration;
using quon::HostFunctionTypePathHash;

TEST(HostFunctionRegistry, SignatureCodesAreCheckedLetterByLetter) {
    struct Case {
        const char* code;
        bool ok;
        uint32_t inputs, outputs;
        bool tailIn, tailOut;
    };
    const Case cases[] = {
        {"_", true, 0, 0, false, false},       {"_iii", true, 0, 3, false, false},
        {"ibs*_", true, 3, 0, true, false},    {"dd_d", true, 2, 1, false, false},
        {"ff_d", true, 2, 1, false, false},    {"r_b", true, 1, 1, false, false},
        {"i*_i*", true, 1, 1, true, true},     {"*_*", true, 0, 0, true, true},
        {"", false, 0, 0, false, false},       {"iid", false, 0, 0, false, false},
        {"i_d_", false, 0, 0, false, false},   {"__", false, 0, 0, false, false},
        {"x_", false, 0, 0, false, false},     {"I_", false, 0, 0, false, false},
        {"*i_", false, 0, 0, false, false},    {"i_*d", false, 0, 0, false, false},
        {"**_", false, 0, 0, false, false},    {"A_", false, 0, 0, false, false},
        {"i _", false, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const char* reason = quon::CheckSignatureCode(c.code);
        EXPECT_EQ(reason == nullptr, c.ok) << (reason != nullptr ? reason : "");
        quon::SignatureShape shape;
        ASSERT_EQ(quon::GetSignatureShape(c.code, &shape), c.ok);
        if (c.ok) {
            EXPECT_EQ(shape.inputs, c.inputs);
            EXPECT_EQ(shape.outputs, c.outputs);
            EXPECT_EQ(shape.variableInputs, c.tailIn);
            EXPECT_EQ(shape.variableOutputs, c.tailOut);
        }
    }
    EXPECT_EQ(quon::CheckSignatureCode("AAd_", true), nullptr) << "call-in signatures may pass objects";
    EXPECT_NE(quon::CheckSignatureCode(nullptr), nullptr);
}

TEST(HostFunctionRegistry, FullNamesNeedQuonLowerCaseGroupsAndAName) {
    struct Case {
        const char* name;
        bool ok;
    };
    const Case cases[] = {
        {"quon::dbg::Trace", true},
        {"quon::math::CastDecimalToInteger", true},
        {"quon::placeable::model::CExecuteCustomCallback", true},
        {"quon::motiongraph::MotionGraphLinearBlend", true},
        {"", false},
        {"zor::debug::print_integer", false},
        {"quon::Trace", false},
        {"quon::Dbg::Trace", false},
        {"quon::dbg::", false},
        {"quon::::Trace", false},
        {"quon::dbg::3Trace", false},
        {"quon::dbg::Tr ace", false},
        {"quon::dbg::Trace%s", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quon::CheckHostFunctionFullName(c.name) == nullptr, c.ok);
    }
}

TEST(HostFunctionRegistry, HashesFollowTheirTwoRules) {
    EXPECT_EQ(zor::HashScriptName("abc"), 0xFB515711u);
    EXPECT_EQ(zor::HashScriptName(""), 0u);
    EXPECT_EQ(quon::TypePathHash("TypeInfo::Object::Script::HostFunction"), 0xF0A9BF72u);
    EXPECT_EQ(quon::TypePathHash("TypeInfo"), 0xEAA73D68u);
    for (const char* name : {"quon::dbg::Trace", "quon::math::VectorAdd", "quon::ui::GetTouchedCoordinate"}) {
        EXPECT_EQ(HostFunctionTypePathHash(name),
                  quon::TypePathHash(std::string("TypeInfo::Object::Script::HostFunction::") + name));
    }
    quon::HostFunctionSignature signature;
    const char* name = "abc";
    const char* code = "i_i";
    EXPECT_EQ(quon::InitHostFunctionSignature(&signature, &name, &code), &signature);
    EXPECT_EQ(signature.fullName, name);
    EXPECT_EQ(signature.signatureCode, code);
    EXPECT_EQ(signature.nameHash, 0xFB515711u);
}

uint16_t Twice(zor::CHostCallContext* ctx) {
    zor::Value v;
    if (ctx->GetArgumentCount() != 1 || !ctx->GetArguments(&v) || !v.IsInteger()) return 0xFFFF;
    ctx->PushInteger(v.payload.i * 2);
    return 1;
}

constexpr char kEmptyName[] = "quon::test::Empty";
constexpr char kPlainName[] = "quon::test::Plain";
constexpr char kInputsName[] = "quon::test::InputsOnly";
constexpr char kTwiceName[] = "quon::test::Twice";
constexpr char kNullName[] = "quon::test::NoBody";
const HostFunctionDeclaration kEmpty{kEmptyName, "_", &Twice, ""};
const HostFunctionDeclaration kPlain{kPlainName, "_", &Twice, "Waits until the scene database is loaded."};
const HostFunctionDeclaration kInputs{
    kInputsName, "ibs*_", &Twice,
    "<Inputs><Element Name=\"n\" Type=\"integer\" Description=\"count\" ></Element>"
    "<Element Name=\"b\" Type=\"boolean\" Description=\"flag\" ></Element>"
    "<Element Name=\"s\" Type=\"string\" Description=\"text\" ></Element>"
    "<Element Name=\"...\" Type=\"...\" Description=\"integer nOutHandleStride\" ></Element></Inputs>"};
const HostFunctionDeclaration kTwice{kTwiceName, "i_i", &Twice, ""};
const HostFunctionDeclaration kNull{kNullName, "i_i", nullptr, ""};

bool RegisterTestFunctions(quon::CQuonSystem* system) {
    return quon::RegisterScriptFolderTypeInfos(system) &&
           quon::RegisterScriptHostFunction<HostFunctionTypePathHash(kEmptyName)>(system, kEmpty) &&
           quon::RegisterScriptHostFunction<HostFunctionTypePathHash(kPlainName)>(system, kPlain) &&
           quon::RegisterScriptHostFunction<HostFunctionTypePathHash(kInputsName)>(system, kInputs) &&
           quon::RegisterScriptHostFunction<HostFunctionTypePathHash(kTwiceName)>(system, kTwice) &&
           quon::RegisterScriptHostFunction<HostFunctionTypePathHash(kNullName)>(system, kNull);
}

class HostFunctionRegistration : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixture.system->BeginTypeRegistration(32));
        ASSERT_TRUE(quon::RegisterTypeInfo(system(), quon::kRootTypeHash, &fixture.root));
        ASSERT_TRUE(quon::RegisterTypeInfo(system(), quon::kObjectTypeHash, &fixture.object));
    }
    quon::CQuonSystem* system() { return fixture.system.get(); }
    test::QuonSystemFixture fixture;
};

TEST_F(HostFunctionRegistration, TypeInfosAnswerWithTheirDeclaration) {
    ASSERT_TRUE(RegisterTestFunctions(system()));
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());

    quon::ITypeInfo* folder = system()->GetTypeInfo(0xF0A9BF72u);
    ASSERT_NE(folder, nullptr);
    const char* text = nullptr;
    EXPECT_STREQ(*folder->GetName(&text), "HostFunction");
    EXPECT_EQ(folder->GetParentHash(0), 0x059ADFF2u);
    ASSERT_NE(system()->GetTypeInfo(0x059ADFF2u), nullptr);
    EXPECT_EQ(system()->GetTypeInfo(0x059ADFF2u)->GetParentHash(0), quon::kObjectTypeHash);

    struct Case {
        const char* name;
        const char* code;
        const char* documentation;
    };
    for (const Case& c : {Case{kEmptyName, "_", ""}, Case{kPlainName, "_", kPlain.documentation},
                          Case{kInputsName, "ibs*_", kInputs.documentation}, Case{kNullName, "i_i", ""}}) {
        SCOPED_TRACE(c.name);
        quon::ITypeInfo* type = system()->GetTypeInfo(HostFunctionTypePathHash(c.name));
        ASSERT_NE(type, nullptr);
        auto* function = dynamic_cast<quon::internal::CScriptHostFunctionDefinitionTypeInfo*>(type);
        ASSERT_NE(function, nullptr);
        EXPECT_STREQ(*type->GetName(&text), c.name);
        EXPECT_STREQ(*type->GetDescription(&text), c.documentation);
        EXPECT_STREQ(function->GetSignatureCode(), c.code);
        EXPECT_EQ(function->GetNameHash(), zor::HashScriptName(c.name));
        EXPECT_EQ(type->GetHash(), HostFunctionTypePathHash(c.name));
        EXPECT_EQ(type->GetParentCount(), 1u);
        EXPECT_EQ(type->GetParentHash(0), 0xF0A9BF72u);
        EXPECT_EQ(type->GetParentHash(1), 0u);
        EXPECT_TRUE(type->IsNullType());
        EXPECT_EQ(type->GetDescriptors(nullptr, 0, 0), 0u);
        quon::PropertyDescriptor d;
        EXPECT_FALSE(type->FindDescriptor(1234, &d));
    }
    const std::string inputsDoc = kInputs.documentation;
    EXPECT_EQ(inputsDoc.find("<Outputs>"), std::string::npos) << "no outputs, no wrapper";
}

TEST_F(HostFunctionRegistration, RegisteringTheSameFunctionTwiceIsRefusedWithAReason) {
    ASSERT_TRUE(quon::RegisterScriptHostFunction<HostFunctionTypePathHash(kTwiceName)>(system(), kTwice));
    EXPECT_STREQ(quon::LastHostFunctionRegistrationError(), "");
    EXPECT_FALSE(quon::RegisterScriptHostFunction<HostFunctionTypePathHash(kTwiceName)>(system(), kTwice));
    EXPECT_NE(std::string(quon::LastHostFunctionRegistrationError()).find("registered twice"), std::string::npos)
        << quon::LastHostFunctionRegistrationError();
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    EXPECT_FALSE(quon::RegisterScriptHostFunction<HostFunctionTypePathHash(kTwiceName)>(system(), kTwice));
    EXPECT_NE(std::string(quon::LastHostFunctionRegistrationError()).find("not open"), std::string::npos);
}

TEST_F(HostFunctionRegistration, MalformedDeclarationsAreRefusedBeforeTheRegistry) {
    struct Case {
        const char* name;
        const char* code;
        const char* reasonPart;
    };
    const Case cases[] = {
        {"quon::test::BadLetter", "iq_", "unknown signature letter"},
        {"quon::test::NoUnderscore", "ii", "no underscore"},
        {"quon::test::TwoUnderscores", "i_i_", "more than one underscore"},
        {"quon::test::TailFirst", "*i_", "last letter"},
        {"quon::test::Object", "A_", "calls into scripts"},
        {"quon::Test::Upper", "_", "lower-case"},
        {"quon::NoGroup", "_", "no group"},
    };
    const uint32_t before = system()->GetTypeCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quon::HostFunctionSignature signature;
        quon::InitHostFunctionSignature(&signature, &c.name, &c.code);
        const char* doc = "";
        quon::CScriptHostFunctionNullTypeInfo<static_cast<int32_t>(0x12345678)> type(signature, &Twice, &doc);
        EXPECT_FALSE(quon::RegisterHostFunctionTypeInfo(system(), &type));
        EXPECT_NE(std::string(quon::LastHostFunctionRegistrationError()).find(c.reasonPart), std::string::npos)
            << quon::LastHostFunctionRegistrationError();
        EXPECT_NE(std::string(quon::LastHostFunctionRegistrationError()).find(c.name), std::string::npos);
    }
    // Well formed, but the class's hash is not the type path hash of the name.
    const char* name = kTwiceName;
    const char* code = "i_i";
    quon::HostFunctionSignature signature;
    quon::InitHostFunctionSignature(&signature, &name, &code);
    const char* doc = "";
    quon::CScriptHostFunctionNullTypeInfo<static_cast<int32_t>(0x12345678)> wrongHash(signature, &Twice, &doc);
    EXPECT_FALSE(quon::RegisterHostFunctionTypeInfo(system(), &wrongHash));
    EXPECT_EQ(system()->GetTypeCount(), before);
}

TEST_F(HostFunctionRegistration, BindingByTypePathHashReachesTheScript) {
    ASSERT_TRUE(RegisterTestFunctions(system()));
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());

    test::ScriptRig rig;
    ASSERT_TRUE(rig.Load(std::string(".global ") + kTwiceName + " native:0\n.export " + kTwiceName +
                         " 2\n.global " + kNullName + " native:0\n.export " + kNullName +
                         " 2\n.global " + kEmptyName + " native:0\n.export " + kEmptyName +
                         " 2\nMark\nPushIntConstant 21\nCall " + kTwiceName + "\n"));
    const uint16_t callbacks = rig.instance->GetCallbackCount();
    EXPECT_TRUE(quon::BindHostFunctionTypeInfo(system(), rig.evaluator, HostFunctionTypePathHash(kNullName)))
        << "a null callback is skipped with success";
    EXPECT_EQ(rig.instance->GetCallbackCount(), callbacks);
    EXPECT_TRUE(quon::BindHostFunctionTypeInfo(system(), rig.evaluator, HostFunctionTypePathHash(kEmptyName)));
    EXPECT_TRUE(quon::BindHostFunctionTypeInfo(system(), rig.evaluator, HostFunctionTypePathHash(kTwiceName)));
    EXPECT_EQ(rig.instance->GetCallbackCount(), callbacks + 2);

    EXPECT_FALSE(quon::BindHostFunctionTypeInfo(system(), rig.evaluator, HostFunctionTypePathHash(kPlainName)))
        << "the program has no global of that name";
    EXPECT_FALSE(quon::BindHostFunctionTypeInfo(system(), rig.evaluator, 0xF0A9BF72u)) << "a folder";
    EXPECT_FALSE(quon::BindHostFunctionTypeInfo(system(), rig.evaluator, 0xDEADBEEFu)) << "not registered";

    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.TopInt(), 42);
}

}  // namespace

}  // namespace host_function_registry_test

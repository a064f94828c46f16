// The host-function table: every row's hash, class and texts, the registration of all 578
// type infos with their answers, and installing a native body before registration.

#include "engine/script/host/host_function_table.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/script/host/host_function_registry.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace host_function_table_test {

namespace {

uint16_t NativeBody(zor::CHostCallContext*) { return 0; }

// Defined first so that, run in order, no row's type info is built yet.
TEST(HostFunctionTable, ABodyInstalledBeforeRegistrationReachesTheTypeInfo) {
    const uint32_t hash = quon::HostFunctionTypePathHash("quon::math::SqrtV");
    if (!quon::SetHostFunctionCallback(hash, &NativeBody)) GTEST_SKIP() << "an earlier test built the type infos";
    EXPECT_FALSE(quon::SetHostFunctionCallback(quon::HostFunctionTypePathHash("quon::math::NoSuchThing"), &NativeBody));
    const quon::SHostFunctionRow* row = quon::FindHostFunctionRow(hash);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->TypeInfo()->GetCallback(), &NativeBody);
    EXPECT_FALSE(quon::SetHostFunctionCallback(hash, nullptr)) << "a built type info keeps its body";
    EXPECT_EQ(quon::FindHostFunctionRow(quon::HostFunctionTypePathHash("quon::math::SinV"))->TypeInfo()->GetCallback(),
              nullptr);
}

TEST(HostFunctionTable, EveryRowHashesItsPathAndNamesItsClassByTheRule) {
    const auto table = quon::HostFunctionTable();
    ASSERT_EQ(table.size(), 578u);
    std::set<std::string> names;
    std::set<uint32_t> hashes;
    for (const quon::SHostFunctionRow& row : table) {
        SCOPED_TRACE(row.fullName);
        const std::string name = row.fullName;
        EXPECT_EQ(row.typePathHash, quon::TypePathHash(("TypeInfo::Object::Script::HostFunction::" + name).c_str()));
        EXPECT_EQ(quon::CheckHostFunctionFullName(row.fullName), nullptr);
        EXPECT_EQ(quon::CheckSignatureCode(row.signatureCode), nullptr);
        EXPECT_TRUE(names.insert(name).second);
        EXPECT_TRUE(hashes.insert(row.typePathHash).second);

        const std::size_t last = name.rfind("::");
        const std::string group = name.substr(6, last - 6);  // after "quon::"
        const std::string function = name.substr(last + 2);
        const std::string top = group.substr(0, group.find("::"));
        const bool engineBound = std::set<std::string>{"animation", "audio", "graph", "motiongraph", "placeable",
                                                       "shader", "ui", "view"}
                                     .count(top) != 0;
        // The namespace text keeps the macro argument's spacing; compare without blanks.
        std::string space = row.classNamespace;
        std::erase(space, ' ');
        EXPECT_EQ(space, (engineBound ? "quon::impl_jxgl::script::hf_typeinfo::" : "quon::script::hf_typeinfo::") + group);
        EXPECT_EQ(std::string(row.className),
                  name == "quon::placeable::model::CExecuteCustomCallback" ? function : "C" + function);
    }
    // Group sizes in registration order: the first and last rows of a few groups.
    EXPECT_STREQ(table[0].fullName, "quon::dbg::Trace");
    EXPECT_STREQ(table[1].fullName, "quon::math::CastDecimalToInteger");
    EXPECT_STREQ(table[281].fullName, "quon::math::CalcCollarAndHipArm01N");
    EXPECT_STREQ(table[282].fullName, "quon::pose::LocalSRTToGlobalSRT");
    EXPECT_STREQ(table[577].fullName, "quon::motiongraph::RegisterMotionGraphFinalPose");
}

TEST(HostFunctionTable, EveryRowIsAScriptStepOfTheTypeCatalogue) {
    for (const quon::SHostFunctionRow& row : quon::HostFunctionTable()) {
        SCOPED_TRACE(row.fullName);
        const quon::STypeCatalogueStep* step = quon::FindCatalogueStep(row.typePathHash);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->kind, quon::E_StepScriptType);
        EXPECT_EQ(std::string(step->path), std::string("TypeInfo::Object::Script::HostFunction::") + row.fullName);
    }
}

TEST(HostFunctionTable, TheCatalogueRunsTheRowsOnceInstalled) {
    ASSERT_EQ(quon::InstallHostFunctionRegistrationSteps(), 578u);
    for (const quon::SHostFunctionRow& row : quon::HostFunctionTable()) {
        EXPECT_NE(quon::GetInstalledTypeRegistrationStep(row.typePathHash), nullptr) << row.fullName;
    }
    test::QuonSystemFixture fixture;
    ASSERT_TRUE(fixture.system->BeginTypeRegistration(16));
    const quon::SHostFunctionRow& row = quon::HostFunctionTable()[5];
    const quon::STypeCatalogueStep* step = quon::FindCatalogueStep(row.typePathHash);
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(quon::RunTypeCatalogueStep(fixture.system.get(), *step, quon::STypeStepArguments{}));
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    EXPECT_EQ(fixture.system->GetTypeInfo(row.typePathHash), row.TypeInfo());
    for (const quon::SHostFunctionRow& each : quon::HostFunctionTable()) {
        quon::SetTypeRegistrationStep(each.typePathHash, nullptr);
    }
}

TEST(HostFunctionTable, DocumentationFollowsTheSignature) {
    struct Case {
        const char* fullName;
        const char* code;
        bool inputs, outputs;
    };
    const Case cases[] = {
        {"quon::dbg::Trace", "ibs*_", true, false},
        {"quon::math::CastDecimalToInteger", "d_i", true, true},
        {"quon::math::SqrtV", "iiiii_", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullName);
        const quon::SHostFunctionRow* row = quon::FindHostFunctionRow(quon::HostFunctionTypePathHash(c.fullName));
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->signatureCode, c.code);
        const std::string doc = row->documentation;
        EXPECT_EQ(doc.find("<Inputs><Element Name=\"") == 0, c.inputs);
        EXPECT_EQ(doc.find("<Outputs>") != std::string::npos, c.outputs);
    }
    // Functions without values carry plain text or nothing, never markup.
    for (const quon::SHostFunctionRow& row : quon::HostFunctionTable()) {
        if (std::string(row.signatureCode) == "_") {
            EXPECT_EQ(std::string(row.documentation).find('<'), std::string::npos) << row.fullName;
        }
    }
}

class HostFunctionTableRegistration : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixture.system->BeginTypeRegistration(1024));
        ASSERT_TRUE(quon::RegisterTypeInfo(system(), quon::kRootTypeHash, &fixture.root));
        ASSERT_TRUE(quon::RegisterTypeInfo(system(), quon::kObjectTypeHash, &fixture.object));
        ASSERT_TRUE(quon::RegisterScriptFolderTypeInfos(system()));
    }
    quon::CQuonSystem* system() { return fixture.system.get(); }
    test::QuonSystemFixture fixture;
};

TEST_F(HostFunctionTableRegistration, AllRowsRegisterAndAnswerAsHostFunctions) {
    ASSERT_TRUE(quon::RegisterHostFunctionTable(system()));
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    EXPECT_EQ(fixture.system->GetTypeCount(), 2u + 2u + 578u);
    for (const quon::SHostFunctionRow& row : quon::HostFunctionTable()) {
        SCOPED_TRACE(row.fullName);
        quon::ITypeInfo* type = fixture.system->GetTypeInfo(row.typePathHash);
        ASSERT_EQ(type, row.TypeInfo());
        const char* text = nullptr;
        EXPECT_STREQ(*type->GetName(&text), row.fullName);
        EXPECT_STREQ(*type->GetDescription(&text), row.documentation);
        EXPECT_EQ(type->GetHash(), row.typePathHash);
        EXPECT_EQ(type->GetParentCount(), 1u);
        EXPECT_EQ(type->GetParentHash(0), quon::kHostFunctionFolderTypeHash);
        EXPECT_EQ(type->GetParentHash(1), 0u);
        EXPECT_TRUE(type->IsNullType());
        quon::PropertyDescriptor descriptor;
        EXPECT_EQ(type->GetDescriptors(&descriptor, 4, 0), 0u);
        EXPECT_FALSE(type->FindDescriptor(quon::TypePathHash("x"), &descriptor));
        EXPECT_EQ(quon::ComputeTypePathHash(type, system()), row.typePathHash) << "the path runs through the folder";
    }
}

TEST_F(HostFunctionTableRegistration, LikeNamedFunctionsOfDifferentGroupsAreDistinctTypes) {
    ASSERT_TRUE(quon::RegisterHostFunctionTable(system()));
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    std::set<quon::ITypeInfo*> plays;
    for (const char* name : {"quon::placeable::sound::Play", "quon::placeable::music::Play", "quon::placeable::voice::Play",
                             "quon::placeable::camera::Reset", "quon::placeable::light::Reset",
                             "quon::placeable::oceanripple::Reset"}) {
        quon::ITypeInfo* type = fixture.system->GetTypeInfo(quon::HostFunctionTypePathHash(name));
        ASSERT_NE(type, nullptr) << name;
        EXPECT_TRUE(plays.insert(type).second) << name;
    }
}

TEST_F(HostFunctionTableRegistration, ASecondRegistrationStopsAtItsFirstRow) {
    ASSERT_TRUE(quon::RegisterHostFunctionTable(system()));
    EXPECT_FALSE(quon::RegisterHostFunctionTable(system()));
    EXPECT_EQ(fixture.system->GetTypeCount(), 2u + 2u + 578u);
}

} // namespace

}  // namespace host_function_table_test

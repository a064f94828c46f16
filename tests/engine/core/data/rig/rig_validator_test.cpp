// Validator objects: the four hashes, waiting for the script code object's set-up, and the
// refusals.

#include "engine/core/data/rig/rig_validator.h"

#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace rig_validator_test {

namespace {

using quon::CObjectRecord;

class RigValidatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &rigFolder, &validatorType});
    }
    quon::CQuonSystem* system() { return fixture.system.get(); }
    CObjectRecord* CreateValidator(std::uint32_t scriptHash) {
        const std::uint32_t hashes[4] = {0x1111, scriptHash, 0x3333, 0x4444};
        const std::uint32_t names[4] = {quon::kRigNativeCodeProperty, quon::kRigScriptCodeProperty,
                                        quon::kRigCodeProperty, quon::kRigParameterProperty};
        std::vector<quon::PropertyValue> values;
        for (int i = 0; i < 4; ++i) values.push_back({0x5000001u, names[i], nullptr, 0, &hashes[i]});
        const quon::PropertyValueList list{4, values.data()};
        return system()->CreateObject(nullptr, &validatorType, &list, 0);
    }
    // A script code object (the test's object type) named 0x2222.
    CObjectRecord* Script() {
        CObjectRecord* record = system()->CreateObject(nullptr, &fixture.thing, nullptr, 0);
        handle.target = record;
        EXPECT_TRUE(quon::RegisterObjectName(system(), nullptr, 0x2222, &handle));
        return record;
    }

    test::TestType rigFolder{"RTRig", quon::kRigFolderTypeHash, {quon::kObjectTypeHash}};
    quon::CValidatorTypeInfo validatorType;
    test::QuonSystemFixture fixture;
    quon::CObjectHandle handle;
};

TEST_F(RigValidatorTest, WithoutScriptCodeItIsReadyAfterOneStep) {
    CObjectRecord* record = CreateValidator(0);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->IsReady());
    EXPECT_TRUE(record->ProceedSetup(nullptr, system()));
    EXPECT_TRUE(record->IsReady());
    auto* instance = static_cast<quon::SValidatorObject*>(record->instance);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->nativeCodeHash, 0x1111u);
    EXPECT_EQ(instance->scriptCodeHash, 0u);
    EXPECT_EQ(instance->rigCodeHash, 0x3333u);
    EXPECT_EQ(instance->rigParameterHash, 0x4444u);
    EXPECT_EQ(instance->scriptCode, nullptr);
    record->Release(nullptr, system());
}

TEST_F(RigValidatorTest, WaitsForItsScriptCodeAndHoldsIt) {
    fixture.thing.setupStepsPerCall = 3;  // ready on the third poll
    CObjectRecord* script = Script();
    CObjectRecord* record = CreateValidator(0x2222);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(script->GetUserCount(), 2u);
    EXPECT_FALSE(record->ProceedSetup(nullptr, system()));
    EXPECT_FALSE(record->ProceedSetup(nullptr, system()));
    EXPECT_TRUE(record->ProceedSetup(nullptr, system()));
    ASSERT_NE(record->instance, nullptr);
    EXPECT_EQ(static_cast<quon::SValidatorObject*>(record->instance)->scriptCode, script);
    record->Release(nullptr, system());
    EXPECT_EQ(script->GetUserCount(), 1u);
    script->Release(nullptr, system());
}

TEST_F(RigValidatorTest, ScriptCodeWithoutInstanceFailsTheSetUp) {
    fixture.thing.setupFails = true;  // ready, but its instance is gone
    CObjectRecord* script = Script();
    CObjectRecord* record = CreateValidator(0x2222);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->ProceedSetup(nullptr, system()));
    EXPECT_EQ(record->instance, nullptr);
    EXPECT_EQ(script->GetUserCount(), 1u) << "the failed validator gave its reference back";
    record->Release(nullptr, system());
    script->Release(nullptr, system());
}

TEST_F(RigValidatorTest, UnknownScriptCodeFailsCreation) {
    EXPECT_EQ(CreateValidator(0x2222), nullptr);
    quon::PropertyDescriptor descriptors[5];
    ASSERT_EQ(validatorType.GetDescriptors(descriptors, 5, 0), 4u);
    EXPECT_EQ(descriptors[1].nameHash, quon::TypePathHash("RealtimeRigScriptCodeObjectHash"));
    EXPECT_EQ(descriptors[3].nameHash, quon::TypePathHash("RtRigParameterHash"));
    EXPECT_EQ(validatorType.GetHash(), quon::TypePathHash("TypeInfo::Object::Animation::RTRig::Validator"));
}

} // namespace

}  // namespace rig_validator_test

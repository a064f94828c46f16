// The content directory: lookups by key (first key wins, key 0 ordinary), database
// precedence, optional categories, names (short name arrays read as ""), and creations
// refused for a count mismatch or an absent required array.

#include "engine/scene/setting/vantor_common_setting.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/scene/setting/setting_values.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace vantor_common_setting_test {

using Values = test::SettingValues;

// Two stages sharing key 7, one with key 0; one environment, event, character and layout.
Values Directory() {
    Values v;
    v.Words("StageKeyHashArray", {7, 7, 0})
        .Words("StageSettingObjectDatabaseNameHashArray", {0x100, 0x200, 0x300})
        .Words("StageSettingObjectDatabaseNameArray", {0, 0x222, 0x333})
        .Words("StageSettingObjectNameHashArray", {0x1000, 0x2000, 0x3000})
        .Names("StageNameArray", std::string("first|second|", 13))  // the third text is missing
        .Words("EnvironmentKeyHashArray", {11})
        .Words("EnvironmentDatabaseNameHashArray", {0xE1})
        .Names("EnvironmentNameArray", std::string("env", 3))  // no final NUL
        .Words("EventKeyHashArray", {21})
        .Words("EventSettingObjectNameHashArray", {0x21})
        .Names("EventNameArray", std::string("ev\0", 3))
        .Words("CharacterKeyHashArray", {31})
        .Words("CharacterSettingObjectNameHashArray", {0x31})
        .Names("CharacterNameArray", std::string("ch\0", 3))
        .Words("ScreenLayoutKeyHashArray", {41, 42})
        .Words("ScreenLayoutObjectNameHashArray", {0x41, 0x42})
        .Words("ScreenLayoutSettingObjectNameHashArray", {0x410});  // one short: reads 0
    return v;
}

class CommonSetting : public ::testing::Test {
protected:
    void SetUp() override { fixture.Register({&fixture.root, &fixture.object, quon::GetVantorCommonSettingTypeInfo()}); }
    quon::CObjectRecord* Create(Values& values) {
        const quon::PropertyValueList list = values.List();
        return fixture.system->CreateObject(nullptr, quon::GetVantorCommonSettingTypeInfo(), &list, 0);
    }
    test::QuonSystemFixture fixture;
};

TEST_F(CommonSetting, LookupsTakeTheFirstKeyAndPreferTheDatabaseNameArray) {
    Values values = Directory();
    quon::CObjectRecord* record = Create(values);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsReady()) << "no set-up steps";
    const auto* common = static_cast<const quon::CVantorCommonSetting*>(record->instance);
    EXPECT_EQ(common->stageCount, 3u);
    EXPECT_EQ(common->FindStageSettingObjectHash(7), 0x1000u) << "first of two equal keys";
    EXPECT_EQ(common->FindStageDatabaseHash(7), 0x100u) << "0 in the preferred array falls back";
    EXPECT_EQ(common->FindStageDatabaseHash(0), 0x333u) << "key 0 is an ordinary key; the preferred array wins";
    EXPECT_EQ(common->FindStageDatabaseHash(8), 0u);
    EXPECT_EQ(common->eventDatabaseHashes[0], 0u) << "neither event database array: 0";
    EXPECT_EQ(common->FindEnvironmentDatabaseHash(11), 0xE1u);
    EXPECT_EQ(common->FindScreenLayoutObjectHash(42), 0x42u);
    EXPECT_EQ(common->FindScreenLayoutSettingObjectHash(41), 0x410u);
    EXPECT_EQ(common->FindScreenLayoutSettingObjectHash(42), 0u) << "a short array reads 0";
    EXPECT_EQ(common->sequenceCount, 0u);
    EXPECT_EQ(common->FindSequenceSettingObjectHash(0), 0u);
    EXPECT_STREQ(common->stageNames[1], "second");
    EXPECT_STREQ(common->stageNames[2], "") << "past the texts present";
    EXPECT_STREQ(common->environmentNames[0], "env") << "ended inside the block";
    EXPECT_STREQ(common->screenLayoutNames[1], "") << "no layout names at all";
    record->Release(nullptr, fixture.system.get());
}

TEST_F(CommonSetting, CountMismatchOrAbsentRequiredArrayRefusesTheObject) {
    struct Case {
        const char* what;
        Values values;
    };
    Case cases[] = {
        {"stage keys short", Directory().Without("StageKeyHashArray").Words("StageKeyHashArray", {7, 7})},
        {"sequence keys without settings", Directory().Words("SequenceKeyHashArray", {1})},
        {"stage names absent", Directory().Without("StageNameArray")},
        {"character keys absent", Directory().Without("CharacterKeyHashArray")},
        {"layout settings absent with layouts", Directory().Without("ScreenLayoutSettingObjectNameHashArray")},
        {"sequence names absent with sequences",
         Directory().Words("SequenceKeyHashArray", {1}).Words("SequenceSettingObjectNameHashArray", {2})},
    };
    for (Case& c : cases) EXPECT_EQ(Create(c.values), nullptr) << c.what;

    Values sequences = Directory()
                           .Words("SequenceKeyHashArray", {1, 0})
                           .Words("SequenceSettingObjectNameHashArray", {0x51, 0x52})
                           .Names("SequenceNameArray", std::string("a|b|", 4));
    quon::CObjectRecord* record = Create(sequences);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(static_cast<const quon::CVantorCommonSetting*>(record->instance)->FindSequenceSettingObjectHash(0), 0x52u);
    record->Release(nullptr, fixture.system.get());
}

TEST_F(CommonSetting, TypeInfoAnswersTheFamilyConstants) {
    quon::CVantorCommonSettingTypeInfo* type = quon::GetVantorCommonSettingTypeInfo();
    EXPECT_EQ(type->GetHash(), quon::TypePathHash("TypeInfo::Object::VantorCommonSetting"));
    EXPECT_EQ(type->GetParentHash(0), 0x6EDDB107u);
    EXPECT_EQ(type->GetParentHash(1), 0u);
    quon::PropertyDescriptor out[3];
    EXPECT_EQ(type->GetDescriptors(out, 3, 21), 2u) << "23 descriptors";
    EXPECT_EQ(out[1].nameHash, quon::TypePathHash("EventSettingObjectDatabaseNameArray"));
    EXPECT_EQ(type->GetDescriptors(out, 3, 3), 3u);
    EXPECT_EQ(out[0].typeCode, 0x01000000u) << "a name array";
}

} // namespace vantor_common_setting_test

// Event, screen-layout, common screen-layout and sequence settings: trigger precedence,
// required event arrays, paired tables that disagree, database list precedence, short key
// arrays, and the record slots released by the sequence's destroy.

#include "engine/scene/setting/vantor_event_settings.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/scene/setting/setting_values.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace vantor_event_settings_test {

using Values = test::SettingValues;


class EventSettings : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing, quon::GetVantorEventSettingTypeInfo(),
                          quon::GetVantorScreenLayoutSettingTypeInfo(), quon::GetVantorScreenLayoutCommonSettingTypeInfo(),
                          quon::GetVantorSequenceSettingTypeInfo()});
    }
    template <typename Instance>
    const Instance* Create(quon::IObjectTypeInfo* type, Values& values, quon::CObjectRecord** out = nullptr) {
        const quon::PropertyValueList list = values.List();
        quon::CObjectRecord* record = fixture.system->CreateObject(nullptr, type, &list, 0);
        if (record == nullptr) return nullptr;
        m_records.push_back(record);
        if (out != nullptr) *out = record;
        return static_cast<const Instance*>(record->instance);
    }
    void TearDown() override {
        for (quon::CObjectRecord* record : m_records) record->Release(nullptr, fixture.system.get());
    }
    test::QuonSystemFixture fixture;
    std::vector<quon::CObjectRecord*> m_records;
};

TEST_F(EventSettings, EventTriggerPrecedenceAndRequiredArrays) {
    struct Case {
        std::uint32_t name, hash, expected;
    } cases[] = {{0, 5, 5}, {9, 5, 9}, {0, 0, 0}};
    for (const Case& c : cases) {
        Values v;
        v.Words("ObjectDatabaseNameHashArray", {0xD1, 0xD2}).Words("DefaultStageKeyHashArray", {})
            .Word("TriggerObjectName", c.name).Word("TriggerObjectNameHash", c.hash).Word("DefaultEnvironmentKeyHash", 7);
        const auto* event = Create<quon::CVantorEventSetting>(quon::GetVantorEventSettingTypeInfo(), v);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->triggerObjectHash, c.expected) << c.name << " " << c.hash;
        EXPECT_EQ(event->databaseCount, 2u);
        EXPECT_EQ(event->databaseHashes[1], 0xD2u);
        EXPECT_EQ(event->defaultStageCount, 0u);
        EXPECT_EQ(event->defaultStageKeys, nullptr);
        EXPECT_EQ(event->defaultEnvironmentKey, 7u);
    }
    Values withoutStages;
    withoutStages.Words("ObjectDatabaseNameHashArray", {0xD1, 0xD2});
    EXPECT_EQ(Create<quon::CVantorEventSetting>(quon::GetVantorEventSettingTypeInfo(), withoutStages), nullptr);
}

TEST_F(EventSettings, ScreenLayoutSettingsAnswerByIndexAndKey) {
    Values layout;
    layout.Word("ScreenLayoutObjectNameHash", 0x51).Words("ExternalTexturesObjectNameHashArray", {0x61, 0x62});
    const auto* setting = Create<quon::CVantorScreenLayoutSetting>(quon::GetVantorScreenLayoutSettingTypeInfo(), layout);
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->screenLayoutObjectHash, 0x51u);
    EXPECT_EQ(setting->GetExternalTextureHash(1), 0x62u);
    EXPECT_EQ(setting->GetExternalTextureHash(2), 0u);

    Values common;
    common.Word("ScreenLayoutCommonTexturesObjectNameHash", 0x70)
        .Words("OffscreenRenderingParamsObjectKeyHashArray", {1, 2})
        .Words("OffscreenRenderingParamsObjectNameHashArray", {0x81, 0x82, 0x83})  // one key short: reads 0
        .Words("FontParameterObjectNameHashArray", {0x91});
    const auto* shared =
        Create<quon::CVantorScreenLayoutCommonSetting>(quon::GetVantorScreenLayoutCommonSettingTypeInfo(), common);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->commonTexturesObjectHash, 0x70u);
    EXPECT_EQ(shared->FindOffscreenRenderingParamsHash(2), 0x82u);
    EXPECT_EQ(shared->FindOffscreenRenderingParamsHash(0), 0x83u) << "the missing key reads 0";
    EXPECT_EQ(shared->fontParameters.count, 1u);
    EXPECT_EQ(shared->fontParameters.keys[0], 0u);
    EXPECT_EQ(shared->texturePacks.count, 0u);
    EXPECT_EQ(shared->texturePacks.keys, nullptr);

    Values empty;
    const auto* none = Create<quon::CVantorScreenLayoutCommonSetting>(quon::GetVantorScreenLayoutCommonSettingTypeInfo(), empty);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->FindOffscreenRenderingParamsHash(0), 0u);
}

TEST_F(EventSettings, SequenceTablesPairsAndDatabasePrecedence) {
    Values v;
    v.Word("SequenceManagerObjectNameHash", 0x11).Word("SequencePlayCommandNameHash", 0x12)
        .Words("DefaultStageKeyHashArray", {3, 4})
        .Words("CharacterKeyHashArray", {1, 2, 3}).Words("CharacterObjectNameHashArray", {0xC1, 0xC2})
        .Words("LayoutKeyHashArray", {5}).Words("LayoutObjectNameHashArray", {0xE5})
        .Words("ObjectDatabaseNameArray", {}).Words("ObjectDatabaseNameHashArray", {1, 2, 3, 4})
        .Words("ReplaceSceneDatabaseNameArray", {7, 8}).Words("QuonSceneDatabaseNameHashArray", {4, 5, 6});
    quon::CObjectRecord* record = nullptr;
    const auto* s = Create<quon::CVantorSequenceSetting>(quon::GetVantorSequenceSettingTypeInfo(), v, &record);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetSequenceManagerHash(), 0x11u);
    EXPECT_EQ(s->GetPlayCommandHash(), 0x12u);
    EXPECT_EQ(s->GetDefaultStageKey(1), 4u);
    EXPECT_EQ(s->GetDefaultStageKey(2), 0u);
    EXPECT_EQ(s->GetDefaultEnvironmentKey(0), 0u);
    EXPECT_EQ(s->GetCharacterCount(), 0u) << "3 keys and 2 objects: no characters";
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(s->GetCharacterKey(i) + s->GetCharacterObjectHash(i), 0u);
    EXPECT_EQ(s->layoutCount, 1u);
    EXPECT_EQ(s->GetObjectDatabaseCount(), 4u) << "an empty name array gives way to the hash array";
    EXPECT_EQ(s->GetObjectDatabaseHash(3), 4u);
    EXPECT_EQ(s->GetSceneDatabaseCount(), 3u);
    EXPECT_EQ(s->GetReplaceSceneDatabaseCount(), 2u);
    EXPECT_EQ(s->GetReplaceSceneDatabaseHash(1), 8u);
    ASSERT_NE(s->layoutRecords, nullptr);
    EXPECT_EQ(s->layoutRecords[0], nullptr);

    // A reference game code stored in a slot goes back with the setting.
    quon::CObjectRecord* held = fixture.system->CreateObject(nullptr, &fixture.thing, nullptr, 0);
    held->AddRef();
    const_cast<quon::CVantorSequenceSetting*>(s)->layoutRecords[0] = held;
    m_records.erase(m_records.begin());
    record->Release(nullptr, fixture.system.get());
    EXPECT_EQ(held->GetUserCount(), 1u);
    held->Release(nullptr, fixture.system.get());
}

} // namespace vantor_event_settings_test

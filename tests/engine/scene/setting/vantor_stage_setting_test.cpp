// The stage setting and the stage visibility set: resource-set masks and pushed databases as
// one table, sets past bit 31, required arrays, the resource keeper's set-up and reference,
// the sound database and the field-stage table with the octree refresh, and visibility sets
// whose element numbers add up or not.

#include "engine/scene/setting/vantor_stage_setting.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/scene/setting/setting_values.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace vantor_stage_setting_test {

using quon::CVantorStageSetting;
using quon::CVantorStageVisibilitySet;
using Values = test::SettingValues;


Values StageValues() {
    Values v;
    v.Words("ObjectDatabaseNameHashArray", {0xD0, 0xD1, 0xD2, 0xD3}).Words("DefaultEnviromnentNameHashArray", {0xE0});
    return v;
}

class StageSettings : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &failing, &slow,
                          quon::GetVantorStageSettingTypeInfo(), quon::GetVantorStageVisibilitySetTypeInfo()});
    }
    void TearDown() override {
        for (quon::CObjectRecord* record : m_records) record->Release(nullptr, fixture.system.get());
        quon::SetStageSettingServices({});
    }
    quon::CObjectRecord* Create(quon::IObjectTypeInfo* type, Values& values) {
        const quon::PropertyValueList list = values.List();
        quon::CObjectRecord* record = fixture.system->CreateObject(nullptr, type, &list, 0);
        if (record != nullptr) m_records.push_back(record);
        return record;
    }
    const CVantorStageSetting* Stage(Values& values) {
        quon::CObjectRecord* record = Create(quon::GetVantorStageSettingTypeInfo(), values);
        return record != nullptr ? static_cast<const CVantorStageSetting*>(record->instance) : nullptr;
    }
    // An object of `type` under `hash`, held by the fixture's handle slot `slot`.
    quon::CObjectRecord* Named(quon::IObjectTypeInfo* type, std::uint32_t hash, int slot,
                               const quon::PropertyValueList* values = nullptr) {
        quon::CObjectRecord* record = fixture.system->CreateObject(nullptr, type, values, 0);
        EXPECT_NE(record, nullptr);
        handles[slot].target = record;
        EXPECT_TRUE(quon::RegisterObjectName(fixture.system.get(), nullptr, hash, &handles[slot]));
        return record;
    }

    test::TestType failing{"Failing", quon::TypePathHash("TypeInfo::Object::Failing"), {quon::kObjectTypeHash}};
    test::TestType slow{"Slow", quon::TypePathHash("TypeInfo::Object::Slow"), {quon::kObjectTypeHash}};
    test::QuonSystemFixture fixture{quon::kConfigPropertyTables};
    quon::CObjectHandle handles[4];
    std::vector<quon::CObjectRecord*> m_records;
};

TEST_F(StageSettings, ResourceSetsSelectThePushedDatabases) {
    const std::uint32_t a = quon::TypePathHash("A"), b = quon::TypePathHash("B"), none = quon::TypePathHash("C");
    Values plain = StageValues();
    const CVantorStageSetting* open = Stage(plain);
    ASSERT_NE(open, nullptr);
    Values masked = StageValues();
    masked.Names("ResourceSetNameArray", "A|B|").Words("ObjectDatabasePushMaskArray", {0x1, 0x2, 0x4, 0x6});
    const CVantorStageSetting* stage = Stage(masked);
    ASSERT_NE(stage, nullptr);
    ASSERT_EQ(stage->resourceSetCount, 2u);
    EXPECT_STREQ(stage->resourceSetNames[1], "B");
    EXPECT_EQ(stage->IndexOfResourceSet(b), 1);
    EXPECT_EQ(stage->IndexOfResourceSet(none), -1);

    struct Case {
        const CVantorStageSetting* stage;
        std::uint32_t set;
        std::vector<bool> pushed;  // databases 0..3, then 4 (past the count)
        std::uint32_t count;
    };
    for (const Case& c : {Case{open, 0, {true, true, true, true, true}, 4}, Case{open, none, {true, true, true, true, true}, 4},
                          Case{stage, 0, {true, false, false, false, false}, 1},
                          Case{stage, a, {false, true, false, true, false}, 2},
                          Case{stage, b, {false, false, true, true, false}, 2},
                          Case{stage, none, {false, false, false, false, false}, 0}}) {
        for (std::uint32_t d = 0; d < 5; ++d) {
            EXPECT_EQ(c.stage->IsDatabasePushed(d, c.set), c.pushed[d]) << "set " << c.set << " database " << d;
        }
        EXPECT_EQ(c.stage->CountPushedDatabases(c.set), c.count) << c.set;
    }
}

TEST_F(StageSettings, SetsPastBitThirtyOneHaveNoMask) {
    std::string names;
    for (int i = 0; i < 33; ++i) names += "set" + std::to_string(i) + "|";
    Values values = StageValues();
    values.Names("ResourceSetNameArray", names).Words("ObjectDatabasePushMaskArray", {0xFFFFFFFFu, 0xFFFFFFFFu});
    const CVantorStageSetting* stage = Stage(values);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->ResourceSetMask(quon::TypePathHash("set30")), 0x80000000u);
    for (const char* name : {"set31", "set32"}) {
        EXPECT_EQ(stage->ResourceSetMask(quon::TypePathHash(name)), 0u) << name;
        EXPECT_FALSE(stage->IsDatabasePushed(0, quon::TypePathHash(name))) << name;
    }
}

TEST_F(StageSettings, RequiredArraysAndScalars) {
    Values noDatabases;
    noDatabases.Words("DefaultEnviromnentNameHashArray", {1});
    EXPECT_EQ(Stage(noDatabases), nullptr);
    Values noEnvironments;
    noEnvironments.Words("ObjectDatabaseNameHashArray", {1});
    EXPECT_EQ(Stage(noEnvironments), nullptr);

    Values values = StageValues();
    values.Word("OctreeObjectNameHash", 11).Word("LandscapeObjectNameHash", 12).Word("NavMapDataObjectFolderNameHash", 13);
    values.Words("ObjectDatabaseTypeFlagArray", {5, 6});
    const CVantorStageSetting* stage = Stage(values);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->octreeHash, 11u);
    EXPECT_EQ(stage->landscapeHash, 12u);
    EXPECT_EQ(stage->navigationMapFolderHash, 13u);
    EXPECT_EQ(stage->typeFlagCount, 2u);
    EXPECT_EQ(stage->typeFlags[1], 6u);
    EXPECT_EQ(stage->defaultEnvironmentHashes[0], 0xE0u);
    EXPECT_EQ(stage->resourceSetCount, 0u);
}

TEST_F(StageSettings, TheSetUpWaitsForTheResourceKeeperAndHoldsItsReference) {
    slow.setupStepsPerCall = 4;  // two calls
    quon::CObjectRecord* keeper = Named(&slow, 0xA0000001u, 0);
    const std::uint32_t before = keeper->counts.load();
    Values values = StageValues();
    values.Word("ResourceKeeperObjectNameHash", 0xA0000001u);
    quon::CObjectRecord* record = Create(quon::GetVantorStageSettingTypeInfo(), values);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(keeper->counts.load(), before);
    EXPECT_FALSE(record->ProceedSetup(nullptr, fixture.system.get()));
    EXPECT_TRUE(record->ProceedSetup(nullptr, fixture.system.get()));
    EXPECT_TRUE(record->IsReady());
    EXPECT_NE(record->instance, nullptr);
    m_records.pop_back();
    record->Release(nullptr, fixture.system.get());
    EXPECT_EQ(keeper->counts.load(), before);

    failing.setupFails = true;
    quon::CObjectRecord* empty = Named(&failing, 0xA0000002u, 1);
    empty->ProceedSetup(nullptr, fixture.system.get());  // ends without instance
    Values failingValues = StageValues();
    failingValues.Word("ResourceKeeperObjectNameHash", 0xA0000002u);
    quon::CObjectRecord* failed = Create(quon::GetVantorStageSettingTypeInfo(), failingValues);
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->ProceedSetup(nullptr, fixture.system.get()));
    EXPECT_EQ(failed->instance, nullptr) << "a keeper without instance fails the set-up";

    for (int slot : {0, 1}) {
        quon::UnregisterObjectName(fixture.system.get(), nullptr, slot == 0 ? 0xA0000001u : 0xA0000002u, &handles[slot]);
    }
    keeper->Release(nullptr, fixture.system.get());
    empty->Release(nullptr, fixture.system.get());
}

struct Calls {
    std::vector<std::pair<std::uint32_t, bool>> sound;
    std::vector<void*> refreshed;
};
Calls g_calls;

TEST_F(StageSettings, SoundDatabaseAndFieldStageVisibility) {
    g_calls = {};
    quon::SStageSettingServices services;
    services.setSoundDatabaseLoaded = [](quon::CTaskContext*, quon::CQuonSystem*, std::uint32_t hash, bool load) {
        g_calls.sound.emplace_back(hash, load);
        return true;
    };
    services.refreshOctree = [](quon::CQuonSystem*, void* octree) { g_calls.refreshed.push_back(octree); };
    quon::SetStageSettingServices(services);

    Values silent = StageValues();
    const CVantorStageSetting* quiet = Stage(silent);
    ASSERT_NE(quiet, nullptr);
    EXPECT_TRUE(quiet->SetSoundDatabaseLoaded(nullptr, fixture.system.get(), true));
    EXPECT_FALSE(quiet->SetSoundDatabaseLoaded(nullptr, fixture.system.get(), false));
    EXPECT_TRUE(g_calls.sound.empty());

    // The field-stage table: count 6, five names, four visibility words (the last name, past
    // the visibility words, names this stage too).
    const std::uint32_t count = 6;
    const std::uint32_t names[5] = {0x51, 0x52, 0x51, 0x53, 0x51};
    std::uint32_t visibility[4] = {7, 7, 7, 7};
    // The record copies them back to back: a write past the visibility words would land on the
    // first name.
    const quon::PropertyValue tableValues[] = {
        {quon::MakeTypeCode(5, 4), quon::kFieldStageVisibilityParameter, "Visibility", 0, visibility},
        {quon::MakeTypeCode(5, 5), quon::kFieldStageNamesParameter, "names", 0, names},
        {quon::MakeTypeCode(5, 1), quon::kFieldStageCountParameter, "count", 0, &count},
    };
    const quon::PropertyValueList tableList{3, tableValues};
    quon::CObjectRecord* table = Named(&fixture.thing, quon::kFieldStageTableObjectHash, 2, &tableList);
    quon::CObjectRecord* octree = Named(&fixture.thing, 0x0C7u, 3);

    Values values = StageValues();
    values.Word("FieldStageNameHash", 0x51).Word("OctreeObjectNameHash", 0x0C7u).Word("SoundObjectDatabaseNameHash", 0x5D);
    const CVantorStageSetting* stage = Stage(values);
    ASSERT_NE(stage, nullptr);
    EXPECT_TRUE(stage->SetSoundDatabaseLoaded(nullptr, fixture.system.get(), false));
    ASSERT_EQ(g_calls.sound.size(), 1u);
    EXPECT_EQ(g_calls.sound[0], std::make_pair(0x5Du, false));

    auto read = [&](std::uint32_t parameter, std::uint32_t n) {
        const quon::PropertyDescriptor* d = table->FindPropertyByHash(parameter);
        const auto* w = static_cast<const std::uint32_t*>(table->GetPropertyAddress(*d));
        return std::vector<std::uint32_t>(w, w + n);
    };
    auto words = [&] { return read(quon::kFieldStageVisibilityParameter, 4); };
    stage->SetFieldStageVisible(nullptr, fixture.system.get(), true);
    EXPECT_EQ(words(), (std::vector<std::uint32_t>{1, 7, 1, 7}));
    ASSERT_EQ(g_calls.refreshed.size(), 1u);
    EXPECT_EQ(g_calls.refreshed[0], octree->instance);
    stage->SetFieldStageVisible(nullptr, fixture.system.get(), false);
    EXPECT_EQ(words(), (std::vector<std::uint32_t>{0, 7, 0, 7}));
    EXPECT_EQ(read(quon::kFieldStageNamesParameter, 5), (std::vector<std::uint32_t>{0x51, 0x52, 0x51, 0x53, 0x51}));
    EXPECT_EQ(g_calls.refreshed.size(), 1u) << "hiding refreshes nothing";

    quon::UnregisterObjectName(fixture.system.get(), nullptr, quon::kFieldStageTableObjectHash, &handles[2]);
    quon::UnregisterObjectName(fixture.system.get(), nullptr, 0x0C7u, &handles[3]);
    table->Release(nullptr, fixture.system.get());
    octree->Release(nullptr, fixture.system.get());
}

TEST_F(StageSettings, VisibilitySetsWhoseNumbersAddUpOrNot) {
    Values good;
    good.Words("ElementNumArray", {2, 3}).Words("ObjectNameHashArray", {1, 2, 3, 4, 5});
    quon::CObjectRecord* record = Create(quon::GetVantorStageVisibilitySetTypeInfo(), good);
    ASSERT_NE(record, nullptr);
    const auto* set = static_cast<const CVantorStageVisibilitySet*>(record->instance);
    ASSERT_EQ(set->setCount, 2u);
    ASSERT_EQ(set->objectCount, 5u);
    EXPECT_EQ(set->setFirstIndices[0], 0u);
    EXPECT_EQ(set->setFirstIndices[1], 2u);
    EXPECT_EQ(set->objectHashes[4], 5u);
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(set->objectRecords[i], nullptr);

    // A reference stored in a slot is released by the destroy.
    quon::CObjectRecord* shown = fixture.system->CreateObject(nullptr, &fixture.thing, nullptr, 0);
    const std::uint32_t before = shown->counts.load();
    shown->AddRef();
    set->objectRecords[3] = shown;
    m_records.pop_back();
    record->Release(nullptr, fixture.system.get());
    EXPECT_EQ(shown->counts.load(), before);
    shown->Release(nullptr, fixture.system.get());

    Values uneven;
    uneven.Words("ElementNumArray", {2, 3}).Words("ObjectNameHashArray", {1, 2, 3, 4});
    quon::CObjectRecord* empty = Create(quon::GetVantorStageVisibilitySetTypeInfo(), uneven);
    ASSERT_NE(empty, nullptr);
    const auto* none = static_cast<const CVantorStageVisibilitySet*>(empty->instance);
    EXPECT_EQ(none->setCount, 0u);
    EXPECT_EQ(none->objectCount, 0u);

    Values missing;
    missing.Words("ElementNumArray", {1});
    EXPECT_EQ(Create(quon::GetVantorStageVisibilitySetTypeInfo(), missing), nullptr);
}

} // namespace vantor_stage_setting_test

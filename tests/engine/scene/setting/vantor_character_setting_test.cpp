// The character setting: colour variations, the application's vetoes, the model made from the
// character object package, action set-up in place and through poll tasks on 1 and 4 workers
// (a failing action on both paths), destruction while poll tasks run, and the action index
// (linear and bisected lookups, duplicate ids).

#include "engine/scene/setting/vantor_character_setting.h"

#include "engine/core/database/object_database.h"
#include "engine/core/database/object_handle.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_entry.h"
#include "tests/engine/core/memory_object_files.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/scene/frame/frame_graph_runner.h"
#include "tests/engine/scene/setting/setting_values.h"
#include "tools/base/object_database_writer.h"
#include "tools/base/resource_package_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vantor_character_setting_test {

using quon::CVantorCharacterSetting;
using Values = test::SettingValues;

// An action type: the instance's first word is the action id given as its one value.
class ActionType final : public test::TestType {
public:
    ActionType() : TestType("Action", quon::TypePathHash("TypeInfo::Object::Action"), {quon::kObjectTypeHash}) {}
    bool Create(quon::CTaskContext* context, quon::CQuonSystem* system, quon::CObjectRecord* record,
                const quon::PropertyValueList* values) override {
        if (!TestType::Create(context, system, record, values)) return false;
        *static_cast<int*>(record->instance) = lastWords.empty() ? 0 : static_cast<int>(lastWords[0]);
        return true;
    }
};

class CharacterSettings : public ::testing::Test {
protected:
    void SetUp() override {
        failing.setupFails = true;
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &actions, &failing, &systemFolder, &sceneType,
                          &databaseType, quon::GetVantorCharacterSettingTypeInfo()});
    }
    void TearDown() override {
        for (std::size_t i = 0; i < m_named.size(); ++i) {
            quon::UnregisterObjectName(fixture.system.get(), nullptr, m_names[i], m_handles[i].get());
            m_named[i]->Release(nullptr, fixture.system.get());
        }
        quon::SetCharacterSettingHooks({});
    }
    // An action object with `id` under name hash `hash`.
    quon::CObjectRecord* Action(std::uint32_t hash, std::uint32_t id) {
        const quon::PropertyValue value{quon::MakeTypeCode(5, 1), quon::TypePathHash("ActionId"), "ActionId", 1, &id};
        const quon::PropertyValueList list{1, &value};
        quon::CObjectRecord* record = fixture.system->CreateObject(nullptr, &actions, &list, 0);
        EXPECT_NE(record, nullptr);
        m_handles.push_back(std::make_unique<quon::CObjectHandle>());
        m_handles.back()->target = record;
        EXPECT_TRUE(quon::RegisterObjectName(fixture.system.get(), nullptr, hash, m_handles.back().get()));
        m_named.push_back(record);
        m_names.push_back(hash);
        return record;
    }
    quon::CObjectRecord* Create(Values& values) {
        const quon::PropertyValueList list = values.List();
        return fixture.system->CreateObject(nullptr, quon::GetVantorCharacterSettingTypeInfo(), &list, 0);
    }
    static const CVantorCharacterSetting* Of(const quon::CObjectRecord* record) {
        return static_cast<const CVantorCharacterSetting*>(record->instance);
    }

    ActionType actions;
    test::TestType failing{"Failing", quon::TypePathHash("TypeInfo::Object::Failing"), {quon::kObjectTypeHash}};
    test::TestType systemFolder{"System", 0x60040AD6u, {quon::kObjectTypeHash}};
    quon::CObjectDatabaseFileTypeInfo databaseType;
    quon::CSceneDatabaseTypeInfo sceneType;
    test::QuonSystemFixture fixture;
    std::vector<std::unique_ptr<quon::CObjectHandle>> m_handles;
    std::vector<quon::CObjectRecord*> m_named;
    std::vector<std::uint32_t> m_names;
};

TEST_F(CharacterSettings, WithoutActionsItIsReadyAfterThreeSteps) {
    Values values;
    values.Word("ColorVariationNum", 0);
    quon::CObjectRecord* record = Create(values);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->ProceedSetup(nullptr, fixture.system.get()));
    EXPECT_FALSE(record->ProceedSetup(nullptr, fixture.system.get()));
    EXPECT_TRUE(record->ProceedSetup(nullptr, fixture.system.get()));
    EXPECT_TRUE(record->IsReady());
    EXPECT_NE(record->instance, nullptr);
    EXPECT_EQ(Of(record)->GetMaterialsPerVariation(), 0u);
    EXPECT_EQ(Of(record)->rate, 60.0f);
    record->Release(nullptr, fixture.system.get());
}

TEST_F(CharacterSettings, ColourVariationsAndShortNameArrays) {
    Values values;
    values.Word("ColorVariationNum", 3).Words("ColorVariationMaterialObjectNameHashArray", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    values.Names("ColorVariationNameArray", "red|blue|");  // one text short
    quon::CObjectRecord* record = Create(values);
    ASSERT_NE(record, nullptr);
    const CVantorCharacterSetting* character = Of(record);
    EXPECT_EQ(character->GetMaterialsPerVariation(), 3u);
    struct Case {
        std::uint32_t variation, slot, hash;
    };
    for (const Case c : {Case{0, 0, 0}, Case{1, 2, 5}, Case{2, 2, 8}, Case{2, 3, 0}, Case{3, 0, 0}}) {
        EXPECT_EQ(character->GetVariationMaterialHash(c.variation, c.slot), c.hash) << c.variation << "/" << c.slot;
    }
    EXPECT_STREQ(character->variationNames[1], "blue");
    EXPECT_STREQ(character->variationNames[2], "");
    record->Release(nullptr, fixture.system.get());
}

std::vector<quon::SCharacterActionRequest> g_requests;

TEST_F(CharacterSettings, VetoesKeepTheSlotWithHashZero) {
    Action(0xA1, 11);
    Action(0xA2, 12);
    g_requests.clear();
    quon::SCharacterSettingHooks hooks;
    hooks.filterCharacterModel = [](quon::CQuonSystem*, std::uint32_t* model) { *model = 0; };
    hooks.filterCharacterAction = [](quon::CQuonSystem*, quon::SCharacterActionRequest* request) {
        g_requests.push_back(*request);
        if (request->actionIndex == 1) request->actionHash = 0;
    };
    quon::SetCharacterSettingHooks(hooks);
    Values values;
    values.Word("CharacterModelNameHash", 0x30DE1).Words("CharacterActionObjectNameHashArray", {0xA1, 0xA2, 0xA3});
    values.Words("CharacterActionGroupIDArray", {7, 8});
    quon::CObjectRecord* record = Create(values);
    ASSERT_NE(record, nullptr);
    const CVantorCharacterSetting* character = Of(record);
    EXPECT_EQ(character->modelNameHash, 0u);
    EXPECT_EQ(character->GetModelRecord(), nullptr);
    ASSERT_EQ(g_requests.size(), 3u);
    EXPECT_EQ(g_requests[0].groupId, 7u);
    EXPECT_EQ(g_requests[2].groupId, 0u) << "past the group array: 0";
    EXPECT_EQ(character->actionHashes[1], 0u);
    EXPECT_EQ(character->actionRecords[0], m_named[0]);
    EXPECT_EQ(character->actionRecords[1], nullptr);
    EXPECT_EQ(character->actionRecords[2], nullptr) << "not found";
    EXPECT_EQ(character->pendingActionCount.load(), 1);
    record->Release(nullptr, fixture.system.get());
}

TEST_F(CharacterSettings, ActionsSetUpInPlaceAndAFailingOneFailsTheSetting) {
    actions.setupStepsPerCall = 4;  // two calls each
    quon::CObjectRecord* first = Action(0xB1, 1);
    Action(0xB2, 2);
    const std::uint32_t held = first->counts.load();
    Values values;
    values.Words("CharacterActionObjectNameHashArray", {0xB1, 0xB2});
    quon::CObjectRecord* record = Create(values);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(first->counts.load(), held);
    int calls = 0;
    while (!record->ProceedSetup(nullptr, fixture.system.get()) && calls < 20) ++calls;
    EXPECT_TRUE(record->IsReady());
    ASSERT_NE(record->instance, nullptr);
    EXPECT_GT(calls, 2) << "the actions took more than one call";
    record->Release(nullptr, fixture.system.get());
    EXPECT_EQ(first->counts.load(), held) << "the destroy gave the references back";

    quon::CObjectRecord* bad = fixture.system->CreateObject(nullptr, &failing, nullptr, 0);
    quon::CObjectHandle badHandle{bad};
    ASSERT_TRUE(quon::RegisterObjectName(fixture.system.get(), nullptr, 0xBAD, &badHandle));
    Values withBad;
    withBad.Words("CharacterActionObjectNameHashArray", {0xB1, 0xBAD});
    quon::CObjectRecord* failed = Create(withBad);
    ASSERT_NE(failed, nullptr);
    for (int i = 0; i < 20 && !failed->IsReady(); ++i) failed->ProceedSetup(nullptr, fixture.system.get());
    EXPECT_EQ(failed->instance, nullptr);
    EXPECT_EQ(first->counts.load(), held);
    failed->Release(nullptr, fixture.system.get());
    quon::UnregisterObjectName(fixture.system.get(), nullptr, 0xBAD, &badHandle);
    bad->Release(nullptr, fixture.system.get());
}

// A frame node that drives a record's set-up to its end with the running task as its
// context, helping the workers between polls.
class CSetupNode final : public quon::ITaskNode {
public:
    CSetupNode(quon::CQuonSystem* system, quon::CObjectRecord* record) : m_system(system), m_record(record) {}
    void Run(quon::CTaskGraphTask* task) override {
        while (!m_record->ProceedSetup(task, m_system)) {
            std::uint8_t wake = 1;
            task->HelpWhileWaiting(&wake, false);
        }
        for (const quon::CObjectRecord* record : watched) settledAtEnd = settledAtEnd && record->IsReady();
    }
    /// Records whose set-up must have ended when the setting's did (its poll tasks ran out).
    std::vector<quon::CObjectRecord*> watched;
    bool settledAtEnd = true;

private:
    quon::CQuonSystem* m_system;
    quon::CObjectRecord* m_record;
};

TEST_F(CharacterSettings, ActionsSetUpThroughPollTasksOnTheWorkers) {
    actions.setupStepsPerCall = 1;
    std::vector<std::uint32_t> hashes;
    for (std::uint32_t i = 0; i < 6; ++i) {
        Action(0xC0 + i, 100 + i);
        hashes.push_back(0xC0 + i);
    }
    for (std::uint32_t workers : {1u, 4u}) {
        Values values;
        values.Words("CharacterActionObjectNameHashArray", hashes);
        quon::CObjectRecord* record = Create(values);
        ASSERT_NE(record, nullptr);
        {
            test::TaskArena arena;
            CSetupNode node(fixture.system.get(), record);
            ASSERT_GE(frame_graph_runner::RunChain(fixture.system.get(), arena, {&node}, 2, workers), 2);
        }
        EXPECT_TRUE(record->IsReady()) << workers;
        ASSERT_NE(record->instance, nullptr) << workers;
        EXPECT_EQ(Of(record)->pushedTasks, 6u);
        EXPECT_EQ(Of(record)->finishedTasks.load(), 6);
        for (quon::CObjectRecord* action : m_named) EXPECT_TRUE(action->IsReady());
        record->Release(nullptr, fixture.system.get());
    }

    // A failing action fails the setting while the slow ones' tasks still run: the destroy
    // waits for them (ASan sees a task writing a freed counter otherwise).
    quon::CObjectRecord* bad = fixture.system->CreateObject(nullptr, &failing, nullptr, 0);
    quon::CObjectHandle badHandle{bad};
    ASSERT_TRUE(quon::RegisterObjectName(fixture.system.get(), nullptr, 0xBAD, &badHandle));
    for (std::uint32_t workers : {1u, 4u}) {
        std::vector<std::uint32_t> slowHashes;
        std::vector<quon::CObjectRecord*> slowRecords;
        for (std::uint32_t i = 0; i < 4; ++i) {
            slowRecords.push_back(Action(0xE0 + workers * 8 + i, 200 + i));
            slowHashes.push_back(0xE0 + workers * 8 + i);
        }
        slowHashes.insert(slowHashes.begin(), 0xBAD);
        Values values;
        values.Words("CharacterActionObjectNameHashArray", slowHashes);
        quon::CObjectRecord* record = Create(values);
        ASSERT_NE(record, nullptr);
        {
            test::TaskArena arena;
            CSetupNode node(fixture.system.get(), record);
            node.watched = slowRecords;
            ASSERT_GE(frame_graph_runner::RunChain(fixture.system.get(), arena, {&node}, 2, workers), 2);
            EXPECT_TRUE(node.settledAtEnd) << "the failed setting was destroyed before its tasks ended";
        }
        EXPECT_TRUE(record->IsReady()) << workers;
        EXPECT_EQ(record->instance, nullptr) << workers;
        record->Release(nullptr, fixture.system.get());
    }
    quon::UnregisterObjectName(fixture.system.get(), nullptr, 0xBAD, &badHandle);
    bad->Release(nullptr, fixture.system.get());
}

TEST_F(CharacterSettings, TheActionIndexFindsActionsByIdAndRefusesDuplicates) {
    const std::vector<std::uint32_t> ids = {50, 10, 40, 20, 30, 60};
    std::vector<std::uint32_t> hashes;
    for (std::uint32_t i = 0; i < ids.size(); ++i) {
        Action(0xD0 + i, ids[i]);
        hashes.push_back(0xD0 + i);
    }
    for (std::size_t n : {std::size_t{3}, ids.size()}) {  // a linear scan, then bisection
        Values values;
        values.Words("CharacterActionObjectNameHashArray", std::vector<std::uint32_t>(hashes.begin(), hashes.begin() + n));
        quon::CObjectRecord* record = Create(values);
        ASSERT_NE(record, nullptr);
        while (!record->ProceedSetup(nullptr, fixture.system.get())) {
        }
        auto* character = static_cast<CVantorCharacterSetting*>(record->instance);
        EXPECT_EQ(character->FindActionRecordById(ids[0]), nullptr) << "no index yet";
        ASSERT_TRUE(character->BuildActionIndex(nullptr, fixture.system.get(), true));
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(character->FindActionRecordById(ids[i]), m_named[i]) << ids[i];
        EXPECT_EQ(character->FindActionRecordById(35), nullptr);
        ASSERT_TRUE(character->BuildActionIndex(nullptr, fixture.system.get(), false));  // rebuilt in place
        EXPECT_EQ(character->actionIndex.count, n);
        record->Release(nullptr, fixture.system.get());
    }
    Action(0xDF, 40);  // a second action with id 40
    Values duplicate;
    duplicate.Words("CharacterActionObjectNameHashArray", {0xD2, 0xDF});
    quon::CObjectRecord* record = Create(duplicate);
    while (!record->ProceedSetup(nullptr, fixture.system.get())) {
    }
    auto* character = static_cast<CVantorCharacterSetting*>(record->instance);
    EXPECT_FALSE(character->BuildActionIndex(nullptr, fixture.system.get(), true));
    EXPECT_EQ(character->actionIndex.ids, nullptr);
    EXPECT_TRUE(character->BuildActionIndex(nullptr, fixture.system.get(), false));
    record->Release(nullptr, fixture.system.get());
}

TEST_F(CharacterSettings, TheModelComesFromTheCharacterObjectPackage) {
    testing_support::CMemoryObjectFiles files;
    tools::ObjectDatabaseSpec models;
    models.entries.push_back(tools::InstanceEntry(0x30DE1, quon::TypePathHash("TypeInfo::Object::Thing"), {}));
    tools::PackageSpec package;
    tools::ResourceSpec& resource = package.resources.emplace_back();
    resource.nameHash = quon::kCharacterObjectPackageHash;
    resource.typeHash = quon::CObjectDatabaseFileTypeInfo::kHash;
    resource.data = tools::BuildObjectDatabase(models);
    files.files["chr.rdb"] = tools::BuildPackage(package);
    quon::CQuonSystem* system = fixture.system.get();
    system->GetResourceManager().SetObjectFiles(&files);
    ASSERT_TRUE(system->OpenPackages(1, nullptr, nullptr, nullptr));
    ASSERT_TRUE(system->AddPackage("chr.rdb", 0, 2));
    ASSERT_TRUE(system->BuildResourceIndex(16384));

    const int before = fixture.thing.destroys.load();
    Values values;
    values.Word("CharacterModelNameHash", 0x30DE1);
    quon::CObjectRecord* record = Create(values);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(Of(record)->GetModelRecord(), nullptr);
    EXPECT_NE(Of(record)->GetModelRecord()->instance, nullptr);
    EXPECT_EQ(system->FindResourceByHash(quon::kCharacterObjectPackageHash)->GetRefCount(), 0u) << "given back";
    while (!record->ProceedSetup(nullptr, system)) {
    }
    EXPECT_NE(record->instance, nullptr);
    record->Release(nullptr, system);
    EXPECT_EQ(fixture.thing.destroys.load(), before + 1) << "the model went with the setting";
    system->Shutdown();
}

} // namespace vantor_character_setting_test

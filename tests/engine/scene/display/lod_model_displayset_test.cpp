// The level-of-detail displayset: its create takes a reference on every level in the order of
// its property, refuses an empty list and a missing level without keeping a reference, draws
// nothing itself, answers its first level's box, and gives the levels back when destroyed.

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/display/displayset_catalogue.h"
#include "engine/scene/display/lod_model_displayset.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace lod_model_displayset_test {

using quon::CObjectRecord;

// A level whose box is the unit cube times `size`.
class LevelInstance final : public quon::DisplaysetInstance {
public:
    explicit LevelInstance(float s) : size(s) {}
    void GetDrawItems(std::uint32_t, float, const quon::DrawItem**, std::uint32_t*) override {}
    bool GetLocalBounds(float* outMin, float* outMax) override {
        for (int k = 0; k < 3; ++k) {
            outMin[k] = -size;
            outMax[k] = size;
        }
        return true;
    }
    float size;
};

class LevelType : public test::TestType {
public:
    LevelType() : test::TestType("Level", 0xC0DE0A00u, {quon::kDisplaysetFolderTypeHash}) {}
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record, const quon::PropertyValueList*) override {
        record->instance = static_cast<quon::DisplaysetInstance*>(new LevelInstance(nextSize++));
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record) override {
        delete static_cast<LevelInstance*>(static_cast<quon::DisplaysetInstance*>(record->instance));
        record->instance = nullptr;
    }
    float nextSize = 1.0f;
};

class LodModelDisplayset : public testing::Test {
protected:
    void SetUp() override {
        fixture.Register({&fixture.root, &fixture.object, &object3D, &displayset, &level, lodType});
        for (std::uint32_t i = 0; i < 5; ++i) {
            levels.push_back(system->CreateObject(nullptr, &level, nullptr, 0));
            handles.emplace_back();
            handles.back().target = levels.back();
            ASSERT_TRUE(quon::RegisterObjectName(system, nullptr, 0x500 + i, &handles.back()));
        }
    }
    void TearDown() override {
        for (CObjectRecord* r : levels) r->Release(nullptr, system);
    }
    CObjectRecord* Create(std::vector<std::uint32_t> names) {
        const quon::PropertyValue value{quon::MakeTypeCode(5, static_cast<std::uint32_t>(names.size())),
                                        quon::TypePathHash("DisplaysetObjectNameHash"), "DisplaysetObjectNameHash", 0,
                                        names.data()};
        const quon::PropertyValueList list{1, &value};
        return system->CreateObject(nullptr, lodType, &list, 0);
    }
    std::uint32_t Users(std::uint32_t i) const { return levels[i]->GetUserCount(); }

    test::TestType object3D{"3D", quon::k3DFolderTypeHash, {quon::kObjectTypeHash}};
    test::TestType displayset{"Displayset", quon::kDisplaysetFolderTypeHash, {quon::k3DFolderTypeHash}};
    LevelType level;
    quon::CDisplaysetTypeInfo* lodType = quon::GetDisplaysetTypeInfo(quon::kLodModelDisplaysetTypeHash);
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
    std::vector<CObjectRecord*> levels;
    std::deque<quon::CObjectHandle> handles;
};

TEST_F(LodModelDisplayset, HoldsItsLevelsInOrderAndGivesThemBack) {
    CObjectRecord* record = Create({0x502, 0x500, 0x501});
    ASSERT_NE(record, nullptr);
    quon::LodModelDisplaysetInstance* group = quon::AsLodModelDisplayset(record);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->IsLevelOfDetailGroup());
    ASSERT_EQ(group->childCount, 3u);
    EXPECT_EQ(group->Level(0), levels[2]);
    EXPECT_EQ(group->Level(2), levels[1]);
    EXPECT_EQ(group->Level(3), nullptr);
    EXPECT_EQ(group->childResources[2], nullptr);
    EXPECT_EQ(group->GetSetupMembers()->childCount, 3u);
    EXPECT_EQ(Users(2), 2u) << "one reference of the group's";
    float min[3], max[3];
    ASSERT_TRUE(group->GetLocalBounds(min, max));
    EXPECT_EQ(max[0], 3.0f) << "the first level's box";
    quon::DrawItem items[2];
    EXPECT_EQ(group->CopyDrawItems(quon::DrawCategoryOpaque, 0.0f, items, 2), 0u);
    record->Release(nullptr, system);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Users(i), 1u) << i;
}

TEST_F(LodModelDisplayset, AnEmptyListOrAMissingLevelFailsWithoutKeepingReferences) {
    for (const std::vector<std::uint32_t>& names :
         {std::vector<std::uint32_t>{}, {0x500, 0x501, 0x999, 0x503, 0x504}, {0x999}}) {
        CObjectRecord* record = Create(names);
        if (record != nullptr) {
            EXPECT_EQ(record->instance, nullptr);
            record->Release(nullptr, system);
        }
        for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(Users(i), 1u) << i;
    }
}

} // namespace lod_model_displayset_test

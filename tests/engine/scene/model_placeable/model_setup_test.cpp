// The model's set-up steps: waiting for the displayset, failing on a destruction displayset
// without an instance before the displayset is touched, the additional models made from the
// last entries of the record's resource list (builder-made databases), children bound to
// their joints through their ids and re-based there, and the fixed objects waited for last.

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/database/object_database.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/model_placeable/pose/model_pose_binding.h"
#include "engine/scene/model_placeable/model_setup.h"
#include "engine/scene/placeable/empty_object.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"
#include "tools/model/model_database_writer.h"
#include "tools/scene/scene_type_database_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace model_setup_test {

using model_placeable_fixture::ModelFixture;
using model_placeable_fixture::Values;
using quon::CObjectRecord;
using namespace quon::impl_jxgl;

constexpr std::uint32_t kDisplayset = 0x100;

Values WithDisplayset() { return Values().U32("DisplaysetObjectNameHash", {kDisplayset}); }

class ModelSetup : public testing::Test, public ModelFixture {};

TEST_F(ModelSetup, WaitsForTheDisplaysetThenRunsToReady) {
    displayset.setupStepsPerCall = 4;  // two calls
    Named(displayset, kDisplayset);
    CObjectRecord* record = Create(WithDisplayset());
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->ProceedSetup(nullptr, system));
    EXPECT_EQ(record->state.load() & 0x0FF00000u, 0x0C000000u) << "still at step 0";
    EXPECT_TRUE(record->ProceedSetup(nullptr, system));
    EXPECT_TRUE(record->IsReady());
    CModelPlaceable* m = Model(record);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->renderFlags & kRenderFlagNotModelDisplayset, 0u) << "a displayset of another kind";
    EXPECT_EQ(m->pose, nullptr);
}

TEST_F(ModelSetup, ADestructionDisplaysetWithoutInstanceFailsFirst) {
    destruction.setupFails = true;
    Named(displayset, kDisplayset);
    Named(destruction, 0x300);
    CObjectRecord* record = Create(WithDisplayset().U32("DestructionDisplaysetObjectNameHash", {0x300}));
    ASSERT_NE(record, nullptr);
    const int displaysetCalls = displayset.setupCalls.load();
    EXPECT_TRUE(record->ProceedSetup(nullptr, system)) << "a failed set-up ends it";
    EXPECT_EQ(record->instance, nullptr);
    EXPECT_EQ(displayset.setupCalls.load(), displaysetCalls) << "the displayset was not advanced";
}

TEST_F(ModelSetup, WaitsForTheFixedObjectsLast) {
    Named(displayset, kDisplayset);
    test::TestType& slow = fixture.thing;
    slow.setupStepsPerCall = 4;
    Named(slow, quon::kVisibilitySetObjectHash);
    CObjectRecord* record = Create(WithDisplayset());
    EXPECT_FALSE(record->ProceedSetup(nullptr, system));
    EXPECT_EQ(record->state.load() & 0x0FF00000u, 0x0DF00000u) << "steps 0 to 4 done, 5 waits";
    EXPECT_TRUE(record->ProceedSetup(nullptr, system));
}

bool LookUpJoint(CObjectRecord*, quon::CQuonSystem*, std::uint32_t id, std::int32_t* position) {
    if (id != 51 && id != 52) return false;
    *position = id == 51 ? 2 : 5;
    return true;
}

TEST_F(ModelSetup, EachChildTakesTheJointOfItsOwnIdAndKeepsItsPlace) {
    SetModelJointIdLookup(&LookUpJoint);
    Named(displayset, kDisplayset);
    CObjectRecord* a = Named(placeableChild, 0x501);
    CObjectRecord* b = Named(placeableChild, 0x502);
    CObjectRecord* record = Create(WithDisplayset()
                                       .F32("WorldPosition", {10, 0, 0})
                                       .U32("ChildObjectNameHashArray", {0x501, 0x502})
                                       .U32("ChildObjectOIDNameHashArray", {51, 52}));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->ProceedSetup(nullptr, system));
    CModelPlaceable* m = Model(record);
    ASSERT_EQ(m->GetChildCount(), 2u);
    // Attached first, A takes id 51; in a list that puts the newest first, A is the second
    // child and takes the last id of the reversed order: the same pairing.
    EXPECT_EQ(m->GetChild(0)->record, a);
    EXPECT_EQ(m->GetChild(0)->joint, 2);
    EXPECT_EQ(m->GetChild(1)->record, b);
    EXPECT_EQ(m->GetChild(1)->joint, 5);
    auto* child = static_cast<quon::IPlaceable*>(a->instance);
    quon::Vector4 position{0, 0, 0, 1};
    child->GetWorldPosition(&position);
    EXPECT_FLOAT_EQ(position.x, 1.0f) << "re-based on the joint, the child keeps its world place";
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    EXPECT_NE(static_cast<quon::CEmptyObject*>(child)->GetAttachment(), nullptr);
    SetModelJointIdLookup(nullptr);
}

class ModelSetupAdditional : public ModelSetup {
protected:
    static constexpr std::uint32_t kDatabases[3] = {0x7D000001u, 0x7D000002u, 0x7D000003u};
    static constexpr std::uint32_t kEntries[3] = {0xE0000001u, 0xE0000002u, 0xE0000003u};

    void SetUp() override {
        std::vector<quon::SResourceTableRecord> records;
        for (std::uint32_t h : kDatabases) records.push_back({h, quon::kObjectDatabaseFileTypeHash, 3u << 24});
        for (std::uint32_t i = 0; i < 7; ++i) records.push_back({0x7E000000u + i, 0xAAAA, 3u << 24});
        ASSERT_TRUE(system->GetResourceManager().BuildTable(system, records.data(), 10));
        // Database d holds the three entries, each showing displayset 0x200 + d.
        for (std::uint32_t d = 0; d < 3; ++d) {
            Named(displayset, 0x200 + d);
            tools::ModelObjectsSpec spec;
            for (std::uint32_t e : kEntries) spec.Model(e, 0x200 + d);
            bytes[d] = tools::BuildModelDatabase(spec);
            jxgl::CMemoryInputStream stream;
            ASSERT_TRUE(jxgl::OpenMemoryInputStream(stream, bytes[d].data(), 0, bytes[d].size()));
            databases[d] = quon::CObjectDatabase::Load(stream, &fixture.services.Allocator(), 0, false);
            ASSERT_NE(databases[d], nullptr);
            system->FindResourceByHash(kDatabases[d])->data.store(databases[d]);
        }
        for (std::uint32_t i = 0; i < 7; ++i) system->FindResourceByHash(0x7E000000u + i)->data.store(&payload);
    }
    void TearDown() override {
        for (CObjectRecord*& r : created) {
            if (r != nullptr) r->Release(nullptr, system);
            r = nullptr;
        }
        for (std::uint32_t h : kDatabases) system->FindResourceByHash(h)->data.store(nullptr);
        for (std::uint32_t i = 0; i < 7; ++i) system->FindResourceByHash(0x7E000000u + i)->data.store(nullptr);
        for (quon::CObjectDatabase* d : databases) quon::CObjectDatabase::Release(d, &fixture.services.Allocator());
    }

    std::vector<std::uint8_t> bytes[3];
    quon::CObjectDatabase* databases[3] = {};
    int payload = 0;
};

TEST_F(ModelSetupAdditional, AdditionalModelsComeFromTheLastEntriesOfTheResourceList) {
    Named(displayset, kDisplayset);
    CObjectRecord* record = Create(WithDisplayset()
                                       .F32("WorldPosition", {4, 5, 6})
                                       .U32("ShadowCastFlag", {3})
                                       .U32("MaterialReplacementNameHash", {1, 2, 3, 4})
                                       .U32("AdditionalModelObjectDatabaseResourceHashArray",
                                            {kDatabases[0], kDatabases[1], kDatabases[2]})
                                       .U32("AdditionalModelObjectDatabaseEntryHashArray", {kEntries[0], kEntries[1], kEntries[2]}));
    ASSERT_NE(record, nullptr);
    // Seven further resources in front: the model's own three are now at positions 7, 8, 9.
    quon::CResourceHeader* others[7];
    for (std::uint32_t i = 0; i < 7; ++i) {
        others[i] = system->FindResourceByHash(0x7E000000u + i);
        quon::AddResourceRef(others[i], system);
    }
    ASSERT_TRUE(quon::BuildRecordResourceList(record, system, others, 7));
    ASSERT_EQ(quon::GetRecordResourceCount(record), 10u);
    EXPECT_TRUE(record->ProceedSetup(nullptr, system));
    CModelPlaceable* m = Model(record);
    EXPECT_EQ(m->additionalModelEntryHashes, nullptr) << "freed after use";
    for (std::uint32_t i = 0; i < 3; ++i) {
        CObjectRecord* additional = m->additionalModels[i];
        ASSERT_NE(additional, nullptr) << i;
        CModelPlaceable* a = Model(additional);
        ASSERT_NE(a, nullptr);
        // Made from the database at list position 9 - i.
        quon::CResourceHeader* source = quon::GetRecordResourceAt(record, 9 - i);
        std::uint32_t d = 0;
        while (d < 3 && system->FindResourceByHash(kDatabases[d]) != source) ++d;
        ASSERT_LT(d, 3u);
        EXPECT_EQ(a->names.displayset, 0x200 + d);
        EXPECT_EQ(a->shadowCastFlag, 3u);
        EXPECT_EQ(a->materialReplacementPairCount, 2u);
        EXPECT_EQ(a->worldPosition[1], 5.0f) << "placed at the model";
        EXPECT_TRUE(additional->IsReady());
    }
    Release(record);
    EXPECT_EQ(system->FindResourceByHash(kDatabases[0])->GetRefCount(), 0u);
    EXPECT_EQ(system->FindResourceByHash(0x7E000000u)->GetRefCount(), 0u);
}

TEST_F(ModelSetupAdditional, MoreAdditionalModelsThanListEntriesMakesOnlyWhatTheListHas) {
    Named(displayset, kDisplayset);
    CObjectRecord* record = Create(WithDisplayset()
                                       .U32("AdditionalModelObjectDatabaseResourceHashArray", {kDatabases[0], 0, 0x12345})
                                       .U32("AdditionalModelObjectDatabaseEntryHashArray", {kEntries[0], kEntries[1], kEntries[2]}));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(quon::GetRecordResourceCount(record), 1u);
    EXPECT_TRUE(record->ProceedSetup(nullptr, system));
    CModelPlaceable* m = Model(record);
    EXPECT_NE(m->additionalModels[0], nullptr);
    EXPECT_EQ(m->additionalModels[1], nullptr);
    EXPECT_EQ(m->additionalModels[2], nullptr);
}

} // namespace model_setup_test

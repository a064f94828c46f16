// The model's object lists and property queue: slot growth by sixteens, occupied slots and
// duplicates refused without a reference, attachment by kind and lookups by kind and index,
// retired objects kept until the finish step with their effects lingering, and the 33rd
// queued property refused; releases by kind and removal notices that shrink the lists, the
// point lists, and the model's own slots (generators, the display proxy).

#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/scene/display/model_displayset.h"
#include "engine/scene/model_placeable/object/placeable/model_attached_lists.h"
#include "engine/scene/model_placeable/object/placeable/model_attachments.h"
#include "engine/scene/model_placeable/object/placeable/model_generator.h"
#include "engine/scene/model_placeable/object/placeable/model_pose.h"
#include "engine/scene/model_placeable/object/records/object_list.h"
#include "engine/scene/setting/type_kind_tests.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"

#include <gtest/gtest.h>

namespace model_attachments_test {

using model_placeable_fixture::ModelFixture;
using model_placeable_fixture::Values;
using quon::CObjectRecord;
using quon::ObjectList;
using namespace quon::impl_jxgl;

// The kinds outlive the fixture's system.
struct AttachmentKinds {
    model_placeable_fixture::BareModelDisplaysetType bareModel;
    test::TestType light{"Point", quon::kPointLightTypeHash, {quon::kPlaceableTypeHash}};
    test::TestType effectKind{"WorldPQ", quon::kEffectWorldPQTypeHash, {quon::kPlaceableTypeHash}};
    test::TestType handleKind{"ActiveHandles", quon::kActiveHandlesTypeHash, {quon::kObjectTypeHash}};
};

class ModelAttachments : public testing::Test, protected AttachmentKinds, public ModelFixture {
protected:
    CModelPlaceable* Make() {
        Named(displayset, 0x100);
        return Model(Create(Values().U32("DisplaysetObjectNameHash", {0x100})));
    }
};

TEST_F(ModelAttachments, ListsGrowBySixteensAndRefuseTakenSlotsAndDuplicates) {
    CObjectRecord* r = Named(fixture.thing, 1);
    CObjectRecord* s = Named(fixture.thing, 2);
    ObjectList* list = ObjectList::Create(&fixture.services.Allocator());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->InsertAt(20, r));
    EXPECT_EQ(list->capacity, 32u);
    EXPECT_EQ(list->GetCount(), 21u);
    EXPECT_FALSE(list->InsertAt(20, s)) << "occupied";
    EXPECT_EQ(list->GetAt(20), r);
    EXPECT_FALSE(list->AddUnique(r));
    EXPECT_EQ(r->GetUserCount(), 2u) << "no reference for a duplicate";
    ASSERT_TRUE(list->AddFirstFree(s));
    EXPECT_EQ(list->IndexOf(s), 0);
    EXPECT_EQ(list->IndexOf(nullptr), 19) << "the highest empty slot below the count";
    ObjectList::Destroy(list, nullptr, system);
    EXPECT_EQ(r->GetUserCount(), 1u);
    EXPECT_EQ(s->GetUserCount(), 1u);
}

TEST_F(ModelAttachments, ObjectsAttachByKindAndAreFoundByKind) {
    CModelPlaceable* m = Make();
    CObjectRecord* lamp = Named(light, 0x10);
    CObjectRecord* fx = Named(effectKind, 0x11);
    CObjectRecord* handle = Named(handleKind, 0x12);
    CObjectRecord* other = Named(fixture.thing, 0x13);
    EXPECT_TRUE(AttachObject(m, system, lamp, 0));
    EXPECT_TRUE(AttachObject(m, system, fx, 2));
    EXPECT_FALSE(AttachObject(m, system, fx, -1)) << "negative key";
    EXPECT_TRUE(AttachObject(m, system, handle, 0));
    EXPECT_FALSE(AttachObject(m, system, other, 0));
    EXPECT_TRUE(AttachObjectToNamedList(m, system, lamp, 3));
    EXPECT_FALSE(AttachObjectToNamedList(m, system, other, 3));
    EXPECT_EQ(GetAttachment(m, system, 2, quon::kEffectWorldPQTypeHash), fx);
    EXPECT_EQ(GetAttachment(m, system, 0, quon::kPointWindTypeHash), lamp) << "one list for the placeable kinds";
    EXPECT_EQ(GetAttachment(m, system, 0, quon::kActiveHandlesTypeHash), handle);
    EXPECT_EQ(GetAttachment(m, system, 0, 0x1234), nullptr);
    EXPECT_EQ(GetIndexedAttachment(m, 3, quon::kSpotLightTypeHash), lamp);
    EXPECT_EQ(GetIndexedAttachment(m, 2, quon::kSpotLightTypeHash), nullptr);
    EXPECT_EQ(lamp->GetUserCount(), 3u);
    Release(created.back());
    EXPECT_EQ(lamp->GetUserCount(), 1u) << "the destroy gave the lists back";
    EXPECT_EQ(handle->GetUserCount(), 1u);
}

TEST_F(ModelAttachments, RetiredObjectsWaitForTheFinishStepAndEffectsLinger) {
    CModelPlaceable* m = Make();
    CObjectRecord* lamp = Named(light, 0x10);
    CObjectRecord* fx = Named(effectKind, 0x11);
    ASSERT_TRUE(AttachObject(m, system, lamp, 0));
    ASSERT_TRUE(AttachObject(m, system, fx, 1));
    RetireAttachedObjects(m, nullptr, system, false);
    EXPECT_EQ(m->attachedObjects->GetAt(0), lamp) << "kept until the finish step";
    EXPECT_NE(m->attachedObjects->releaseRequest & ObjectList::kReleaseAtFinish, 0u);
    EXPECT_EQ(m->retiredAttachedObjects->GetCount(), 2u);
    EXPECT_EQ(m->lingeringEffects->GetAt(0), fx);
    EXPECT_EQ(m->lingeringEffects->IndexOf(lamp), -1);
    m->attachedObjects->ReleaseAll(nullptr, system);  // what the finish step does
    EXPECT_EQ(fx->GetUserCount(), 3u) << "retired and lingering";
    RetireAttachedObjects(m, nullptr, system, true);
    EXPECT_EQ(m->retiredAttachedObjects->GetCount(), 0u);
}

TEST_F(ModelAttachments, TheThirtyThirdQueuedPropertyIsRefused) {
    CModelPlaceable* m = Make();
    for (std::uint32_t i = 0; i < 32; ++i) ASSERT_TRUE(ModelEnqueueProperty(m, system, 0x500 + i, i, 0)) << i;
    EXPECT_FALSE(ModelEnqueueProperty(m, system, 0x600, 1, 0));
    EXPECT_EQ(m->propertyQueue->count, 32u);
    EXPECT_EQ(m->propertyQueue->entries[31].nameHash, 0x51Fu);
}

TEST_F(ModelAttachments, ReleasesByKindAndRemovalsShrinkTheListsPastEmptySlots) {
    CModelPlaceable* m = Make();
    CObjectRecord* lamp = Named(light, 0x10);
    CObjectRecord* fx = Named(effectKind, 0x11);
    CObjectRecord* handle = Named(handleKind, 0x12);
    ASSERT_TRUE(AttachObject(m, system, lamp, 0));
    ASSERT_TRUE(AttachObject(m, system, fx, 5));
    ASSERT_TRUE(AttachObjectToNamedList(m, system, fx, 2));
    ASSERT_TRUE(AttachObject(m, system, handle, 1));
    ReleaseAttachedObjectsByKind(m, nullptr, system, kAttachedKindEffect);
    EXPECT_EQ(fx->GetUserCount(), 1u) << "both lists gave the effect back";
    EXPECT_EQ(m->attachedObjects->GetCount(), 1u) << "shrunk past slots 1-4";
    EXPECT_EQ(m->indexedAttachments->GetCount(), 0u);
    EXPECT_EQ(m->attachedObjects->GetAt(0), lamp);

    ASSERT_TRUE(AttachObject(m, system, fx, 5));
    m->OnAttachedObjectRemovedA(nullptr, system, 0, quon::kPointLightTypeHash);
    EXPECT_EQ(lamp->GetUserCount(), 2u) << "A looks at the indexed lists only";
    OnAttachedObjectRemovedB(m, nullptr, system, 0, 0x1234);
    EXPECT_EQ(lamp->GetUserCount(), 2u) << "unknown kinds are ignored";
    OnAttachedObjectRemovedB(m, nullptr, system, 0, quon::kPointLightTypeHash);
    EXPECT_EQ(m->attachedObjects->GetCount(), 6u) << "a hole below the last entry";
    OnAttachedObjectRemovedB(m, nullptr, system, 5, quon::kEffectWorldPQTypeHash);
    EXPECT_EQ(m->attachedObjects->GetCount(), 0u) << "the last entry went: every empty slot before it too";
    OnAttachedObjectRemovedB(m, nullptr, system, 9, quon::kEffectWorldPQTypeHash);
    OnAttachedObjectRemovedB(m, nullptr, system, 1, quon::kActiveHandlesTypeHash);
    EXPECT_EQ(m->animationObjects->GetCount(), 0u);
    EXPECT_EQ(lamp->GetUserCount() + fx->GetUserCount() + handle->GetUserCount(), 3u) << "all given back";

    ASSERT_TRUE(AttachObject(m, system, lamp, 3));
    ASSERT_TRUE(AttachObjectToNamedList(m, system, fx, 0));
    ReleaseAttachedObjectsByKind(m, nullptr, system, kAttachedKindAll);
    EXPECT_EQ(lamp->GetUserCount() + fx->GetUserCount(), 2u);
}

TEST_F(ModelAttachments, SpawnedChildrenGoThroughThePlaceableSlots) {
    quon::IPlaceable* placeable = Make();
    CObjectRecord* lamp = Named(light, 0x10);
    CObjectRecord* handle = Named(handleKind, 0x12);
    EXPECT_TRUE(placeable->AttachSpawnedChild(system, lamp, 4));
    EXPECT_TRUE(placeable->AttachSpawnedChild(system, handle, 4));
    EXPECT_FALSE(placeable->AttachSpawnedChild(system, Named(fixture.thing, 0x13), 5)) << "no list for that kind";
    EXPECT_EQ(placeable->FindSpawnedChild(system, quon::kEffectWorldPQTypeHash, 4), lamp) << "one list for these kinds";
    EXPECT_EQ(placeable->FindSpawnedChild(system, quon::kActiveHandlesTypeHash, 4), handle);
    EXPECT_EQ(placeable->FindSpawnedChild(system, quon::kPointLightTypeHash, -1), nullptr);
    placeable->DetachSpawnedChild(system, quon::kSpotLightTypeHash, 4);
    EXPECT_EQ(placeable->FindSpawnedChild(system, quon::kPointLightTypeHash, 4), nullptr);
    EXPECT_EQ(lamp->GetUserCount(), 1u) << "the list's reference went back";
    placeable->DetachSpawnedChild(system, quon::kActiveHandlesTypeHash, 4);
    EXPECT_EQ(handle->GetUserCount(), 1u);
    placeable->SetPartVisible(system, 0x1234, false);  // no part tables: nothing changes
    EXPECT_EQ(static_cast<CModelPlaceable*>(placeable)->partMask[0], ~0ull);
}

TEST_F(ModelAttachments, PointListRowsAreBoundedKeyedAndGrowBySixteens) {
    jxgl::IMemoryAllocator* allocator = &fixture.services.Allocator();
    SPointLists lists;
    const quon::Quaternion identity{0, 0, 0, 1};
    for (std::int32_t row : {-1, 8, 1000}) {
        EXPECT_FALSE(SetPointListEntry(&lists, allocator, 0, 0, 1, row, false, 0, false, identity)) << row;
    }
    const quon::Quaternion quarterY{0.0f, 0.70710678f, 0.0f, 0.70710678f};  // z -> x
    ASSERT_TRUE(SetPointListEntry(&lists, allocator, 0, 0, 2, 7, true, 42, false, quarterY));
    const SPointListEntry& e = lists.rows[7].entries[0];
    EXPECT_NEAR(e.x, 2.0f, 1e-5f);
    EXPECT_NEAR(e.z, 0.0f, 1e-5f);
    EXPECT_EQ(e.flags, 1u);
    ASSERT_TRUE(SetPointListEntry(&lists, allocator, 90, 0, 1, 7, true, 42, true, identity));
    EXPECT_EQ(lists.rows[7].count, 1u) << "the keyed entry took the added value";
    EXPECT_NEAR(lists.rows[7].entries[0].y, 1.0f, 1e-5f);
    EXPECT_NEAR(lists.rows[7].entries[0].x, 2.0f, 1e-5f);
    ASSERT_TRUE(SetPointListEntry(&lists, allocator, 0, 90, 1, 7, false, 0, false, identity));
    ASSERT_TRUE(SetPointListEntry(&lists, allocator, 0, 90, 3, 7, false, 0, false, identity));
    EXPECT_EQ(lists.rows[7].count, 2u) << "an unkeyed call reuses the first unkeyed entry";
    EXPECT_NEAR(lists.rows[7].entries[1].x, 3.0f, 1e-5f);
    for (std::uint32_t k = 0; k < 20; ++k) {
        ASSERT_TRUE(SetPointListEntry(&lists, allocator, 0, 0, 1, 0, true, k, false, identity)) << k;
    }
    EXPECT_EQ(lists.rows[0].count, 20u);
    EXPECT_EQ(lists.rows[0].capacity, 32u);
    EXPECT_EQ(lists.rows[0].entries[19].key, 19u);
    ReleasePointLists(&lists, allocator);
    EXPECT_EQ(lists.rows[0].entries, nullptr);
}

struct CountingGenerator final : IModelGenerator {
    void Notify(void* argument) override { seen += *static_cast<int*>(argument); }
    int seen = 0;
};

int g_proxySettings = 0;
SDisplayProxySetting g_lastProxySetting;
void CountProxySettings(CObjectRecord*, quon::CQuonSystem*, const SDisplayProxySetting& setting) {
    ++g_proxySettings;
    g_lastProxySetting = setting;
}

TEST_F(ModelAttachments, GeneratorsHearTheModelAndProxySettingsNeedAProxy) {
    CModelPlaceable* m = Make();
    CountingGenerator a, b;
    b.node = &b;
    IModelGenerator* generators[3] = {&a, nullptr, &b};
    m->generators = generators;
    m->generatorCount = 3;
    int argument = 2;
    quon::IPlaceable* placeable = m;
    static_cast<CModelPlaceable*>(placeable)->ForEachGenerator(&argument);
    EXPECT_EQ(a.seen + b.seen, 4);
    m->generators = nullptr;
    m->generatorCount = 0;

    SDisplayProxySetting setting;
    setting.kind = SDisplayProxySetting::Kind::Scalar;
    const DisplayProxySink previous = SetDisplayProxySink(&CountProxySettings);
    EXPECT_FALSE(m->ForwardDestructionSettings(system, setting)) << "no proxy";
    CObjectRecord* proxy = Named(destruction, 0x77);
    m->destructionDisplaysetRecord = proxy;
    m->stateFlags |= kStateFlagDestructionDisplayset;
    EXPECT_TRUE(m->ForwardDestructionSettings(system, setting));
    EXPECT_EQ(g_proxySettings, 1);
    EXPECT_TRUE(ProxySetTimeRange(m, system, 1.0f, 4.0f, 5.0f, 5.5f));
    EXPECT_EQ(g_lastProxySetting.kind, SDisplayProxySetting::Kind::TimeRange);
    EXPECT_EQ(g_lastProxySetting.values[1], 3.0f) << "handed on as a length";
    EXPECT_EQ(g_lastProxySetting.values[3], 0.5f);
    EXPECT_TRUE(ProxySetElementBit(m, system, 6, true));
    EXPECT_EQ(g_lastProxySetting.element, 6u);
    m->stateFlags &= ~kStateFlagDestructionDisplayset;
    EXPECT_FALSE(ProxySetScalar(m, system, 1.0f)) << "the flag says whether there is a proxy";
    EXPECT_EQ(g_proxySettings, 3);
    m->destructionDisplaysetRecord = nullptr;
    SetDisplayProxySink(previous);
}

} // namespace model_attachments_test

namespace model_attachments_test {

// The model data's resource entry is answered only once it is loaded and only through a Model
// displayset; an attached draw's pose only when the model takes its pose by bone ids.
TEST_F(ModelAttachments, TheModelDataEntryAndAttachedDrawPoses) {
    std::vector<quon::SResourceTableRecord> records;
    for (std::uint32_t i = 0; i < 9; ++i) records.push_back({0x7E000000u + i, 0xAAAA, 3u << 24});
    ASSERT_TRUE(system->GetResourceManager().BuildTable(system, records.data(), 9));
    quon::CResourceHeader* entries[quon::kFixedResourceCount] = {};
    for (std::uint32_t i = 0; i < quon::kFixedResourceCount; ++i) entries[i] = system->FindResourceByHash(0x7E000000u + i);
    quon::CResourceHeader* modelData = entries[quon::kFixedModelData];
    ASSERT_NE(Named(bareModel, 0x101), nullptr);
    bareModel.last->resourceEntries = entries;
    CModelPlaceable* m = Model(Create(Values().U32("DisplaysetObjectNameHash", {0x101})));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetModelResourceEntry(m, system), nullptr) << "the model data is not loaded";
    quon::AddResourceRef(modelData, system);
    int loaded = 0;
    modelData->data.store(&loaded);
    EXPECT_EQ(GetModelResourceEntry(m, system), modelData);
    m->renderFlags |= kRenderFlagNotModelDisplayset;
    EXPECT_EQ(GetModelResourceEntry(m, system), nullptr);
    modelData->data.store(nullptr);
    bareModel.last->resourceEntries = nullptr;

    CModelPlaceable* drawn = Make();
    quon::ModelPose pose;
    drawn->pose = &pose;
    CModelPlaceable* draws[1] = {drawn};
    m->attachedDraws = draws;
    m->attachedDrawCount = 1;
    EXPECT_EQ(GetAttachedDrawPose(m, 0), nullptr) << "renderFlags bit 3 clear";
    m->renderFlags |= kRenderFlagPoseFromSource;
    EXPECT_EQ(GetAttachedDrawPose(m, 0), &pose);
    EXPECT_EQ(GetAttachedDrawPose(m, 1), nullptr);
    m->attachedDraws = nullptr;
    m->attachedDrawCount = 0;
    drawn->pose = nullptr;
}

} // namespace model_attachments_test

// The model's object lists and property queue: slot growth by sixteens, occupied slots and
// duplicates refused without a reference, attachment by kind and lookups by kind and index,
// retired objects kept until the finish step with their effects lingering, and the 33rd
// queued property refused.

#include "engine/scene/model_placeable/model_attachments.h"
#include "engine/scene/model_placeable/object_list.h"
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

} // namespace model_attachments_test

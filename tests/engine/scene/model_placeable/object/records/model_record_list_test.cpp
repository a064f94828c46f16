// The keyed record list of a model: sorted inserts (a new key before its equals), reads by
// index and key, the references it holds and gives back, and a refused growth.

#include "engine/scene/model_placeable/object/records/model_record_list.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"

#include <gtest/gtest.h>

namespace model_record_list_test {

using model_placeable_fixture::ModelFixture;
using quon::CModelRecordList;
using quon::CObjectRecord;

class ModelRecordList : public testing::Test, public ModelFixture {};

TEST_F(ModelRecordList, KeysStaySortedWithNewEqualKeysFirst) {
    CObjectRecord* r[4] = {Named(fixture.thing, 1), Named(fixture.thing, 2), Named(fixture.thing, 3),
                           Named(fixture.thing, 4)};
    CModelRecordList list(&fixture.services.Allocator());
    const std::int32_t keys[4] = {5, 1, 5, 3};
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(list.Insert(r[i], keys[i]));
    ASSERT_EQ(list.Count(), 4u);
    const std::int32_t sorted[4] = {1, 3, 5, 5};
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(list.GetKeyAt(i), sorted[i]);
    EXPECT_EQ(list.GetAt(2), r[2]) << "the second 5 went before the first";
    EXPECT_EQ(list.GetAt(3), r[0]);
    EXPECT_EQ(list.GetAtWithKey(0, 2), nullptr);
    EXPECT_EQ(list.GetAtWithKey(0, 1), r[1]);
    EXPECT_EQ(list.GetAt(4), nullptr);
    EXPECT_EQ(r[0]->GetRefCount(), 2u);
    EXPECT_EQ(r[0]->GetUserCount(), 1u) << "the list holds a reference, not a user";
    EXPECT_FALSE(list.Insert(nullptr, 0));
    list.Clear(nullptr, system);
    EXPECT_EQ(list.Count(), 0u);
    for (CObjectRecord* record : r) EXPECT_EQ(record->GetRefCount(), 1u);
}

TEST_F(ModelRecordList, AListWithoutMemoryRefusesAndTakesNothing) {
    CObjectRecord* r = Named(fixture.thing, 1);
    CModelRecordList list(nullptr);
    EXPECT_FALSE(list.Insert(r, 0));
    EXPECT_EQ(r->GetRefCount(), 1u);
    EXPECT_EQ(list.Count(), 0u);
}

} // namespace model_record_list_test

// The array-list container: growth by extend steps, reference counts of added and dropped
// elements (and records freed when the list held the last reference), add-once, removal,
// compaction, ranges and a walk under one lock.

#include "engine/core/task/list_container.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace list_container_test {

namespace {

using quon::CArrayListContainerObject;
using quon::CObjectRecord;

class ListContainer : public ::testing::Test {
protected:
    void SetUp() override { fixture.Register({&fixture.root, &fixture.object, &fixture.thing}); }

    CObjectRecord* NewRecord() {
        CObjectRecord* record = fixture.system->CreateObject(nullptr, &fixture.thing, nullptr, 0);
        EXPECT_NE(record, nullptr);
        return record;
    }
    // A list with `capacity` slots from the system's allocator.
    std::unique_ptr<CArrayListContainerObject> NewList(std::uint32_t capacity, std::uint32_t step) {
        jxgl::IMemoryAllocator* heap = fixture.system->GetMainAllocator();
        void* array = capacity != 0 ? heap->Allocate(capacity * sizeof(CObjectRecord*), SAllocTag{12393, 0, nullptr}) : nullptr;
        return std::make_unique<CArrayListContainerObject>(static_cast<CObjectRecord**>(array), capacity, 0, step, heap);
    }
    quon::CQuonSystem* System() { return fixture.system.get(); }

    test::QuonSystemFixture fixture;
};

TEST_F(ListContainer, AppendGrowsByWholeExtendStepsAndHoldsOneReferenceEach) {
    auto list = NewList(4, 4);
    std::vector<CObjectRecord*> records;
    for (int i = 0; i < 9; ++i) records.push_back(NewRecord());
    ASSERT_TRUE(list->AddObjects(records.data(), 4));
    EXPECT_EQ(list->Capacity(), 4u);
    ASSERT_TRUE(list->AddObjects(records.data() + 4, 5));
    EXPECT_EQ(list->Capacity(), 12u) << "5 records into a full list with step 4 grow it by 8";
    EXPECT_EQ(list->Count(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(list->AtLocked(static_cast<std::uint32_t>(i)), records[i]);
        EXPECT_EQ(records[i]->GetRefCount(), 2u) << "the list's reference";
        EXPECT_EQ(records[i]->GetUserCount(), 1u) << "a list takes no user";
    }
    EXPECT_EQ(list->AtLocked(9), nullptr);

    CObjectRecord* none = nullptr;
    ASSERT_TRUE(list->AddObject(none));
    EXPECT_EQ(list->Count(), 10u) << "a null record is stored as none";

    list->Clear(nullptr, System());
    EXPECT_EQ(list->Count(), 0u);
    for (CObjectRecord* record : records) {
        EXPECT_EQ(record->GetRefCount(), 1u);
        record->Release(nullptr, System());
    }
}

TEST_F(ListContainer, DroppingTheLastReferenceFreesTheRecordButNeverDestroysTheInstance) {
    auto list = NewList(2, 2);
    CObjectRecord* record = NewRecord();
    ASSERT_TRUE(list->AddObject(record));
    EXPECT_EQ(fixture.thing.destroys.load(), 0);
    record->Release(nullptr, System());  // creator's hold: users 0, instance destroyed; the list keeps the record
    EXPECT_EQ(fixture.thing.destroys.load(), 1);
    EXPECT_EQ(record->GetRefCount(), 1u);
    const std::uint64_t used = fixture.system->GetMainAllocator()->GetUsedSize();
    ASSERT_TRUE(list->RemoveAt(nullptr, System(), 0));
    EXPECT_LT(fixture.system->GetMainAllocator()->GetUsedSize(), used) << "the record went back";
    EXPECT_EQ(fixture.thing.destroys.load(), 1);
}

TEST_F(ListContainer, AddOnceKeepsOneReferenceAndReusesDeadSlots) {
    auto list = NewList(2, 2);
    CObjectRecord* a = NewRecord();
    CObjectRecord* b = NewRecord();
    CObjectRecord* c = NewRecord();
    ASSERT_TRUE(list->AddObjectOnce(nullptr, System(), a));
    ASSERT_TRUE(list->AddObjectOnce(nullptr, System(), a));
    EXPECT_EQ(list->Count(), 1u);
    EXPECT_EQ(a->GetRefCount(), 2u) << "no second reference";

    ASSERT_TRUE(list->AddObjectOnce(nullptr, System(), b));
    b->AddRef();                          // keep b's record around to watch its count
    b->Release(nullptr, System());
    b->Release(nullptr, System());        // users 0: b lost its instance, the list still refers to it
    ASSERT_EQ(b->instance, nullptr);
    const std::uint32_t bRefs = b->GetRefCount();
    ASSERT_TRUE(list->AddObjectOnce(nullptr, System(), c));
    EXPECT_EQ(list->Count(), 2u) << "c took b's slot in place";
    EXPECT_EQ(list->AtLocked(1), c);
    EXPECT_EQ(b->GetRefCount(), bRefs - 1) << "b's element was dropped";
    EXPECT_EQ(list->Capacity(), 2u);

    EXPECT_FALSE(list->AddObjectOnce(nullptr, System(), nullptr));
    list->Clear(nullptr, System());
    a->Release(nullptr, System());
    c->Release(nullptr, System());
    ReleasePackedObjectRef(b, nullptr, System());
}

TEST_F(ListContainer, RemovalCompactionAndRanges) {
    auto list = NewList(8, 4);
    std::vector<CObjectRecord*> r;
    for (int i = 0; i < 5; ++i) r.push_back(NewRecord());
    CObjectRecord* input[] = {r[0], r[1], r[2], r[1], r[3], nullptr, r[4]};
    ASSERT_TRUE(list->AddObjects(input, 7));
    EXPECT_EQ(r[1]->GetRefCount(), 3u);

    EXPECT_TRUE(list->RemoveObject(nullptr, System(), r[1]));
    EXPECT_EQ(list->Count(), 6u);
    EXPECT_EQ(list->AtLocked(1), r[2]) << "the first occurrence went, the rest moved down";
    EXPECT_EQ(list->AtLocked(2), r[1]);
    EXPECT_EQ(r[1]->GetRefCount(), 2u);
    EXPECT_FALSE(list->RemoveObject(nullptr, System(), nullptr)) << "none slots are not removed by record";

    EXPECT_TRUE(list->ReleaseAt(nullptr, System(), 0));
    EXPECT_EQ(list->Count(), 6u) << "ReleaseAt keeps the count";
    EXPECT_EQ(list->AtLocked(0), nullptr);
    EXPECT_FALSE(list->ReleaseAt(nullptr, System(), 0)) << "already empty";
    EXPECT_FALSE(list->RemoveAt(nullptr, System(), 6));

    r[3]->AddRef();
    r[3]->Release(nullptr, System());
    r[3]->Release(nullptr, System());  // r[3] loses its instance; the list keeps a reference
    list->Compact(nullptr, System());
    // Left: r[2], r[1], r[4] (none, r[3] without instance and the none slot removed).
    ASSERT_EQ(list->Count(), 3u);
    EXPECT_EQ(list->AtLocked(0), r[2]);
    EXPECT_EQ(list->AtLocked(1), r[1]);
    EXPECT_EQ(list->AtLocked(2), r[4]);
    EXPECT_EQ(list->AtLocked(3), nullptr) << "vacated slots are cleared";

    quon::SObjectRange range;
    list->GetRange(&range, 1, 10, true);
    EXPECT_EQ(range.countAndFlags, 2u | quon::kObjectRangeMarker | quon::kObjectRangeAsReference);
    EXPECT_EQ(range.elements[0], r[1]);
    list->GetRange(&range, 7, 2, false);
    EXPECT_EQ(range.elements, nullptr) << "first past the count";
    EXPECT_EQ(range.countAndFlags, quon::kObjectRangeMarker);

    std::uint32_t n = list->LockAndCount();
    std::vector<CObjectRecord*> walked;
    for (std::uint32_t i = 0; i < n; ++i) walked.push_back(list->At(i));
    EXPECT_EQ(list->At(n), nullptr);
    list->Unlock();
    EXPECT_EQ(walked, (std::vector<CObjectRecord*>{r[2], r[1], r[4]}));

    list->Clear(nullptr, System());
    for (int i : {1, 2, 4}) r[i]->Release(nullptr, System());
    r[0]->Release(nullptr, System());
    ReleasePackedObjectRef(r[3], nullptr, System());
}

TEST_F(ListContainer, ZeroCapacityListGrowsOnFirstAdd) {
    auto list = NewList(0, 3);
    CObjectRecord* record = NewRecord();
    ASSERT_TRUE(list->AddObject(record));
    EXPECT_EQ(list->Capacity(), 3u);
    list->Clear(nullptr, System());
    record->Release(nullptr, System());
}

class ListContainerConcurrency : public ListContainer {};

TEST_F(ListContainerConcurrency, AddsAndRemovesFromSeveralThreadsKeepCountsRight) {
    auto list = NewList(4, 4);
    std::vector<CObjectRecord*> records;
    for (int i = 0; i < 8; ++i) records.push_back(NewRecord());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                CObjectRecord* record = records[(t * 2 + i) % 8];
                list->AddObject(record);
                list->RemoveObject(nullptr, System(), record);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(list->Count(), 0u);
    for (CObjectRecord* record : records) {
        EXPECT_EQ(record->GetRefCount(), 1u);
        record->Release(nullptr, System());
    }
}

} // namespace

}  // namespace list_container_test

// Tests of the act-data manager: creation by kind from the pools, handles that go stale at
// a release (also when the index is reused at once) and serials that wrap after 255, the
// release request's once-only queueing, compact lists, the rings, the flush with its handle
// destinations and postponed item requests, and the item reclaim.

#include "game/act/act_data_mgr.h"

#include "tests/app/app_heaps_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace act_data_mgr_test {

class ActDataMgrTest : public test::AppHeapsFixture {
protected:
    ActDataMgrTest() : test::AppHeapsFixture(std::size_t{16} << 20) {
        manager = CActDataMgr::Create();
        manager->CreatePoolsAndJobs();
    }
    ~ActDataMgrTest() override {
        manager->DestroyPoolsAndJobs();
        CActDataMgr::Destroy();
    }
    CActDataBase* Spawn(int32_t kind, int32_t index) {
        SActSpawnInfo info;
        info.kind = kind;
        info.actIndex = index;
        return manager->CreateFromSpawnInfo(info);
    }
    CActDataMgr* manager = nullptr;
};

TEST_F(ActDataMgrTest, KindsWithoutCompositionTakeNothingAndRegisterNothing) {
    for (int32_t kind : {10, 11, 15, 16, 46, -1, 67}) {
        SCOPED_TRACE(kind);
        void* head = manager->GetKindPool(kind).freeHead;
        EXPECT_EQ(manager->CreateCharacter(kind, 5, 0), nullptr);
        EXPECT_EQ(manager->GetKindPool(kind).freeHead, head) << "the block stays in the pool";
        EXPECT_EQ(manager->GetActByIndex(5), nullptr);
        EXPECT_EQ(manager->GetAllCount(), 0u);
    }
    EXPECT_EQ(manager->CreateCharacter(5, -1, 0), nullptr);
    EXPECT_EQ(manager->CreateCharacter(5, kActIndexCount, 0), nullptr);
    EXPECT_EQ(manager->GetActByIndex(-1), nullptr);
    EXPECT_EQ(manager->GetActByIndex(2544), nullptr);
}

TEST_F(ActDataMgrTest, EveryComposedKindIsCreatedStartedAndReleasedIntoItsPool) {
    int32_t index = 0;
    for (int32_t kind = 0; kind < kActKindCount; ++kind) {
        if (GetActKindInfo(kind).construct == nullptr) continue;
        SCOPED_TRACE(kind);
        int32_t actIndex = kind <= 22 ? index++ : (kind == 23 ? 200 : manager->TakeDynamicIndex(kind));
        if (kind >= 24 && kind <= 33) actIndex = manager->TakeGroupIndex(GetActKindGroup(kind));
        ASSERT_GE(actIndex, 0);
        CActDataBase* character = Spawn(kind, actIndex);
        ASSERT_NE(character, nullptr);
        EXPECT_TRUE(character->IsActive());
        EXPECT_EQ(character->GetStatus()->GetKind(), kind);
        EXPECT_EQ(character->GetStatus()->m_category, GetActKindCategory(kind));
        const ActHandle handle = manager->MakeHandle(actIndex);
        EXPECT_TRUE(manager->IsActAlive(&handle));
        EXPECT_EQ(manager->GetActByHandle(handle), character);
    }
    const uint32_t created = manager->GetAllCount();
    EXPECT_EQ(created, 62u);
    // Release them all: every index goes back to its ring, every block to its pool.
    std::vector<CActDataBase*> all(manager->GetAllList(), manager->GetAllList() + created);
    for (CActDataBase* character : all) manager->RequestRelease(character);
    manager->ProcessReleaseList();
    EXPECT_EQ(manager->GetAllCount(), 0u);
    EXPECT_EQ(manager->GetRing(1)->count, 30u) << "horse 200 never enters the ring";
    EXPECT_EQ(manager->GetRing(5)->count, 1600u);
    EXPECT_EQ(manager->GetRing(7)->count, 32u);
}

TEST_F(ActDataMgrTest, AHandleGoesStaleAtReleaseEvenWhenTheIndexIsReusedAtOnce) {
    CActDataBase* first = Spawn(5, 42);
    ASSERT_NE(first, nullptr);
    const ActHandle old = manager->MakeHandle(42);
    manager->RequestRelease(first);
    EXPECT_FALSE(manager->IsActAlive(&old)) << "queued for release: stale at once";
    EXPECT_EQ(manager->GetActByIndex(42), first) << "it keeps its entry until the list is processed";
    manager->ProcessReleaseList();
    CActDataBase* second = Spawn(5, 42);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(manager->IsActAlive(&old));
    EXPECT_EQ(manager->GetActByHandle(old), nullptr);
    const ActHandle fresh = manager->MakeHandle(42);
    EXPECT_TRUE(manager->IsActAlive(&fresh));
    EXPECT_NE(fresh, old);
    const ActHandle none = kActHandleNone;
    EXPECT_FALSE(manager->IsActAlive(&none));
    const ActHandle outOfRange = 2544;
    EXPECT_FALSE(manager->IsActAlive(&outOfRange));
    EXPECT_FALSE(manager->IsActAlive(nullptr));
}

TEST_F(ActDataMgrTest, SerialsWrapAfter255ReleasesAndNeverMakeTheNoneHandle) {
    const uint8_t start = manager->GetSerial(7);
    for (int i = 0; i < 255; ++i) {
        CActDataBase* character = Spawn(8, 7);
        ASSERT_NE(character, nullptr);
        EXPECT_NE(manager->MakeHandle(7), kActHandleNone);
        EXPECT_LT(manager->GetSerial(7), 255);
        manager->ReleaseCharacter(character);
    }
    EXPECT_EQ(manager->GetSerial(7), start);
}

TEST_F(ActDataMgrTest, AReleaseRequestQueuesOnceEvenFromManyThreads) {
    CActDataBase* character = Spawn(5, 1);
    ASSERT_NE(character, nullptr);
    void* head = manager->GetKindPool(5).freeHead;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) manager->RequestRelease(character);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(character->GetStatus()->GetFlags() & kActReleaseMask, kActReleaseMask);
    manager->ProcessReleaseList();
    EXPECT_EQ(manager->GetKindPool(5).freeHead, static_cast<void*>(character)) << "the block is back once";
    void* link = nullptr;
    std::memcpy(&link, static_cast<void*>(character), sizeof link);
    EXPECT_EQ(link, head) << "pushed once: its link is the old head, not itself";
}

TEST_F(ActDataMgrTest, ReleasingTheFirstOfACategoryKeepsTheOthersInOrder) {
    CActDataBase* a = Spawn(5, 0);
    CActDataBase* b = Spawn(6, 1);
    CActDataBase* c = Spawn(8, 2);
    manager->ReleaseCharacter(a);
    CActDataBase* const* list = manager->GetCategoryList(0);
    EXPECT_EQ(list[0], b);
    EXPECT_EQ(list[1], c);
    EXPECT_EQ(list[2], nullptr);
    EXPECT_EQ(manager->GetAllList()[0], b);
    manager->RemoveFromLists(0, a);  // not listed: nothing changes
    EXPECT_EQ(list[0], b);
    EXPECT_EQ(list[1], c);
    EXPECT_EQ(Spawn(5, 2), nullptr) << "an index in use is not overwritten";
    EXPECT_EQ(manager->GetActByIndex(2), c);
}

TEST_F(ActDataMgrTest, HorsesAtTheReservedIndicesLeaveTheRingAlone) {
    CActDataBase* horse = Spawn(23, 200);
    ASSERT_NE(horse, nullptr);
    const uint32_t before = manager->GetRing(1)->count;
    manager->ReleaseCharacter(horse);
    EXPECT_EQ(manager->GetRing(1)->count, before);
    const int32_t index = manager->TakeGroupIndex(1);
    EXPECT_EQ(index, 202);
    manager->ReleaseCharacter(Spawn(23, index));
    EXPECT_EQ(manager->GetRing(1)->count, before);
}

TEST_F(ActDataMgrTest, AFlushWritesTheHandleOfTheIndexUsedOrNone) {
    ActHandle item = 0;
    ActHandle failed = 0;
    ActHandle unit = 0;
    SActCreateInfo request;
    request.kind = 65;
    request.actIndex = -1;  // an index from the item ring
    request.itemNumber = 12;
    request.handleDestination = &item;
    manager->QueueCreate(request);
    request = SActCreateInfo{};
    request.kind = 10;  // no composition
    request.actIndex = 3;
    request.handleDestination = &failed;
    manager->QueueCreate(request);
    request = SActCreateInfo{};
    request.kind = 5;
    request.actIndex = 4;
    request.handleDestination = &unit;
    manager->QueueCreate(request);
    manager->FlushCreation();
    EXPECT_EQ(manager->GetCreateCount(), 0u);
    ASSERT_TRUE(manager->IsActAlive(&item));
    EXPECT_EQ(item & 0xFFFFFFu, 2512u) << "the index the item really got";
    EXPECT_EQ(static_cast<CActModuleStatusItem*>(manager->GetActByHandle(item)->GetStatus())->itemNumber, 12);
    EXPECT_EQ(failed, kActHandleNone);
    EXPECT_TRUE(manager->IsActAlive(&unit));
}

TEST_F(ActDataMgrTest, DeferredItemRequestsReclaimTheLowestScoredItems) {
    // Fill the item ring: 32 items with different ages; three of them short-lived.
    manager->itemHooks.isShortLife = [](int32_t row) { return row >= 100; };
    static std::vector<int32_t> s_used;
    s_used.clear();
    manager->itemHooks.useItem = [](int32_t itemNumber, int32_t) { s_used.push_back(itemNumber); };
    for (int32_t i = 0; i < 32; ++i) {
        SActCreateInfo info;
        info.kind = 65;
        info.itemNumber = i == 5 || i == 9 ? 100 + i : i;
        ASSERT_NE(manager->CreateFromCreateInfo(info), nullptr) << i;
    }
    EXPECT_EQ(manager->TakeDynamicIndex(65), -1) << "the ring is empty";
    // Items 2512+5 and 2512+9 are short-lived (score max(0, 1800 - age)); the others score
    // max(0, 3600 - age) + 3600.
    for (int32_t i = 0; i < 32; ++i) {
        auto* action = static_cast<CActModuleActionItem*>(manager->GetActByIndex(2512 + i)->GetAction());
        action->elapsedFrames = static_cast<float>(i * 10);
    }
    static_cast<CActModuleActionItem*>(manager->GetActByIndex(2512 + 31)->GetAction())->elapsedFrames = 3600.0f;
    static_cast<CActModuleActionItem*>(manager->GetActByIndex(2512 + 9)->GetAction())->ItemFlags() |= 1u;

    ActHandle handles[3] = {};
    for (ActHandle& handle : handles) {
        SActCreateInfo info;
        info.kind = 65;
        info.handleDestination = &handle;
        manager->QueueCreate(info);
        ASSERT_TRUE(manager->DeferItemRequest());
    }
    manager->FlushCreation();
    // Lowest scores: 2512+9 (1800 - 90), 2512+5 (1800 - 50), then 2512+31 (0 + 3600).
    EXPECT_EQ(s_used, (std::vector<int32_t>{105, 31})) << "item 9 was used already";
    EXPECT_EQ(manager->GetDeferredItems(), 0u);
    for (const ActHandle& handle : handles) EXPECT_TRUE(manager->IsActAlive(&handle));
    std::vector<uint32_t> indices;
    for (const ActHandle& handle : handles) indices.push_back(handle & 0xFFFFFFu);
    EXPECT_EQ(indices, (std::vector<uint32_t>{2512 + 9, 2512 + 5, 2512 + 31}));
}

TEST_F(ActDataMgrTest, FullQueuesDropRequestsAndDeferralStopsAt32) {
    SActSpawnInfo spawn;
    spawn.kind = 5;
    spawn.actIndex = 0;
    for (uint32_t i = 0; i < CActDataMgr::kSpawnCapacity + 5; ++i) manager->QueueSpawn(spawn);
    EXPECT_EQ(manager->GetSpawnCount(), CActDataMgr::kSpawnCapacity);
    for (uint32_t i = 0; i < CActDataMgr::kMaxDeferredItems; ++i) EXPECT_TRUE(manager->DeferItemRequest());
    EXPECT_FALSE(manager->DeferItemRequest());
    manager->FlushCreation();
    EXPECT_EQ(manager->GetSpawnCount(), 0u);
    EXPECT_EQ(manager->GetAllCount(), 1u) << "one character at index 0; the other spawns find it taken";
}

} // namespace act_data_mgr_test

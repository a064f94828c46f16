// Tests of the act queries (defaults for invalid and missing characters, stale handles that
// reach nobody) and of the shared act-layer routines.

#include "game/act/act_queries.h"
#include "game/act/act_shared_routines.h"

#include "tests/app/app_heaps_fixture.h"

#include <gtest/gtest.h>

namespace act_queries_test {

class ActQueriesTest : public test::AppHeapsFixture {
protected:
    ActQueriesTest() : test::AppHeapsFixture(std::size_t{16} << 20) {
        CActDataMgr::Create()->CreatePoolsAndJobs();
    }
    ~ActQueriesTest() override {
        SetLocalPlayerActIndex(0, -1);
        SetLocalPlayerActIndex(1, -1);
        GetActDataMgr()->DestroyPoolsAndJobs();
        CActDataMgr::Destroy();
    }
    CActDataBase* Spawn(int32_t kind, int32_t index, SActVec4 position) {
        SActSpawnInfo info;
        info.kind = kind;
        info.actIndex = index;
        info.position = position;
        info.rotation.y = 0.5f;
        return GetActDataMgr()->CreateFromSpawnInfo(info);
    }
};

TEST_F(ActQueriesTest, InvalidIndicesAndPlayersAnswerTheDefaults) {
    Spawn(5, 0, SActVec4{1, 2, 3, 1});
    for (int32_t index : {-1, -200, 2544, 7}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(IsActPresent(index));
        EXPECT_EQ(GetAct(index), nullptr);
        EXPECT_FALSE(IsActShown(index));
        EXPECT_EQ(GetActRootPoint(index).w, 1.0f);
        EXPECT_EQ(GetActRootPoint(index).x, 0.0f);
        EXPECT_EQ(GetActDirection(index), 0.0f);
        EXPECT_EQ(GetActWeaponId(index), -1);
        EXPECT_FALSE(IsGalleryAct(index));
    }
    SetLocalPlayerActIndex(0, 0);
    EXPECT_EQ(GetLocalPlayerPosition(0).x, 1.0f);
    EXPECT_EQ(GetLocalPlayerDirection(0), 0.5f);
    EXPECT_EQ(GetLocalPlayerPosition(2).x, 0.0f) << "player 2 does not exist";
    EXPECT_EQ(GetLocalPlayerPosition(2).w, 1.0f);
    EXPECT_EQ(GetLocalPlayerPosition(1).x, 0.0f) << "no character for player 1";
    MarkPlayerStatus(0, true);
    EXPECT_TRUE(GetAct(0)->GetStatus()->TestStatusFlags(1ull << 54));
    EXPECT_EQ(GetSourceActIndex(nullptr), -1);
    EXPECT_EQ(GetSourceActIndex(GetAct(0)), 0);
    EXPECT_FALSE(IsSameAct(GetAct(0), nullptr));
    EXPECT_TRUE(IsSameAct(GetAct(0), GetAct(0)));
}

TEST_F(ActQueriesTest, AStaleHandleReachesNobodyWhoReusedItsIndex) {
    CActDataMgr* manager = GetActDataMgr();
    CActDataBase* first = Spawn(5, 9, SActVec4{10, 0, 10, 1});
    SActReference reference{manager->MakeHandle(9), first};
    EXPECT_TRUE(IsActHandleAlive(reference));
    EXPECT_EQ(GetPlayerLockPoint(reference).x, 10.0f);
    manager->ReleaseCharacter(first);
    CActDataBase* second = Spawn(5, 9, SActVec4{50, 0, 50, 1});
    EXPECT_FALSE(IsActHandleAlive(reference));
    EXPECT_TRUE(IsActPresent(9));
    EXPECT_EQ(GetPlayerLockPoint(reference).x, 0.0f) << "not the new character's point";
    RemoveActByHandle(&reference.handle);
    EXPECT_FALSE(second->GetStatus()->TestStatusFlags(kActFlagReleased)) << "the new character is not removed";
    SActReference unset;
    EXPECT_FALSE(IsActHandleAlive(unset));
    const ActHandle live = manager->MakeHandle(9);
    RemoveActByHandle(&live);
    EXPECT_TRUE(second->GetStatus()->TestStatusFlags(kActFlagReleased));
    EXPECT_FALSE(IsActHandleLive(&live)) << "queued for release";
    EXPECT_TRUE(IsActPresent(9)) << "still in the table until the release list runs";
}

TEST(ActSharedRoutinesTest, SmallRoutinesAnswerTheirBands) {
    EXPECT_EQ(ClassifyAngleQuadrant(-1.5707964f), 3);
    EXPECT_EQ(ClassifyAngleQuadrant(1.5707964f), 2);
    EXPECT_EQ(ClassifyAngleQuadrant(3.1415927f), 1);
    EXPECT_EQ(ClassifyAngleQuadrant(0.0f), 0);
    EXPECT_EQ(ClampBelow50(49), 49);
    EXPECT_EQ(ClampBelow50(50), -1);
    EXPECT_EQ(ClampBelow50(-1), -1);
    EXPECT_EQ(ClampTo254(254), 254);
    EXPECT_EQ(ClampTo254(255), -1);
    const int32_t two = 2, minus = -1;
    EXPECT_TRUE(IsBelow3(&two));
    EXPECT_FALSE(IsBelow2(&two));
    EXPECT_FALSE(IsBelow3(&minus));
}

TEST(ActSharedRoutinesTest, RemovingFromAFullListLeavesTheLastPlaceFree) {
    CActDataBase* list[200];
    auto* fake = reinterpret_cast<CActDataBase*>(uintptr_t{0x1000});
    for (uintptr_t i = 0; i < 200; ++i) list[i] = reinterpret_cast<CActDataBase*>(0x1000 + 16 * i);
    EXPECT_EQ(RemoveFromActList(list, reinterpret_cast<CActDataBase*>(uintptr_t{0x9999})), 200) << "absent: full";
    EXPECT_EQ(RemoveFromActList(list, fake), 199);
    EXPECT_EQ(list[0], reinterpret_cast<CActDataBase*>(uintptr_t{0x1010}));
    EXPECT_EQ(list[199], nullptr);
    EXPECT_EQ(RemoveFromActList(list, fake), 199) << "gone: the first free place";
}

} // namespace act_queries_test

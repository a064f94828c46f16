// The battle frame with every act index in use: the act phases on the battle threads (pre-
// collision, effects, clock) beside the main thread's phases, the character jobs and the
// unit-control worker, and the tick carried across frames. Run under the thread sanitizer with the concurrency tests.

#include "game/act/act_system.h"
#include "game/act/act_time.h"
#include "game/battle/unit_ctrl_system.h"
#include "game/flow/battle_state.h"
#include "tests/app/app_heaps_fixture.h"
#include "tests/game/act/every_act_index.h"

#include <gtest/gtest.h>

namespace battle_frame_concurrency_test {

class BattleFrameConcurrencyTest : public test::AppHeapsFixture {
protected:
    BattleFrameConcurrencyTest() : test::AppHeapsFixture(std::size_t{32} << 20) {
        m_blocks.push_back(std::make_unique<test::AlignedBlock>(std::size_t{4} << 20));
        EXPECT_TRUE(GetAppHeap(7).Initialize(m_blocks.back()->Data(), std::size_t{4} << 20, 7));
        m_blocks.push_back(std::make_unique<test::AlignedBlock>(std::size_t{1} << 20));
        EXPECT_TRUE(GetAppHeap(3).Initialize(m_blocks.back()->Data(), std::size_t{1} << 20, 3));
        CActSystem::Construct();
    }
    ~BattleFrameConcurrencyTest() override { CActSystem::Destroy(); }
};

TEST_F(BattleFrameConcurrencyTest, A2544CharacterBattleFrameRunsItsStagesOnTheBattleThreads) {
    IGameState* made = CreateBattleState();
    ASSERT_NE(made, nullptr);
    auto* battle = static_cast<CGameStateBattle*>(made);
    ASSERT_TRUE(battle->Enter());
    battle->StartBattleThreads();
    ASSERT_TRUE(BeginBattleActs(m_services.Get()));
    CActDataMgr& manager = *GetActDataMgr();
    ASSERT_TRUE(test::SpawnEveryActIndex(manager));
    ASSERT_EQ(manager.GetAllCount(), static_cast<uint32_t>(kActIndexCount));

    battle->RequestPhase(kPhaseRunning);
    battle->ApplyPhaseChange();
    const uint32_t framesBefore = GetActFrameCounter();
    constexpr uint32_t kFrames = 8;
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        battle->Update(1.0f / 60.0f);
        battle->PostUpdate();  // kicks the tick, which runs beside the next frame's start
        manager.RequestRelease(manager.GetActByIndex(static_cast<int32_t>(frame)));
    }
    battle->Threads().Wait(kBattleSlotDrawIndependent);
    EXPECT_EQ(GetActFrameCounter() - framesBefore, kFrames) << "the clock phase ran once a frame on its thread";
    EXPECT_EQ(battle->InlineTicks() + battle->ThreadTicks(), kFrames + 1);
    EXPECT_EQ(battle->Threads().RunCount(kBattleSlotActPreCollision), kFrames);
    EXPECT_EQ(battle->Threads().RunCount(kBattleSlotActEffect), kFrames);
    ASSERT_NE(GetUnitCtrlSystem(), nullptr);
    EXPECT_EQ(GetUnitCtrlSystem()->groupSorts.load(), kFrames) << "the unit-control worker beside each frame";
    EXPECT_EQ(manager.GetAllCount(), static_cast<uint32_t>(kActIndexCount) - (kFrames - 1))
        << "releases apply at the next frame's begin";

    battle->Exit();
    delete battle;
    EXPECT_EQ(GetActDataMgr()->Jobs().Worker(0).thread, nullptr);
}

} // namespace battle_frame_concurrency_test

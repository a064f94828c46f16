// Tests of the act system: act time (scale, speed modifiers, the capped clock), whole frames
// over many characters on the twelve job workers, barrage slots, and the battle reset and end
// that leave no character, queued request or worker behind.

#include "game/act/act_system.h"

#include "game/act/act_time.h"
#include "engine/core/thread/named_thread.h"
#include "game/battle/battle_mode_flags.h"
#include "tests/app/app_heaps_fixture.h"
#include "tests/game/act/every_act_index.h"

#include <gtest/gtest.h>

namespace act_system_test {

TEST(ActTimeTest, TimersAdvanceByTickFramesTimesThePreviousScale) {
    ResetActTime();
    SetTickFrameCount(2);
    SetSpeedModifier(0, 30.0f, 0.5f, 1);
    int ticks = 0;
    while (GetSpeedModifier(0).startDuration > 0.0f && ticks < 100) {
        UpdateActTime(false);
        ++ticks;
    }
    EXPECT_EQ(ticks, 15) << "30 frames at 2 frames a tick";
    EXPECT_EQ(GetSpeedModifier(0).factor, 1.0f);

    SetSpeedModifier(2, 10.0f, 2.0f, 0);
    MultiplyActTimeScale(0.0f);  // paused this frame: the next one stands still
    UpdateActTime(false);
    EXPECT_EQ(ActTickFrames(), 0.0f);
    EXPECT_EQ(GetSpeedModifier(2).remaining, 10.0f);
    const float clock = GetActClock();
    AdvanceActClock();
    EXPECT_EQ(GetActClock(), clock) << "the clock stands still at scale 0";
    UpdateActTime(true);
    EXPECT_EQ(ActTickFrames(), 0.0f) << "a held battle stands still";
    UpdateActTime(false);
    EXPECT_EQ(ActTickFrames(), 2.0f);
    SetTickFrameCount(9);
    EXPECT_EQ(GetTickFrameCount(), 4u);
    SetTickFrameCount(1);
    ResetActTime();
}

TEST(ActTimeTest, TheActClockStopsAtTenHours) {
    ResetActTime();
    UpdateActTime(false);
    for (int i = 0; i < 3; ++i) MultiplyActTimeScale(1000.0f);
    UpdateActTime(false);  // previous scale 1e9
    AdvanceActClock();
    EXPECT_EQ(GetActClock(), kActClockCap);
    AdvanceActClock();
    EXPECT_EQ(GetActClock(), kActClockCap);
    ResetActTime();
}

class ActSystemTest : public test::AppHeapsFixture {
protected:
    ActSystemTest() : test::AppHeapsFixture(std::size_t{32} << 20) {
        system = CActSystem::Construct();
        EXPECT_TRUE(BeginBattleActs(m_services.Get()));
    }
    ~ActSystemTest() override {
        EndBattleActs();
        CActSystem::Destroy();
    }
    CActDataBase* Spawn(int32_t kind, int32_t index) {
        SActSpawnInfo info;
        info.kind = kind;
        info.actIndex = index;
        return system->Manager().CreateFromSpawnInfo(info);
    }
    CActSystem* system = nullptr;
};

TEST_F(ActSystemTest, AFullFrameOf2544CharactersRunsOnTheNamedWorkerThreads) {
    CActDataMgr& manager = system->Manager();
    for (uint32_t i = 0; i < CActJobQueue::kWorkers; ++i) {
        ASSERT_NE(manager.Jobs().Worker(i).thread, nullptr);
        EXPECT_STREQ(manager.Jobs().Worker(i).thread->GetName(), "Upd-Act PostCol DopeSh PreFr");
    }
    EXPECT_EQ(GetActFlags() & kActFlagRunning, kActFlagRunning);
    // Every act index in use: units, horses (two reserved), clones, summons, vehicles,
    // weapons, objects and items.
    ASSERT_TRUE(test::SpawnEveryActIndex(manager));
    EXPECT_EQ(manager.GetAllCount(), static_cast<uint32_t>(kActIndexCount));
    for (int frame = 0; frame < 3; ++frame) system->RunFrame();
    EXPECT_EQ(GetActFrameCounter(), 3u);
    for (int32_t index : {0, 199, 312, 1911, 1912, 2511}) {
        CActDataBase* character = manager.GetActByIndex(index);
        ASSERT_NE(character, nullptr) << index;
        EXPECT_EQ(character->GetStatus()->m_jobValue, 0) << "the end of frame clears the job value";
    }
    // A character released during a frame is gone after the next frame's begin.
    manager.RequestRelease(manager.GetActByIndex(7));
    system->RunFrame();
    EXPECT_EQ(manager.GetActByIndex(7), nullptr);
    EXPECT_EQ(manager.GetAllCount(), static_cast<uint32_t>(kActIndexCount) - 1);
}

TEST_F(ActSystemTest, CreationsQueuedDuringAFrameAppearAtTheFlush) {
    CActDataMgr& manager = system->Manager();
    ActHandle handle = kActHandleNone;
    SActCreateInfo info;
    info.kind = 65;
    info.handleDestination = &handle;
    manager.QueueCreate(info);
    system->RunFrame();
    EXPECT_TRUE(manager.IsActAlive(&handle));
}

TEST_F(ActSystemTest, BarragesEndInTheTickTheirDurationRunsOut) {
    system->StartBarrage(3, SActVec4{1, 0, 1, 1}, 2.5f);
    system->RunFrame();  // 1 frame: 1.5 left, ticked
    EXPECT_EQ(system->Barrage(3).ticks, 1u);
    system->RunFrame();  // 0.5 left
    system->RunFrame();  // runs out: ended, not ticked
    EXPECT_EQ(system->Barrage(3).ticks, 2u);
    EXPECT_EQ(system->Barrage(3).duration, 0.0f);
    EXPECT_EQ(system->Barrage(3).useCount, 1u);
    system->StartBarrage(4, SActVec4{}, 100.0f);
    system->ResetBarrageSlots();
    EXPECT_EQ(system->Barrage(4).useCount, 1u);
    EXPECT_EQ(system->Barrage(4).duration, 0.0f);
}

TEST_F(ActSystemTest, AResetLeavesNoCharacterAndNoQueuedRequest) {
    CActDataMgr& manager = system->Manager();
    for (int32_t i = 0; i < 10; ++i) Spawn(5, i);
    Spawn(23, 200);
    manager.RequestRelease(manager.GetActByIndex(3));
    SActCreateInfo info;
    info.kind = 5;
    info.actIndex = 50;
    manager.QueueCreate(info);
    ResetBattleActs();
    EXPECT_EQ(manager.GetAllCount(), 0u);
    EXPECT_EQ(manager.GetCreateCount(), 0u);
    for (int32_t i = 0; i < kActIndexCount; ++i) ASSERT_EQ(manager.GetActByIndex(i), nullptr);
    EXPECT_NE(GetActFlags() & kActFlagResetting, 0u);
    system->RunFrame();
    EXPECT_EQ(manager.GetActByIndex(50), nullptr) << "the queued creation was dropped";
}

TEST_F(ActSystemTest, TheEndStopsTheWorkersAndFreesThePools) {
    CActDataMgr& manager = system->Manager();
    Spawn(5, 0);
    EndBattleActs();
    EXPECT_EQ(GetActFlags(), 0u);
    for (uint32_t i = 0; i < CActJobQueue::kWorkers; ++i) EXPECT_EQ(manager.Jobs().Worker(i).thread, nullptr);
    EXPECT_EQ(manager.GetKindPool(5).memory, nullptr);
    EXPECT_EQ(manager.GetActByIndex(0), nullptr);
    EXPECT_TRUE(BeginBattleActs(m_services.Get())) << "a second battle starts afresh";
    EXPECT_NE(Spawn(5, 0), nullptr);
}

} // namespace act_system_test

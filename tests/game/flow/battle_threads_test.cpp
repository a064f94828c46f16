// Tests of the battle processing threads: twelve named threads that run their stage between a
// kick and a wait with the frame step of the kick, inline stages when no thread could be made,
// and a stop that ends all twelve.

#include "game/flow/battle_threads.h"

#include "engine/core/thread/named_thread.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace battle_threads_test {

struct SStageLog {
    std::atomic<float> lastStep{-1.0f};
    std::atomic<int> runs{0};
    std::thread::id thread;
};

void LogStage(void* context, float step) {
    auto* log = static_cast<SStageLog*>(context);
    log->thread = std::this_thread::get_id();
    log->lastStep.store(step);
    log->runs.fetch_add(1);
}

TEST(BattleThreadsTest, TwelveNamedThreadsRunTheirStagesWithTheKicksFrameStep) {
    test::ServicesInBlock services(std::size_t{4} << 20);
    SStageLog logs[kBattleSlotCount];
    CBattleThreads threads;
    for (uint32_t slot = 0; slot < kBattleSlotCount; ++slot) threads.SetBody(slot, &LogStage, &logs[slot]);
    threads.Start(services.Get());
    for (uint32_t slot = 0; slot < kBattleSlotCount; ++slot) {
        ASSERT_NE(threads.Slot(slot).thread, nullptr) << slot;
        EXPECT_STREQ(threads.Slot(slot).thread->GetName(), kBattleThreadNames[slot]);
        EXPECT_TRUE(threads.IsIdle(slot));
    }
    EXPECT_STREQ(kBattleThreadNames[kBattleSlotDrawIndependent], "jxBP_DrawIndependent");
    EXPECT_STREQ(kBattleThreadNames[kBattleSlotPhysicsFrame], "jxBP_PhysicsFrame");

    // The tick kicked at the end of a frame keeps that frame's step while the next frame
    // stores its own.
    SetBattleFrameStep(1.0f / 60.0f);
    threads.Kick(kBattleSlotDrawIndependent, GetBattleFrameStep());
    SetBattleFrameStep(1.0f / 30.0f);
    threads.Wait(kBattleSlotDrawIndependent);
    EXPECT_EQ(logs[kBattleSlotDrawIndependent].lastStep.load(), 1.0f / 60.0f);
    EXPECT_NE(logs[kBattleSlotDrawIndependent].thread, std::this_thread::get_id());

    for (int frame = 0; frame < 20; ++frame) {
        for (uint32_t slot : {1u, 8u, 4u, 5u, 3u, 6u, 9u, 7u, 10u}) threads.Kick(slot, 0.5f);
        for (uint32_t slot : {1u, 8u, 4u, 5u, 3u, 9u, 7u, 10u, 6u}) threads.Wait(slot);
    }
    EXPECT_EQ(logs[kBattleSlotActRegister].runs.load(), 20);
    EXPECT_EQ(logs[kBattleSlotUnitCtrlSystem].runs.load(), 0) << "never kicked";
    threads.StopAll();
    for (uint32_t slot = 0; slot < kBattleSlotCount; ++slot) {
        EXPECT_EQ(threads.Slot(slot).thread, nullptr) << "slot " << slot << " is stopped too";
        EXPECT_EQ(threads.Slot(slot).lock, nullptr);
    }
    threads.StopAll();  // stopping stopped slots does nothing
}

TEST(BattleThreadsTest, WithoutThreadsAKickRunsTheStageInlineAndNoWaitHangs) {
    SStageLog log;
    CBattleThreads threads;
    threads.SetBody(kBattleSlotStage, &LogStage, &log);
    threads.Start(nullptr);  // nothing can be made
    EXPECT_EQ(threads.Slot(kBattleSlotStage).thread, nullptr);
    threads.Kick(kBattleSlotStage, 0.25f);
    threads.Wait(kBattleSlotStage);
    EXPECT_EQ(log.runs.load(), 1);
    EXPECT_EQ(log.lastStep.load(), 0.25f);
    EXPECT_EQ(log.thread, std::this_thread::get_id());
    threads.Kick(kBattleSlotPhysicsFrame, 0.1f);  // a slot without body
    threads.Wait(kBattleSlotPhysicsFrame);
    EXPECT_EQ(threads.RunCount(kBattleSlotPhysicsFrame), 1u);
}

} // namespace battle_threads_test

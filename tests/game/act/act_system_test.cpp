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

#include <vector>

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

bool SlotZeroIsLocal(int32_t slot) { return slot == 0; }

// The near marks of category 0: the cap of 11, the radius, local players, the clearing bits,
// characters that keep their mark, kinds past 33 and the local two-player battle.
TEST_F(ActSystemTest, NearMarksGoToLocalPlayersAndTheNearestElevenAtMost) {
    CActDataMgr& manager = system->Manager();
    constexpr uint64_t kCandidate = 1ull << 27;
    const struct Case {
        uint64_t flags;
        float distance;  // from the view reference along x
        uint8_t markBefore;
        uint8_t markAfter;
    } kCases[] = {
        {kCandidate, 1999.0f, 0, 1},                           // near
        {kCandidate, 2000.0f, 1, 0},                           // on the radius: not near
        {kCandidate | kActFlagPlayer1, 9000.0f, 0, 1},         // local player 0, far
        {kCandidate | kActFlagPlayer2, 9000.0f, 1, 0},         // player 1 plays elsewhere
        {kCandidate | (1ull << 4), 0.0f, 1, 0},                // bit 4 clears
        {kCandidate | (1ull << 6), 0.0f, 1, 0},                // bit 6 clears
        {kCandidate | (1ull << 16), 0.0f, 1, 0},               // bit 16 clears
        {kCandidate | (1ull << 25) | (1ull << 26), 0.0f, 1, 0},  // bits 25 and 26 together clear
        {kCandidate | (1ull << 25), 0.0f, 0, 1},               // bit 25 alone does not
        {0, 0.0f, 1, 1},                                       // not a candidate: kept
        {0, 0.0f, 0, 0},
    };
    const SActVec4 view{100.0f, 0.0f, 50.0f, 1.0f};
    std::vector<CActDataBase*> characters;
    for (const Case& c : kCases) {
        CActDataBase* character = Spawn(5, static_cast<int32_t>(characters.size()));
        ASSERT_NE(character, nullptr);
        character->GetStatus()->AddStatusFlags(c.flags);
        character->GetStatus()->m_nearMark = c.markBefore;
        character->GetPosition()->SetPosition(SActVec4{view.x + c.distance, view.y, view.z, 1.0f});
        characters.push_back(character);
    }
    CActDataMgr::SNearMarkInputs inputs;
    inputs.viewReference = view;
    inputs.isLocalPlayer = &SlotZeroIsLocal;

    inputs.localTwoPlayer = true;
    manager.MarkNearCharacters(inputs);
    for (size_t i = 0; i < characters.size(); ++i) {
        EXPECT_EQ(characters[i]->GetStatus()->m_nearMark, kCases[i].markBefore) << "two players on one machine: " << i;
    }
    inputs.localTwoPlayer = false;
    manager.MarkNearCharacters(inputs);
    for (size_t i = 0; i < characters.size(); ++i) EXPECT_EQ(characters[i]->GetStatus()->m_nearMark, kCases[i].markAfter) << i;

    // Fourteen more near candidates: with the three marked above, the first eight of them make
    // eleven and the rest get 0.
    std::vector<CActDataBase*> crowd;
    for (int32_t i = 0; i < 14; ++i) {
        CActDataBase* character = Spawn(5, 100 + i);
        ASSERT_NE(character, nullptr);
        character->GetStatus()->AddStatusFlags(kCandidate);
        character->GetStatus()->m_nearMark = 1;
        character->GetPosition()->SetPosition(view);
        crowd.push_back(character);
    }
    manager.MarkNearCharacters(inputs);
    for (size_t i = 0; i < crowd.size(); ++i) EXPECT_EQ(crowd[i]->GetStatus()->m_nearMark, i < 8 ? 1 : 0) << i;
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

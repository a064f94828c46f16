// Tests of the transition functor registry and runner: the first functor of a key is kept,
// a refused functor (full map or present key) is destroyed, and the runner runs only the
// functor of the net change once.

#include "game/flow/shift_func.h"

#include "game/flow/battle_state.h"

#include "tests/app/app_heaps_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace shift_func_test {

int g_alive = 0;
std::vector<int> g_runs;

class CCountingFunc final : public IShiftFunc {
public:
    explicit CCountingFunc(int id, uint32_t* redirect = nullptr, uint32_t to = 0)
        : m_id(id), m_redirect(redirect), m_to(to) {
        ++g_alive;
    }
    ~CCountingFunc() override { --g_alive; }
    void Execute(IGameState*) override {
        g_runs.push_back(m_id);
        if (m_redirect != nullptr) *m_redirect = m_to;
    }

private:
    int m_id;
    uint32_t* m_redirect;
    uint32_t m_to;
};

class ShiftFuncTest : public test::AppHeapsFixture {};

TEST_F(ShiftFuncTest, RefusedFunctorsAreDestroyedAndTheFirstIsKept) {
    g_alive = 0;
    {
        CShiftFuncMap map;
        ASSERT_TRUE(map.Init(2));
        EXPECT_TRUE(map.Register(MakeShiftKey(1, 9), new CCountingFunc(1)));
        EXPECT_FALSE(map.Register(MakeShiftKey(1, 9), new CCountingFunc(2))) << "the key is present";
        EXPECT_TRUE(map.Register(MakeShiftKey(9, 10), new CCountingFunc(3)));
        EXPECT_FALSE(map.Register(MakeShiftKey(10, 11), new CCountingFunc(4))) << "full";
        EXPECT_EQ(g_alive, 2) << "the refused functors were destroyed";
        EXPECT_EQ(map.Count(), 2u);
        g_runs.clear();
        map.Find(MakeShiftKey(1, 9))->Execute(nullptr);
        EXPECT_EQ(g_runs, (std::vector<int>{1}));
        map.DestroyAll();
        EXPECT_EQ(g_alive, 0);
        EXPECT_EQ(map.Find(MakeShiftKey(9, 10)), nullptr);
    }
}

TEST_F(ShiftFuncTest, TheRunnerRunsTheNetChangeOnce) {
    CShiftFuncMap map;
    ASSERT_TRUE(map.Init(578));
    uint32_t previous = 1;
    uint32_t current = 1;
    bool suppressed = false;
    map.Register(MakeShiftKey(1, 9), new CCountingFunc(19, &current, 10));  // redirects to 10
    map.Register(MakeShiftKey(1, 5), new CCountingFunc(15));
    g_runs.clear();
    current = 5;
    current = 9;  // requested twice in one frame: the last value counts
    RunStepChange(map, previous, current, suppressed, nullptr);
    EXPECT_EQ(g_runs, (std::vector<int>{19}));
    EXPECT_EQ(previous, 10u) << "the step as it stands after the functor";
    RunStepChange(map, previous, current, suppressed, nullptr);
    EXPECT_EQ(g_runs.size(), 1u) << "no change, no functor";
    current = 3;
    suppressed = true;
    RunStepChange(map, previous, current, suppressed, nullptr);
    EXPECT_EQ(previous, 10u) << "suppressed for one frame";
    EXPECT_FALSE(suppressed);
    RunStepChange(map, previous, current, suppressed, nullptr);
    EXPECT_EQ(previous, 3u) << "a pair without functor changes without side effect";
}

// A state that records the background-read phases its functors start.
class CTitleLike final : public IGameState {
public:
    bool Enter() override { return true; }
    void Exit() override {}
    void Update(float) override {}
    void StartBackgroundRead(uint32_t phase) override { phases.push_back(phase); }
    uint32_t GetStateId() const override { return kGameStateTitle; }
    std::vector<uint32_t> phases;
};

TEST_F(ShiftFuncTest, TheFlowTablesFillTheirMapsAndTheTitleStartsPhase6) {
    CShiftFuncMap title;
    ASSERT_TRUE(title.Init(kTitleShiftFuncCapacity));
    RegisterTitleShiftFuncs(title);
    EXPECT_EQ(title.Count(), 14u);
    CShiftFuncMap battle;
    ASSERT_TRUE(battle.Init(CGameStateBattle::kShiftFuncCapacity));
    RegisterBattleShiftFuncs(battle);
    EXPECT_EQ(battle.Count(), 67u);
    ASSERT_NE(battle.Find(MakeShiftKey(22, 14)), nullptr) << "registered, and does nothing";
    EXPECT_EQ(battle.Find(MakeShiftKey(22, 16)), nullptr);

    CTitleLike state;
    uint32_t previous = 1;
    uint32_t current = 2;
    bool suppressed = false;
    RunStepChange(title, previous, current, suppressed, &state);
    EXPECT_EQ(state.phases, (std::vector<uint32_t>{6}));
    // From 2 to 4 and back to 2 within a frame: no functor.
    current = 4;
    current = 2;
    RunStepChange(title, previous, current, suppressed, &state);
    EXPECT_EQ(state.phases.size(), 1u);
    // The title map refuses a 61st functor (and destroys it), the battle map a 579th.
    g_alive = 0;
    for (uint32_t key = 0; title.Count() < kTitleShiftFuncCapacity; ++key) title.Register(0x10000 + key, new CCountingFunc(0));
    EXPECT_FALSE(title.Register(0x20000, new CCountingFunc(0)));
    for (uint32_t key = 0; battle.Count() < CGameStateBattle::kShiftFuncCapacity; ++key) battle.Register(0x10000 + key, new CCountingFunc(0));
    EXPECT_FALSE(battle.Register(0x20000, new CCountingFunc(0)));
    title.DestroyAll();
    battle.DestroyAll();
    EXPECT_EQ(g_alive, 0);
}

} // namespace shift_func_test

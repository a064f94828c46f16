// Tests of the transition functor registry and runner: the first functor of a key is kept,
// a refused functor (full map or present key) is destroyed, and the runner runs only the
// functor of the net change once.

#include "game/flow/shift_func.h"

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

} // namespace shift_func_test

// Tests of the game-state stack: the request cases as one table (each case posts requests,
// applies them and compares the calls the states saw and the stack left behind), the
// records that travel with requests, and the refused pushes that give back what they took.

#include "game/flow/game_state_manager.h"

#include "tests/app/app_heaps_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace game_state_manager_test {

std::vector<std::string> g_calls;
// Per kind: Enter's answer, and a hook run inside Enter.
bool g_enterAnswer[6] = {true, true, true, true, true, true};
std::function<void(uint32_t)> g_onEnter;
int g_made = 0;
int g_destroyed = 0;

std::string Name(uint32_t kind) { return std::string("k") + std::to_string(kind); }

class CTestState final : public IGameState {
public:
    explicit CTestState(uint32_t kind) : m_kind(kind) { ++g_made; }
    ~CTestState() override {
        ++g_destroyed;
        g_calls.push_back(Name(m_kind) + " destroy");
    }
    bool Enter() override {
        g_calls.push_back(Name(m_kind) + " enter");
        if (g_onEnter) g_onEnter(m_kind);
        return g_enterAnswer[m_kind];
    }
    void Exit() override { g_calls.push_back(Name(m_kind) + " exit"); }
    void Update(float) override { g_calls.push_back(Name(m_kind) + " update"); }
    void Resume() override { g_calls.push_back(Name(m_kind) + " resume"); }
    void Suspend() override { g_calls.push_back(Name(m_kind) + " suspend"); }
    uint32_t GetStateId() const override { return m_kind; }

private:
    uint32_t m_kind;
};

template <uint32_t Kind>
IGameState* Make() {
    return new CTestState(Kind);
}

class GameStateManagerTest : public test::AppHeapsFixture {
protected:
    GameStateManagerTest() {
        m_blocks.push_back(std::make_unique<test::AlignedBlock>(std::size_t{1} << 20));
        EXPECT_TRUE(GetAppHeap(7).Initialize(m_blocks.back()->Data(), std::size_t{1} << 20, 7));
        GameStateFactory[1] = &Make<1>;
        GameStateFactory[2] = &Make<2>;
        GameStateFactory[3] = &Make<3>;
        GameStateFactory[4] = &Make<4>;
        GameStateFactory[5] = &Make<5>;
        for (bool& answer : g_enterAnswer) answer = true;
        g_onEnter = nullptr;
        g_calls.clear();
        g_made = g_destroyed = 0;
    }
    ~GameStateManagerTest() override {
        CGameStateManager::Destroy();
        for (auto& factory : GameStateFactory) factory = nullptr;
        g_onEnter = nullptr;
    }
    // Creates the manager and applies its first request (push kind 1), then forgets the calls.
    CGameStateManager* Started() {
        EXPECT_TRUE(CGameStateManager::Create());
        CGameStateManager* manager = GetGameStateManager();
        manager->ApplyRequests();
        g_calls.clear();
        return manager;
    }
};

TEST_F(GameStateManagerTest, CreatePostsTheStartupStateAndDestroyPopsEverything) {
    ASSERT_TRUE(CGameStateManager::Create());
    CGameStateManager* manager = GetGameStateManager();
    EXPECT_EQ(manager->QueuedRequests(), 1u);
    manager->ApplyRequests();
    ASSERT_NE(manager->Top(), nullptr);
    EXPECT_EQ(manager->Top()->GetStateId(), 1u);
    ASSERT_TRUE(manager->RequestPush(4));
    manager->ApplyRequests();
    g_calls.clear();
    CGameStateManager::Destroy();
    EXPECT_EQ(GetGameStateManager(), nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"k4 suspend", "k4 exit", "k4 destroy", "k1 resume", "k1 suspend",
                                                 "k1 exit", "k1 destroy"}));
    EXPECT_EQ(g_made, g_destroyed);
}

struct RequestCase {
    const char* name;
    std::function<void(CGameStateManager&)> post;  // what the frame posts
    std::vector<std::string> calls;                // what ApplyRequests does
    uint32_t depth;
    uint32_t top;
};

TEST_F(GameStateManagerTest, RequestsApplyInPostingOrderAtOnePoint) {
    const std::vector<RequestCase> cases = {
        {"pop then push: the pop resumes the state below, the push suspends it again",
         [](CGameStateManager& m) {
             m.RequestPush(2);
             m.ApplyRequests();
             g_calls.clear();
             m.RequestPop();
             m.RequestPush(4);
         },
         {"k2 suspend", "k2 exit", "k2 destroy", "k1 resume", "k1 suspend", "k4 enter", "k4 resume"}, 2, 4},
        {"replace on an empty stack pushes (the pop half does nothing)",
         [](CGameStateManager& m) {
             m.RequestPop();
             m.ApplyRequests();  // the pop of the last state pushes kind 1 again in the same call
             g_calls.clear();
             m.RequestPop();
             m.RequestReplace(3);
         },
         {"k1 suspend", "k1 exit", "k1 destroy", "k3 enter", "k3 resume"}, 1, 3},
        {"the pop of the last state is followed by the start-up state",
         [](CGameStateManager& m) { m.RequestPop(); },
         {"k1 suspend", "k1 exit", "k1 destroy", "k1 enter", "k1 resume"}, 1, 1},
        {"restart pops every state, then pushes the start-up state",
         [](CGameStateManager& m) {
             m.RequestPush(4);
             m.RequestPush(5);
             m.ApplyRequests();
             g_calls.clear();
             m.RequestRestart();
         },
         {"k5 suspend", "k5 exit", "k5 destroy", "k4 resume", "k4 suspend", "k4 exit", "k4 destroy", "k1 resume",
          "k1 suspend", "k1 exit", "k1 destroy", "k1 enter", "k1 resume"},
         1, 1},
        {"kinds 0 and 6 and unknown operations change nothing",
         [](CGameStateManager& m) {
             m.RequestPush(0);
             m.RequestPush(6);
             m.Request(9, 4);
         },
         {}, 1, 1},
        {"the ninth post is refused, the first eight are applied",
         [](CGameStateManager& m) {
             for (int i = 0; i < 8; ++i) EXPECT_TRUE(m.RequestPush(5));
             EXPECT_FALSE(m.RequestPush(4));
             EXPECT_FALSE(m.RequestWithParameter(kGameStateRequestPush, 3, "12345678901234567890", 20));
         },
         {"k1 suspend", "k5 enter", "k5 resume", "k5 suspend", "k5 enter", "k5 resume", "k5 suspend", "k5 enter",
          "k5 resume", "k5 suspend", "k5 enter", "k5 resume", "k5 suspend", "k5 enter", "k5 resume", "k5 suspend",
          "k5 enter", "k5 resume", "k5 suspend", "k5 enter", "k5 resume", "k5 suspend", "k5 enter", "k5 resume"},
         9, 5},
        {"a post from Enter while the queue is applied is dropped",
         [](CGameStateManager& m) {
             m.RequestPush(4);
             g_onEnter = [&m](uint32_t) { EXPECT_TRUE(m.RequestPush(5)); };
         },
         {"k1 suspend", "k4 enter", "k4 resume"}, 2, 4},
        {"a refused Enter destroys the new state and resumes the old top",
         [](CGameStateManager& m) {
             g_enterAnswer[4] = false;
             m.RequestPush(4);
         },
         {"k1 suspend", "k4 enter", "k4 destroy", "k1 resume"}, 1, 1},
        {"a push without a factory changes nothing and suspends nobody",
         [](CGameStateManager& m) {
             GameStateFactory[2] = nullptr;
             m.RequestPush(2);
         },
         {}, 1, 1},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGameStateManager* manager = Started();
        c.post(*manager);
        manager->ApplyRequests();
        g_onEnter = nullptr;
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(manager->Depth(), c.depth);
        ASSERT_NE(manager->Top(), nullptr);
        EXPECT_EQ(manager->Top()->GetStateId(), c.top);
        EXPECT_EQ(manager->QueuedRequests(), 0u) << "the queue is empty after applying";
        CGameStateManager::Destroy();
        EXPECT_EQ(g_made, g_destroyed) << "no state leaks";
        for (bool& answer : g_enterAnswer) answer = true;
        GameStateFactory[2] = &Make<2>;
        g_made = g_destroyed = 0;
    }
}

TEST_F(GameStateManagerTest, ARecordLivesUntilItsStateIsPopped) {
    CGameStateManager* manager = Started();
    const uint32_t title = 7;
    ASSERT_TRUE(manager->RequestWithParameter(kGameStateRequestReplace, 4, &title, 4));
    const uint32_t second = 8;
    EXPECT_FALSE(manager->RequestWithParameter(kGameStateRequestReplace, 4, &second, 4)) << "the slot is taken";
    manager->ApplyRequests();
    ASSERT_NE(manager->GetParameter(4), nullptr);
    EXPECT_EQ(*static_cast<const uint32_t*>(manager->GetParameter(4)), 7u);
    EXPECT_FALSE(manager->RequestWithParameter(kGameStateRequestReplace, 4, &second, 4))
        << "refused while the title that came with a record lives";

    // Replaced by a battle: the title's record is freed before the battle's Enter runs.
    const char battle[20] = {'b', 'a', 't', 't', 'l', 'e'};
    g_onEnter = [manager](uint32_t kind) {
        if (kind != 3) return;
        EXPECT_EQ(manager->GetParameter(4), nullptr);
        ASSERT_NE(manager->GetParameter(3), nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(manager->GetParameter(3))), "battle");
    };
    ASSERT_TRUE(manager->RequestWithParameter(kGameStateRequestReplace, 3, battle, sizeof battle));
    manager->ApplyRequests();
    g_onEnter = nullptr;
    EXPECT_EQ(manager->Top()->GetStateId(), 3u);
    EXPECT_TRUE(manager->RequestWithParameter(kGameStateRequestReplace, 4, &second, 4)) << "the title's slot is free";
    manager->ApplyRequests();
    EXPECT_EQ(manager->GetParameter(3), nullptr);
    EXPECT_EQ(*static_cast<const uint32_t*>(manager->GetParameter(4)), 8u);
    manager->RequestPop();
    manager->ApplyRequests();
    EXPECT_EQ(manager->ParameterBytesInUse(), 0u) << "every record is back in the parameter heap";
}

TEST_F(GameStateManagerTest, ARefusedPushGivesBackItsRecordSoTheKindStaysUsable) {
    struct Refusal {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    const std::vector<Refusal> refusals = {
        {"no state from the factory", [] { GameStateFactory[5] = nullptr; }, [] { GameStateFactory[5] = &Make<5>; }},
        {"Enter refuses", [] { g_enterAnswer[5] = false; }, [] { g_enterAnswer[5] = true; }},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        CGameStateManager* manager = Started();
        const char movie[12] = {1, 2, 3};
        refusal.arrange();
        ASSERT_TRUE(manager->RequestWithParameter(kGameStateRequestPush, 5, movie, sizeof movie));
        manager->ApplyRequests();
        EXPECT_EQ(manager->Top()->GetStateId(), 1u);
        EXPECT_EQ(manager->GetParameter(5), nullptr);
        EXPECT_EQ(manager->ParameterBytesInUse(), 0u);
        refusal.undo();
        g_calls.clear();
        ASSERT_TRUE(manager->RequestWithParameter(kGameStateRequestPush, 5, movie, sizeof movie))
            << "the kind is not refused for good";
        manager->ApplyRequests();
        EXPECT_EQ(manager->Top()->GetStateId(), 5u);
        EXPECT_EQ(g_calls, (std::vector<std::string>{"k1 suspend", "k5 enter", "k5 resume"}));
        CGameStateManager::Destroy();
        EXPECT_EQ(g_made, g_destroyed);
        g_made = g_destroyed = 0;
    }
}

TEST_F(GameStateManagerTest, AFullStackRefusesThePushBeforeTheStateIsMade) {
    CGameStateManager* manager = Started();
    for (uint32_t round = 0; round < 4; ++round) {
        for (int i = 0; i < 8; ++i) manager->RequestPush(2);
        manager->ApplyRequests();
    }
    ASSERT_EQ(manager->Depth(), CGameStateManager::kStackCapacity);
    g_calls.clear();
    const int made = g_made;
    const char movie[12] = {};
    ASSERT_TRUE(manager->RequestWithParameter(kGameStateRequestPush, 5, movie, sizeof movie));
    manager->ApplyRequests();
    EXPECT_EQ(manager->Depth(), CGameStateManager::kStackCapacity);
    EXPECT_EQ(manager->Top()->GetStateId(), 2u);
    EXPECT_EQ(g_made, made);
    EXPECT_TRUE(g_calls.empty()) << "the top was neither suspended nor resumed";
    EXPECT_EQ(manager->GetParameter(5), nullptr);
    CGameStateManager::Destroy();
    EXPECT_EQ(g_made, g_destroyed);
}

TEST_F(GameStateManagerTest, LeavingABattleIsTheTopBattleStateAskedToLeave) {
    class CBattleLike final : public IGameState {
    public:
        bool Enter() override { return true; }
        void Exit() override {}
        void Update(float) override {}
        bool IsBattleState() const override { return true; }
        uint32_t GetStateId() const override { return 3; }
    };
    GameStateFactory[3] = [] { return static_cast<IGameState*>(new CBattleLike); };
    EXPECT_FALSE(IsLeavingBattle()) << "no manager";
    CGameStateManager* manager = Started();
    EXPECT_FALSE(IsLeavingBattle());
    manager->RequestPush(3);
    manager->ApplyRequests();
    EXPECT_FALSE(IsLeavingBattle());
    manager->Top()->SetLeaveRequested(true);
    EXPECT_TRUE(IsLeavingBattle());
}

TEST_F(GameStateManagerTest, CreateFailsCleanlyWithoutTheStateHeap) {
    GetAppHeap(7).Teardown();
    EXPECT_FALSE(CGameStateManager::Create());
    EXPECT_EQ(GetGameStateManager(), nullptr);
}

} // namespace game_state_manager_test

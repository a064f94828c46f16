// Tests of the global game systems: the recorded start order and its exact reverse at stop, a
// second start that duplicates nothing, the close counter of the game flow and the game's
// random state.

#include "app/game_systems.h"

#include "app/app_globals.h"
#include "app/app_settings.h"
#include "app/content_bundle.h"
#include "app/application.h"
#include "app/job_queue.h"
#include "app/pad_input_manager.h"
#include "app/work_thread_manager.h"
#include "engine/core/thread/named_thread.h"
#include "game/view/camera_tuning.h"
#include "platform/window/window_headless.h"
#include "tests/app/app_heaps_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace game_systems_test {

std::vector<std::string> g_steps;
void Record(const char* step) { g_steps.emplace_back(step); }

class GameSystemsTest : public test::AppHeapsFixture {
protected:
    GameSystemsTest() : test::AppHeapsFixture(std::size_t{32} << 20) {}
    void SetUp() override {
        g_steps.clear();
        SetGameSystemsTrace(&Record);
    }
    void TearDown() override {
        StopGameSystemsEarly(systems);
        StopGameSystems(systems);
        SetGameSystemsTrace(nullptr);
        g_appClosing = 0;
        g_appSettings = nullptr;
    }
    SGameSystems systems;
};

TEST_F(GameSystemsTest, StopIsTheExactReverseOfStart) {
    ASSERT_TRUE(StartGameSystems(systems));
    ASSERT_TRUE(StartGameSystemsLate(systems));
    const std::vector<std::string> started = g_steps;
    EXPECT_EQ(started, (std::vector<std::string>{"+lock", "+text pool", "+random", "+pad input", "+back read",
                                                 "+archive", "+resource processor", "+job kicker",
                                                 "+work thread manager", "+parameter tables", "+tables", "+save data", "+bundle checker",
                                                 "+camera tuning"}));
    ASSERT_NE(systems.jobKicker, nullptr);
    ASSERT_NE(systems.jobKicker->slot.thread, nullptr);
    EXPECT_STREQ(systems.jobKicker->slot.thread->GetName(), "KickJobQueue");
    EXPECT_STREQ(systems.asyncProcessor->slot.thread->GetName(), "ResourceAsyncProcessor");
    ASSERT_NE(systems.bundleChecker, nullptr);
    EXPECT_STREQ(systems.bundleChecker->slot.thread->GetName(), "jxCheckBundle");
    EXPECT_NE(g_workThreadManager, nullptr);
    EXPECT_NE(g_padInputManager, nullptr);
    EXPECT_EQ(g_cameraTuning, systems.cameraTuning);
    // No archive files here: every parameter table keeps its zeroed contents.
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(g_parameterTables[i], nullptr);
        for (uint32_t w = 0; w < kParameterTableWords[i]; ++w) ASSERT_EQ(g_parameterTables[i][w], 0u) << i;
    }

    g_steps.clear();
    StopGameSystemsEarly(systems);
    StopGameSystems(systems);
    std::vector<std::string> expected;
    for (auto it = started.rbegin(); it != started.rend(); ++it) {
        if (*it != "+random") expected.push_back("-" + it->substr(1));
    }
    EXPECT_EQ(g_steps, expected);
    EXPECT_EQ(g_workThreadManager, nullptr);
    EXPECT_EQ(g_padInputManager, nullptr);
    EXPECT_EQ(systems.lock, nullptr);
    EXPECT_EQ(g_cameraTuning, nullptr);
    EXPECT_EQ(g_parameterTables[0], nullptr);
}

TEST_F(GameSystemsTest, SecondStartDuplicatesNothing) {
    ASSERT_TRUE(StartGameSystems(systems));
    SJobQueueKicker* kicker = systems.jobKicker;
    STextPool* pool = systems.textPool;
    CWorkThreadManager* manager = g_workThreadManager;
    const uint32_t blocks = GetAppHeap(0).GetUsedBlockCount();
    ASSERT_TRUE(StartGameSystems(systems));
    EXPECT_EQ(systems.jobKicker, kicker);
    EXPECT_EQ(systems.textPool, pool);
    EXPECT_EQ(g_workThreadManager, manager);
    EXPECT_EQ(GetAppHeap(0).GetUsedBlockCount(), blocks);
}

TEST_F(GameSystemsTest, CloseRequestIsPostedOnTheEleventhFrameAndEveryElevenAfter) {
    platform::HeadlessWindowSystem ws;
    ws.RegisterClass({u"IRONVALE", [](platform::WindowHandle, uint32_t, uint64_t, int64_t) -> int64_t { return 0; }, 101});
    SAppSettings settings = SAppSettings::MakeDefault();
    settings.windowSystem = &ws;
    settings.hWnd = ws.CreateWindow(0, u"IRONVALE", u"IRONVALE SAGA", kFullscreenStyle, 0, 0, 800, 600);
    g_appSettings = &settings;
    g_application.closingFrames = 0;
    g_appClosing = 1;
    std::vector<int> closes;
    for (int frame = 1; frame <= 22; ++frame) {
        StepGameFlow(systems);
        platform::Message message;
        while (ws.PeekMessage(message, true)) {
            if (message.message == platform::WM_CLOSE && message.wParam == 2) closes.push_back(frame);
        }
    }
    EXPECT_EQ(closes, (std::vector<int>{11, 22}));
}

TEST_F(GameSystemsTest, RandomStateStepsByTheGameRule) {
    g_gameRandomState = 1;
    EXPECT_EQ(NextGameRandom(), (1u * 0x41C64E6Du + 0x3039u) >> 16);
    EXPECT_EQ(g_gameRandomState, 1u * 0x41C64E6Du + 0x3039u);
}

} // namespace game_systems_test

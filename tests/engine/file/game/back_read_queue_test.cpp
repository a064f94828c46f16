// The background-read queue: run order, de-duplication, progress, cancelling one request or
// all of them, the full queue and waiting for the thread.

#include "engine/file/game/back_read_queue.h"

#include "engine/file/game/game_services.h"
#include "platform/os/system/time.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace back_read_queue_test {

namespace {

// A loader that records its run and, when gated, waits until the test opens the gate or the
// queue aborts.
class Loader final : public IBackReadBase {
public:
    Loader(std::string name, std::vector<std::string>* log, std::mutex* mutex) : m_name(std::move(name)), m_log(log), m_mutex(mutex) {}
    void ExecuteBackRead() override {
        started.store(true);
        while (gated.load() && !IsBackReadAborted()) platform::os::Sleep(1);
        std::lock_guard<std::mutex> lock(*m_mutex);
        m_log->push_back(m_name);
    }
    void OnBackReadStatus(uint32_t state, uint32_t progress) override {
        lastState = state;
        lastProgress = progress;
    }
    std::atomic<bool> gated{false};
    std::atomic<bool> started{false};
    uint32_t lastState = 0;
    uint32_t lastProgress = 0;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
    std::mutex* m_mutex;
};

class BackReadQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallGameServices(&m_game);
        m_queue = CreateBackReadQueue(m_services.Get());
        ASSERT_NE(m_queue, nullptr);
    }
    void TearDown() override {
        DestroyBackReadQueue();
        InstallGameServices(nullptr);
    }
    // Runs frames until `done` or a bound is reached.
    template <typename Done>
    bool RunFramesUntil(Done done) {
        for (int frame = 0; frame < 5000; ++frame) {
            m_queue->Update();
            if (done()) return true;
            platform::os::Sleep(1);
        }
        return false;
    }
    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }
    Loader Make(const char* name) { return Loader(name, &m_log, &m_mutex); }

    test::ServicesInBlock m_services;
    SGameServices m_game;
    CBackReadQueue* m_queue = nullptr;
    std::vector<std::string> m_log;
    std::mutex m_mutex;
};

TEST_F(BackReadQueueTest, RunsRequestsInTheOrderTheyWereAdded) {
    Loader a = Make("A"), b = Make("B"), c = Make("C");
    SBackReadHandle ha, hb, hc;
    m_queue->AddRequest(&ha, nullptr, &a, nullptr);
    m_queue->AddRequest(&hb, nullptr, &b, nullptr);
    m_queue->AddRequest(&hc, nullptr, &c, nullptr);
    ASSERT_TRUE(RunFramesUntil([&] { return m_queue->IsRequestDone(&hc); }));
    EXPECT_EQ(Log(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(m_queue->IsRequestDone(&ha));
    EXPECT_EQ(a.lastState, kBackReadDone);
    m_queue->CancelRequest(&ha);
    EXPECT_EQ(ha.object, nullptr);
    EXPECT_TRUE(m_queue->IsRequestPending(&hb));
}

TEST_F(BackReadQueueTest, AddingTheSameLoaderTwiceRegistersItOnce) {
    Loader a = Make("A");
    SBackReadHandle first, second;
    m_queue->AddRequest(&first, nullptr, &a, nullptr);
    m_queue->AddRequest(&second, nullptr, &a, nullptr);
    EXPECT_EQ(m_queue->GetSlot(0).object, &a);
    EXPECT_EQ(m_queue->GetSlot(1).state, kBackReadFree);
    ASSERT_TRUE(RunFramesUntil([&] { return m_queue->IsRequestDone(&first); }));
    EXPECT_EQ(Log().size(), 1u);
}

TEST_F(BackReadQueueTest, ProgressCountsFrameStepsAndRestartsWhenTheRequestRuns) {
    Loader a = Make("A"), b = Make("B");
    a.gated = true;
    m_game.frameStep = 2;
    SBackReadHandle ha, hb;
    m_queue->AddRequest(&ha, nullptr, &a, nullptr);
    m_queue->AddRequest(&hb, nullptr, &b, nullptr);
    m_queue->Update();  // A starts
    m_queue->Update();
    m_queue->Update();
    EXPECT_EQ(b.lastState, kBackReadQueued);
    EXPECT_EQ(b.lastProgress, 6u);
    EXPECT_EQ(a.lastState, kBackReadRunning);
    EXPECT_EQ(a.lastProgress, 6u);
    a.gated = false;
    // B starts on the first update after the thread reports ready; its progress starts at 0.
    ASSERT_TRUE(RunFramesUntil([&] { return b.lastState == kBackReadRunning || b.lastState == kBackReadDone; }));
    if (b.lastState == kBackReadRunning) {
        EXPECT_EQ(b.lastProgress, 2u);
    }
    EXPECT_EQ(a.lastState, kBackReadDone);
    EXPECT_TRUE(m_queue->WaitIdle(true));
}

TEST_F(BackReadQueueTest, CancellingARunningRequestLeavesItButCancelAllAbortsIt) {
    Loader a = Make("A"), b = Make("B");
    a.gated = true;
    SBackReadHandle ha, hb;
    m_queue->AddRequest(&ha, nullptr, &a, nullptr);
    m_queue->AddRequest(&hb, nullptr, &b, nullptr);
    m_queue->Update();
    ASSERT_TRUE(RunFramesUntil([&] { return a.started.load(); }));
    SBackReadHandle copy = ha;
    m_queue->CancelRequest(&copy);
    EXPECT_TRUE(m_queue->IsRequestPending(&ha)) << "a running request stays registered";

    m_queue->CancelAll();
    EXPECT_EQ(a.lastState, kBackReadCancelled);
    EXPECT_EQ(b.lastState, kBackReadCancelled);
    EXPECT_FALSE(m_queue->IsRequestPending(&ha));
    EXPECT_FALSE(m_queue->IsRequestPending(&hb));
    EXPECT_TRUE(m_queue->IsAborted());
    EXPECT_TRUE(m_queue->WaitIdle(true)) << "the aborted loader returns";
    EXPECT_FALSE(m_queue->IsAborted());
    EXPECT_EQ(Log(), (std::vector<std::string>{"A"}));

    // Nothing new starts until the next AddRequest clears the hold.
    m_queue->Update();
    Loader c = Make("C");
    SBackReadHandle hc;
    m_queue->AddRequest(&hc, nullptr, &c, nullptr);
    ASSERT_TRUE(RunFramesUntil([&] { return m_queue->IsRequestDone(&hc); }));
}

TEST_F(BackReadQueueTest, LoaderFunctionsAndStatusCallbacks) {
    static std::atomic<int> runs{0};
    static uint32_t lastState = 0;
    runs = 0;
    SBackReadHandle handle;
    m_queue->AddRequest(&handle, [](CBackReadQueue*) { ++runs; }, nullptr,
                        [](uint32_t state, uint32_t) { lastState = state; });
    ASSERT_TRUE(RunFramesUntil([&] { return m_queue->IsRequestDone(&handle); }));
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(lastState, kBackReadDone);
}

TEST_F(BackReadQueueTest, AFullQueueDoesNotRegisterButStillFillsTheHandle) {
    std::deque<Loader> loaders;
    for (int i = 0; i < 65; ++i) loaders.emplace_back("x", &m_log, &m_mutex);
    SBackReadHandle handle;
    for (int i = 0; i < 64; ++i) m_queue->AddRequest(&handle, nullptr, &loaders[i], nullptr);
    m_queue->AddRequest(&handle, nullptr, &loaders[64], nullptr);
    EXPECT_EQ(handle.object, &loaders[64]);
    EXPECT_FALSE(m_queue->IsRequestPending(&handle));
    m_queue->CancelAll();
}

TEST_F(BackReadQueueTest, WaitIdleWithoutWaitAnswersFalseWhileALoaderRuns) {
    Loader a = Make("A");
    a.gated = true;
    SBackReadHandle ha;
    m_queue->AddRequest(&ha, nullptr, &a, nullptr);
    EXPECT_TRUE(m_queue->WaitIdle(false));
    m_queue->Update();
    EXPECT_FALSE(m_queue->WaitIdle(false));
    a.gated = false;
    EXPECT_TRUE(m_queue->WaitIdle(true));
}

} // namespace

}  // namespace back_read_queue_test

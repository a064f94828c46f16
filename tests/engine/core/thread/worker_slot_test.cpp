// Worker slots: every hand-off runs the step once and the waiter sees its result, and a waiter
// whose worker takes long sleeps instead of spending its processor on polls.

#include "engine/core/thread/worker_slot.h"

#include "engine/core/services/lock_object.h"
#include "engine/core/thread/named_thread.h"
#include "platform/os/system/time.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>

namespace worker_slot_test {

namespace {

struct Work {
    std::atomic<int> runs{0};
    uint32_t sleepMs = 0;
};

void Step(void* data) {
    auto* work = static_cast<Work*>(data);
    if (work->sleepMs != 0) platform::os::Sleep(work->sleepMs);
    work->runs.fetch_add(1);
}

class WorkerSlot : public ::testing::Test {
protected:
    void SetUp() override {
        slot.step = &Step;
        slot.stepArgument = &work;
        slot.lock = jxgl::CreateLockObject(services.Get());
        slot.thread = jxgl::CreateNamedThread(services.Get(), &jxgl::WorkerSlotLoop, &slot, 32768, 2, 0, "jxSlotTest");
        ASSERT_NE(slot.thread, nullptr);
    }
    void TearDown() override { jxgl::StopWorkerThread(slot); }

    test::ServicesInBlock services;
    Work work;
    SWorkerSlot slot;
};

TEST_F(WorkerSlot, EveryHandOffRunsTheStepOnceBeforeTheWaitEnds) {
    for (int i = 1; i <= 2000; ++i) {
        jxgl::StartWorkerSlotStep(slot);
        jxgl::WaitWorkerSlotReady(slot);
        ASSERT_EQ(work.runs.load(), i);
    }
}

TEST_F(WorkerSlot, AWaiterOnALongStepSleeps) {
    work.sleepMs = 300;
    const std::clock_t before = std::clock();
    jxgl::StartWorkerSlotStep(slot);
    jxgl::WaitWorkerSlotReady(slot);
    const double cpuSeconds = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
    EXPECT_EQ(work.runs.load(), 1);
    // A waiter polling the flag burns about the whole 0.3 s; a sleeping one next to nothing.
    EXPECT_LT(cpuSeconds, 0.1);
}

} // namespace

} // namespace worker_slot_test

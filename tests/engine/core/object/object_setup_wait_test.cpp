// WaitForObjectSetup on a plain thread: it returns at once for a ready object and waits
// out another thread's set-up.

#include "engine/core/object/object_setup_wait.h"

#include "engine/core/object/object_record.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace object_setup_wait_test {

namespace {

TEST(ObjectSetupWait, AReadyObjectReturnsAtOnceUntouched) {
    quon::CObjectRecord record;
    record.state.store(quon::CObjectRecord::kStepMask | 0x5u);
    quon::WaitForObjectSetup(nullptr, &record);
    EXPECT_EQ(record.state.load(), quon::CObjectRecord::kStepMask | 0x5u);
    quon::WaitForObjectSetup(nullptr, nullptr);  // nothing
}

TEST(ObjectSetupWaitThread, WaitsWhileAnotherThreadRunsTheSetUp) {
    quon::CObjectRecord record;
    record.state.store(quon::CObjectRecord::kSetupLock);  // another thread is setting it up
    std::atomic<bool> finished{false};
    std::thread setup([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        finished.store(true);
        record.FinishSetupSteps(8);
    });
    quon::WaitForObjectSetup(nullptr, &record);
    EXPECT_TRUE(finished.load());
    EXPECT_TRUE(record.IsReady());
    EXPECT_EQ(record.state.load() & quon::CObjectRecord::kSetupLock, 0u);
    setup.join();
}

} // namespace

}  // namespace object_setup_wait_test

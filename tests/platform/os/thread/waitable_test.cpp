// Waits on many objects: lowest index wins for "any", all-or-nothing for "all", refused
// object lists, and waits completed from another thread.

#include "platform/os/thread/waitable.h"

#include "platform/os/sync/event.h"
#include "platform/os/sync/semaphore.h"
#include "platform/os/system/time.h"
#include "platform/os/thread/thread.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace waitable_test {

namespace {

using namespace platform::os;

std::vector<std::unique_ptr<Event>> MakeEvents(int count, EventReset reset) {
    std::vector<std::unique_ptr<Event>> events;
    for (int i = 0; i < count; ++i) events.push_back(Event::Create(reset, false));
    return events;
}

std::vector<WaitableObject*> Pointers(const std::vector<std::unique_ptr<Event>>& events) {
    std::vector<WaitableObject*> pointers;
    for (const auto& event : events) pointers.push_back(event.get());
    return pointers;
}

TEST(WaitTest, AnyAnswersTheLowestSignalledIndexAndTakesOnlyIt) {
    auto events = MakeEvents(4, EventReset::Auto);
    auto list = Pointers(events);
    events[3]->Set();
    events[1]->Set();
    EXPECT_EQ(WaitForMultipleObjects(list, false, 0), WAIT_OBJECT_0 + 1);
    EXPECT_TRUE(events[3]->IsSignalled());
    EXPECT_EQ(WaitForMultipleObjects(list, false, 0), WAIT_OBJECT_0 + 3);
    EXPECT_EQ(WaitForMultipleObjects(list, false, 20), WAIT_TIMEOUT);
}

TEST(WaitTest, AllTakesEveryObjectAtOnceOrNone) {
    auto events = MakeEvents(3, EventReset::Auto);
    auto list = Pointers(events);
    events[0]->Set();
    events[2]->Set();
    EXPECT_EQ(WaitForMultipleObjects(list, true, 20), WAIT_TIMEOUT);
    EXPECT_TRUE(events[0]->IsSignalled()); // nothing consumed by the failed wait
    EXPECT_TRUE(events[2]->IsSignalled());
    events[1]->Set();
    EXPECT_EQ(WaitForMultipleObjects(list, true, 0), WAIT_OBJECT_0);
    for (const auto& event : events) EXPECT_FALSE(event->IsSignalled());
}

TEST(WaitTest, SixtyFourObjectsAreTheLimit) {
    auto events = MakeEvents(65, EventReset::Manual);
    auto list = Pointers(events);
    events[63]->Set();
    std::span<WaitableObject* const> all(list);
    EXPECT_EQ(WaitForMultipleObjects(all.first(64), false, 0), WAIT_OBJECT_0 + 63);
    EXPECT_EQ(WaitForMultipleObjects(all, false, 0), WAIT_FAILED);
}

TEST(WaitTest, RefusesEmptyNullAndRepeatedObjects) {
    auto event = Event::Create(EventReset::Manual, true);
    WaitableObject* repeated[] = {event.get(), event.get()};
    WaitableObject* withNull[] = {event.get(), nullptr};
    EXPECT_EQ(WaitForMultipleObjects({}, false, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(repeated, true, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(repeated, false, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(withNull, false, 0), WAIT_FAILED);
    EXPECT_EQ(WAIT_TIMEOUT, 0x102u);
    EXPECT_EQ(INFINITE, 0xFFFFFFFFu);
}

TEST(WaitThreadTest, AnyIsCompletedByASignalFromAnotherThread) {
    auto events = MakeEvents(3, EventReset::Auto);
    auto list = Pointers(events);
    std::thread setter([&] {
        Sleep(20);
        events[2]->Set();
    });
    EXPECT_EQ(WaitForMultipleObjects(list, false, 10000), WAIT_OBJECT_0 + 2);
    setter.join();
    EXPECT_FALSE(events[2]->IsSignalled());
}

TEST(WaitThreadTest, AllCompletesWhenTheLastObjectIsSignalled) {
    auto done = Event::Create(EventReset::Manual, true);
    auto units = Semaphore::Create(0, 2);
    WaitableObject* list[] = {done.get(), units.get()};
    std::thread releaser([&] {
        Sleep(20);
        units->Release(2);
    });
    EXPECT_EQ(WaitForMultipleObjects(list, true, 10000), WAIT_OBJECT_0);
    releaser.join();
    EXPECT_EQ(units->Count(), 1);
    EXPECT_TRUE(done->IsSignalled());
}

TEST(WaitThreadTest, ThreadsEndsAreWaitableBesideEvents) {
    auto never = Event::Create(EventReset::Auto, false);
    ThreadDef def;
    def.entry = [] { return 3u; };
    auto thread = Thread::Create(std::move(def));
    ASSERT_NE(thread, nullptr);
    WaitableObject* list[] = {never.get(), &thread->ExitSignal()};
    EXPECT_EQ(WaitForMultipleObjects(list, false, 20), WAIT_TIMEOUT);
    thread->Start();
    EXPECT_EQ(WaitForMultipleObjects(list, false, 10000), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(list, false, 0), WAIT_OBJECT_0 + 1); // stays signalled
    EXPECT_EQ(thread->Join(), 3u);
}

TEST(WaitThreadTest, ContendedAutoResetHandsOffEverySignalOnce) {
    // Producers set, consumers take: each Set is consumed by exactly one wait, never lost
    // while a consumer waits, never duplicated.
    auto event = Event::Create(EventReset::Auto, false);
    auto acknowledged = Semaphore::Create(0, 1);
    constexpr int kRounds = 200;
    std::atomic<int> taken{0};
    std::thread consumers[2];
    std::atomic<bool> stop{false};
    for (auto& consumer : consumers) {
        consumer = std::thread([&] {
            while (!stop.load()) {
                if (event->Wait(5) == WAIT_OBJECT_0) {
                    taken.fetch_add(1);
                    acknowledged->Release();
                }
            }
        });
    }
    for (int i = 0; i < kRounds; ++i) {
        event->Set();
        if (acknowledged->Wait(10000) != WAIT_OBJECT_0) break;
    }
    stop.store(true);
    for (auto& consumer : consumers) consumer.join();
    EXPECT_EQ(taken.load(), kRounds);
}

} // namespace

}  // namespace waitable_test

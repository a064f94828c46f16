// Threads: the start gate, exit codes, stack size, the OS name, priorities, and ending a
// thread that was never started.

#include "platform/os/thread/thread.h"

#include "platform/os/system/time.h"
#include "platform/os/thread/waitable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace thread_test {

namespace {

using namespace platform::os;

std::unique_ptr<Thread> MakeThread(std::function<std::uint32_t()> entry, std::string name = {},
                                   std::size_t stack = 0, int priority = kThreadPriorityNormal) {
    ThreadDef def;
    def.entry = std::move(entry);
    def.name = std::move(name);
    def.stackSize = stack;
    def.priorityIndex = priority;
    return Thread::Create(std::move(def));
}

TEST(ThreadTest, EntryWaitsForStartAndJoinReturnsItsResult) {
    std::atomic<bool> ran{false};
    auto thread = MakeThread([&] {
        ran.store(true);
        return 42u;
    });
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->WaitForExit(50), WAIT_TIMEOUT);
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(thread->Start());
    EXPECT_FALSE(thread->Start());
    EXPECT_EQ(thread->Join(), 42u);
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(thread->Join(), 42u);
}

TEST(ThreadTest, ExitCodesKeepAllThirtyTwoBits) {
    for (std::uint32_t code : {0u, 1u, STILL_ACTIVE, 0x80000000u, 0xFFFFFFFFu}) {
        auto thread = MakeThread([code] { return code; });
        ASSERT_NE(thread, nullptr);
        thread->Start();
        EXPECT_EQ(thread->Join(), code);
    }
}

TEST(ThreadTest, NeverStartedThreadEndsWithoutRunningItsEntry) {
    std::atomic<bool> ran{false};
    auto joined = MakeThread([&] {
        ran.store(true);
        return 0u;
    });
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->Join(), STILL_ACTIVE);
    EXPECT_FALSE(joined->Start());

    auto dropped = MakeThread([&] {
        ran.store(true);
        return 0u;
    });
    ASSERT_NE(dropped, nullptr);
    dropped.reset();
    EXPECT_FALSE(ran.load());
}

TEST(ThreadTest, StackIsAtLeastOneMebibyteWhateverTheRequest) {
    for (std::size_t request : {std::size_t{0}, std::size_t{2048}, std::size_t{131072}, std::size_t{4} << 20}) {
        std::atomic<std::size_t> seen{0};
        auto thread = MakeThread(
            [&] {
                pthread_attr_t attributes;
                std::size_t size = 0;
                if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
                    pthread_attr_getstacksize(&attributes, &size);
                    pthread_attr_destroy(&attributes);
                }
                seen.store(size);
                return 0u;
            },
            "stack", request);
        ASSERT_NE(thread, nullptr);
        thread->Start();
        thread->Join();
        EXPECT_GE(seen.load(), kMinimumThreadStackSize) << "request " << request;
        EXPECT_GE(seen.load(), request);
        EXPECT_GE(thread->StackSize(), seen.load() > request ? kMinimumThreadStackSize : request);
    }
}

TEST(ThreadTest, SystemNameKeepsTheFullNameDistinctSuffixes) {
    const struct {
        const char* full;
        const char* system;
    } cases[] = {
        {"", ""},
        {"jxBackRead", "jxBackRead"},
        {"jxFileDecoder12", "jxFileDecoder12"},              // exactly 15 bytes
        {"ResourceAsyncProcessor", "ResourceAsyncPr"},      // no number: plain cut
        {"QUONTaskScheduler12", "QUONTaskSched12"},
        {"jxWORKTHREADMGR::10", "jxWORKTHREADM10"},
        {"12345678901234567890", "178901234567890"},       // all digits: one leading byte kept
        {"Thread\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" "99", "Thread\xC3\xA9\xC3\xA9\xC3\xA9" "99"}, // no half character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeSystemThreadName(c.full), c.system) << c.full;
    }
}

TEST(ThreadTest, OsSeesTheShortNameAndWorkerSuffixesStayApart) {
    std::string seen[2];
    std::unique_ptr<Thread> threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i] = MakeThread(
            [&seen, i] {
                char name[16] = {};
                pthread_getname_np(pthread_self(), name, sizeof(name));
                seen[i] = name;
                return 0u;
            },
            "QUONTaskScheduler1" + std::to_string(2 + i));
        ASSERT_NE(threads[i], nullptr);
    }
    for (auto& thread : threads) {
        thread->Start();
        thread->Join();
    }
    EXPECT_EQ(seen[0], "QUONTaskSched12");
    EXPECT_EQ(seen[1], "QUONTaskSched13");
    EXPECT_EQ(threads[0]->Name(), "QUONTaskScheduler12");
    EXPECT_EQ(threads[0]->SystemName(), "QUONTaskSched12");
}

TEST(ThreadTest, PriorityIndexSetsNiceRelativeToTheProcess) {
    errno = 0;
    const int processNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    const struct {
        int index;
        int expectedOffset;
    } cases[] = {
        {0, NiceOffsetForPriorityIndex(0)},
        {2, NiceOffsetForPriorityIndex(2)},
        {kThreadPriorityNormal, 0},
        {9, 0}, // out of range: treated as normal
        {-1, 0},
    };
    EXPECT_GT(NiceOffsetForPriorityIndex(0), NiceOffsetForPriorityIndex(1));
    EXPECT_LT(NiceOffsetForPriorityIndex(6), NiceOffsetForPriorityIndex(5));
    for (const auto& c : cases) {
        std::atomic<int> nice{-100};
        auto thread = MakeThread(
            [&] {
                nice.store(getpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadId())));
                return 0u;
            },
            "prio", 0, c.index);
        ASSERT_NE(thread, nullptr);
        thread->Start();
        thread->Join();
        const int expected = std::min(19, std::max(-20, processNice + c.expectedOffset));
        EXPECT_EQ(nice.load(), expected) << "index " << c.index;
    }
}

TEST(ThreadTest, IdMatchesTheRunningThreadAndExitSignalJoinsWaits) {
    std::atomic<std::uint32_t> inside{0};
    auto thread = MakeThread([&] {
        inside.store(GetCurrentThreadId());
        return 7u;
    });
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(thread->Id(), 0u);
    EXPECT_NE(thread->Id(), GetCurrentThreadId());
    EXPECT_FALSE(thread->SetPriorityIndex(7));
    EXPECT_TRUE(thread->SetPriorityIndex(2));
    thread->Start();
    EXPECT_EQ(WaitForSingleObject(thread->ExitSignal(), 10000), WAIT_OBJECT_0);
    EXPECT_EQ(inside.load(), thread->Id());
    EXPECT_EQ(thread->Join(), 7u);
}

TEST(ThreadTest, DetachedThreadOutlivesItsObject) {
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    auto thread = MakeThread([&] {
        while (!release.load()) Sleep(1);
        finished.store(true);
        return 0u;
    });
    ASSERT_NE(thread, nullptr);
    thread->Start();
    thread.reset();
    release.store(true);
    for (int i = 0; i < 5000 && !finished.load(); ++i) Sleep(1);
    EXPECT_TRUE(finished.load());
}

TEST(ThreadTest, CreateRefusesAThreadWithoutEntry) {
    EXPECT_EQ(Thread::Create(ThreadDef{}), nullptr);
}

} // namespace

}  // namespace thread_test

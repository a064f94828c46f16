// Bit locks and reader/writer words: exclusion under contention, the other bits of the word,
// the back-off schedule (seen through a counting sleeper), the helping path of scheduler
// tasks (a fake task context) and reader/writer contention.

#include "engine/core/base/bit_lock.h"

#include "engine/core/base/task_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace bit_lock_test {

namespace {

// Everything the counting sleeper saw; the hook runs on the thread that waits.
std::vector<std::uint32_t> g_sleeps;
std::function<void(std::size_t)> g_onSleep;

void CountingSleep(std::uint32_t milliseconds) {
    g_sleeps.push_back(milliseconds);
    if (g_onSleep) g_onSleep(g_sleeps.size());
}

// Installs the counting sleeper for one test and restores the platform's afterwards.
class CountingSleeper {
public:
    CountingSleeper() {
        g_sleeps.clear();
        g_onSleep = nullptr;
        m_previous = quon::SetSleepFunction(&CountingSleep);
    }
    ~CountingSleeper() {
        quon::SetSleepFunction(m_previous);
        g_onSleep = nullptr;
    }

private:
    quon::SleepFunction m_previous;
};

// A scheduler task stand-in: counts helping turns, checks the arguments every lock wait must
// pass, and runs a test-given action as its "other work".
class FakeTaskContext final : public quon::CTaskContext {
public:
    void HelpWhileWaiting(std::uint8_t* wakeOtherWorker, bool strictlyHigher) override {
        ++turns;
        if (wakeOtherWorker == nullptr || *wakeOtherWorker != 1 || strictlyHigher) ++badArguments;
        if (wakeOtherWorker != nullptr) *wakeOtherWorker = 0;  // as the scheduler may
        if (work) work(turns);
        std::this_thread::yield();
    }

    int turns = 0;
    int badArguments = 0;
    std::function<void(int)> work;
};

// The masks the object system uses.
constexpr std::uint32_t kMasks[] = {0x80000000u, 0x40000000u, 0xC0000000u, 0x20000000u,
                                    0x08000000u, 0x02000000u, 0x00020000u, 0x00010000u,
                                    0x00008000u, 0x00004000u, 0x00000001u};

TEST(BitLockTest, FreeMaskIsTakenAtOnceAndOtherBitsSurviveTakeAndRelease) {
    CountingSleeper sleeper;
    for (std::uint32_t mask : kMasks) {
        for (std::uint32_t others : {0u, 0xFFFFFFFFu, 0x5A5A5A5Au, 0x12345678u}) {
            const std::uint32_t start = others & ~mask;
            std::atomic<std::uint32_t> word{start};
            EXPECT_EQ(quon::AcquireBitLock(word, mask), start) << std::hex << mask;
            EXPECT_EQ(word.load(), start | mask);
            quon::ReleaseBitLock(word, mask);
            EXPECT_EQ(word.load(), start);

            FakeTaskContext context;
            quon::AcquireBitLockHelping(word, mask, &context);
            EXPECT_EQ(word.load(), start | mask);
            EXPECT_EQ(context.turns, 0);
            quon::ReleaseBitLock(word, mask);
            EXPECT_EQ(word.load(), start);
        }
    }
    EXPECT_TRUE(g_sleeps.empty());
}

TEST(BitLockTest, ReleaseClearsOnlyItsOwnBitsOfAPartlyHeldMask) {
    std::atomic<std::uint32_t> word{0xC0000001u};
    quon::ReleaseBitLock(word, 0x40000000u);
    EXPECT_EQ(word.load(), 0x80000001u);
}

TEST(BitLockTest, WaiterYieldsAtThreeTriesThenSleepsAndAnUnrelatedChangeKeepsTheCount) {
    CountingSleeper sleeper;
    std::atomic<std::uint32_t> word{0x80000000u};
    // The waiter is this thread; the sleeper plays the other threads of the word: one sets an
    // unrelated bit during the wait, the holder lets go at the sixth pause.
    g_onSleep = [&](std::size_t call) {
        if (call == 2) word.fetch_or(0x00000100u);
        if (call == 6) word.fetch_and(~0x80000000u);
    };
    const std::uint32_t before = quon::AcquireBitLock(word, 0x80000000u);
    // Tries 4096, 8192, 12288 yield; 16384, 20480, 24576 sleep 1 ms. Had the unrelated change
    // reset the count, the fourth pause would have been another yield.
    EXPECT_EQ(g_sleeps, (std::vector<std::uint32_t>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(before, 0x00000100u);
    EXPECT_EQ(word.load(), 0x80000100u);
}

TEST(BitLockTest, SpinBackOffPausesOnlyAtEvery4096thTry) {
    CountingSleeper sleeper;
    std::uint32_t tries = 0;
    for (int i = 0; i < 6 * 4096 + 4095; ++i) quon::SpinBackOff(tries);
    EXPECT_EQ(tries, 6u * 4096 + 4095);
    EXPECT_EQ(g_sleeps, (std::vector<std::uint32_t>{0, 0, 0, 1, 1, 1}));
}

TEST(BitLockTest, SleepRoundsMicrosecondsUpToWholeMilliseconds) {
    CountingSleeper sleeper;
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 0}, {1, 1}, {50, 1}, {1000, 1}, {1001, 2}, {2000, 2}, {0xFFFFFFFFu, 4294968}};
    for (const auto& [microseconds, milliseconds] : cases) {
        g_sleeps.clear();
        quon::SleepMicroseconds(microseconds);
        EXPECT_EQ(g_sleeps, std::vector<std::uint32_t>{milliseconds}) << microseconds;
    }
    g_sleeps.clear();
    quon::YieldThread();
    EXPECT_EQ(g_sleeps, std::vector<std::uint32_t>{0});
}

TEST(BitLockTest, HelpingWaiterRunsOtherTasksInsteadOfSleeping) {
    CountingSleeper sleeper;
    std::atomic<std::uint32_t> word{0x20000000u | 0x0FF00000u};
    FakeTaskContext context;
    context.work = [&](int turn) {
        if (turn == 3) quon::ReleaseBitLock(word, 0x20000000u);
    };
    quon::AcquireBitLockHelping(word, 0x20000000u, &context);
    EXPECT_EQ(context.turns, 3);
    EXPECT_EQ(context.badArguments, 0);
    EXPECT_EQ(word.load(), 0x2FF00000u);
    EXPECT_TRUE(g_sleeps.empty());
}

// Two locks in one word and a counter field in its low bits changed by a third party: every
// exchange of the lock takers can fail on an unrelated change, and nothing may be lost.
TEST(BitLockConcurrency, ThreadsSharingOneWordKeepExactCountsUnderEachLock) {
    constexpr int kRounds = 20000;
    constexpr std::uint32_t kLockA = 0x80000000u;
    constexpr std::uint32_t kLockB = 0x00010000u;
    std::atomic<std::uint32_t> word{0};
    long counterA = 0;  // plain: guarded by kLockA
    long counterB = 0;  // plain: guarded by kLockB
    std::vector<FakeTaskContext> contexts(4);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const std::uint32_t mask = (t % 2 == 0) ? kLockA : kLockB;
            long& counter = (t % 2 == 0) ? counterA : counterB;
            for (int i = 0; i < kRounds; ++i) {
                if (t < 2) {
                    quon::AcquireBitLock(word, mask);
                } else {
                    quon::AcquireBitLockHelping(word, mask, &contexts[t]);
                }
                ++counter;
                quon::ReleaseBitLock(word, mask);
            }
        });
    }
    threads.emplace_back([&] {
        // The low 16 bits count the increments of a field that shares the word.
        for (int i = 0; i < kRounds; ++i) {
            std::uint32_t value = word.load();
            while (!word.compare_exchange_weak(value, (value & 0xFFFF0000u) | ((value + 1) & 0xFFFFu))) {
            }
        }
    });
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(counterA, 2L * kRounds);
    EXPECT_EQ(counterB, 2L * kRounds);
    EXPECT_EQ(word.load(), static_cast<std::uint32_t>(kRounds) & 0xFFFFu);
    for (const FakeTaskContext& context : contexts) EXPECT_EQ(context.badArguments, 0);
}

TEST(ReaderWriterLockTest, ReaderBacksOffWithoutTraceWhileTheWriterHoldsIt) {
    CountingSleeper sleeper;
    for (bool asTask : {false, true}) {
        std::atomic<std::int32_t> word{0};
        quon::AcquireExclusiveLock(word, nullptr);
        ASSERT_EQ(word.load(), quon::kExclusiveLockValue);

        std::vector<std::int32_t> seen;
        auto onWait = [&](std::size_t call) {
            seen.push_back(word.load());
            if (call == 3) quon::ReleaseExclusiveLock(word);
        };
        FakeTaskContext context;
        context.work = [&](int turn) { onWait(static_cast<std::size_t>(turn)); };
        g_sleeps.clear();
        g_onSleep = onWait;
        quon::AcquireSharedLock(word, asTask ? &context : nullptr);
        g_onSleep = nullptr;

        EXPECT_EQ(seen, (std::vector<std::int32_t>{quon::kExclusiveLockValue,
                                                   quon::kExclusiveLockValue,
                                                   quon::kExclusiveLockValue}));
        EXPECT_EQ(word.load(), 1);
        EXPECT_EQ(asTask ? context.turns : static_cast<int>(g_sleeps.size()), 3);
        if (asTask) {
            EXPECT_TRUE(g_sleeps.empty());
        }
        quon::ReleaseSharedLock(word);
        EXPECT_EQ(word.load(), 0);
    }
}

TEST(ReaderWriterLockTest, WriterWaitsForTheLastReaderAndReadersNeverWaitForReaders) {
    CountingSleeper sleeper;
    std::atomic<std::int32_t> word{0};
    quon::AcquireSharedLock(word, nullptr);
    quon::AcquireSharedLock(word, nullptr);
    EXPECT_EQ(word.load(), 2);
    EXPECT_TRUE(g_sleeps.empty());

    FakeTaskContext context;
    context.work = [&](int turn) {
        if (turn <= 2) quon::ReleaseSharedLock(word);
    };
    quon::AcquireExclusiveLock(word, &context);
    EXPECT_EQ(context.turns, 2);
    EXPECT_EQ(word.load(), quon::kExclusiveLockValue);
    quon::ReleaseExclusiveLock(word);
    EXPECT_EQ(word.load(), 0);
}

TEST(ReaderWriterLockConcurrency, ReadersShareTheWordAtOnce) {
    constexpr int kReaders = 4;
    std::atomic<std::int32_t> word{0};
    std::atomic<int> inside{0};
    std::atomic<bool> allMet{true};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&] {
            quon::AcquireSharedLock(word, nullptr);
            inside.fetch_add(1);
            // Every reader stays until all are inside: possible only if none waits for another.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (inside.load() < kReaders) {
                if (std::chrono::steady_clock::now() > deadline) {
                    allMet = false;
                    break;
                }
                std::this_thread::yield();
            }
            quon::ReleaseSharedLock(word);
        });
    }
    for (std::thread& reader : readers) reader.join();
    EXPECT_TRUE(allMet.load());
    EXPECT_EQ(word.load(), 0);
}

TEST(ReaderWriterLockConcurrency, WritersAreAloneAndReadersSeeWholeUpdates) {
    constexpr int kRounds = 3000;
    std::atomic<std::int32_t> word{0};
    // Plain data guarded by the word: a writer keeps both halves equal.
    long first = 0;
    long second = 0;
    std::atomic<int> writersInside{0};
    std::atomic<int> readersInside{0};
    std::atomic<int> violations{0};
    std::vector<FakeTaskContext> contexts(6);

    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            quon::CTaskContext* context = (t % 3 == 2) ? &contexts[t] : nullptr;
            const bool writer = t < 2;
            for (int i = 0; i < kRounds; ++i) {
                if (writer) {
                    quon::AcquireExclusiveLock(word, context);
                    if (writersInside.fetch_add(1) != 0 || readersInside.load() != 0) ++violations;
                    ++first;
                    ++second;
                    writersInside.fetch_sub(1);
                    quon::ReleaseExclusiveLock(word);
                } else {
                    quon::AcquireSharedLock(word, context);
                    readersInside.fetch_add(1);
                    if (writersInside.load() != 0 || first != second) ++violations;
                    readersInside.fetch_sub(1);
                    quon::ReleaseSharedLock(word);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(violations.load(), 0);
    EXPECT_EQ(first, 2L * kRounds);
    EXPECT_EQ(second, 2L * kRounds);
    EXPECT_EQ(word.load(), 0);
}

} // namespace

}  // namespace bit_lock_test

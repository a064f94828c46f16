// The thread pool: every job of a batch runs exactly once, a full ring holds the poster back,
// a pool without workers still finishes its batches, and the final release gives everything
// back.

#include "engine/core/thread/thread_pool.h"

#include "platform/os/system/fault_injection.h"
#include "platform/os/thread/thread.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace thread_pool_test {

namespace {

using jxgl::CThreadPool;
using jxgl::SThreadPoolSettings;

class CountingJob final : public jxgl::IThreadPoolJob {
public:
    void Run() override {
        runs.fetch_add(1);
        thread.store(platform::os::GetCurrentThreadId());
        value = 42;  // plain: WaitAll must make it visible to the poster
    }
    std::atomic<int> runs{0};
    std::atomic<uint32_t> thread{0};
    int value = 0;
};

SThreadPoolSettings Workers(uint32_t count) {
    SThreadPoolSettings settings;
    settings.priorityIndex = 4;
    settings.threadCount = count;
    settings.stackSize = 65536;
    return settings;
}

// Runs `batches` batches of `jobsPerBatch` jobs and checks each job ran once.
void RunBatches(CThreadPool& pool, int batches, int jobsPerBatch) {
    for (int batch = 0; batch < batches; ++batch) {
        std::vector<std::unique_ptr<CountingJob>> jobs;
        for (int i = 0; i < jobsPerBatch; ++i) jobs.push_back(std::make_unique<CountingJob>());
        pool.SetJobCount(jobsPerBatch);
        for (auto& job : jobs) pool.PostJob(job.get());
        EXPECT_LE(pool.WaitAll(), 0);
        for (int i = 0; i < jobsPerBatch; ++i) {
            ASSERT_EQ(jobs[i]->runs.load(), 1) << "batch " << batch << " job " << i;
            ASSERT_EQ(jobs[i]->value, 42);
        }
    }
}

TEST(ThreadPoolConcurrency, EveryJobRunsExactlyOnceOnSeveralWorkers) {
    test::ServicesInBlock services;
    CThreadPool* pool = jxgl::CreateThreadPool(nullptr, 16, Workers(4));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetStartedThreadCount(), 4u);
    EXPECT_EQ(pool->GetCapacity(), 16u);
    RunBatches(*pool, 5, 500);
    EXPECT_EQ(pool->Release(), 0);
}

TEST(ThreadPoolConcurrency, MoreJobsThanTheRingHoldsStillRunOnce) {
    test::ServicesInBlock services;
    CThreadPool* pool = jxgl::CreateThreadPool(nullptr, 2, Workers(1));
    ASSERT_NE(pool, nullptr);
    RunBatches(*pool, 3, 200);
    pool->Release();
}

TEST(ThreadPoolConcurrency, JobsRunOnTheWorkersNotThePoster) {
    test::ServicesInBlock services;
    CThreadPool* pool = jxgl::CreateThreadPool(nullptr, 8, Workers(2));
    ASSERT_NE(pool, nullptr);
    CountingJob job;
    pool->SetJobCount(1);
    pool->PostJob(&job);
    pool->WaitAll();
    EXPECT_EQ(job.runs.load(), 1);
    EXPECT_NE(job.thread.load(), platform::os::GetCurrentThreadId());
    pool->Release();
}

TEST(ThreadPoolConcurrency, EachPostWakesTheNextWorkerInTurn) {
    // One job per batch, posted only once every worker sleeps again (WaitAll has seen them
    // all leave the ring): the post wakes the idle worker at the round-robin index, which
    // then moves on by one. Waking the lowest idle worker instead would run every job on
    // worker 0.
    test::ServicesInBlock services;
    constexpr uint32_t kWorkers = 3;
    CThreadPool* pool = jxgl::CreateThreadPool(nullptr, 8, Workers(kWorkers));
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->GetStartedThreadCount(), kWorkers);
    std::vector<uint32_t> threads;
    for (uint32_t i = 0; i < 3 * kWorkers; ++i) {
        CountingJob job;
        pool->SetJobCount(1);
        pool->PostJob(&job);
        ASSERT_LE(pool->WaitAll(), 0);
        ASSERT_EQ(job.runs.load(), 1);
        threads.push_back(job.thread.load());
    }
    EXPECT_NE(threads[0], threads[1]);
    EXPECT_NE(threads[1], threads[2]);
    EXPECT_NE(threads[0], threads[2]);
    for (uint32_t i = kWorkers; i < threads.size(); ++i) {
        EXPECT_EQ(threads[i], threads[i % kWorkers]) << "post " << i;
    }
    pool->Release();
}

TEST(ThreadPoolConcurrency, APoolWithoutWorkersRunsJobsOnThePoster) {
    test::ServicesInBlock services;
    platform::os::InjectCreationFailures(platform::os::OsObjectKind::Thread, 1);
    CThreadPool* pool = jxgl::CreateThreadPool(nullptr, 4, Workers(3));
    platform::os::InjectCreationFailures(platform::os::OsObjectKind::Thread, 0);
    ASSERT_NE(pool, nullptr) << "the pool exists once its ring does";
    EXPECT_EQ(pool->GetStartedThreadCount(), 0u) << "creation stops at the first failure";
    CountingJob job;
    pool->SetJobCount(1);
    pool->PostJob(&job);
    EXPECT_EQ(job.runs.load(), 1);
    EXPECT_EQ(job.thread.load(), platform::os::GetCurrentThreadId());
    EXPECT_EQ(pool->WaitAll(), 0);
    pool->Release();
}

TEST(ThreadPoolConcurrency, SetJobCountAnswersThePreviousToPostValue) {
    test::ServicesInBlock services;
    CThreadPool* pool = jxgl::CreateThreadPool(nullptr, 4, Workers(1));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->SetJobCount(3), 0);
    CountingJob job;
    pool->PostJob(&job);
    EXPECT_EQ(pool->SetJobCount(1), 2) << "two of three were never posted";
    // The new batch of one needs its own job: the first may have finished before the count
    // was reset, and waiting on a batch whose jobs are never posted would never end.
    CountingJob second;
    pool->PostJob(&second);
    EXPECT_LE(pool->WaitAll(), 0);
    EXPECT_EQ(second.runs.load(), 1);
    pool->Release();
}

TEST(ThreadPoolConcurrency, FinalReleaseStopsIdleWorkersAndGivesTheMemoryBack) {
    test::ServicesInBlock services;
    const uint64_t usedBefore = services.Allocator().GetUsedSize();
    CThreadPool* pool = jxgl::CreateThreadPool(&services.Allocator(), 32, Workers(3));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Release(), 0);  // workers still at their start gates
    EXPECT_EQ(services.Allocator().GetUsedSize(), usedBefore);
}

TEST(ThreadPool, RefusesARingOfNoEntriesAndAMissingAllocator) {
    EXPECT_EQ(jxgl::CreateThreadPool(nullptr, 8, Workers(1)), nullptr) << "no services, no allocator";
    test::ServicesInBlock services;
    EXPECT_EQ(jxgl::CreateThreadPool(nullptr, 0, Workers(1)), nullptr);
}

TEST(ThreadPool, TheInterfaceBaseDoesNothing) {
    jxgl::IThreadPool base;
    jxgl::IThreadPoolJob job;
    EXPECT_EQ(base.SetJobCount(5), 0);
    base.PostJob(&job);
    EXPECT_EQ(base.WaitAll(), 0);
}

} // namespace

}  // namespace thread_pool_test

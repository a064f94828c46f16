// Tests of the job queues, the kicker and the worker thread manager: batches, kicks that must
// do nothing, workers that could not be made, the posted-job ring and repeated teardown.

#include "app/systems/job_queue.h"
#include "app/systems/work_thread_manager.h"
#include "engine/core/services/lock_object.h"

#include "engine/core/thread/named_thread.h"
#include "engine/file/game/game_services.h"
#include "platform/os/system/fault_injection.h"
#include "tests/app/app_heaps_fixture.h"
#include "tests/engine/core/wait_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace job_queue_test {

struct Item {
    std::atomic<int> runs{0};
    std::atomic<bool>* gate = nullptr;  // when set, the job waits for it to open
};

void CountRun(Item* item) {
    if (item->gate != nullptr) {
        while (!item->gate->load()) std::this_thread::yield();
    }
    item->runs.fetch_add(1);
}

class JobQueueTest : public test::AppHeapsFixture {
protected:
    void SetUp() override {
        m_kicker = CreateJobQueueKicker();
        ASSERT_NE(m_kicker, nullptr);
        ASSERT_NE(m_kicker->slot.thread, nullptr);
    }
    void TearDown() override {
        DestroyJobQueueKicker(m_kicker);
        platform::os::InjectCreationFailures(platform::os::OsObjectKind::Thread, 0);
    }

    CJobQueueTmpl<Item>* MakeQueue(uint64_t capacity, bool start = true) {
        auto* queue = new CJobQueueTmpl<Item>();
        EXPECT_NE(queue, nullptr);
        if (queue == nullptr) return nullptr;
        queue->AttachList(CreateJobList(capacity));
        queue->SetJobFunction(&CountRun);
        if (start) {
            EXPECT_EQ(queue->StartWorkers("UpdateEffectObjectMulti"), kJobQueueWorkers);
        }
        return queue;
    }

    SJobQueueKicker* m_kicker = nullptr;
};

TEST_F(JobQueueTest, BatchesRunEveryItemOnceAcrossRepeatedFrames) {
    CJobQueueTmpl<Item>* queue = MakeQueue(2544);
    std::vector<Item> items(2544);
    for (int frame = 0; frame < 3; ++frame) {
        queue->WaitAll();
        queue->ClearList();
        for (Item& item : items) ASSERT_TRUE(queue->Append(&item));
        EXPECT_FALSE(queue->Append(&items[0])) << "the list is full";
        m_kicker->Kick(queue, true);
        EXPECT_EQ(queue->batchFinished.load(), 1);
        EXPECT_FALSE(queue->HasJobs()) << "the wait ends the batch";
    }
    for (const Item& item : items) ASSERT_EQ(item.runs.load(), 3);
    // The workers share the queue's name.
    EXPECT_STREQ(queue->slots[11].thread->GetName(), "UpdateEffectObjectMulti");
    delete queue;
}

TEST_F(JobQueueTest, EmptyKickWakesNothingAndWaitReturnsAtOnce) {
    CJobQueueTmpl<Item>* queue = MakeQueue(8);
    m_kicker->Kick(queue, false);
    EXPECT_EQ(queue->batchFinished.load(), 1);
    for (SWorkerSlot& slot : queue->slots) EXPECT_EQ(slot.ready, 1);
    queue->WaitAll();
    // A queue without a list is not ready: kicking it does nothing either.
    auto* bare = new CJobQueueTmpl<Item>();
    m_kicker->Kick(bare, true);
    EXPECT_EQ(bare->batchFinished.load(), 1);
    delete bare;
    delete queue;
}

TEST_F(JobQueueTest, KickWhileEarlierBatchRunsIsIgnoredAndWaitCoversTheRunningBatch) {
    CJobQueueTmpl<Item>* queue = MakeQueue(4);
    std::atomic<bool> gate{false};
    Item held;
    held.gate = &gate;
    ASSERT_TRUE(queue->Append(&held));
    m_kicker->Kick(queue, false);
    // Kick has returned: the workers are woken and one of them holds the item.
    // Kick again while the item is held: the kick must not restart the batch.
    m_kicker->Kick(queue, false);
    std::atomic<bool> waited{false};
    std::thread waiter([&] {
        queue->WaitAll();
        waited = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(waited.load()) << "the wait must cover the held item";
    gate = true;
    waiter.join();
    EXPECT_EQ(held.runs.load(), 1);
    delete queue;
}

TEST_F(JobQueueTest, FewerItemsThanWorkers) {
    CJobQueueTmpl<Item>* queue = MakeQueue(16);
    std::vector<Item> items(3);
    for (Item& item : items) queue->Append(&item);
    queue->workerCount = 30;  // more than twelve is cut to twelve
    m_kicker->Kick(queue, true);
    for (const Item& item : items) EXPECT_EQ(item.runs.load(), 1);
    EXPECT_EQ(queue->workerCount.load(), kJobQueueWorkers);
    // Every worker handed out at least one index that answered "no more jobs".
    EXPECT_GE(queue->nextJob.load(), 3u + kJobQueueWorkers);
    delete queue;
}

TEST_F(JobQueueTest, WorkersWithoutThreadsAreSkippedAndTheBatchStillRuns) {
    struct Case {
        int failures;
    };
    for (const Case c : {Case{5}, Case{12}}) {
        platform::os::InjectCreationFailures(platform::os::OsObjectKind::Thread, c.failures);
        auto* queue = new CJobQueueTmpl<Item>();
        queue->AttachList(CreateJobList(64));
        queue->SetJobFunction(&CountRun);
        EXPECT_EQ(queue->StartWorkers("ApplyAnimationJobQueue"), kJobQueueWorkers - c.failures);
        std::vector<Item> items(64);
        for (Item& item : items) queue->Append(&item);
        m_kicker->Kick(queue, true);
        for (const Item& item : items) ASSERT_EQ(item.runs.load(), 1) << c.failures;
        delete queue;
    }
}

TEST_F(JobQueueTest, BorrowedItemArrayIsNotFreedWithTheList) {
    SJobList* list = CreateJobList(0);
    ASSERT_NE(list, nullptr);
    void* external[4] = {};
    list->items = external;
    list->capacity = 4;
    list->flags = kJobListBorrowedItems;
    const uint32_t blocks = GetAppHeap(0).GetUsedBlockCount();
    DestroyJobList(list);
    EXPECT_EQ(GetAppHeap(0).GetUsedBlockCount(), blocks - 1);
}

// ---- worker thread manager ----

struct PostedJob {
    std::atomic<int> runs{0};
    std::atomic<bool>* gate = nullptr;
};

void RunPosted(void* data) {
    auto* job = static_cast<PostedJob*>(data);
    if (job->gate != nullptr) {
        while (!job->gate->load()) std::this_thread::yield();
    }
    job->runs.fetch_add(1);
}

class WorkThreadManagerTest : public test::AppHeapsFixture {
protected:
    void SetUp() override {
        ASSERT_NE(CreateWorkThreadManager(), nullptr);
        ASSERT_TRUE(g_workThreadManager->Initialize());
    }
    void TearDown() override {
        DestroyWorkThreadManager();
        platform::os::InjectCreationFailures(platform::os::OsObjectKind::Thread, 0);
    }
};

TEST_F(WorkThreadManagerTest, WorkersAreNamedAndPostedJobsRunOnWorkerFour) {
    for (uint32_t i = 0; i < kWorkThreadCount; ++i) {
        ASSERT_NE(g_workThreadManager->slots[i].thread, nullptr);
        EXPECT_EQ(std::string(g_workThreadManager->slots[i].thread->GetName()), "jxWORKTHREADMGR::" + std::to_string(i));
        EXPECT_EQ(g_workThreadManager->rings[i].capacity, kWorkRingCapacity);
    }
    PostedJob job;
    ASSERT_TRUE(PostWorkJob(nullptr, &RunPosted, "CStorageProcessSave::ProceedMain", &job));
    ASSERT_TRUE(test::WaitFor([&] { return job.runs.load() == 1; }));
    EXPECT_FALSE(PostWorkJob(nullptr, nullptr, "none", &job));
}

TEST_F(WorkThreadManagerTest, SeventeenthJobIsRefusedWhileTheRingIsFull) {
    std::atomic<bool> gate{false};
    PostedJob blocker;
    blocker.gate = &gate;
    ASSERT_TRUE(PostWorkJob(nullptr, &RunPosted, "blocker", &blocker));
    // Once the worker holds the blocker the ring is empty again: fill its sixteen places.
    ASSERT_TRUE(test::WaitFor([&] {
        jxgl::CLockObject* lock = g_workThreadManager->ringLocks[4];
        if (lock != nullptr) lock->Enter();
        const bool empty = g_workThreadManager->rings[4].count == 0;
        if (lock != nullptr) lock->Leave();
        return empty;
    }));
    std::vector<PostedJob> jobs(17);
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(PostWorkJob(nullptr, &RunPosted, "job", &jobs[i])) << i;
    EXPECT_FALSE(PostWorkJob(nullptr, &RunPosted, "job", &jobs[16]));
    gate = true;
    ASSERT_TRUE(test::WaitFor([&] {
        for (int i = 0; i < 16; ++i) {
            if (jobs[i].runs.load() != 1) return false;
        }
        return true;
    }));
    EXPECT_EQ(jobs[16].runs.load(), 0);
}

TEST_F(WorkThreadManagerTest, PopOfRingSixAndOfEmptyRingsAnswersNull) {
    EXPECT_EQ(g_workThreadManager->PopJob(6), nullptr);
    EXPECT_EQ(g_workThreadManager->PopJob(0), nullptr);
}

TEST_F(WorkThreadManagerTest, JobPostedAsTheWorkerGoesIdleIsNotLost) {
    // The worker has popped its ring empty but not yet marked itself idle: the poster sees a
    // busy worker. Reproduced by holding the idle byte at 0 while the worker waits.
    SWorkerSlot& slot = g_workThreadManager->slots[kPostedJobWorkerKind];
    PostedJob first;
    ASSERT_TRUE(PostWorkJob(nullptr, &RunPosted, "first", &first));
    ASSERT_TRUE(test::WaitFor([&] { return first.runs.load() == 1 && jxgl::GetWorkerSlotFlag(slot); }));
    jxgl::SetWorkerSlotFlag(slot, false);
    PostedJob second;
    ASSERT_TRUE(PostWorkJob(nullptr, &RunPosted, "second", &second));
    ASSERT_TRUE(test::WaitFor([&] { return second.runs.load() == 1; }));
}

TEST_F(WorkThreadManagerTest, FinalizeTwiceAndInitializeAgainAreHarmless) {
    const uint32_t blocks = GetAppHeap(0).GetUsedBlockCount();
    g_workThreadManager->Finalize();
    g_workThreadManager->Finalize();
    EXPECT_EQ(g_workThreadManager->block, nullptr);
    EXPECT_EQ(g_workThreadManager->jobs, nullptr);
    EXPECT_EQ(g_workThreadManager->slots[4].thread, nullptr);
    EXPECT_EQ(GetAppHeap(0).GetUsedBlockCount(), blocks - 1) << "the 256 KiB block went back";
    PostedJob job;
    EXPECT_FALSE(PostWorkJob(nullptr, &RunPosted, "job", &job)) << "no worker after Finalize";
    ASSERT_TRUE(g_workThreadManager->Initialize());
    ASSERT_TRUE(g_workThreadManager->Initialize());
    ASSERT_TRUE(PostWorkJob(nullptr, &RunPosted, "job", &job));
    ASSERT_TRUE(test::WaitFor([&] { return job.runs.load() == 1; }));
}

// A poster racing Finalize: every post answered true has run once Finalize returns, and the
// posts after it are refused (ASan also sees no post touching a freed ring or thread).
TEST_F(WorkThreadManagerTest, PostsRacingFinalizeAreRunOrRefusedNeverDropped) {
    for (int round = 0; round < 20; ++round) {
        if (round != 0) {
            ASSERT_TRUE(g_workThreadManager->Initialize());
        }
        PostedJob job;
        std::atomic<bool> posting{true};
        std::atomic<int> accepted{0};
        std::atomic<int> refusedAfterFinalize{0};
        std::atomic<bool> finalized{false};
        std::thread poster([&] {
            while (posting.load()) {
                const bool wasFinalized = finalized.load();
                if (PostWorkJob(nullptr, &RunPosted, "job", &job)) {
                    accepted.fetch_add(1);
                    EXPECT_FALSE(wasFinalized) << "a post accepted after Finalize returned";
                } else if (wasFinalized) {
                    refusedAfterFinalize.fetch_add(1);
                }
            }
        });
        ASSERT_TRUE(test::WaitFor([&] { return accepted.load() > 16; }));
        g_workThreadManager->Finalize();
        finalized = true;
        ASSERT_TRUE(test::WaitFor([&] { return refusedAfterFinalize.load() > 0; }));
        posting = false;
        poster.join();
        EXPECT_EQ(job.runs.load(), accepted.load()) << round;
    }
}

TEST_F(WorkThreadManagerTest, StorageJobsGoThroughTheInstalledPoster) {
    SGameServices services;
    InstallWorkJobPoster(services);
    PostedJob job;
    ASSERT_NE(services.postStorageJob, nullptr);
    ASSERT_TRUE(services.postStorageJob(&RunPosted, "CStorageProcessLoad::ProceedMain", &job));
    ASSERT_TRUE(test::WaitFor([&] { return job.runs.load() == 1; }));
}

TEST_F(WorkThreadManagerTest, PostingWithoutTheKindFourWorkerIsRefused) {
    DestroyWorkThreadManager();
    platform::os::InjectCreationFailures(platform::os::OsObjectKind::Thread, 6);
    ASSERT_NE(CreateWorkThreadManager(), nullptr);
    ASSERT_TRUE(g_workThreadManager->Initialize());
    PostedJob job;
    EXPECT_FALSE(PostWorkJob(nullptr, &RunPosted, "job", &job));
    DestroyWorkThreadManager();
    PostedJob none;
    EXPECT_FALSE(PostWorkJob(nullptr, &RunPosted, "job", &none)) << "no manager";
}

} // namespace job_queue_test

// The deferred release list: objects die two steps after the step that took them, behind the
// fence that step inserted; a flush releases everything queued before it.

#include "engine/core/services/resource_base.h"
#include "engine/render/deferred_release_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace deferred_release_list_test {

/// A resource that counts its deaths instead of freeing itself.
class CCountedResource : public jxgl::CResource {
public:
    explicit CCountedResource(int* deaths) : m_deaths(deaths) { IncrementRefCount(); }
    void OnFinalRelease() override { ++*m_deaths; }

private:
    int* m_deaths;
};

/// Fences numbered 1, 2, ...; remembers the order of inserts and waits.
class CRecordingFence : public quon::IDeferredReleaseFence {
public:
    std::uint64_t InsertFence() override {
        events.push_back(static_cast<int>(++next));
        return next;
    }
    void WaitFence(std::uint64_t fence) override { events.push_back(-static_cast<int>(fence)); }
    std::uint64_t next = 0;
    std::vector<int> events;  ///< positive: inserted, negative: waited for
};

TEST(DeferredReleaseList, ReleasesTwoStepsAfterTheTakingStepBehindItsFence) {
    int deaths = 0;
    CRecordingFence fence;
    quon::CDeferredReleaseList list(nullptr, &fence);
    CCountedResource a(&deaths);
    ASSERT_TRUE(list.Queue(&a));
    EXPECT_EQ(list.ProcessStep(false), 0u);  // takes the queue, inserts fence 1
    CCountedResource b(&deaths);
    list.Queue(&b);
    EXPECT_EQ(list.ProcessStep(false), 0u);  // takes b, fence 2
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(list.ProcessStep(false), 1u);  // a, after waiting for fence 1
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(list.ProcessStep(false), 1u);  // b
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(list.PendingCount(), 0u);
    // An empty step inserts no fence and waits for none.
    EXPECT_EQ(fence.events, (std::vector<int>{1, 2, -1, -2}));
}

TEST(DeferredReleaseList, FlushReleasesEverythingQueuedAndNullIsIgnored) {
    int deaths = 0;
    quon::CDeferredReleaseList list;
    CCountedResource a(&deaths), b(&deaths), c(&deaths);
    EXPECT_TRUE(list.Queue(nullptr));
    list.Queue(&a);
    list.ProcessStep(false);
    list.Queue(&b);
    list.Queue(&c);
    EXPECT_EQ(list.PendingCount(), 3u);
    EXPECT_EQ(list.ProcessStep(true), 3u);
    EXPECT_EQ(deaths, 3);
}

TEST(DeferredReleaseList, ConcurrentQueuesLoseNothingAndTheDestructorDrains) {
    int deaths = 0;
    constexpr int kThreads = 4, kEach = 500;
    std::vector<CCountedResource*> objects;
    for (int i = 0; i < kThreads * kEach; ++i) objects.push_back(new CCountedResource(&deaths));
    {
        quon::CDeferredReleaseList list;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i) list.Queue(objects[t * kEach + i]);
            });
        }
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(list.PendingCount(), static_cast<std::uint32_t>(kThreads * kEach));
    }
    EXPECT_EQ(deaths, kThreads * kEach);
    for (auto* object : objects) delete object;
}

} // namespace deferred_release_list_test

// Queued path requests: priorities, immediate answers, cancelling, and time slices on an
// injected clock.

#include "engine/ai/nav/world/nav_path_follower.h"
#include "engine/ai/nav/world/nav_world.h"

#include "tests/engine/ai/nav/nav_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nav_requests_test {

namespace {

using jxgl::NavPathFollower;
using jxgl::NavRequestHandle;
using jxgl::NavWorld;
using nav_test::Heap;

// A clock that advances one tick per read, at 1000 ticks per second.
struct StepClock {
    int64_t ticks = 100;
    static int64_t Now(void* user) { return ++static_cast<StepClock*>(user)->ticks; }
    static int64_t Frequency(void*) { return 1000; }
};

struct QueueFixture {
    QueueFixture() {
        tools::NavMeshSpec spec = nav_test::Grid(4, 1);
        spec.floors.push_back(tools::MakeNavGridFloor(1, 1, 100.0f, 1));  // an island on floor 1
        void* image = nav_test::LoadImage(tools::BuildNavMeshImage(spec), heap.Get());
        handle = jxgl::NavCreateWorld(image, jxgl::NavCreateParams{16, 0, 0, 0}, &heap.Get());
        if (handle == nullptr) {
            heap->Free(image);
            return;
        }
        World().Queue().SetClock({&StepClock::Now, &StepClock::Frequency, &clock});
        for (NavPathFollower& f : followers) f.Init(1.0f, 0, 0);
    }
    ~QueueFixture() {
        for (NavPathFollower& f : followers) f.Reset();
        if (handle != nullptr) (**handle).Release();
    }
    NavWorld& World() { return **handle; }
    // Runs exactly `iterations` loop turns of the request processing.
    float Process(int iterations) { return World().ProcessRequests(float(iterations + 1) / 1000.0f, 1000); }
    bool Request(int i, uint8_t priority, NavRequestHandle* h = nullptr) {
        return World().RequestPath(&followers[i], {50, 50}, 0, {350, 50}, 0, priority, h);
    }
    Heap heap;
    StepClock clock;
    jxgl::NavWorldHandle handle = nullptr;
    NavPathFollower followers[4];
};

TEST(NavRequests, NewestPriorityThreeFirstAndLowerPrioritiesInOrder) {
    const struct {
        uint8_t priority;
        int order[3];
    } cases[] = {{3, {2, 1, 0}}, {1, {0, 1, 2}}, {9, {2, 1, 0}}};  // 9 is served as 3
    for (const auto& c : cases) {
        QueueFixture q;
        ASSERT_NE(q.handle, nullptr);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(q.Request(i, c.priority));
        EXPECT_EQ(q.World().Queue().QueuedCount(), 3u);
        for (int served = 0; served < 3; ++served) {
            q.Process(2);  // search, then build
            const int expected = c.order[served];
            EXPECT_EQ(q.followers[expected].requestIdle, 1) << int(c.priority) << " turn " << served;
            EXPECT_EQ(q.followers[expected].pathReady, 1);
            for (int later = served + 1; later < 3; ++later) EXPECT_EQ(q.followers[c.order[later]].requestIdle, 0);
        }
        EXPECT_EQ(q.World().Queue().QueuedCount(), 0u);
    }
}

TEST(NavRequests, ASamePolygonRequestIsAnsweredAtOnce) {
    QueueFixture q;
    ASSERT_NE(q.handle, nullptr);
    NavRequestHandle h{5, 0, 7};
    ASSERT_TRUE(q.World().RequestPath(&q.followers[0], {10, 10}, 0, {90, 90}, 0, 1, &h));
    EXPECT_EQ(h.id, 0u);
    EXPECT_EQ(h.time, 0u);
    EXPECT_EQ(q.followers[0].requestIdle, 1);
    EXPECT_EQ(q.followers[0].pathReady, 1);
    EXPECT_EQ(jxgl::GetPathPointCount(&q.followers[0]), 2);
    EXPECT_EQ(q.World().Queue().QueuedCount(), 0u);
}

TEST(NavRequests, AFollowerWithAQueuedRequestCannotSubmitAgain) {
    QueueFixture q;
    ASSERT_NE(q.handle, nullptr);
    ASSERT_TRUE(q.Request(0, 1));
    EXPECT_FALSE(q.Request(0, 1));
    EXPECT_FALSE(q.World().RequestPath(&q.followers[1], {950, 50}, 0, {50, 50}, 0, 1, nullptr));
    EXPECT_EQ(q.followers[1].pathReady, 0);
    EXPECT_EQ(q.World().Queue().QueuedCount(), 1u);
}

TEST(NavRequests, CancellingInProgressFreesAtTheNextCallWhichEndsThere) {
    QueueFixture q;
    ASSERT_NE(q.handle, nullptr);
    NavRequestHandle a, b;
    ASSERT_TRUE(q.Request(0, 1, &a));
    ASSERT_TRUE(q.Request(1, 1, &b));
    const uint32_t poolBefore = q.World().Pool().UsedBytes();
    q.Process(1);  // request a: searched, path not yet built
    EXPECT_EQ(q.World().Queue().InProgress()->id, a.id);
    EXPECT_NE(q.World().CancelRequest(a, false), nullptr);
    q.Process(5);
    EXPECT_EQ(q.followers[0].requestIdle, 1);
    EXPECT_EQ(q.followers[0].path, nullptr);
    EXPECT_EQ(q.followers[1].requestIdle, 0);  // the call ended with the cancelled request
    EXPECT_LT(q.World().Pool().UsedBytes(), poolBefore);
    // A detached cancel does not tell the follower.
    EXPECT_NE(q.World().CancelRequest(b, true), nullptr);
    q.Process(5);
    EXPECT_EQ(q.followers[1].requestIdle, 0);
    EXPECT_EQ(q.World().Queue().QueuedCount(), 0u);
    EXPECT_EQ(q.World().CancelRequest(b, false), nullptr);  // gone
}

TEST(NavRequests, NoTimeOrABadTimeProcessesNothing) {
    QueueFixture q;
    ASSERT_NE(q.handle, nullptr);
    ASSERT_TRUE(q.Request(0, 1));
    for (float seconds : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()}) {
        EXPECT_LE(q.World().ProcessRequests(seconds, 10), 0.002f);
        EXPECT_EQ(q.World().Queue().InProgress(), nullptr);
        EXPECT_EQ(q.followers[0].requestIdle, 0);
    }
}

TEST(NavRequests, AnExhaustedSearchLeavesTheFollowerIdleWithoutPath) {
    QueueFixture q;
    ASSERT_NE(q.handle, nullptr);
    ASSERT_TRUE(q.World().RequestPath(&q.followers[0], {50, 50}, 0, {50, 50}, 1, 1, nullptr));
    q.Process(4);
    EXPECT_EQ(q.followers[0].requestIdle, 1);
    EXPECT_EQ(q.followers[0].pathReady, 0);
    EXPECT_EQ(q.followers[0].path, nullptr);
}

TEST(NavRequests, ProcessingReportsTheSecondsItUsed) {
    QueueFixture q;
    ASSERT_NE(q.handle, nullptr);
    ASSERT_TRUE(q.Request(0, 1));
    const float used = q.World().ProcessRequests(0.010f, 10);
    EXPECT_GT(used, 0.0f);
    EXPECT_LT(used, 0.02f);
    EXPECT_EQ(q.followers[0].requestIdle, 1);
}

} // namespace

}  // namespace nav_requests_test

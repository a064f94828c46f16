// Tests of the work streams.

#include "tests/engine/physics/collision/collision_test_support.h"

#include "engine/physics/collision/work/work_stream.h"

#include <atomic>

namespace work_stream_test {

using collision_test_support::CollisionFixture;
using collision_test_support::ThreadJobGroup;

struct Record {
    uint64_t value;
    uint64_t doubled;
};

void Double(void* raw) {
    auto* r = static_cast<Record*>(raw);
    r->doubled = r->value * 2;
}

class WorkStreams : public CollisionFixture {
protected:
    void Fill(jxgl::WorkStream& stream, uint64_t count, uint64_t first = 0) {
        for (uint64_t i = first; i < first + count; ++i) {
            const Record record{i, 0};
            ASSERT_TRUE(stream.Push({&record, Double, 0, 0, 32, 32}, 1));
        }
    }
    void ExpectAllRun(jxgl::WorkStream& stream, uint64_t count) {
        EXPECT_TRUE(stream.IsExecuted());
        uint64_t seen = 0;
        while (void* raw = stream.PopNext()) {
            const auto* r = static_cast<const Record*>(raw);
            EXPECT_EQ(r->value, seen);
            EXPECT_EQ(r->doubled, 2 * seen);
            ++seen;
        }
        EXPECT_EQ(seen, count);
    }
};

TEST_F(WorkStreams, GrowsByItsStepAndReadsOnlyAfterARun) {
    jxgl::WorkStream stream;
    stream.Setup(&heap, &heap, sizeof(Record));
    Fill(stream, 32);
    EXPECT_EQ(stream.Capacity(), 32u);
    Fill(stream, 1, 32);
    EXPECT_EQ(stream.Capacity(), 64u) << "the 33rd push grows by 32";
    EXPECT_EQ(stream.PopNext(), nullptr) << "nothing to read before a run";
    stream.RunSerial();
    ExpectAllRun(stream, 33);
    stream.Clear();
    EXPECT_EQ(stream.Count(), 0u);
    EXPECT_EQ(stream.Capacity(), 64u) << "a cleared stream keeps its buffer";
    stream.Release();
    EXPECT_EQ(stream.Capacity(), 0u);
}

TEST_F(WorkStreams, ParallelAndJobRunsProcessEveryRecordOnce) {
    jxgl::WorkStream stream;
    stream.Setup(&heap, &heap, sizeof(Record));
    Fill(stream, 100);
    stream.RunParallel();
    ExpectAllRun(stream, 100);

    jxgl::WorkStream jobs;
    jobs.Setup(&heap, &heap, sizeof(Record));
    Fill(jobs, 13);
    ThreadJobGroup group;
    jobs.RunJobs(group);
    EXPECT_EQ(group.begun, 12u) << "13 records: jobs of 2, 2, 2, 2, 2, 2, 1 and five empty ones";
    ExpectAllRun(jobs, 13);
}

} // namespace work_stream_test

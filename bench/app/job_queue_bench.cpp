// Job-queue benchmark, read as a ratio against a peer running the same items on the same
// machine:
//
//   BM_JobQueueBatch/<work>      one batch of 2544 items (the character manager's list) on a
//                                job queue: the kicker wakes twelve workers and the bench
//                                thread waits for the batch (Kick with the wait flag)
//   BM_TbbParallelFor/<work>     oneTBB's parallel_for over the same 2544 items, grain 1, in
//                                a 13-slot arena (twelve workers and the calling thread)
//
// Each item does <work> rounds of an integer hash (0: the bare hand-out cost). Printed at the
// end: peer time / job-queue time (above 1: the job queue is faster).

#include "app/systems/job_queue.h"
#include "bench/support/bench_support.h"
#include "engine/core/services/core_services.h"

#include <benchmark/benchmark.h>

#if defined(IRONVALE_BENCH_HAVE_TBB)
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#endif

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace job_queue_bench {

constexpr int kItems = 2544;

struct Item {
    uint32_t seed = 0;
    int work = 0;
    uint32_t result = 0;
};

void RunItem(Item* item) {
    uint32_t seed = item->seed;
    for (int i = 0; i < item->work; ++i) seed = (seed * 1664525u + 1013904223u) ^ (seed >> 13);
    item->result = seed;
}

// Core services and heap 0 for the queue, the kicker and their threads.
class ShellRig {
public:
    ShellRig() {
        m_services = static_cast<std::byte*>(::operator new(kServicesSize, std::align_val_t{16}));
        m_heap = static_cast<std::byte*>(::operator new(kHeapSize, std::align_val_t{16}));
        jxgl::SFileSystemSettings settings;
        settings.flags = 0;
        m_core = jxgl::CCoreServices::CreateInBlock(m_services, kServicesSize, &settings);
        GetAppHeap(0).Initialize(m_heap, kHeapSize, 0);
        kicker = CreateJobQueueKicker();
        queue = new CJobQueueTmpl<Item>();
        if (queue != nullptr) {
            queue->AttachList(CreateJobList(kItems));
            queue->SetJobFunction(&RunItem);
            queue->StartWorkers("Upd-Act PostCol DopeSh PreFr");
        }
    }
    ~ShellRig() {
        delete queue;
        DestroyJobQueueKicker(kicker);
        TeardownAppHeaps();
        if (m_core != nullptr) m_core->Release();
        ::operator delete(m_heap, std::align_val_t{16});
        ::operator delete(m_services, std::align_val_t{16});
    }
    ShellRig(const ShellRig&) = delete;
    ShellRig& operator=(const ShellRig&) = delete;

    bool Ready() const { return m_core != nullptr && kicker != nullptr && queue != nullptr && queue->IsReady(); }

    SJobQueueKicker* kicker = nullptr;
    CJobQueueTmpl<Item>* queue = nullptr;

private:
    static constexpr std::size_t kServicesSize = std::size_t{4} << 20;
    static constexpr std::size_t kHeapSize = std::size_t{8} << 20;
    std::byte* m_services = nullptr;
    std::byte* m_heap = nullptr;
    jxgl::CCoreServices* m_core = nullptr;
};

std::vector<Item> MakeItems(int work) {
    std::vector<Item> items(kItems);
    for (int i = 0; i < kItems; ++i) items[i] = Item{static_cast<uint32_t>(i), work, 0};
    return items;
}

void BM_JobQueueBatch(benchmark::State& state) {
    ShellRig rig;
    if (!rig.Ready()) {
        state.SkipWithError("the job queue could not be set up");
        return;
    }
    std::vector<Item> items = MakeItems(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        rig.queue->WaitAll();
        rig.queue->ClearList();
        for (Item& item : items) rig.queue->Append(&item);
        rig.kicker->Kick(rig.queue, true);
    }
    benchmark::DoNotOptimize(items.back().result);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_JobQueueBatch)->Arg(0)->Arg(200)->Arg(2000)->UseRealTime();

#if defined(IRONVALE_BENCH_HAVE_TBB)
void BM_TbbParallelFor(benchmark::State& state) {
    std::vector<Item> items = MakeItems(static_cast<int>(state.range(0)));
    std::vector<Item*> list;
    for (Item& item : items) list.push_back(&item);
    tbb::task_arena arena(13);
    for (auto _ : state) {
        arena.execute([&] {
            tbb::parallel_for(tbb::blocked_range<size_t>(0, list.size(), 1), [&](const tbb::blocked_range<size_t>& r) {
                for (size_t i = r.begin(); i != r.end(); ++i) RunItem(list[i]);
            });
        });
    }
    benchmark::DoNotOptimize(items.back().result);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TbbParallelFor)->Arg(0)->Arg(200)->Arg(2000)->UseRealTime();
#endif

} // namespace job_queue_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    for (const char* work : {"0", "200", "2000"}) {
        const std::string suffix = std::string("/") + work + "/real_time";
        reporter.PrintRatio("BM_TbbParallelFor" + suffix, "BM_JobQueueBatch" + suffix,
                            std::string("parallel_for / job queue, work ") + work);
    }
    return 0;
}

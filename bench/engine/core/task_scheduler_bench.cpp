// Task scheduler benchmarks, read as ratios against peers running the same work on the same
// machine:
//
//   BM_ForkJoin/<workers>/<tasks>/<work>      scheduler: one task forks <tasks> children, joins
//   BM_TbbForkJoin/<workers>/<tasks>/<work>   oneTBB task_group in a <workers>-slot arena: the
//                                             bench thread runs <tasks> jobs on a group, waits
//   BM_PoolForkJoin/<workers>/<tasks>/<work>  a plain std::thread pool (one locked queue, a
//                                             condition variable, a countdown): the floor any
//                                             scheduler has to beat, and the only peer when
//                                             oneTBB is not installed
//   BM_GraphFrames/<workers>                  one frame of a fixed task graph: a begin node,
//                                             four chains of four nodes (each kNodeWork steps
//                                             of arithmetic), a join node, the end node
//   BM_TbbGraphFrames/<workers>               the same frame on task_group: four chains whose
//                                             nodes run each next node on the group, a wait,
//                                             the join
//
// Method: children do `work` steps of an integer hash (0: the empty-task throughput). The
// scheduler runs <workers> worker threads and the bench thread only waits; oneTBB's arena has
// <workers> slots, one of them the bench thread, so both peers work on <workers> threads.
// Likewise both run the timed fork/join loop on one of those threads: oneTBB inside its arena,
// the scheduler inside a driver task on worker 0 (the bench thread sleeps meanwhile).
// The scheduler's graph runs continuously (the end node re-arms the begin node), so one
// iteration is one frame of its steady rate (the bench thread sleeps and counts frames in
// batches); the task_group frame is run and waited each iteration. Printed at the end (medians when run with --benchmark_repetitions):
//   peer time / scheduler time at equal arguments (above 1: the scheduler is faster);
//   each peer's 1 -> 4 worker graph speed-up, and the scheduler's over oneTBB's.

#include "bench/support/bench_support.h"
#include "engine/core/memory/locked_memory_allocator.h"
#include "engine/core/task/task_graph.h"
#include "engine/core/task/task_scheduler.h"
#include "platform/os/sync/critical_section.h"

#include <benchmark/benchmark.h>

#if defined(IRONVALE_BENCH_HAVE_TBB)
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#endif

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// Fixed work: `steps` rounds of an integer hash, kept from being optimised away.
std::uint32_t Work(std::uint32_t seed, int steps) {
    for (int i = 0; i < steps; ++i) seed = (seed * 1664525u + 1013904223u) ^ (seed >> 13);
    return seed;
}

std::atomic<std::uint32_t> g_sink{0};

constexpr int kTasks = 1024;
constexpr int kWork = 200;
// The fixed graph: kChains chains of kChainLength nodes, each node kNodeWork hash steps.
constexpr int kChains = 4;
constexpr int kChainLength = 4;
constexpr int kNodeWork = 4000;

// One arena for workers and tasks, as in the engine.
class Arena {
public:
    Arena() : m_memory(::operator new(kSize, std::align_val_t{64})), m_heap(m_lock) {
        m_heap.Initialize(m_memory, kSize, 4, 4, 16);
    }
    ~Arena() {
        m_heap.Detach();
        ::operator delete(m_memory, std::align_val_t{64});
    }
    jxgl::IMemoryAllocator* Get() { return &m_heap; }

private:
    static constexpr std::size_t kSize = std::size_t{64} << 20;
    void* m_memory;
    platform::os::CriticalSection m_lock;
    jxgl::CLockedMemoryAllocator m_heap;
};

// ---- fork/join ---------------------------------------------------------------------------

class CLeaf final : public quon::CTask {
public:
    explicit CLeaf(int work) : m_work(work) {}
    quon::CTask* Execute() override {
        if (m_work > 0) g_sink.fetch_add(Work(static_cast<std::uint32_t>(priority), m_work), std::memory_order_relaxed);
        return nullptr;
    }

private:
    int m_work;
};

// Runs the timed loop on a worker, as the peer runs its loop inside its arena: each
// iteration forks the children and joins them with WaitCounter
// (which runs ready tasks meanwhile). `Fork` makes and pushes one iteration's children and
// answers how many it pushed.
template <typename Fork>
class CForkJoinDriver final : public quon::CTask {
public:
    CForkJoinDriver(quon::CTaskScheduler* scheduler, benchmark::State* state, std::int32_t tasks, Fork fork,
                    std::atomic<bool>* done)
        : m_scheduler(scheduler), m_state(state), m_tasks(tasks), m_fork(fork), m_done(done) {}
    quon::CTask* Execute() override {
        for (auto _ : *m_state) {
            counter.store(m_tasks + 1);  // before the first push; + 1: the driver's own hold
            const std::int32_t forked = m_fork(this);
            if (forked != m_tasks) counter.fetch_sub(m_tasks - forked);
            m_scheduler->WakeTopWorker();
            quon::CTaskScheduler::WaitCounter(worker, this, false);
            if (forked != m_tasks) {
                m_state->SkipWithError("no memory for a task");
                break;
            }
        }
        m_done->store(true, std::memory_order_release);
        m_done->notify_one();
        return nullptr;
    }

private:
    quon::CTaskScheduler* m_scheduler;
    benchmark::State* m_state;
    std::int32_t m_tasks;
    Fork m_fork;
    std::atomic<bool>* m_done;
};

// Starts `workers` workers over a fresh arena, runs the driver with `fork` on worker 0 while
// the bench thread sleeps, and stops.
template <typename Fork>
void RunForkJoin(benchmark::State& state, Arena& arena, quon::CTaskScheduler& scheduler, std::int32_t tasks, Fork fork) {
    std::atomic<bool> done{false};
    auto* driver =
        quon::NewTaskNode<CForkJoinDriver<Fork>>({nullptr, arena.Get(), 0}, &scheduler, &state, tasks, fork, &done);
    quon::PushReadyTask(scheduler.GetWorker(0), driver);
    scheduler.WakeTopWorker();
    done.wait(false, std::memory_order_acquire);
}

bool StartWorkers(benchmark::State& state, Arena& arena, quon::CTaskScheduler& scheduler) {
    quon::STaskSchedulerParams params;
    params.workerCount = static_cast<std::uint32_t>(state.range(0));
    if (scheduler.Start(nullptr, arena.Get(), nullptr, params, 0)) return true;
    state.SkipWithError("scheduler did not start");
    return false;
}

void BM_ForkJoin(benchmark::State& state) {
    Arena arena;
    quon::CTaskScheduler scheduler;
    if (!StartWorkers(state, arena, scheduler)) return;
    const int tasks = static_cast<int>(state.range(1));
    const int work = static_cast<int>(state.range(2));
    RunForkJoin(state, arena, scheduler, tasks, [tasks, work](quon::CTask* self) -> std::int32_t {
        // Children come from the forking worker's pool and go onto its own lists, where
        // the other workers steal them, as the peer's spawns go to its own deque.
        quon::CTaskWorker* here = self->worker;
        jxgl::IMemoryAllocator* pool = &here->taskPool;
        for (int i = 0; i < tasks; ++i) {
            CLeaf* leaf = quon::NewTaskNode<CLeaf>({self, pool, quon::kTaskCreateChild}, work);
            if (leaf == nullptr) return i;
            quon::PushReadyTask(here, leaf);
        }
        return tasks;
    });
    scheduler.Stop();
    state.SetItemsProcessed(state.iterations() * tasks);
}

#define IRONVALE_FORK_JOIN_ARGS \
    Args({1, kTasks, 0})->Args({4, kTasks, 0})->Args({1, kTasks, kWork})->Args({4, kTasks, kWork})->UseRealTime()

BENCHMARK(BM_ForkJoin)->IRONVALE_FORK_JOIN_ARGS;

// The same fork/join over children made once and handed back on completion, so no task
// memory is made or freed while it is timed: set beside BM_ForkJoin, it tells the memory's
// share of the task cost from the scheduling's.
void BM_ForkJoinReused(benchmark::State& state) {
    Arena arena;
    quon::CTaskScheduler scheduler;
    if (!StartWorkers(state, arena, scheduler)) return;
    const int work = static_cast<int>(state.range(2));
    std::vector<CLeaf*> children;
    for (int i = 0; i < state.range(1); ++i) children.push_back(quon::NewTaskNode<CLeaf>({nullptr, arena.Get(), 0}, work));
    RunForkJoin(state, arena, scheduler, static_cast<std::int32_t>(children.size()),
                [&children](quon::CTask* self) -> std::int32_t {
        for (CLeaf* leaf : children) {
            // Completion puts the mode back to one-shot; a child is not touched after it
            // lowered the previous iteration's count, so it can be armed again here.
            leaf->parent = self;
            leaf->SetCompletionMode(quon::kTaskCompleteHandBack);
            quon::PushReadyTask(self->worker, leaf);
        }
        return static_cast<std::int32_t>(children.size());
    });
    scheduler.Stop();
    for (CLeaf* leaf : children) quon::FreeTaskNode(leaf);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(children.size()));
}
BENCHMARK(BM_ForkJoinReused)->Args({1, kTasks, 0})->Args({4, kTasks, 0})->UseRealTime();

#if defined(IRONVALE_BENCH_HAVE_TBB)
void BM_TbbForkJoin(benchmark::State& state) {
    tbb::task_arena arena(static_cast<int>(state.range(0)), 1);
    const int tasks = static_cast<int>(state.range(1));
    const int work = static_cast<int>(state.range(2));
    arena.execute([&] {
        for (auto _ : state) {
            tbb::task_group group;
            for (int i = 0; i < tasks; ++i) {
                group.run([i, work] {
                    if (work > 0) g_sink.fetch_add(Work(static_cast<std::uint32_t>(i), work), std::memory_order_relaxed);
                });
            }
            group.wait();
        }
    });
    state.SetItemsProcessed(state.iterations() * tasks);
}
BENCHMARK(BM_TbbForkJoin)->IRONVALE_FORK_JOIN_ARGS;
#endif

// The floor: a plain pool of std::threads over one locked queue.
class PlainPool {
public:
    explicit PlainPool(int threads) {
        for (int i = 0; i < threads; ++i) m_threads.emplace_back([this] { Loop(); });
    }
    ~PlainPool() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        for (auto& thread : m_threads) thread.join();
    }
    void Post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    void Loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
                if (m_jobs.empty()) return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};

void BM_PoolForkJoin(benchmark::State& state) {
    PlainPool pool(static_cast<int>(state.range(0)));
    const int tasks = static_cast<int>(state.range(1));
    const int work = static_cast<int>(state.range(2));
    for (auto _ : state) {
        std::atomic<int> left{tasks};
        std::mutex lock;
        std::condition_variable done;
        for (int i = 0; i < tasks; ++i) {
            pool.Post([&, i] {
                if (work > 0) g_sink.fetch_add(Work(static_cast<std::uint32_t>(i), work), std::memory_order_relaxed);
                if (left.fetch_sub(1) == 1) {
                    std::lock_guard<std::mutex> guard(lock);
                    done.notify_one();
                }
            });
        }
        std::unique_lock<std::mutex> wait(lock);
        done.wait(wait, [&] { return left.load() == 0; });
    }
    state.SetItemsProcessed(state.iterations() * tasks);
}
BENCHMARK(BM_PoolForkJoin)->IRONVALE_FORK_JOIN_ARGS;

// ---- the fixed task graph ----------------------------------------------------------------

class CWorkNode final : public quon::ITaskNode {
public:
    void Run(quon::CTaskGraphTask*) override { g_sink.fetch_add(Work(1, kNodeWork), std::memory_order_relaxed); }
};

struct SBenchRecord {
    quon::CTaskGraphObject graph;
};

const quon::STaskGraphRecordOps kBenchOps{
    [](quon::CObjectRecord*, quon::CTaskContext*, quon::CQuonSystem*) { return true; },
    [](quon::CObjectRecord* record) { return &reinterpret_cast<SBenchRecord*>(record)->graph; },
    [](quon::CObjectRecord*) {},
    [](quon::CObjectRecord*, quon::CQuonSystem*) {},
};

// The join node: counts frames and wakes the bench thread once the count reaches `waitFor`
// (a notify without a waiter costs no system call).
class CFrameCounter final : public quon::ITaskNode {
public:
    void Run(quon::CTaskGraphTask*) override {
        if (frames.fetch_add(1) + 1 >= waitFor.load(std::memory_order_relaxed)) frames.notify_all();
    }
    std::atomic<std::int64_t> frames{0};
    std::atomic<std::int64_t> waitFor{0};
};

// Frames the bench thread lets pass between two looks at the counter: it sleeps meanwhile,
// so it takes no processor from the workers.
constexpr int kFrameBatch = 16;

void BM_GraphFrames(benchmark::State& state) {
    Arena arena;
    jxgl::IMemoryAllocator* heap = arena.Get();
    const quon::STaskGraphRecordOps* previous = quon::SetTaskGraphRecordOps(&kBenchOps);
    SBenchRecord record;
    std::vector<std::unique_ptr<CWorkNode>> nodes;
    CFrameCounter counter;
    quon::CTaskGraphObject& graph = record.graph;
    quon::CTaskGraphNode* begin = graph.CreateNode(nullptr, 0, 0, heap);
    quon::CTaskGraphNode* join = graph.CreateNode(&counter, 2, 0, heap);
    for (int chain = 0; chain < kChains; ++chain) {
        quon::CTaskGraphNode* previousNode = begin;
        for (int i = 0; i < kChainLength; ++i) {
            nodes.push_back(std::make_unique<CWorkNode>());
            quon::CTaskGraphNode* node = graph.CreateNode(nodes.back().get(), 1, 0, heap);
            graph.LinkNodes(previousNode, node, heap);
            previousNode = node;
        }
        graph.LinkNodes(previousNode, join, heap);
    }
    quon::CTaskGraphNode* end = graph.CreateNode(nullptr, 0, 0, heap);
    graph.LinkNodes(join, end, heap);
    graph.LinkNodes(end, begin, heap);
    graph.SetEndNode(end);

    quon::CTaskScheduler scheduler;
    quon::STaskSchedulerParams params;
    params.workerCount = static_cast<std::uint32_t>(state.range(0));
    if (scheduler.Start(nullptr, heap, reinterpret_cast<quon::CObjectRecord*>(&record), params, 0)) {
        // Targets advance from a fixed base, so frames that run while the bench thread wakes
        // still count.
        std::int64_t target = counter.frames.load();
        while (state.KeepRunningBatch(kFrameBatch)) {
            target += kFrameBatch;
            counter.waitFor.store(target);
            for (std::int64_t now = counter.frames.load(); now < target; now = counter.frames.load()) {
                counter.frames.wait(now);
            }
        }
        scheduler.SetPendingGraph(nullptr);
        while ((scheduler.GetState() & quon::kSchedulerFinished) == 0) std::this_thread::yield();
        scheduler.Stop();
        state.SetItemsProcessed(state.iterations());
    } else {
        state.SkipWithError("scheduler did not start");
    }
    graph.FreeNodes(heap, nullptr, nullptr);
    quon::SetTaskGraphRecordOps(previous);
}
BENCHMARK(BM_GraphFrames)->Arg(1)->Arg(4)->UseRealTime();

#if defined(IRONVALE_BENCH_HAVE_TBB)
// One node of a chain: its work, then the chain's next node on the same group.
struct TbbChainNode {
    tbb::task_group* group;
    int step;
    void operator()() const {
        g_sink.fetch_add(Work(1, kNodeWork), std::memory_order_relaxed);
        if (step + 1 < kChainLength) group->run(TbbChainNode{group, step + 1});
    }
};

void BM_TbbGraphFrames(benchmark::State& state) {
    tbb::task_arena arena(static_cast<int>(state.range(0)), 1);
    std::int64_t frames = 0;
    arena.execute([&] {
        for (auto _ : state) {
            tbb::task_group group;
            for (int chain = 0; chain < kChains; ++chain) group.run(TbbChainNode{&group, 0});
            group.wait();
            ++frames;  // the join node
        }
    });
    benchmark::DoNotOptimize(frames);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TbbGraphFrames)->Arg(1)->Arg(4)->UseRealTime();
#endif

// The shared reporter, reading the median of repeated runs where there is one, and the
// speed-up lines (a quotient of two ratios) the shared PrintRatio cannot print.
class SchedulerReporter : public bench::RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        RatioReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && run.iterations > 0) m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    // "<peer> / <ours>" for the names given without the "/real_time" suffix.
    void Ratio(const std::string& numerator, const std::string& denominator, const std::string& label) const {
        PrintRatio(Key(numerator), Key(denominator), label);
    }
    // The 1 -> 4 worker speed-up of `name` (time at 1 over time at 4); 0 when either is missing.
    double Speedup(const std::string& name) const {
        const double one = Time(name + "/1");
        const double four = Time(name + "/4");
        return one > 0 && four > 0 ? one / four : 0.0;
    }
    static void PrintValue(const std::string& label, double value) {
        if (value > 0) std::printf("%s: %.2f\n", label.c_str(), value);
    }

private:
    std::string Key(const std::string& name) const {
        const std::string plain = name + "/real_time";
        return m_times.count(plain + "_median") != 0 ? plain + "_median" : plain;
    }
    double Time(const std::string& name) const {
        const auto found = m_times.find(Key(name));
        return found == m_times.end() ? 0.0 : found->second;
    }
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv) {
    SchedulerReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    const std::string empty = "/" + std::to_string(kTasks) + "/0";
    const std::string small = "/" + std::to_string(kTasks) + "/" + std::to_string(kWork);
#if defined(IRONVALE_BENCH_HAVE_TBB)
    for (const char* workers : {"1", "4"}) {
        const std::string w = workers;
        reporter.Ratio("BM_TbbForkJoin/" + w + empty, "BM_ForkJoin/" + w + empty,
                       "empty-task throughput, " + w + " worker(s): scheduler / task_group");
        reporter.Ratio("BM_TbbForkJoin/" + w + small, "BM_ForkJoin/" + w + small,
                       "small-task throughput, " + w + " worker(s): scheduler / task_group");
        reporter.Ratio("BM_TbbForkJoin/" + w + empty, "BM_ForkJoinReused/" + w + empty,
                       "empty-task throughput without the heap, " + w + " worker(s): scheduler / task_group");
    }
    const double ours = reporter.Speedup("BM_GraphFrames");
    const double peer = reporter.Speedup("BM_TbbGraphFrames");
    SchedulerReporter::PrintValue("graph speed-up 1 -> 4 workers, scheduler", ours);
    SchedulerReporter::PrintValue("graph speed-up 1 -> 4 workers, task_group", peer);
    SchedulerReporter::PrintValue("graph speed-up ratio: scheduler / task_group", peer > 0 ? ours / peer : 0.0);
    reporter.Ratio("BM_TbbGraphFrames/1", "BM_GraphFrames/1", "graph frame rate, 1 worker: scheduler / task_group");
    reporter.Ratio("BM_TbbGraphFrames/4", "BM_GraphFrames/4", "graph frame rate, 4 workers: scheduler / task_group");
#else
    std::printf("oneTBB was not found at configure time: no task_group ratios\n");
    SchedulerReporter::PrintValue("graph speed-up 1 -> 4 workers, scheduler", reporter.Speedup("BM_GraphFrames"));
#endif
    for (const char* workers : {"1", "4"}) {
        const std::string w = workers;
        reporter.Ratio("BM_PoolForkJoin/" + w + empty, "BM_ForkJoin/" + w + empty,
                       "empty-task throughput, " + w + " worker(s): scheduler / std::thread pool");
        reporter.Ratio("BM_PoolForkJoin/" + w + small, "BM_ForkJoin/" + w + small,
                       "small-task throughput, " + w + " worker(s): scheduler / std::thread pool");
    }
    return 0;
}

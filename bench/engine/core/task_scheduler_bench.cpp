// Task scheduler throughput against a plain std::thread pool (one mutex-guarded queue, a
// condition variable, a countdown) on the same machine, read as ratios:
//
//   BM_ForkJoin/<workers>/<tasks>        scheduler: one task forks <tasks> children, joins
//   BM_PoolForkJoin/<workers>/<tasks>    pool: the bench thread posts <tasks> jobs, waits
//   BM_GraphFrames/<workers>             frames per second of a fixed task graph: four
//                                        chains of four nodes, each node a fixed ~20 us
//                                        of arithmetic; 1 vs 4 workers gives the speed-up
//
// Method: every iteration is one full fork/join (or one frame); children do `kWork` steps of
// an integer hash so an empty task and a small task can both be read (tasks = 0 work is the
// empty-task throughput). Ratios: BM_PoolForkJoin / BM_ForkJoin time at equal arguments, and
// BM_GraphFrames/1 / BM_GraphFrames/4 time.

#include "engine/core/locked_memory_allocator.h"
#include "engine/core/task_graph.h"
#include "engine/core/task_scheduler.h"
#include "platform/os/critical_section.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// Fixed work: `steps` rounds of an integer hash, kept from being optimised away.
std::uint32_t Work(std::uint32_t seed, int steps) {
    for (int i = 0; i < steps; ++i) seed = (seed * 1664525u + 1013904223u) ^ (seed >> 13);
    return seed;
}

std::atomic<std::uint32_t> g_sink{0};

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

class CForkJoin final : public quon::CTask {
public:
    CForkJoin(quon::CTaskScheduler* scheduler, jxgl::IMemoryAllocator* heap, int tasks, int work, std::atomic<bool>* done)
        : m_scheduler(scheduler), m_heap(heap), m_tasks(tasks), m_work(work), m_done(done) {}
    quon::CTask* Execute() override {
        counter.store(m_tasks + 1);
        const std::uint32_t workers = m_scheduler->GetWorkerCount();
        for (int i = 0; i < m_tasks; ++i) {
            CLeaf* leaf = quon::NewTaskNode<CLeaf>({this, m_heap, quon::kTaskCreateChild}, m_work);
            quon::PushReadyTask(m_scheduler->GetWorker(static_cast<std::uint32_t>(i) % workers), leaf);
        }
        m_scheduler->WakeTopWorker();
        quon::CTaskScheduler::WaitCounter(worker, this, false);
        m_done->store(true, std::memory_order_release);
        return nullptr;
    }

private:
    quon::CTaskScheduler* m_scheduler;
    jxgl::IMemoryAllocator* m_heap;
    int m_tasks, m_work;
    std::atomic<bool>* m_done;
};

constexpr int kWork = 200;

void BM_ForkJoin(benchmark::State& state) {
    Arena arena;
    quon::CTaskScheduler scheduler;
    quon::STaskSchedulerParams params;
    params.workerCount = static_cast<std::uint32_t>(state.range(0));
    scheduler.Start(nullptr, arena.Get(), nullptr, params, 0);
    const int tasks = static_cast<int>(state.range(1));
    const int work = static_cast<int>(state.range(2));
    for (auto _ : state) {
        std::atomic<bool> done{false};
        auto* root = quon::NewTaskNode<CForkJoin>({nullptr, arena.Get(), 0}, &scheduler, arena.Get(), tasks, work, &done);
        quon::PushReadyTask(scheduler.GetWorker(0), root);
        scheduler.WakeTopWorker();
        while (!done.load(std::memory_order_acquire)) std::this_thread::yield();
    }
    scheduler.Stop();
    state.SetItemsProcessed(state.iterations() * tasks);
}
BENCHMARK(BM_ForkJoin)->Args({1, 1024, 0})->Args({4, 1024, 0})->Args({1, 1024, kWork})->Args({4, 1024, kWork})->UseRealTime();

// The peer: a plain pool of std::threads over one locked queue.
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
BENCHMARK(BM_PoolForkJoin)->Args({1, 1024, 0})->Args({4, 1024, 0})->Args({1, 1024, kWork})->Args({4, 1024, kWork})->UseRealTime();

// A node of fixed work; the last node of each frame counts frames.
class CWorkNode final : public quon::ITaskNode {
public:
    void Run(quon::CTaskGraphTask*) override { g_sink.fetch_add(Work(1, 4000), std::memory_order_relaxed); }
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

class CFrameCounter final : public quon::ITaskNode {
public:
    void Run(quon::CTaskGraphTask*) override { frames.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<std::int64_t> frames{0};
};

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
    for (int chain = 0; chain < 4; ++chain) {
        quon::CTaskGraphNode* previousNode = begin;
        for (int i = 0; i < 4; ++i) {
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
    scheduler.Start(nullptr, heap, reinterpret_cast<quon::CObjectRecord*>(&record), params, 0);
    for (auto _ : state) {
        const std::int64_t target = counter.frames.load() + 1;
        while (counter.frames.load(std::memory_order_relaxed) < target) std::this_thread::yield();
    }
    scheduler.SetPendingGraph(nullptr);
    while ((scheduler.GetState() & quon::kSchedulerFinished) == 0) std::this_thread::yield();
    scheduler.Stop();
    graph.FreeNodes(heap, nullptr, nullptr);
    quon::SetTaskGraphRecordOps(previous);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GraphFrames)->Arg(1)->Arg(4)->UseRealTime();

} // namespace

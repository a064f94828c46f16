// Benchmarks of the frame jobs.
//
// Registration split: the range-halving split the list-walking frame jobs use, over 10000
// entries of a fixed amount of per-entry work, run from a task on the engine's scheduler,
// against oneTBB's parallel_for over the same entries in a task arena of the same width with
// the simple partitioner and the same grain (the split threshold), so both cut the range into
// pieces of the same size. Ratio lines: the peer's time / ours (above 1: ours is faster).
//
// Pacing jitter: FrameSync paces frames of 60 per second on the real monotonic clock; the
// counters report, in microseconds, how far each frame's start lands from the 1/60 s after
// the previous one (mean and largest over the run). There is no peer: the figure is absolute.

#include "bench/support/bench_support.h"
#include "engine/core/memory/locked_memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/task/task.h"
#include "engine/core/task/task_scheduler.h"
#include "engine/render/frame_view.h"
#include "engine/scene/frame/jobs/frame_sync_task_node.h"
#include "engine/scene/frame/node/parallel_range_task.h"
#include "engine/scene/setting/standard_manager.h"
#include "engine/script/code/script_parameter.h"
#include "platform/base/monotonic_clock.h"
#include "platform/os/sync/critical_section.h"

#include <benchmark/benchmark.h>

#if defined(IRONVALE_BENCH_HAVE_TBB)
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace frame_bench {

constexpr std::uint32_t kEntries = 10000;
constexpr int kWork = 64;

// Scratch for the tasks, as the engine gives its scheduler.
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

// The per-entry step: a few dozen hash rounds into the entry's own slot.
struct SEntries {
    std::vector<std::uint32_t> values = std::vector<std::uint32_t>(kEntries, 1);
    void Step(std::uint32_t i) {
        std::uint32_t v = values[i] + i;
        for (int k = 0; k < kWork; ++k) v = (v * 1664525u + 1013904223u) ^ (v >> 13);
        values[i] = v;
    }
};

void StepRange(const void* context, std::uint32_t begin, std::uint32_t end, quon::CTask*) {
    auto* entries = static_cast<SEntries*>(const_cast<void*>(context));
    for (std::uint32_t i = begin; i < end; ++i) entries->Step(i);
}

// Runs the timed loop on a worker: each iteration is one split walk over the entries.
class CSplitDriver final : public quon::CTask {
public:
    CSplitDriver(benchmark::State* state, SEntries* entries, std::uint32_t threshold, std::atomic<bool>* done)
        : m_state(state), m_entries(entries), m_threshold(threshold), m_done(done) {}
    quon::CTask* Execute() override {
        for (auto _ : *m_state) quon::RunParallelRange(this, {&StepRange, m_entries, m_threshold}, kEntries);
        m_done->store(true, std::memory_order_release);
        m_done->notify_one();
        return nullptr;
    }

private:
    benchmark::State* m_state;
    SEntries* m_entries;
    std::uint32_t m_threshold;
    std::atomic<bool>* m_done;
};

void BM_RegistrationSplit(benchmark::State& state) {
    Arena arena;
    quon::CTaskScheduler scheduler;
    quon::STaskSchedulerParams params;
    params.workerCount = static_cast<std::uint32_t>(state.range(0));
    if (!scheduler.Start(nullptr, arena.Get(), nullptr, params, 0)) {
        state.SkipWithError("scheduler did not start");
        return;
    }
    SEntries entries;
    std::atomic<bool> done{false};
    auto* driver = quon::NewTaskNode<CSplitDriver>({nullptr, arena.Get(), 0}, &state, &entries,
                                                   static_cast<std::uint32_t>(state.range(1)), &done);
    quon::PushReadyTask(scheduler.GetWorker(0), driver);
    scheduler.WakeTopWorker();
    done.wait(false, std::memory_order_acquire);
    scheduler.Stop();
    benchmark::DoNotOptimize(entries.values.data());
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_RegistrationSplit)->Args({1, 64})->Args({4, 64})->Args({4, 625})->UseRealTime();

#if defined(IRONVALE_BENCH_HAVE_TBB)
void BM_TbbParallelFor(benchmark::State& state) {
    tbb::task_arena arena(static_cast<int>(state.range(0)), 1);
    SEntries entries;
    const auto grain = static_cast<std::size_t>(state.range(1));
    arena.execute([&] {
        for (auto _ : state) {
            tbb::parallel_for(
                tbb::blocked_range<std::uint32_t>(0, kEntries, grain),
                [&](const tbb::blocked_range<std::uint32_t>& r) {
                    for (std::uint32_t i = r.begin(); i < r.end(); ++i) entries.Step(i);
                },
                tbb::simple_partitioner());
        }
    });
    benchmark::DoNotOptimize(entries.values.data());
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_TbbParallelFor)->Args({1, 64})->Args({4, 64})->Args({4, 625})->UseRealTime();
#endif

// ---- pacing jitter -------------------------------------------------------------------------

// What the three bench types answer alike: no properties, ready at once.
template <std::uint32_t Hash, std::uint32_t ParentHash>
class TBenchType : public quon::TObjectTypeInfoBase<Hash, ParentHash, true> {
public:
    std::uint32_t GetDescriptors(quon::PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    bool ProceedSetup(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord*, std::uint32_t* step,
                      std::uint8_t*) override {
        *step = 8;
        return true;
    }
};

// The object type of the frame's named objects; instances are swapped in after creation.
class CPlainType final : public TBenchType<0x6B2D3A11u, quon::kObjectTypeHash> {
public:
    const char** GetName(const char** out) override {
        *out = "BenchObject";
        return out;
    }
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord* record,
                const quon::PropertyValueList*) override {
        record->instance = &m_placeholder;
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord* record) override {
        record->instance = nullptr;
    }

private:
    int m_placeholder = 0;
};

class CRootType final : public TBenchType<quon::kRootTypeHash, 0> {
public:
    std::uint32_t GetParentCount() override { return 0; }
    const char** GetName(const char** out) override {
        *out = "TypeInfo";
        return out;
    }
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord*, const quon::PropertyValueList*) override {
        return false;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord*) override {}
};

class CObjectFolderType final : public TBenchType<quon::kObjectTypeHash, quon::kRootTypeHash> {
public:
    const char** GetName(const char** out) override {
        *out = "Object";
        return out;
    }
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord*, const quon::PropertyValueList*) override {
        return false;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord*) override {}
};

void BM_PacingJitter(benchmark::State& state) {
    Arena arena;
    quon::SQuonSystemSetup setup;
    setup.mainAllocator = setup.secondAllocator = arena.Get();
    setup.objectCapacity = 64;
    quon::CQuonSystem system(setup);
    CRootType root;
    CObjectFolderType folder;
    CPlainType plain;
    if (!system.BeginTypeRegistration(16) || !quon::RegisterTypeInfo(&system, root.GetHash(), &root) ||
        !quon::RegisterTypeInfo(&system, folder.GetHash(), &folder) ||
        !quon::RegisterTypeInfo(&system, plain.GetHash(), &plain) || !system.CloseTypeRegistration()) {
        state.SkipWithError("types did not register");
        return;
    }
    quon::CStandardManager input;
    quon::FrameParam frame{};
    frame.FramePerSecond = 60;
    quon::CFrameView view;
    const std::uint32_t hashes[3] = {0xBE000001u, 0xBE000002u, 0xBE000003u};
    void* instances[3] = {&input, &frame, &view};
    quon::CObjectHandle handles[3];
    quon::CObjectRecord* records[3] = {};
    for (int i = 0; i < 3; ++i) {
        records[i] = system.CreateObject(nullptr, &plain, nullptr, 0);
        records[i]->instance = instances[i];
        handles[i].target = records[i];
        quon::RegisterObjectName(&system, nullptr, hashes[i], &handles[i]);
    }
    const char* names[3] = {"UserInterfaceManagerObjectNameHash", "FrameParamObjectNameHash", "ViewObjectNameHash"};
    quon::PropertyValue values[3];
    for (int i = 0; i < 3; ++i) {
        values[i] = {quon::MakeTypeCode(quon::E_PropertyUInt32, 1), quon::TypePathHash(names[i]), names[i], 1, &hashes[i]};
    }
    const quon::PropertyValueList list{3, values};
    quon::CTaskNodeTypeInfo* type = quon::GetFrameSyncTypeInfo();
    quon::ITaskNode* node = type->CreateNode(nullptr, &system, &list, 1);
    platform::MonotonicClock clock;
    quon::SetFrameCounterSource(&clock);
    const double frameSeconds = 1.0 / 60.0;
    double sum = 0.0, largest = 0.0;
    std::int64_t samples = 0;
    node->Run(nullptr);  // the first frame sets the start counter
    for (auto _ : state) {
        const std::uint64_t before = frame.ClockCount[0];
        node->Run(nullptr);
        const double interval = static_cast<double>(frame.ClockCount[0] - before) / 1e9;
        const double off = std::fabs(interval - frameSeconds) * 1e6;
        sum += off;
        largest = std::max(largest, off);
        ++samples;
    }
    quon::SetFrameCounterSource(nullptr);
    type->DestroyNode(nullptr, &system, node);
    for (int i = 0; i < 3; ++i) {
        quon::UnregisterObjectName(&system, nullptr, hashes[i], &handles[i]);
        records[i]->instance = &plain;  // any non-null: the type's destroy clears it
        records[i]->Release(nullptr, &system);
    }
    system.Shutdown();
    state.counters["jitter_us_mean"] = samples != 0 ? sum / static_cast<double>(samples) : 0.0;
    state.counters["jitter_us_max"] = largest;
}
BENCHMARK(BM_PacingJitter)->Iterations(120)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace frame_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    for (const char* args : {"1/64", "4/64", "4/625"}) {
        reporter.PrintRatio(std::string("BM_TbbParallelFor/") + args + "/real_time",
                            std::string("BM_RegistrationSplit/") + args + "/real_time",
                            std::string("registration split vs parallel_for, workers/threshold ") + args +
                                " (peer time / ours)");
    }
    return 0;
}

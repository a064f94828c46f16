// Battle stage benchmark, read as a ratio against a peer on the same machine:
//
//   BM_BattleStageKicks    the twelve battle threads: each slot kicked with an empty stage,
//                          then each awaited (lock, event signal, Sleep(0) polls)
//   BM_TbbTaskGroup        oneTBB: twelve empty tasks run in a task_group and awaited
//
// Printed at the end: peer time / ours (above 1: the battle threads are faster).

#include "bench/support/bench_support.h"
#include "engine/core/services/core_services.h"
#include "game/flow/battle_threads.h"

#include <benchmark/benchmark.h>

#if defined(IRONVALE_BENCH_HAVE_TBB)
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#endif

#include <atomic>
#include <cstddef>
#include <new>

namespace battle_threads_bench {

std::atomic<uint32_t> g_runs{0};

void EmptyStage(void*, float) { g_runs.fetch_add(1, std::memory_order_relaxed); }

void BM_BattleStageKicks(benchmark::State& state) {
    constexpr std::size_t kServicesSize = std::size_t{4} << 20;
    auto* block = static_cast<std::byte*>(::operator new(kServicesSize, std::align_val_t{16}));
    jxgl::SFileSystemSettings settings;
    settings.flags = 0;
    jxgl::CCoreServices* core = jxgl::CCoreServices::CreateInBlock(block, kServicesSize, &settings);
    {
        CBattleThreads threads;
        for (uint32_t slot = 0; slot < kBattleSlotCount; ++slot) threads.SetBody(slot, &EmptyStage, nullptr);
        threads.Start(core);
        if (core == nullptr || threads.Slot(kBattleSlotCount - 1).thread == nullptr) {
            state.SkipWithError("the battle threads could not be made");
        } else {
            for (auto _ : state) {
                for (uint32_t slot = 0; slot < kBattleSlotCount; ++slot) threads.Kick(slot, 1.0f / 60.0f);
                for (uint32_t slot = 0; slot < kBattleSlotCount; ++slot) threads.Wait(slot);
            }
            state.SetItemsProcessed(state.iterations() * kBattleSlotCount);
        }
        threads.StopAll();
    }
    if (core != nullptr) core->Release();
    ::operator delete(block, std::align_val_t{16});
}
BENCHMARK(BM_BattleStageKicks)->UseRealTime();

#if defined(IRONVALE_BENCH_HAVE_TBB)
void BM_TbbTaskGroup(benchmark::State& state) {
    tbb::task_arena arena(13);
    for (auto _ : state) {
        arena.execute([] {
            tbb::task_group group;
            for (uint32_t slot = 0; slot < kBattleSlotCount; ++slot) group.run([] { EmptyStage(nullptr, 1.0f / 60.0f); });
            group.wait();
        });
    }
    state.SetItemsProcessed(state.iterations() * kBattleSlotCount);
}
BENCHMARK(BM_TbbTaskGroup)->UseRealTime();
#endif

} // namespace battle_threads_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_TbbTaskGroup/real_time", "BM_BattleStageKicks/real_time",
                        "task_group / battle threads, twelve empty stages");
    return 0;
}

// Character phase benchmark, read as a ratio against a peer on the same machine:
//
//   BM_ActUpdatePhase      one update phase over 2544 characters on the act-data manager's
//                          twelve job workers (post, kick, wait)
//   BM_TbbParallelFor      oneTBB's parallel_for over the same characters and the same job
//                          body, grain 1, in a 13-slot arena
//
// Printed at the end: peer time / ours (above 1: the character jobs are faster).

#include "bench/game/act/act_rig.h"
#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>

#if defined(IRONVALE_BENCH_HAVE_TBB)
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#endif

#include <vector>

namespace act_phase_bench {

void BM_ActUpdatePhase(benchmark::State& state) {
    act_bench::ActRig rig;
    if (!rig.Ready() || !rig.SpawnAll()) {
        state.SkipWithError("the act system could not be set up");
        return;
    }
    CActDataMgr& manager = rig.system->Manager();
    for (auto _ : state) {
        manager.RunCategoryPhase(-1, &CActDataMgr::UpdateActJob);
        manager.WaitJobs();
    }
    state.SetItemsProcessed(state.iterations() * manager.GetAllCount());
}
BENCHMARK(BM_ActUpdatePhase)->UseRealTime();

#if defined(IRONVALE_BENCH_HAVE_TBB)
void BM_TbbParallelFor(benchmark::State& state) {
    act_bench::ActRig rig;
    if (!rig.Ready() || !rig.SpawnAll()) {
        state.SkipWithError("the act system could not be set up");
        return;
    }
    CActDataMgr& manager = rig.system->Manager();
    std::vector<SActJobRecord> records;
    for (uint32_t i = 0; manager.GetAllList()[i] != nullptr; ++i) records.push_back(SActJobRecord{manager.GetAllList()[i], 0});
    tbb::task_arena arena(13);
    for (auto _ : state) {
        arena.execute([&] {
            tbb::parallel_for(tbb::blocked_range<size_t>(0, records.size(), 1), [&](const tbb::blocked_range<size_t>& r) {
                for (size_t i = r.begin(); i != r.end(); ++i) CActDataMgr::UpdateActJob(&records[i]);
            });
        });
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(BM_TbbParallelFor)->UseRealTime();
#endif

} // namespace act_phase_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_TbbParallelFor/real_time", "BM_ActUpdatePhase/real_time",
                        "parallel_for / character jobs, 2544 characters");
    return 0;
}

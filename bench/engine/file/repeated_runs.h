#pragma once
// How the file benchmarks run on a machine shared with other work: each benchmark in several
// repetitions, interleaved in random order with the other benchmarks' repetitions so that a
// change in the machine's load falls on both sides of a ratio, with ratios taken from the
// medians. Real time swings with the load, so every ratio is printed a second time from the
// median CPU time of the whole process (every thread, workers included), which the load
// barely moves.
//
//   BENCHMARK(BM_Peer)->Apply(filebench::Repeated)->UseRealTime();
//   int main(int argc, char** argv) {
//       filebench::CpuRatioReporter reporter;
//       if (!filebench::RunInterleaved(argc, argv, reporter)) return 1;
//       reporter.PrintBoth("BM_Peer", "BM_Ours", "ours / peer throughput ratio");
//   }

#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace filebench {

/// Repetitions of every benchmark.
constexpr int kRepetitions = 7;

/// Repetitions, medians only, process CPU time: apply to every benchmark of the program.
inline void Repeated(benchmark::internal::Benchmark* benchmark) {
    benchmark->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();
}

/// The ratio reporter, also keeping each run's process CPU time per iteration.
class CpuRatioReporter : public bench::RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        RatioReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && run.iterations > 0) m_cpu[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
    }

    /// Prints the real-time and the CPU-time ratio of the medians of `peer` and `ours`
    /// (names as registered, with their arguments: "BM_Read/1").
    void PrintBoth(const std::string& peer, const std::string& ours, const std::string& label) const {
        const std::string median = "/repeats:" + std::to_string(kRepetitions) + "/process_time/real_time_median";
        PrintRatio(peer + median, ours + median, label);
        const auto top = m_cpu.find(peer + median);
        const auto bottom = m_cpu.find(ours + median);
        if (top == m_cpu.end() || bottom == m_cpu.end() || bottom->second <= 0) return;
        std::printf("%s (CPU time): %.2f\n", label.c_str(), top->second / bottom->second);
    }

private:
    std::map<std::string, double> m_cpu;
};

/// bench::RunBenchmarks with random interleaving switched on unless the command line sets it.
inline bool RunInterleaved(int argc, char** argv, CpuRatioReporter& reporter) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments(argv, argv + argc);
    bool given = false;
    for (int i = 1; i < argc; ++i) {
        given = given || std::string(argv[i]).rfind("--benchmark_enable_random_interleaving", 0) == 0;
    }
    if (!given) arguments.insert(arguments.begin() + 1, interleave);
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    return bench::RunBenchmarks(count, arguments.data(), reporter);
}

}  // namespace filebench

// What the benchmark programs share: a console reporter that remembers each benchmark's mean
// time per iteration, the run that feeds it, the ratio lines printed at the end, and the
// free+allocate churn loop the allocator benchmarks time.
//
// Use:
//   int main(int argc, char** argv) {
//       bench::RatioReporter reporter;
//       if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
//       reporter.PrintRatio("BM_Peer", "BM_Ours", "ours / peer throughput ratio");
//       return 0;
//   }

#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

/// Shows the usual table and remembers each benchmark's mean time per iteration by its
/// full name ("BM_Find/256", "BM_Read/real_time").
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    /// Prints "<label>: <numerator time / denominator time>" with two decimals when both ran
    /// and the denominator's time is above 0; prints nothing otherwise.
    void PrintRatio(const std::string& numerator, const std::string& denominator, const std::string& label) const;

    /// Whether any benchmark stopped with an error (SkipWithError) or a failed check.
    bool AnyFailed() const { return m_failed; }

private:
    std::map<std::string, double> m_times;
    bool m_failed = false;
};

/// Parses the command line, runs the selected benchmarks through `reporter` and shuts the
/// library down. False when the command line holds arguments it does not know or when a
/// benchmark failed (so the program's exit status shows it).
bool RunBenchmarks(int argc, char** argv, RatioReporter& reporter);

/// Live blocks each thread of a churn benchmark keeps.
constexpr std::size_t kChurnSlots = 1024;
/// Steps in a churn sequence before it repeats (a power of two).
constexpr std::size_t kChurnSteps = std::size_t{1} << 16;

/// A precomputed churn: at step i the block in slot `slots[i]` is freed and one of
/// `sizes[i]` bytes is allocated into it.
struct ChurnSequence {
    std::vector<uint32_t> sizes;
    std::vector<uint32_t> slots;
};

/// The shared loop of the allocator benchmarks: fills kChurnSlots live blocks, then per
/// iteration frees one slot's block and allocates the next size into it, touching its first
/// byte. `allocate` and `release` are the only difference between the peers. Each thread
/// starts at its own place in the sequence. Sets the "pairs" counter (free+allocate pairs
/// per second).
template <class Allocate, class Release>
void RunChurn(benchmark::State& state, const ChurnSequence& sequence, Allocate allocate, Release release) {
    size_t step = static_cast<size_t>(state.thread_index()) * (kChurnSteps / 8);
    std::vector<void*> live(kChurnSlots, nullptr);
    for (size_t i = 0; i < kChurnSlots; ++i) live[i] = allocate(sequence.sizes[(step + i) & (kChurnSteps - 1)]);
    size_t pairs = 0;
    for (auto _ : state) {
        const size_t at = step & (kChurnSteps - 1);
        void*& slot = live[sequence.slots[at]];
        release(slot);
        slot = allocate(sequence.sizes[at]);
        if (slot == nullptr) {
            state.SkipWithError("allocation failed");
            break;
        }
        *static_cast<volatile char*>(slot) = 1;
        ++step;
        ++pairs;
    }
    for (void* p : live) release(p);
    state.counters["pairs"] = benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsRate);
}

}  // namespace bench

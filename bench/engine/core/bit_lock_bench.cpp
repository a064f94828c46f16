// Bit-lock acquire/release against std::mutex lock/unlock, uncontended and contended.
//
// Method: each iteration takes the lock, adds one to a counter the lock guards and gives
// the lock back. With one thread nothing contends; with four threads all of them hammer
// the same lock (the bit lock's word carries other state bits besides its own, as it does
// in the object system's records). The "locks" counter is acquire/release pairs per second
// summed over the threads (wall time). Read the results as ratios on the same machine:
//   BitLock/threads:1 locks / Mutex/threads:1 locks   (above 1: the bit lock is faster)
//   BitLock/threads:4 locks / Mutex/threads:4 locks
// The reader/writer word is measured the same way against std::shared_mutex taken
// exclusively, for the object name table's writers. The program prints each ratio at the end.

#include "engine/core/base/bit_lock.h"

#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace {

constexpr std::uint32_t kLockBit = 0x80000000u;

// Each lock and its counter on a cache line of their own.
struct alignas(64) BitLocked {
    std::atomic<std::uint32_t> word{0x00012345u};  // state bits the lock must keep
    std::uint64_t counter = 0;
};
struct alignas(64) MutexLocked {
    std::mutex mutex;
    std::uint64_t counter = 0;
};
struct alignas(64) WordLocked {
    std::atomic<std::int32_t> word{0};
    std::uint64_t counter = 0;
};
struct alignas(64) SharedMutexLocked {
    std::shared_mutex mutex;
    std::uint64_t counter = 0;
};

BitLocked g_bitLocked;
MutexLocked g_mutexLocked;
WordLocked g_wordLocked;
SharedMutexLocked g_sharedMutexLocked;

void Report(benchmark::State& state) {
    state.counters["locks"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BitLock(benchmark::State& state) {
    for (auto _ : state) {
        quon::AcquireBitLock(g_bitLocked.word, kLockBit);
        ++g_bitLocked.counter;
        quon::ReleaseBitLock(g_bitLocked.word, kLockBit);
    }
    Report(state);
}

void Mutex(benchmark::State& state) {
    for (auto _ : state) {
        g_mutexLocked.mutex.lock();
        ++g_mutexLocked.counter;
        g_mutexLocked.mutex.unlock();
    }
    Report(state);
}

void ExclusiveWord(benchmark::State& state) {
    for (auto _ : state) {
        quon::AcquireExclusiveLock(g_wordLocked.word, nullptr);
        ++g_wordLocked.counter;
        quon::ReleaseExclusiveLock(g_wordLocked.word);
    }
    Report(state);
}

void SharedMutexExclusive(benchmark::State& state) {
    for (auto _ : state) {
        g_sharedMutexLocked.mutex.lock();
        ++g_sharedMutexLocked.counter;
        g_sharedMutexLocked.mutex.unlock();
    }
    Report(state);
}

} // namespace

BENCHMARK(BitLock)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(Mutex)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(ExclusiveWord)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(SharedMutexExclusive)->Threads(1)->Threads(4)->UseRealTime();

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    for (const char* threads : {"1", "4"}) {
        const std::string suffix = std::string("/real_time/threads:") + threads;
        reporter.PrintRatio("Mutex" + suffix, "BitLock" + suffix,
                            std::string("bit lock / std::mutex throughput ratio, ") + threads + " thread(s)");
        reporter.PrintRatio("SharedMutexExclusive" + suffix, "ExclusiveWord" + suffix,
                            std::string("exclusive word / std::shared_mutex throughput ratio, ") + threads +
                                " thread(s)");
    }
    return 0;
}

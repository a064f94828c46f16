// Throughput of jxgl::ComputeCrc32 against its peer, zlib's crc32, over the same 1 MiB of
// random bytes on the same machine. Each benchmark reports bytes per second; the program
// ends with the ratio engine / zlib of the two throughputs (above 1: the engine is faster).
//
// Method: each routine checksums the whole buffer once per iteration; the ratio is taken
// from the mean time per iteration that Google Benchmark measured for each. The program
// links zlib for the peer.

#include "engine/core/base/crc32.h"

#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;

const std::vector<unsigned char>& Buffer() {
    static const std::vector<unsigned char> buffer = [] {
        std::vector<unsigned char> bytes(kBufferSize);
        std::mt19937 random(2024);
        for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
        return bytes;
    }();
    return buffer;
}

void BM_ComputeCrc32(benchmark::State& state) {
    const auto& buffer = Buffer();
    for (auto _ : state) {
        benchmark::DoNotOptimize(jxgl::ComputeCrc32(buffer.data(), buffer.size(), 0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_ComputeCrc32);

void BM_ZlibCrc32(benchmark::State& state) {
    const auto& buffer = Buffer();
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc32(0, buffer.data(), static_cast<uInt>(buffer.size())));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_ZlibCrc32);

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_ZlibCrc32", "BM_ComputeCrc32", "ComputeCrc32 / zlib crc32 throughput ratio");
    return 0;
}

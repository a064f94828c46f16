// Throughput of the worker-thread inflate stream (jxgl::CZlibWorkerInputStream) against its
// peer, zlib's inflate called directly on the same chunk stream in the reading thread, with
// 1 and with 2 workers. Each benchmark reports bytes per second of inflated output; the
// program ends with the ratios peer time / stream time (above 1: the stream is faster).
//
// Method: 16 MiB of mildly compressible bytes are cut into 16384-byte chunks (the resource
// loader's chunk size) and deflated at level 6 by the data builder. The peer walks the
// records and inflates each with one inflate(Z_FINISH) call on a reset stream. The stream
// benchmarks start the worker stream over the same bytes in memory and read it to the end
// in 64 KiB reads; creating the workers is outside the timed loop. Runs are repeated and
// interleaved, and ratios printed from real and from process CPU time (workers included), as
// bench/engine/file/repeated_runs.h describes: the CPU-time ratio shows what the hand-over
// and the waits cost on top of the inflating itself.

#include "engine/core/base/byte_reader.h"
#include "engine/core/services/core_services.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/file/stream/zlib_worker_input_stream.h"
#include "tools/base/zlib_chunks.h"

#include "bench/engine/file/repeated_runs.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kChunk = 16384;
constexpr std::size_t kPayloadSize = std::size_t{16} << 20;
constexpr std::size_t kReadSize = 65536;

const std::vector<uint8_t>& Chunks() {
    static const std::vector<uint8_t> chunks = [] {
        std::vector<uint8_t> payload(kPayloadSize);
        std::mt19937 random(2024);
        for (std::size_t i = 0; i < payload.size(); ++i) {
            payload[i] = static_cast<uint8_t>((i % 251) ^ (random() % 16 == 0 ? random() : 0));
        }
        return tools::ZlibChunks(payload, kChunk);
    }();
    return chunks;
}

jxgl::CCoreServices* Services() {
    static std::vector<std::byte> block(std::size_t{8} << 20);
    static jxgl::CCoreServices* services = [] {
        jxgl::SFileSystemSettings settings;
        settings.flags = 0;
        return jxgl::CCoreServices::CreateInBlock(block.data(), block.size(), &settings);
    }();
    return services;
}

void BM_ZlibInflateDirect(benchmark::State& state) {
    const auto& chunks = Chunks();
    std::vector<uint8_t> output(kChunk);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        state.SkipWithError("inflateInit failed");
        return;
    }
    uint64_t produced = 0;
    for (auto _ : state) {
        std::size_t at = 0;
        while (at + 4 <= chunks.size()) {
            const uint32_t length = jxgl::LoadU32(&chunks[at]);
            at += 4;
            if (length == 0) break;
            inflateReset(&stream);
            stream.next_in = const_cast<Bytef*>(&chunks[at]);
            stream.avail_in = length;
            stream.next_out = output.data();
            stream.avail_out = kChunk;
            inflate(&stream, Z_FINISH);
            produced += stream.total_out;
            benchmark::DoNotOptimize(output.data());
            at += length;
        }
    }
    inflateEnd(&stream);
    state.SetBytesProcessed(static_cast<int64_t>(produced));
}
BENCHMARK(BM_ZlibInflateDirect)->Apply(filebench::Repeated)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZlibWorkerStream(benchmark::State& state) {
    const auto& chunks = Chunks();
    if (Services() == nullptr) {
        state.SkipWithError("no core services");
        return;
    }
    jxgl::CZlibWorkerInputStream stream;
    if (!stream.Create(kChunk, static_cast<int32_t>(state.range(0)), nullptr, nullptr)) {
        state.SkipWithError("worker stream not created");
        return;
    }
    std::vector<uint8_t> buffer(kReadSize);
    uint64_t produced = 0;
    for (auto _ : state) {
        jxgl::CMemoryInputStream source;
        jxgl::OpenMemoryInputStream(source, chunks.data(), 0, chunks.size());
        stream.Start(&source, kChunk);
        for (;;) {
            const uint64_t got = stream.ReadBytes(buffer.data(), 0, buffer.size());
            produced += got;
            benchmark::DoNotOptimize(buffer.data());
            if (got < buffer.size()) break;
        }
        stream.Close();
    }
    stream.Stop();
    state.SetBytesProcessed(static_cast<int64_t>(produced));
}
BENCHMARK(BM_ZlibWorkerStream)->Arg(1)->Arg(2)->Apply(filebench::Repeated)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    filebench::CpuRatioReporter reporter;
    if (!filebench::RunInterleaved(argc, argv, reporter)) return 1;
    for (const std::string workers : {"1", "2"}) {
        reporter.PrintBoth("BM_ZlibInflateDirect", "BM_ZlibWorkerStream/" + workers,
                           "worker stream (" + workers + (workers == "1" ? " worker" : " workers") +
                               ") / direct inflate throughput ratio");
    }
    return 0;
}

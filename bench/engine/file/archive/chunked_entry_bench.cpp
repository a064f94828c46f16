// Decode throughput of compressed archive entries against their peer, zlib's inflate called
// directly on the same chunks in one thread. Each benchmark reports bytes per second of
// decoded output; the program ends with the ratios peer time / ours (above 1: ours is faster).
//
// Method: a 16 MiB entry of mildly compressible bytes is written by the data builder in
// chunks of 65536 bytes (zlib level 6). The peer walks the chunk records in memory and
// inflates each with one inflate(Z_FINISH) on a reset stream. "Part" decodes the same entry
// in memory on one thread through DecodeChunkedEntryPart (header checks, work memory, chunk
// decoding). "Pipeline" reads the entry from a file in the page cache through the archive's
// reader, decoder and calling threads (DecodeChunkedEntry), the way the archive loads it; it
// includes the file reads the peer does not do. Ratios come from Google Benchmark's mean
// time per iteration.

#include "engine/core/services/core_services.h"
#include "engine/file/archive/file_thread_context.h"
#include "engine/file/fs/file_system.h"
#include "engine/file/game/file_reader.h"
#include "platform/fs/path_map.h"
#include "tools/base/link_data_writer.h"

#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kChunk = 65536;
constexpr std::size_t kPayloadSize = std::size_t{16} << 20;

const std::vector<uint8_t>& Payload() {
    static const std::vector<uint8_t> payload = [] {
        std::vector<uint8_t> bytes(kPayloadSize);
        std::mt19937 random(2024);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<uint8_t>((i % 251) ^ (random() % 16 == 0 ? random() : 0));
        }
        return bytes;
    }();
    return payload;
}

const std::vector<uint8_t>& Entry() {
    static const std::vector<uint8_t> entry = tools::ChunkedEntry(Payload(), kChunk);
    return entry;
}

// Core services with a file system whose current directory is a temporary folder holding
// the entry as "entry.bin".
jxgl::CCoreServices* Services() {
    static std::vector<std::byte> block(std::size_t{96} << 20);
    static jxgl::CCoreServices* services = [] {
        char name[] = "/tmp/ironvale_entry_bench_XXXXXX";
        if (::mkdtemp(name) == nullptr) return static_cast<jxgl::CCoreServices*>(nullptr);
        tools::WriteBytesFile(std::filesystem::path(name) / "entry.bin", Entry());
        platform::fs::MapDrive(u"C:", name);
        platform::fs::SetCurrentDirectory(u"C:\\");
        jxgl::InstallFileSystemHooks();
        jxgl::SFileSystemSettings settings;
        settings.flags = jxgl::kFileSystemHdd | jxgl::kFileSystemMountCurrentDrive | jxgl::kFileSystemOsPaths;
        settings.handleCount = 8;
        settings.mountCount = 1;
        jxgl::CCoreServices* made = jxgl::CCoreServices::CreateInBlock(block.data(), block.size(), &settings);
        if (made != nullptr) StartFileThreads(made);
        return made;
    }();
    return services;
}

uint32_t EntryU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void BM_ZlibInflateDirect(benchmark::State& state) {
    const std::vector<uint8_t>& entry = Entry();
    std::vector<uint8_t> out(kPayloadSize);
    const uint32_t count = EntryU32(entry.data() + 4);
    const uint64_t header = (12 + 4 * uint64_t{count} + 127) & ~uint64_t{127};
    z_stream z{};
    inflateInit(&z);
    for (auto _ : state) {
        uint64_t at = header;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t stored = EntryU32(entry.data() + 12 + 4 * i);
            inflateReset(&z);
            z.next_in = const_cast<uint8_t*>(entry.data() + at + 4);
            z.avail_in = EntryU32(entry.data() + at);
            z.next_out = out.data() + uint64_t{i} * kChunk;
            z.avail_out = kChunk;
            inflate(&z, Z_FINISH);
            at += (stored + 127) & ~uint32_t{127};
        }
        benchmark::DoNotOptimize(out.data());
    }
    inflateEnd(&z);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPayloadSize));
}
BENCHMARK(BM_ZlibInflateDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeChunkedEntryPart(benchmark::State& state) {
    if (Services() == nullptr) {
        state.SkipWithError("no services");
        return;
    }
    const std::vector<uint8_t>& entry = Entry();
    std::vector<uint8_t> out(kPayloadSize);
    for (auto _ : state) {
        if (!DecodeChunkedEntryPart({entry.data(), entry.size(), 0, 1}, out.data(), out.size())) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPayloadSize));
}
BENCHMARK(BM_DecodeChunkedEntryPart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeChunkedEntryPipeline(benchmark::State& state) {
    if (Services() == nullptr) {
        state.SkipWithError("no services");
        return;
    }
    std::vector<uint8_t> out(kPayloadSize);
    CFileReader reader("./entry.bin");
    for (auto _ : state) {
        if (!DecodeChunkedEntry(GetFileThreadContext(), out.data(), out.size(), &reader, 0, Entry().size())) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPayloadSize));
}
BENCHMARK(BM_DecodeChunkedEntryPipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_ZlibInflateDirect/real_time", "BM_DecodeChunkedEntryPart/real_time",
                        "entry decode, one thread / zlib inflate (peer time / ours)");
    reporter.PrintRatio("BM_ZlibInflateDirect/real_time", "BM_DecodeChunkedEntryPipeline/real_time",
                        "entry decode through the file threads, from a file / zlib inflate from memory (peer time / ours)");
    StopFileThreads();
    return 0;
}

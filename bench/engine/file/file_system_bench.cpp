// Read throughput of the engine file system against its peer, the platform's positioned
// reads called directly in the reading thread on the same file. The program ends with the
// ratios peer time / file-system time (1.0: the file system costs nothing on top).
//
// Method: a 32 MiB file in a fresh temporary folder mapped as drive "B:" is read to the end
// once per iteration (it stays in the host's page cache after the first). The peer reads it
// in 512 KiB positioned reads (argument 0) and, to show what the smaller system calls cost
// on their own, in 64 KiB positioned reads (argument 1). The file system reads it as one
// synchronous request (argument 0, served in the hard-disk device's 512 KiB chunks) or as
// synchronous 64 KiB requests (argument 1), the size a file input stream typically asks
// for. Opening is outside the timed loop; every run reads into one buffer touched
// beforehand. Runs are repeated and interleaved, and ratios printed from real and from
// process CPU time, as bench/engine/file/repeated_runs.h describes.

#include "engine/file/fs/file_system.h"
#include "platform/fs/file.h"
#include "platform/fs/path_map.h"

#include "bench/engine/file/repeated_runs.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kFileSize = std::size_t{32} << 20;
constexpr std::size_t kPeerPiece = 524288;
constexpr std::size_t kRequestPiece = 65536;

// The test file, made once; the folder is removed at exit.
struct BenchFile {
    BenchFile() {
        folder = std::filesystem::temp_directory_path() / ("ironvale_fs_bench_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        std::vector<char> bytes(kFileSize);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
        std::ofstream(folder / "data.bin", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        platform::fs::MapDrive(u"B:", folder);
    }
    ~BenchFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

const BenchFile& File() {
    static BenchFile file;
    return file;
}

// The destination of every read, one buffer for all runs: a fresh one would pay for its first
// touch of each page inside the timed reads.
uint8_t* Buffer() {
    static std::vector<uint8_t> buffer(kFileSize, 1);
    return buffer.data();
}

void BM_PlatformReadDirect(benchmark::State& state) {
    File();
    platform::fs::OsFile file = platform::fs::kInvalidOsFile;
    if (platform::fs::OpenFile(u"B:\\data.bin", platform::fs::kAccessRead, platform::fs::FileCreation::OpenExisting,
                               file) != 0) {
        state.SkipWithError("cannot open the file");
        return;
    }
    const std::size_t piece = state.range(0) == 0 ? kPeerPiece : kRequestPiece;
    uint8_t* buffer = Buffer();
    for (auto _ : state) {
        for (std::size_t at = 0; at < kFileSize; at += piece) {
            uint64_t done = 0;
            platform::fs::ReadFileAt(file, at, buffer + at, piece, done);
        }
        benchmark::DoNotOptimize(buffer);
    }
    platform::fs::CloseFile(file);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_PlatformReadDirect)->Arg(0)->Arg(1)->Apply(filebench::Repeated)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileSystemRead(benchmark::State& state) {
    File();
    jxgl::SFileSystemSettings settings;
    settings.flags = jxgl::kFileSystemHdd | jxgl::kFileSystemOsPaths;
    settings.handleCount = 4;
    settings.mountCount = 1;
    std::vector<uint8_t> block(jxgl::CFileSystem::GetWorkMemorySize(settings));
    jxgl::CFileSystem* fs = nullptr;
    uint64_t handle = 0;
    if (jxgl::CFileSystem::Create(&fs, &settings, block.data(), block.size()) != 0 ||
        fs->OpenFile(u"B:\\data.bin", jxgl::kFileOpenRead, 2, &handle, 0, false) != 0) {
        state.SkipWithError("cannot open the file");
        if (fs != nullptr) jxgl::CFileSystem::Destroy(fs);
        return;
    }
    const std::size_t request = state.range(0) == 0 ? kFileSize : kRequestPiece;
    uint8_t* buffer = Buffer();
    for (auto _ : state) {
        for (std::size_t at = 0; at < kFileSize; at += request) {
            fs->ReadFileAt(handle, at, buffer + at, request, nullptr, false);
        }
        benchmark::DoNotOptimize(buffer);
    }
    fs->CloseFile(&handle, false);
    jxgl::CFileSystem::Destroy(fs);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_FileSystemRead)->Arg(0)->Arg(1)->Apply(filebench::Repeated)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    filebench::CpuRatioReporter reporter;
    if (!filebench::RunInterleaved(argc, argv, reporter)) return 1;
    reporter.PrintBoth("BM_PlatformReadDirect/0", "BM_FileSystemRead/0",
                       "file system (one 32 MiB request) / direct platform reads throughput ratio");
    reporter.PrintBoth("BM_PlatformReadDirect/0", "BM_FileSystemRead/1",
                       "file system (64 KiB requests) / direct platform reads throughput ratio");
    // Where the rest of the 64 KiB figure goes: the same requests made directly.
    reporter.PrintBoth("BM_PlatformReadDirect/1", "BM_FileSystemRead/1",
                       "file system (64 KiB requests) / direct 64 KiB reads throughput ratio");
    reporter.PrintBoth("BM_PlatformReadDirect/0", "BM_PlatformReadDirect/1",
                       "direct 64 KiB reads / direct 512 KiB reads throughput ratio");
    return 0;
}

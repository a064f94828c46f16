// Feeds arbitrary chunk streams to both zlib readers: the block decompressor (every block in
// turn, then a skip over blocks) and the worker-thread stream (reads and skips chosen by the
// input). Byte 0 picks the chunk size; the rest is the stream.

#include "engine/core/services/core_services.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/file/stream/zlib_decompressor.h"
#include "engine/file/stream/zlib_worker_input_stream.h"
#include "tools/base/zlib_chunks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kMaxChunk = 4096;

uint32_t ChunkSizeOf(uint8_t selector) { return 256u * (1u + selector % 16u); }

void RunDecompressor(const uint8_t* data, size_t size, uint32_t chunkSize) {
    jxgl::CZlibDecompressor decompressor;
    decompressor.SetBlockSize(chunkSize);
    std::vector<uint8_t> work(decompressor.GetWorkSize());
    std::vector<uint8_t> output(chunkSize);
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, data, 0, size);
    for (int block = 0; block < 64; ++block) {
        uint64_t produced = output.size(), consumed = 0;
        if (!decompressor.Decompress(output.data(), produced, stream, consumed, work.data(), work.size())) break;
        if (produced > output.size()) __builtin_trap();
        if (consumed == 4 && produced == 0) break;  // the terminating length
    }
    jxgl::OpenMemoryInputStream(stream, data, 0, size);
    uint64_t consumed = 0;
    decompressor.SkipBlocks(5, stream, consumed);
    if (consumed > size) __builtin_trap();
}

jxgl::CZlibWorkerInputStream& WorkerStream() {
    // Services and workers live for the whole run.
    static std::vector<std::byte> block(std::size_t{8} << 20);
    static jxgl::CCoreServices* services = [] {
        jxgl::SFileSystemSettings settings;
        settings.flags = 0;
        return jxgl::CCoreServices::CreateInBlock(block.data(), block.size(), &settings);
    }();
    static jxgl::CZlibWorkerInputStream stream;
    if (services != nullptr && !stream.IsCreated()) stream.Create(kMaxChunk, 2, nullptr, nullptr);
    return stream;
}

void RunWorkerStream(const uint8_t* data, size_t size, uint32_t chunkSize) {
    jxgl::CZlibWorkerInputStream& stream = WorkerStream();
    jxgl::CMemoryInputStream source;
    jxgl::OpenMemoryInputStream(source, data, 0, size);
    if (!stream.Start(&source, chunkSize)) return;
    std::vector<uint8_t> buffer(3 * kMaxChunk);
    for (size_t step = 0; step < 16; ++step) {
        const uint8_t choice = step < size ? data[size - 1 - step] : 0;
        const uint64_t length = 1 + uint64_t(choice) * 37;
        const uint64_t got = (choice & 1) != 0 ? stream.Skip(length * 4) : stream.ReadBytes(buffer.data(), 0, length);
        if ((choice & 1) == 0 && got > length) __builtin_trap();
        if (got == 0) break;
    }
    stream.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint32_t chunkSize = ChunkSizeOf(data[0]);
    RunDecompressor(data + 1, size - 1, chunkSize);
    RunWorkerStream(data + 1, size - 1, chunkSize);
    return 0;
}

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds) {
    std::vector<uint8_t> payload(3000);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 13 / 7);
    for (uint8_t selector : {uint8_t{0}, uint8_t{3}, uint8_t{15}}) {
        for (bool terminate : {true, false}) {
            std::vector<uint8_t> seed{selector};
            const auto chunks = tools::ZlibChunks(payload, ChunkSizeOf(selector), {.terminate = terminate});
            seed.insert(seed.end(), chunks.begin(), chunks.end());
            seeds->push_back(std::move(seed));
        }
    }
}

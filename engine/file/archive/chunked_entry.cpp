// Compressed archive entries: header checks and chunk decoding (chunked_entry.h).

#include "engine/file/archive/chunked_entry.h"

#include "engine/core/base/byte_reader.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/file/stream/zlib_decompressor.h"
#include "platform/base/log.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

bool RefuseChunkedHeader(const std::string& reason) {
    platform::Log(platform::LogLevel::Warning, "archive: compressed entry refused: " + reason);
    return false;
}

} // namespace

uint32_t SChunkedEntryHeader::HeaderLength() const {
    return static_cast<uint32_t>(RoundUpToChunkAlignment(12 + 4 * uint64_t{chunkCount}));
}

uint32_t SChunkedEntryHeader::DecodedSize(uint32_t index) const {
    if (index + 1 < chunkCount) return chunkSize;
    const uint32_t rest = totalSize % chunkSize;
    return rest == 0 ? chunkSize : rest;
}

uint32_t SChunkedEntryHeader::PaddedSize(uint32_t index) const {
    return static_cast<uint32_t>(RoundUpToChunkAlignment(storedSizes[index]));
}

bool ParseChunkedEntryHeader(const uint8_t* bytes, uint64_t size, uint64_t entryStoredSize,
                             SChunkedEntryHeader& out) {
    if (bytes == nullptr || size < 12) return RefuseChunkedHeader("header shorter than 12 bytes");
    out.chunkSize = jxgl::LoadU32(bytes);
    out.chunkCount = jxgl::LoadU32(bytes + 4);
    out.totalSize = jxgl::LoadU32(bytes + 8);
    if (out.chunkSize == 0 || out.chunkSize % kChunkAlignment != 0 || out.chunkSize > kChunkedEntryMaxChunkSize) {
        return RefuseChunkedHeader("chunk size " + std::to_string(out.chunkSize));
    }
    if (out.chunkCount == 0 || out.chunkCount > kChunkedEntryMaxChunks) {
        return RefuseChunkedHeader("chunk count " + std::to_string(out.chunkCount));
    }
    const uint64_t expected = (uint64_t{out.totalSize} + out.chunkSize - 1) / out.chunkSize;
    if (expected != out.chunkCount) {
        return RefuseChunkedHeader(std::to_string(out.chunkCount) + " chunks for a total of " +
                                   std::to_string(out.totalSize) + " bytes");
    }
    if (12 + 4 * uint64_t{out.chunkCount} > size) return RefuseChunkedHeader("header longer than the entry");
    uint64_t end = out.HeaderLength();
    for (uint32_t i = 0; i < out.chunkCount; ++i) {
        out.storedSizes[i] = jxgl::LoadU32(bytes + 12 + 4 * uint64_t{i});
        // A window buffer holds four chunk sizes: each chunk must fit one chunk size.
        if (out.storedSizes[i] == 0 || RoundUpToChunkAlignment(out.storedSizes[i]) > out.chunkSize) {
            return RefuseChunkedHeader("chunk " + std::to_string(i) + " stored in " +
                                       std::to_string(out.storedSizes[i]) + " bytes");
        }
        // The last chunk need not be padded to 128 in the file.
        end += i + 1 < out.chunkCount ? out.PaddedSize(i) : out.storedSizes[i];
    }
    if (end > entryStoredSize) {
        return RefuseChunkedHeader("chunks reach " + std::to_string(end) + " bytes into an entry of " +
                                   std::to_string(entryStoredSize));
    }
    return true;
}

uint64_t ChunkWorkHalfSize(uint32_t chunkSize) {
    return std::max<uint64_t>(uint64_t{chunkSize} * 12 / 10 + 10240, uint64_t{2} * chunkSize);
}

bool DecodeChunk(void* destination, uint32_t decodedSize, const uint8_t* source, uint32_t storedSize,
                 uint32_t chunkSize, void* work, uint64_t workSize) {
    if (storedSize >= decodedSize) {
        std::memcpy(destination, source, decodedSize);
        return true;
    }
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, source, 0, storedSize);
    jxgl::CZlibDecompressor decompressor;
    decompressor.SetBlockSize(chunkSize);
    uint64_t size = decodedSize;
    uint64_t consumed = 0;
    return decompressor.Decompress(destination, size, stream, consumed, work, workSize) && size == decodedSize;
}

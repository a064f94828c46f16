// Writer of the chunked zlib format (see zlib_chunks.h).

#include "tools/base/zlib_chunks.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace tools {

size_t WriteZlibBlock(BinaryWriter& writer, std::span<const uint8_t> data, int level) {
    uLongf bound = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> packed(bound);
    if (compress2(packed.data(), &bound, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) {
        throw std::runtime_error("zlib chunk: compress2 failed");
    }
    packed.resize(bound);
    const size_t at = writer.U32(static_cast<uint32_t>(packed.size()));
    writer.Bytes(packed);
    return at;
}

std::vector<size_t> WriteZlibChunks(BinaryWriter& writer, std::span<const uint8_t> data,
                                    uint32_t chunkSize, const ZlibChunkOptions& options) {
    if (chunkSize == 0) throw std::invalid_argument("zlib chunks: chunk size 0");
    std::vector<size_t> records;
    for (size_t at = 0; at < data.size(); at += chunkSize) {
        const size_t length = std::min<size_t>(chunkSize, data.size() - at);
        records.push_back(WriteZlibBlock(writer, data.subspan(at, length), options.level));
    }
    if (options.terminate) writer.U32(0);
    return records;
}

std::vector<uint8_t> ZlibChunks(std::span<const uint8_t> data, uint32_t chunkSize,
                                const ZlibChunkOptions& options) {
    BinaryWriter writer;
    WriteZlibChunks(writer, data, chunkSize, options);
    return writer.Data();
}

} // namespace tools

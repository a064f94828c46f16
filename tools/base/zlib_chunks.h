#pragma once
// Writes the chunked zlib format the engine inflates: a sequence of records
// {u32 compressed length L (little-endian); L bytes of zlib data with header and checksum},
// each chunk deflated on its own, optionally ended by a length of 0.
//
//   tools::BinaryWriter w;
//   std::vector<size_t> records = tools::WriteZlibChunks(w, payload, 16384);
//   // records[i] is the offset of chunk i's length word, for tests that damage one chunk
//
// Every chunk but the last holds exactly `chunkSize` input bytes, so a reader that knows the
// chunk size can skip whole chunks without inflating them.

#include "tools/base/binary_writer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tools {

/// How to write a chunk stream.
struct ZlibChunkOptions {
    bool terminate = true;  ///< end with a length of 0 (otherwise the data simply ends)
    int level = 6;          ///< zlib compression level 0..9
};

/// Appends one record holding `data` deflated; answers the record's offset.
size_t WriteZlibBlock(BinaryWriter& writer, std::span<const uint8_t> data, int level = 6);

/// Appends `data` cut into chunks of `chunkSize` bytes (the last may be shorter; empty data
/// gives no chunk), then the terminating 0 when asked. Answers the offset of each record.
std::vector<size_t> WriteZlibChunks(BinaryWriter& writer, std::span<const uint8_t> data,
                                    uint32_t chunkSize, const ZlibChunkOptions& options = {});

/// The chunk stream of `data` on its own.
std::vector<uint8_t> ZlibChunks(std::span<const uint8_t> data, uint32_t chunkSize,
                                const ZlibChunkOptions& options = {});

} // namespace tools

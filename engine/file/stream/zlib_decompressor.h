#pragma once
// Block decompression of the chunked format that compressed engine and game data uses: a
// sequence of records {u32 compressed length L (little-endian); L bytes of zlib data with
// its header and checksum}, each chunk deflated on its own.
//
// jxgl::CZlibDecompressor inflates one such record from an input stream into the caller's
// buffer with memory the caller lends it; it keeps no state between calls, so several
// threads may share one when each lends its own work memory.
//
//   jxgl::CZlibDecompressor decompressor;
//   decompressor.SetBlockSize(65536);                       // largest inflated block
//   std::vector<uint8_t> work(decompressor.GetWorkSize());
//   uint64_t size = outputCapacity, consumed = 0;
//   if (!decompressor.Decompress(output, size, stream, consumed, work.data(), work.size()))
//       ...                                                 // short, corrupt or too large
//
// The compressed bytes are read to the front of the work memory and zlib's state is placed
// behind them, so Decompress never allocates. A record whose length does not fit the work
// memory is refused without reading it.

#include <cstdint>

namespace jxgl {

class IInputStream;

/// A decompressor of length-prefixed blocks. Operations stay in this order.
class IDecompressor {
public:
    virtual ~IDecompressor() = default;
    /// The largest inflated size of one block.
    virtual uint64_t GetBlockSize() = 0;
    /// Bytes of work memory one Decompress needs.
    virtual uint64_t GetWorkSize() = 0;
    /// Inflates the next block of `input` into `output`. `size` holds the output capacity on
    /// entry and the inflated byte count on success (0 on failure). `consumed` receives the
    /// input bytes taken, on success and on failure. False for a short read, a length beyond
    /// the work memory, a zlib error or a block that does not fit or does not end.
    virtual bool Decompress(void* output, uint64_t& size, IInputStream& input, uint64_t& consumed,
                            void* work, uint64_t workSize) = 0;
    /// Passes over `count` blocks without inflating them; `consumed` receives the bytes passed.
    /// Answers `count`, or the negated number of blocks fully passed before one ran short.
    virtual int32_t SkipBlocks(int32_t count, IInputStream& input, uint64_t& consumed) = 0;
};

/// The zlib implementation of IDecompressor.
class CZlibDecompressor final : public IDecompressor {
public:
    /// Sets the largest inflated size of a block (what GetWorkSize is computed from).
    void SetBlockSize(uint64_t blockSize) { m_blockSize = blockSize; }

    uint64_t GetBlockSize() override { return m_blockSize; }
    /// block size x 1.2 (single precision) + 10240: room for the compressed bytes and the
    /// inflate state.
    uint64_t GetWorkSize() override;
    bool Decompress(void* output, uint64_t& size, IInputStream& input, uint64_t& consumed,
                    void* work, uint64_t workSize) override;
    int32_t SkipBlocks(int32_t count, IInputStream& input, uint64_t& consumed) override;

private:
    uint64_t m_blockSize = 0;
};

} // namespace jxgl

using jxgl::CZlibDecompressor;
using jxgl::IDecompressor;

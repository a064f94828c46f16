#pragma once
// The byte-stream interface every engine loader reads through, so one loader works on a file
// (CFileInputStream), on a block already in memory (CMemoryInputStream) or on a decompressing
// stream (CZlibWorkerInputStream).
//
//   jxgl::CMemoryInputStream stream;
//   jxgl::OpenMemoryInputStream(stream, block, 0, blockSize);
//   uint32_t magic = 0;
//   if (stream.ReadBytes(&magic, 0, 4) != 4) return false;
//   stream.Skip(60);
//
// A stream object is used by one thread at a time. Reads report how many bytes they moved;
// a short count means the end of the stream (or an error the stream keeps to itself).

#include <cstdint>

namespace jxgl {

/// A forward-only byte source. Operations stay in this order: implementations elsewhere
/// forward them one for one.
class IInputStream {
public:
    virtual ~IInputStream() = default;
    /// Ends the stream; the default does nothing.
    virtual void Close() {}
    /// Passes over up to `count` bytes and answers how many were passed. The default reads
    /// them one at a time with ReadByte, stopping at the first failure.
    virtual uint64_t Skip(uint64_t count);
    /// Reads one byte; false at the end of the stream.
    virtual bool ReadByte(uint8_t& out) = 0;
    /// Reads up to `length` bytes to `buffer` + `offset` and answers how many landed. The
    /// default calls ReadByte for each byte, stopping at the first failure.
    virtual uint64_t ReadBytes(void* buffer, uint64_t offset, uint64_t length);
};

} // namespace jxgl

using jxgl::IInputStream;

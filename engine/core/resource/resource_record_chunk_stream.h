#pragma once
// Streams over chunked resource payloads. A chunked payload is a sequence of chunks, each a
// u32 length L followed by L bytes; L = 0 ends the data. Zlib chunks (compression kind 1) are
// complete zlib streams that inflate to 16384 bytes each (the last to at most 16384); stored
// chunks (kind 2) are the data itself, at most 16384 bytes each.
//
//   quon::CZlibChunkMemoryStream stream;
//   stream.Open(payload, payloadSize, nullptr);
//   uint64_t got = stream.ReadBytes(buffer, 0, unpackedSize);   // short on a damaged chunk
//
// A chunk whose length exceeds the remaining data, a stored chunk above 16384 bytes or a zlib
// chunk that does not inflate completely ends the stream: the reader receives the bytes
// delivered so far. Inflation never allocates: zlib works in a 16384-byte arena on the stack.

#include "engine/core/task/task.h"
#include "engine/file/stream/input_stream.h"

#include <atomic>
#include <cstdint>

namespace quon {

class CTaskContext;

/// Inflated bytes per zlib chunk, and the largest stored chunk.
inline constexpr std::uint32_t kPayloadChunkSize = 16384;

/// Inflates one complete zlib stream (`source`, `length` bytes) into `destination` (at most
/// min(`size`, 16384) bytes). True, with the byte count in `outSize`, when the stream ended
/// within that room; false (outSize 0) otherwise.
bool InflateChunk(void* destination, std::uint64_t size, std::uint64_t* outSize, const void* source,
                  std::uint64_t length);

/// A task that inflates one zlib chunk into its place in a reader's buffer; the reader forks
/// one per chunk and waits for its counter. `produced` receives the byte count, or -1 when the
/// chunk does not inflate completely.
class CChunkInflateTask final : public CTask {
public:
    CChunkInflateTask(void* destination, const void* source, std::uint32_t length, std::int64_t* produced)
        : m_destination(destination), m_source(source), m_length(length), m_produced(produced) {}
    CTask* Execute() override;

private:
    void* m_destination;
    const void* m_source;
    std::uint32_t m_length;
    std::int64_t* m_produced;
};

/// The shared machinery of the chunk streams: where chunks come from (a memory block or an
/// inner stream) and how they decode (stored or zlib).
class CChunkStreamBase : public jxgl::IInputStream {
public:
    void Close() override;
    std::uint64_t Skip(std::uint64_t count) override;
    bool ReadByte(std::uint8_t& out) override;
    std::uint64_t ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) override;

    /// Reads the next chunk's length word; false at the end of the data (or when closed).
    bool ReadChunkLength(std::uint32_t& length);
    /// Whether the stream has ended (closed, or the data ran out).
    bool IsEnded() const { return m_ended; }

protected:
    CChunkStreamBase(bool zlib) : m_zlib(zlib) {}
    void OpenMemory(const void* block, std::uint64_t size);
    void OpenInner(jxgl::IInputStream* inner);

    /// The reader's task context: with one, reads of two or more whole zlib chunks from memory
    /// are inflated by scheduler tasks, one chunk each.
    CTaskContext* m_context = nullptr;

private:
    // Inflates up to `chunks` whole chunks straight into `out` through scheduler tasks; answers
    // the bytes delivered, or -1 when the reader's context cannot fork tasks.
    std::int64_t InflateChunksInTasks(std::uint8_t* out, std::uint64_t chunks);
    // Decodes the next chunk into `destination` (room for 16384 bytes): the decoded size, or
    // -1 at the end of the data or on a damaged chunk (the stream then ends).
    std::int64_t DecodeChunk(std::uint8_t* destination);
    bool TakeSource(void* destination, std::uint64_t length);  // raw chunk bytes
    const std::uint8_t* TakeSourceInPlace(std::uint64_t length);
    bool SkipSource(std::uint64_t length);
    void End();

    bool m_zlib;
    bool m_ended = true;
    const std::uint8_t* m_block = nullptr;  // memory source
    std::uint64_t m_blockSize = 0;
    std::uint64_t m_blockPosition = 0;
    jxgl::IInputStream* m_inner = nullptr;  // stream source
    std::uint32_t m_bufferSize = 0;         // decoded bytes in the buffer
    std::uint32_t m_bufferPosition = 0;
    std::uint8_t m_buffer[kPayloadChunkSize];
};

/// Stored chunks read from another stream through a 16384-byte buffer. Closing it closes the
/// inner stream.
class CStoredChunkStream final : public CChunkStreamBase {
public:
    CStoredChunkStream() : CChunkStreamBase(false) {}
    void Open(jxgl::IInputStream* inner) { OpenInner(inner); }
};

/// Stored chunks in a memory block.
class CStoredChunkMemoryStream final : public CChunkStreamBase {
public:
    CStoredChunkMemoryStream() : CChunkStreamBase(false) {}
    void Open(const void* block, std::uint64_t size) { OpenMemory(block, size); }
};

/// Zlib chunks in a memory block. With the task context of a reader that runs as a scheduler
/// task, a read of n >= 2 whole chunks forks n CChunkInflateTask children and waits for them
/// (running other work meanwhile); without one, chunks are inflated on the reading thread.
class CZlibChunkMemoryStream final : public CChunkStreamBase {
public:
    CZlibChunkMemoryStream() : CChunkStreamBase(true) {}
    void Open(const void* block, std::uint64_t size, CTaskContext* context) {
        OpenMemory(block, size);
        m_context = context;
    }
    CTaskContext* GetTaskContext() const { return m_context; }
};

/// Zlib chunks read from another stream (each compressed chunk at most 2 x 16384 bytes).
class CZlibChunkStream final : public CChunkStreamBase {
public:
    CZlibChunkStream() : CChunkStreamBase(true) {}
    void Open(jxgl::IInputStream* inner) { OpenInner(inner); }
};

} // namespace quon

#pragma once
// An input stream over a block of memory the caller owns.
//
//   jxgl::CMemoryInputStream stream;                     // empty: every read answers 0
//   jxgl::OpenMemoryInputStream(stream, file, 64, size - 64);
//   stream.ReadBytes(&header, 0, sizeof(header));
//   jxgl::SeekMemoryInputStream(stream, 0);              // back to the start
//
// Memory streams never fail except at their end: reads then move fewer bytes, ReadByte
// answers false. Destruction leaves the block to its owner.

#include "engine/file/stream/input_stream.h"

#include <cstdint>

namespace jxgl {

/// Reads a caller's memory block from front to back.
class CMemoryInputStream final : public IInputStream {
public:
    CMemoryInputStream() = default;

    /// Forgets the block: start, size and position 0.
    void Close() override;
    /// Passes min(count, bytes left).
    uint64_t Skip(uint64_t count) override;
    bool ReadByte(uint8_t& out) override;
    /// Copies min(length, bytes left).
    uint64_t ReadBytes(void* buffer, uint64_t offset, uint64_t length) override;

    /// The first byte of the block (null when none is open).
    const uint8_t* GetStart() const { return m_start; }
    /// The block's size in bytes.
    uint64_t GetSize() const { return m_size; }
    /// The read position, 0..size.
    uint64_t GetPosition() const { return m_position; }
    /// Bytes not read yet.
    uint64_t GetRemaining() const { return m_size - m_position; }

private:
    friend bool OpenMemoryInputStream(CMemoryInputStream&, const void*, uint64_t, uint64_t);
    friend uint64_t SeekMemoryInputStream(CMemoryInputStream&, uint64_t);

    const uint8_t* m_start = nullptr;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
};

/// Points the stream at `size` bytes from `block` + `offset`, position 0. False, with the
/// stream unchanged, when the block is null.
bool OpenMemoryInputStream(CMemoryInputStream& stream, const void* block, uint64_t offset, uint64_t size);
/// Moves the position to min(position, size) and answers it.
uint64_t SeekMemoryInputStream(CMemoryInputStream& stream, uint64_t position);

} // namespace jxgl

using jxgl::CMemoryInputStream;

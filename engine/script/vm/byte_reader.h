#pragma once
// Byte readers: the interface through which the program loader and the debug-information
// loader read their images, and its implementation over a block of memory.
//
//   zor::CMemoryByteReader* reader = zor::CMemoryByteReader::Create({allocator, data, size});
//   uint16_t count = 0;
//   if (!reader->Read(&count, 2)) ...     // a short read fails and moves nothing
//   reader->Destroy();

#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace zor {

/// The memory under a reader.
class IByteBlock {
public:
    virtual void Destroy() = 0;
    /// Base address of the whole block.
    virtual const uint8_t* GetBase() const = 0;
    virtual uint64_t GetSize() const = 0;

protected:
    ~IByteBlock() = default;
};

/// A forward reader over one block; reads and skips are all-or-nothing.
class IByteReader {
public:
    virtual void Destroy() = 0;
    /// Copies exactly `n` bytes and advances; false (nothing moves) when fewer remain.
    virtual bool Read(void* destination, uint64_t n) = 0;
    /// Byte count of the last successful read or skip.
    virtual uint64_t GetLastReadSize() const = 0;
    /// The underlying block, or null.
    virtual IByteBlock* GetBlock() = 0;
    /// Position counted from the block base.
    virtual uint64_t Tell() const = 0;
    /// Advances exactly `n` bytes; false (nothing moves) when fewer remain.
    virtual bool Skip(uint64_t n) = 0;
    virtual uint64_t GetRemaining() const = 0;

protected:
    ~IByteReader() = default;
};

/// Creation record of a memory reader. The bytes stay the caller's.
struct MemoryByteReaderCreateInfo {
    jxgl::IMemoryAllocator* allocator = nullptr;
    const void* data = nullptr;
    uint64_t size = 0;
};

/// A reader over caller-owned bytes.
class CMemoryByteReader final : public IByteReader {
public:
    /// Null when the allocator is missing or an allocation fails.
    static CMemoryByteReader* Create(const MemoryByteReaderCreateInfo& info);

    void Destroy() override;
    bool Read(void* destination, uint64_t n) override;
    uint64_t GetLastReadSize() const override { return m_lastSize; }
    IByteBlock* GetBlock() override;
    uint64_t Tell() const override { return m_position; }
    bool Skip(uint64_t n) override;
    uint64_t GetRemaining() const override;

private:
    class Block;
    CMemoryByteReader() = default;
    ~CMemoryByteReader() = default;

    jxgl::IMemoryAllocator* m_allocator = nullptr;
    Block* m_block = nullptr;
    uint64_t m_lastSize = 0;
    uint64_t m_position = 0;
};

}  // namespace zor
